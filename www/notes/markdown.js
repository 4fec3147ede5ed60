// The two forms of a page's content: plain text with light markup, rendered here to HTML, and the
// editor's HTML. Everything a line holds is escaped before any markup is made, so the output holds
// only the renderer's own elements.
import { esc } from '../core/text.js';
import { isColourValue } from '../core/safe-html.js';

/** True when the content is editor HTML: a "<" directly followed by an ASCII letter, and a ">" after it. */
export function _looksLikeHtml(s) {
  if (typeof s !== 'string') return false;
  const m = /<[A-Za-z]/.exec(s);
  return !!m && s.indexOf('>', m.index + 2) !== -1;
}

const COLOUR_RUN = /\{c:(#[0-9a-fA-F]{3,8})\}([\s\S]*?)\{\/c\}/g;
// The older notation: a span whose only attribute is a colour style. Anything else stays text.
const SPAN_RUN = /<span style="color:\s*([^"<>]*?)\s*;?\s*">([\s\S]*?)<\/span>/gi;
const MARK = /\uE000(\d+)\uE000/g;

/**
 * One line's inline markup as HTML: coloured runs, then escaping, inline code, bold, italic and
 * note links (`[[title]]`, opened by title through one delegated handler).
 * @param {string} s
 */
export function escMd(s) {
  const runs = [];
  const keep = (colour, text) => {
    runs.push(`<span style="color:${esc(colour)}">${esc(text)}</span>`);
    return `\uE000${runs.length - 1}\uE000`;
  };
  let line = String(s ?? '').replace(/\uE000/g, '');
  line = line.replace(COLOUR_RUN, (_m, c, text) => keep(c, text));
  line = line.replace(SPAN_RUN, (m, c, text) => (isColourValue(c) ? keep(c.trim(), text) : m));
  line = esc(line);
  line = line.replace(/`([^`]+)`/g, '<code>$1</code>');
  line = line.replace(/\*\*([^*]+)\*\*/g, '<strong>$1</strong>');
  line = line.replace(/\*([^*]+)\*/g, '<em>$1</em>');
  line = line.replace(/\[\[([^\]]+)\]\]/g, (_m, t) => `<span class="note-link" data-title="${t.replace(/<[^>]*>/g, '')}">${t}</span>`);
  return line.replace(MARK, (_m, i) => runs[Number(i)] ?? '');
}

const CALLOUT = /^> \[!(tip|info|warning|danger)\] ?(.*)$/i;

/**
 * Plain content as HTML, line by line: checklist items, headings, callouts, quotations, rules,
 * bullet lists, blank lines and paragraphs.
 * @param {string} text
 */
export function renderMarkdown(text) {
  if (!text) return '<p class="notes-empty">Empty note</p>';
  const lines = String(text).replace(/\r/g, '').split('\n');
  const out = [];
  let inList = false;
  const closeList = () => {
    if (inList) out.push('</ul>');
    inList = false;
  };
  lines.forEach((line, i) => {
    let m;
    if ((m = /^- \[( |x)\] (.*)$/.exec(line))) {
      closeList();
      const done = m[1] === 'x';
      out.push(`<div class="notes-check-item${done ? ' done' : ''}"><input type="checkbox" data-line="${i}"${done ? ' checked' : ''}><span class="notes-check-text">${escMd(m[2])}</span></div>`);
    } else if ((m = /^(#{1,3}) (.*)$/.exec(line))) {
      closeList();
      const n = m[1].length;
      out.push(`<h${n}>${escMd(m[2])}</h${n}>`);
    } else if ((m = CALLOUT.exec(line))) {
      closeList();
      const kind = m[1].toLowerCase();
      out.push(`<div class="notes-callout ${kind}"><span class="notes-callout-icon" contenteditable="false"></span><div class="notes-callout-text">${escMd(m[2])}</div></div>`);
    } else if ((m = /^> (.*)$/.exec(line))) {
      closeList();
      out.push(`<blockquote>${escMd(m[1])}</blockquote>`);
    } else if (/^-{3,}$/.test(line)) {
      closeList();
      out.push('<hr>');
    } else if ((m = /^[-*] (.*)$/.exec(line))) {
      if (!inList) out.push('<ul>');
      inList = true;
      out.push(`<li>${escMd(m[1])}</li>`);
    } else if (!line.trim()) {
      closeList();
      out.push('<br>');
    } else {
      closeList();
      out.push(`<p>${escMd(line)}</p>`);
    }
  });
  closeList();
  return out.join('');
}

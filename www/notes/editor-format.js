// The format bar and everything that changes the editor's markup: inline formats, text colour,
// block styles, bullet lists and checkbox lines, and the editor's keys. Bar buttons never take the
// selection away from the editor.
import { byId, create } from '../core/dom.js';
import { has, safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { iconBtn } from './icons.js';
import { openNotesPopup, closeNotesPopup, menuItem, popupOpenFor } from './popup.js';
import { scheduleNoteSave } from './editor-save.js';
import { noteEditRedo, noteEditUndo, scheduleUndoCheckpoint } from './editor-undo.js';

const _safe = safeCallFor('[Notes]');

export const HIGHLIGHT = 'rgba(255,230,80,0.35)';
export const TEXT_COLORS = Object.freeze([
  ['Red', '#E04040'], ['Orange', '#E09030'], ['Gold', '#C89030'], ['Green', '#5BBD5B'],
  ['Blue', '#4080D8'], ['Purple', '#9858D8'], ['Pink', '#D84078'], ['Teal', '#48A860'],
]);
export const TEXT_STYLES = Object.freeze([
  ['h1', 'H1', 'Large heading'], ['h2', 'H2', 'Medium heading'], ['h3', 'H3', 'Small heading'], null,
  ['p1', 'P1', 'Large text'], ['p2', 'P2', 'Normal text'], ['p3', 'P3', 'Small text'],
]);
const ZWSP = '\u200B';

let _savedRange = null;

const _editor = () => byId('note-content-input');
/** The editor when a page is open in the edit view. */
const _live = () => (!S._noteViewRead ? _editor() : null);

function _range(ed) {
  const sel = getSelection();
  if (!sel || !sel.rangeCount) return null;
  const r = sel.getRangeAt(0);
  return ed.contains(r.commonAncestorContainer) ? r : null;
}

function _select(range) {
  const sel = getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
}

function _restoreSelection(ed) {
  ed.focus({ preventScroll: true });
  if (_savedRange && ed.contains(_savedRange.commonAncestorContainer)) _select(_savedRange);
}

function _changed() {
  scheduleNoteSave();
  scheduleUndoCheckpoint();
}

const _exec = (cmd, value, css = false) => {
  document.execCommand('styleWithCSS', false, css);
  document.execCommand(cmd, false, value);
  if (css) document.execCommand('styleWithCSS', false, false);
};

/** Elements of the editor enclosing the range's start, innermost first. */
function _ancestors(ed, range) {
  const out = [];
  let n = range.startContainer;
  if (n.nodeType !== 1) n = n.parentElement;
  for (; n && n !== ed; n = n.parentElement) out.push(n);
  return out;
}

/** Styled elements around or inside the range. */
function _styledIn(ed, range, prop) {
  const around = _ancestors(ed, range);
  const inside = Array.from(ed.querySelectorAll('[style]')).filter((el) => range.intersectsNode(el));
  return [...new Set([...around, ...inside])].filter((el) => el.style?.[prop]);
}

/** Removes a style from elements; spans left with no attributes give way to their content. */
function _clearStyle(els, prop) {
  for (const el of els) {
    el.style[prop] = '';
    if (!el.getAttribute('style')) el.removeAttribute('style');
    if (el.tagName === 'SPAN' && !el.attributes.length) el.replaceWith(...el.childNodes);
  }
}

/**
 * An inline format on the selection: `bold`, `italic`, `strike` (toggles), `code` (wraps or
 * unwraps inline code) or `highlight` (adds or removes the highlight colour).
 * @param {'bold'|'italic'|'code'|'strike'|'highlight'} key
 */
export function applyNoteFmt(key) {
  const ed = _live();
  if (!ed) return;
  try {
    if (document.activeElement !== ed) _restoreSelection(ed);
    if (key === 'bold') _exec('bold');
    else if (key === 'italic') _exec('italic');
    else if (key === 'strike') _exec('strikeThrough');
    else if (key === 'code') _toggleCode(ed);
    else if (key === 'highlight') _toggleHighlight(ed);
    else return;
    _changed();
  } catch (e) {
    console.warn('[Notes] formatting failed:', e);
  }
}

function _toggleCode(ed) {
  const range = _range(ed);
  if (!range) return;
  const code = _ancestors(ed, range).find((el) => el.tagName === 'CODE');
  if (code) {
    const first = code.firstChild;
    const last = code.lastChild;
    code.replaceWith(...code.childNodes);
    if (first && last) {
      const r = document.createRange();
      r.setStartBefore(first);
      r.setEndAfter(last);
      _select(r);
    }
    return;
  }
  const el = document.createElement('code');
  if (range.collapsed) {
    el.textContent = ZWSP;
    range.insertNode(el);
    const r = document.createRange();
    r.setStart(el.firstChild, 1);
    r.collapse(true);
    _select(r);
    return;
  }
  try {
    range.surroundContents(el);
  } catch {
    // The selection crosses element edges: its text becomes one new code element.
    el.textContent = range.toString();
    range.deleteContents();
    range.insertNode(el);
  }
  const r = document.createRange();
  r.selectNodeContents(el);
  _select(r);
}

function _toggleHighlight(ed) {
  const range = _range(ed);
  if (!range) return;
  const lit = _styledIn(ed, range, 'backgroundColor');
  if (!lit.length) {
    _exec('hiliteColor', HIGHLIGHT, true);
    return;
  }
  const start = [range.startContainer, range.startOffset];
  const end = [range.endContainer, range.endOffset];
  _clearStyle(lit, 'backgroundColor');
  try {
    const r = document.createRange();
    if (ed.contains(start[0]) && ed.contains(end[0])) {
      r.setStart(...start);
      r.setEnd(...end);
      _select(r);
    }
  } catch {}
}

/** Text colour (a hex colour), or null for the default colour, on the remembered selection. */
export function applyFmtColor(hex) {
  const ed = _live();
  closeNotesPopup();
  if (!ed) return;
  try {
    _restoreSelection(ed);
    if (hex) {
      _exec('foreColor', hex, true);
    } else {
      const range = _range(ed);
      if (range && !range.collapsed) _clearStyle(_styledIn(ed, range, 'color'), 'color');
    }
    _changed();
  } catch (e) {
    console.warn('[Notes] colouring failed:', e);
  }
}

/** The caret's block style: H1–H3 from an enclosing heading, P1/P3 from a large or small block, else P2. */
function _currentStyle(ed) {
  const range = _range(ed);
  if (!range) return 'p2';
  for (const el of _ancestors(ed, range)) {
    if (/^H[1-3]$/.test(el.tagName)) return el.tagName.toLowerCase();
    if (el.classList.contains('p-large')) return 'p1';
    if (el.classList.contains('p-small')) return 'p3';
  }
  return 'p2';
}

/** The block (a direct child of the editor, or the nearest block element) holding the caret. */
function _block(ed, range) {
  const list = _ancestors(ed, range);
  return list.find((el) => /^(DIV|P|H[1-3]|LI|BLOCKQUOTE|PRE)$/.test(el.tagName)) || list.at(-1) || null;
}

/**
 * A block style for the caret's block: `h1`–`h3` headings, `p1` large, `p2` normal, `p3` small text.
 * @param {'h1'|'h2'|'h3'|'p1'|'p2'|'p3'} fmt
 */
export function applyNoteTextStyle(fmt) {
  const ed = _live();
  closeNotesPopup();
  if (!ed) return;
  try {
    _restoreSelection(ed);
    const range = _range(ed);
    if (range) for (const el of _ancestors(ed, range)) el.classList.remove('p-large', 'p-medium', 'p-small');
    if (/^h[1-3]$/.test(fmt)) {
      _exec('formatBlock', fmt);
    } else {
      _exec('formatBlock', 'div');
      const r = _range(ed);
      const block = r && _block(ed, r);
      if (block && block !== ed) {
        if (fmt === 'p1') block.classList.add('p-large');
        if (fmt === 'p3') block.classList.add('p-small');
        if (!block.classList.length) block.removeAttribute('class');
      }
    }
    const btn = byId('note-style-btn');
    const entry = TEXT_STYLES.find((s) => s && s[0] === fmt);
    if (btn && entry) btn.firstChild.textContent = entry[1];
    _changed();
  } catch (e) {
    console.warn('[Notes] text style failed:', e);
  }
}

/** A checkbox line: unticked, its box not editable as text, its text span holding `text`. */
function _checkLine(text = ZWSP) {
  return create('div', { class: 'note-chk', dataset: { done: 'false' } }, [
    create('input', { type: 'checkbox', contenteditable: 'false' }),
    create('span', { class: 'note-chk-text' }, text),
  ]);
}

function _caretAtEnd(el) {
  const r = document.createRange();
  // Inside the last text node where there is one: typing at an element boundary set from script
  // can land before the caret (the caret stays put for the first character).
  const last = el.nodeType === Node.TEXT_NODE ? el : el.lastChild;
  if (last?.nodeType === Node.TEXT_NODE) {
    r.setStart(last, last.length);
    r.collapse(true);
  } else {
    r.selectNodeContents(el);
    r.collapse(false);
  }
  _select(r);
}

/** Puts `line` after the caret's block (in place of an empty one), or at the end. */
function _placeLine(ed, line) {
  const range = _range(ed);
  let top = range ? range.startContainer : null;
  while (top && top.parentNode !== ed) top = top.parentNode;
  if (top && top.nodeType === 1 && !top.textContent.replace(/\u200B/g, '').trim() && !top.querySelector('input, hr')) top.replaceWith(line);
  else if (top) top.after(line);
  else ed.append(line);
}

/**
 * `- ` toggles a bullet list on the caret's block; `- [ ] ` inserts a checkbox line at the caret.
 * @param {string} prefix
 */
export function insertNoteLinePrefix(prefix) {
  const ed = _live();
  if (!ed) return;
  try {
    if (document.activeElement !== ed) _restoreSelection(ed);
    if (prefix === '- [ ] ') {
      const line = _checkLine();
      _placeLine(ed, line);
      _caretAtEnd(line.lastChild);
    } else {
      _exec('insertUnorderedList');
    }
    _changed();
  } catch (e) {
    console.warn('[Notes] line prefix failed:', e);
  }
}

/** "Add item" of a checklist page: an unchecked line at the end, the caret at its end. */
export function addChecklistItem() {
  const ed = _live();
  if (!ed) return;
  const line = _checkLine();
  ed.append(line);
  ed.focus({ preventScroll: true });
  _caretAtEnd(line.lastChild);
  _changed();
}

/** Enter in a checkbox line: an empty line ends the list, any other adds a line after it. */
function _enterInCheckLine(ed, line) {
  // The whole line's text: typing can land beside the text span, and a line read as empty is replaced.
  const text = line.textContent.replace(/\u200B/g, '').trim();
  if (!text) {
    // The plain line starts with a zero-width space so the caret sits in text (see _caretAtEnd).
    const plain = create('div', {}, ZWSP);
    line.replaceWith(plain);
    _caretAtEnd(plain);
  } else {
    const next = _checkLine();
    line.after(next);
    _caretAtEnd(next.lastChild);
  }
  _changed();
}

/** A box ticked in the editor: its line's state and the box's stored state follow. */
export function onEditorCheck(box) {
  box.toggleAttribute('checked', box.checked);
  const line = box.closest('.note-chk, .notes-check-item');
  if (line?.classList.contains('note-chk')) line.dataset.done = String(box.checked);
  else line?.classList.toggle('done', box.checked);
  _changed();
}

const KEYMAP = { b: () => applyNoteFmt('bold'), i: () => applyNoteFmt('italic'), e: () => applyNoteFmt('code'), d: () => applyNoteFmt('strike'), y: noteEditRedo };

/** The editor's keys; true when the key was handled here. */
export function onEditorKey(e) {
  const ed = _editor();
  if (!ed) return false;
  const mod = e.ctrlKey || e.metaKey;
  const k = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  if (mod && !e.altKey) {
    const act = k === 'z' ? (e.shiftKey ? noteEditRedo : noteEditUndo) : KEYMAP[k];
    if (act) {
      e.preventDefault();
      act();
      return true;
    }
    return false;
  }
  if (e.key === 'Enter' && !e.shiftKey && !e.isComposing) {
    const range = _range(ed);
    const line = range && _ancestors(ed, range).find((el) => el.matches('.note-chk, .notes-check-item'));
    if (line) {
      e.preventDefault();
      _enterInCheckLine(ed, line);
      return true;
    }
  }
  return false;
}

/** Pasting and dropping insert plain text only. */
export function insertPlainText(e, data) {
  e.preventDefault();
  const text = data?.getData('text/plain') ?? '';
  if (text) document.execCommand('insertText', false, text);
}

function _openColourMenu(btn) {
  const ed = _live();
  if (popupOpenFor(btn)) return closeNotesPopup();
  _savedRange = ed ? _range(ed)?.cloneRange() ?? null : null;
  openNotesPopup(btn, [
    menuItem({ label: 'Default', swatch: null, onPick: () => applyFmtColor(null) }),
    ...TEXT_COLORS.map(([name, hex]) => menuItem({ label: name, swatch: hex, onPick: () => applyFmtColor(hex) })),
  ], { cls: 'notes-pop-colours', label: 'Text color' });
}

function _openStyleMenu(btn) {
  const ed = _live();
  if (popupOpenFor(btn)) return closeNotesPopup();
  _savedRange = ed ? _range(ed)?.cloneRange() ?? null : null;
  const cur = ed ? _currentStyle(ed) : 'p2';
  openNotesPopup(btn, TEXT_STYLES.map((s) => (s
    ? menuItem({ label: `${s[1]}  ${s[2]}`, on: s[0] === cur, cls: `notes-style-${s[0]}`, onPick: () => applyNoteTextStyle(s[0]) })
    : create('div', { class: 'notes-pop-sep', role: 'separator' }))), { cls: 'notes-pop-styles', label: 'Text style' });
}

const _keepSelection = (e) => e.preventDefault();

/** The format bar of the edit view. */
export function formatBar() {
  const b = (icon, label, fmt, onclick) => iconBtn(icon, label, { dataset: fmt ? { fmt } : {}, onmousedown: _keepSelection, onclick });
  const bold = create('button', { type: 'button', class: 'ne-icon-btn ne-fmt-b', title: 'Bold (Ctrl+B)', 'aria-label': 'Bold', onmousedown: _keepSelection, onclick: () => applyNoteFmt('bold') }, 'B');
  const italic = create('button', { type: 'button', class: 'ne-icon-btn ne-fmt-i', title: 'Italic (Ctrl+I)', 'aria-label': 'Italic', onmousedown: _keepSelection, onclick: () => applyNoteFmt('italic') }, 'I');
  const colour = create('button', { type: 'button', class: 'ne-icon-btn ne-fmt-color', id: 'note-color-btn', title: 'Text color', 'aria-label': 'Text color', 'aria-haspopup': 'menu', onmousedown: _keepSelection, onclick: (e) => _openColourMenu(e.currentTarget) },
    [create('span', { class: 'ne-fmt-a' }, 'A'), create('span', { class: 'ne-fmt-a-bar', 'aria-hidden': 'true' })]);
  const style = create('button', { type: 'button', class: 'ne-icon-btn ne-fmt-style', id: 'note-style-btn', title: 'Text style', 'aria-label': 'Text style', 'aria-haspopup': 'menu', onmousedown: _keepSelection, onclick: (e) => _openStyleMenu(e.currentTarget) },
    [create('span', {}, 'H'), create('span', { class: 'ne-fmt-caret', 'aria-hidden': 'true' }, '▾')]);
  return create('div', { class: 'notes-fmt-bar', role: 'toolbar', 'aria-label': 'Format' }, [
    bold, italic,
    b('highlight', 'Highlight', 'highlight', () => applyNoteFmt('highlight')),
    colour,
    create('span', { class: 'notes-fmt-sep', 'aria-hidden': 'true' }),
    style,
    b('bullets', 'Bullet list', null, () => insertNoteLinePrefix('- ')),
    b('checkbox', 'Checkbox', null, () => insertNoteLinePrefix('- [ ] ')),
    has('addSelectedTextAsTask') ? b('task', 'Add selection as task', null, () => _safe('addSelectedTextAsTask')) : null,
  ]);
}

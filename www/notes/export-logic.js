// What a page becomes as a file: its name, the Markdown and plain-text forms of its content (walks
// over an already parsed node tree, so they run on any DOM, a hand-built one in node tests too),
// and the HTML document that carries it. No parsing and no DOM of its own.
import { esc } from '../core/text.js';

/** The export formats, in the order the export sheet offers them. */
export const EXPORT_FORMATS = Object.freeze([
  Object.freeze({ fmt: 'md', label: 'Markdown (.md)', type: 'text/markdown;charset=utf-8' }),
  Object.freeze({ fmt: 'txt', label: 'Plain Text (.txt)', type: 'text/plain;charset=utf-8' }),
  Object.freeze({ fmt: 'html', label: 'HTML (.html)', type: 'text/html;charset=utf-8' }),
  Object.freeze({ fmt: 'pdf', label: 'PDF (.pdf)', type: null }),
]);

/** The title as exported: "Untitled" when empty. */
export const exportTitle = (title) => (typeof title === 'string' && title ? title : 'Untitled');

/**
 * The file name: the title kept to ASCII letters, digits, spaces, underscores and hyphens,
 * trimmed ("note" when nothing is left), plus the extension.
 */
export function exportFileName(title, ext) {
  const base = exportTitle(title).replace(/[^A-Za-z0-9 _-]/g, '').trim() || 'note';
  return `${base}.${ext}`;
}

const HEADING = /^H([1-6])$/;
/** Editing leaves zero-width spaces where the caret had to sit; no file wants them. */
const _text = (node) => String(node.nodeValue ?? '').replace(/\u200B/g, '');
const _kids = (node) => Array.from(node.childNodes ?? []);
const _isBox = (el) => String(el.getAttribute?.('type') ?? '').toLowerCase() === 'checkbox';
const _ticked = (el) => !!el.hasAttribute?.('checked');

/** Inline marks around the text; an empty run stays empty (no stray "****"). */
const _wrap = (mark, s) => (s.trim() ? `${mark}${s}${mark}` : s);

function _md(node) {
  if (node.nodeType === 3) return _text(node);
  if (node.nodeType !== 1 && node.nodeType !== 11 && node.nodeType !== 9) return '';
  const inner = () => _kids(node).map(_md).join('');
  const tag = node.nodeType === 1 ? String(node.nodeName).toUpperCase() : '';
  const h = HEADING.exec(tag);
  if (h && Number(h[1]) <= 3) return `\n${'#'.repeat(Number(h[1]))} ${inner()}\n`;
  switch (tag) {
    case 'B': case 'STRONG': return _wrap('**', inner());
    case 'I': case 'EM': return _wrap('_', inner());
    case 'CODE': return _wrap('`', inner());
    case 'STRIKE': case 'S': case 'DEL': return _wrap('~~', inner());
    case 'BR': return '\n';
    case 'LI': return `\n- ${inner()}`;
    case 'DIV': case 'P': return `\n${inner()}`;
    case 'INPUT': return _isBox(node) ? (_ticked(node) ? '- [x] ' : '- [ ] ') : '';
    default: return inner();
  }
}

/**
 * Markdown of a parsed content: bold, italic, code, strikethrough, line breaks, three heading
 * levels, list items, blocks on their own lines and checkbox lines as "- [ ] " / "- [x] "; any
 * other element gives its text. Trimmed.
 * @param {Node} root  an element, fragment or document body
 */
export function nodeToMarkdown(root) {
  return _md(root).trim();
}

function _plain(node) {
  if (node.nodeType === 3) return _text(node);
  if (node.nodeType !== 1 && node.nodeType !== 11 && node.nodeType !== 9) return '';
  const inner = _kids(node).map(_plain).join('');
  const tag = node.nodeType === 1 ? String(node.nodeName).toUpperCase() : '';
  if (tag === 'BR') return '\n';
  if (tag === 'INPUT') return _isBox(node) ? (_ticked(node) ? '[x] ' : '[ ] ') : '';
  if (tag === 'DIV' || tag === 'P' || tag === 'LI' || HEADING.test(tag)) return `\n${inner}`;
  return inner;
}

/**
 * The text of a parsed content: a line break for each `br` and before every block, list item
 * and heading; a checkbox keeps its state as "[ ] " or "[x] ". Trimmed.
 * @param {Node} root
 */
export function nodeToPlainText(root) {
  return _plain(root).trim();
}

/** The Markdown file: the title as a first-level heading, an empty line, the content. */
export const markdownFile = (title, md) => `# ${exportTitle(title)}\n\n${md}`;

/** The plain-text file: the title, an empty line, the content. */
export const plainTextFile = (title, text) => `${exportTitle(title)}\n\n${text}`;

// Exported documents run no script: a page's markup is sanitised before it lands here, and the
// policy below forbids scripts, plug-ins, frames and loads from anywhere (the printable copy opens
// in a window of the planner's own origin).
const POLICY = "default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'";
const SCREEN_CSS = [
  'body{font-family:system-ui,-apple-system,"Segoe UI",sans-serif;max-width:700px;margin:40px auto;padding:0 20px;line-height:1.6;color:#222}',
  'code{background:#f5f5f5;padding:2px 6px;border-radius:3px;font-size:0.9em}',
  'h1{border-bottom:1px solid #eee;padding-bottom:8px}',
].join('\n');
const PRINT_CSS = [
  'body{font-family:system-ui,-apple-system,"Segoe UI",sans-serif;max-width:700px;margin:40px auto;padding:0 20px;line-height:1.6;color:#222}',
  'code{background:#f5f5f5;padding:2px 6px;border-radius:3px}',
  '@media print{body{margin:0;max-width:none}}',
].join('\n');

/**
 * A complete HTML document around sanitised content markup, titled by the escaped page title.
 * `print` gives the printable variant (no rule under the heading, code at full size, no margin
 * or width limit on paper).
 * @param {string} title
 * @param {string} safeBody  markup that has passed the sanitiser
 * @param {{ print?: boolean }} [opts]
 */
export function htmlDocument(title, safeBody, { print = false } = {}) {
  const t = esc(exportTitle(title));
  return [
    '<!DOCTYPE html>',
    '<html>',
    '<head>',
    '<meta charset="utf-8">',
    `<meta http-equiv="Content-Security-Policy" content="${POLICY}">`,
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    `<title>${t}</title>`,
    `<style>\n${print ? PRINT_CSS : SCREEN_CSS}\n</style>`,
    '</head>',
    '<body>',
    `<h1>${t}</h1>`,
    safeBody,
    '</body>',
    '</html>',
    '',
  ].join('\n');
}

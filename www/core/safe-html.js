// The one way stored HTML (note pages, imported pages) reaches the page. The text is parsed inert
// (DOMParser runs no script and loads nothing), then cleaned in place by an allow-list before
// its nodes move into the page: the notes editor's own markup passes unchanged; every other element is dropped or
// reduced to its text; attributes are kept only when listed; styles keep colour values only;
// links keep http(s) and mailto addresses only. The string rules below need no DOM (node tests).

/** Elements kept as they are (their listed attributes only). */
const KEEP = new Set([
  'B', 'STRONG', 'I', 'EM', 'S', 'STRIKE', 'DEL', 'U', 'CODE', 'H1', 'H2', 'H3', 'DIV', 'P', 'PRE', 'HR',
  'UL', 'LI', 'BLOCKQUOTE', 'SPAN', 'BR', 'INPUT', 'A',
]);

/** Elements dropped with everything inside them (code, embedded documents, media, forms). */
const DROP = new Set([
  'SCRIPT', 'STYLE', 'TEMPLATE', 'NOSCRIPT', 'IFRAME', 'FRAME', 'FRAMESET', 'OBJECT', 'EMBED', 'APPLET',
  'SVG', 'MATH', 'TEXTAREA', 'SELECT', 'OPTION', 'BUTTON', 'TITLE', 'HEAD', 'META', 'LINK', 'BASE',
  'XMP', 'NOEMBED', 'NOFRAMES', 'PLAINTEXT', 'IMG', 'IMAGE', 'PICTURE', 'SOURCE', 'AUDIO', 'VIDEO',
  'TRACK', 'CANVAS', 'MAP', 'AREA', 'FORM', 'DIALOG', 'PORTAL', 'SLOT',
]);

/** Class names the notes' own markup uses; any other class is dropped. */
const CLASS_WORD = /^(?:notes?-[a-z0-9-]+|p-(?:large|medium|small)|done|tip|info|warning|danger)$/;

const NAMED_COLOUR = /^[a-z]{3,24}$/i;
const HEX_COLOUR = /^#[0-9a-f]{3,8}$/i;
const FUNC_COLOUR = /^(?:rgba?|hsla?)\(\s*[-+]?[\d.]+(?:%|deg)?(?:\s*[,\s/]\s*[-+]?[\d.]+%?){2,3}\s*\)$/i;

/** True for a plain CSS colour value: a hex colour, rgb()/rgba()/hsl()/hsla() of numbers, or a colour word. */
export function isColourValue(v) {
  const s = String(v ?? '').trim();
  return s.length <= 64 && (HEX_COLOUR.test(s) || NAMED_COLOUR.test(s) || FUNC_COLOUR.test(s));
}

/** A style attribute cut to its `color` and `background-color` declarations with colour values. */
export function cleanStyle(style) {
  const text = String(style ?? '');
  const kept = [];
  let dropped = false;
  for (const decl of text.split(';')) {
    const i = decl.indexOf(':');
    const prop = i < 0 ? '' : decl.slice(0, i).trim().toLowerCase();
    if ((prop === 'color' || prop === 'background-color') && isColourValue(decl.slice(i + 1))) kept.push(`${prop}: ${decl.slice(i + 1).trim()}`);
    else if (decl.trim()) dropped = true;
  }
  // Unchanged when every declaration is kept, so the editor's own markup passes as it is.
  return dropped ? kept.join('; ') : kept.length ? text.trim() : '';
}

/** The address when it is an http, https or mailto URL; null otherwise. */
export function safeHref(href) {
  const s = String(href ?? '').trim();
  if (!/^(?:https?:\/\/|mailto:)/i.test(s)) return null;
  try {
    const u = new URL(s);
    return ['http:', 'https:', 'mailto:'].includes(u.protocol) ? u.href : null;
  } catch {
    return null;
  }
}

const _classes = (v) => String(v).split(/\s+/).filter((w) => CLASS_WORD.test(w)).join(' ');

/** Rewrites or removes each attribute of `el` by the allow-list (in place). */
function _cleanAttrs(el, tag) {
  const attrs = el.attributes;
  for (let i = attrs.length - 1; i >= 0; i--) {
    const { name, value } = attrs[i];
    let keep = null;
    if (name === 'class') keep = _classes(value) || null;
    else if (name === 'data-done') keep = value === 'true' || value === 'false' ? value : null;
    else if (name === 'data-line') keep = /^\d{1,7}$/.test(value) ? value : null;
    else if (name === 'data-title') keep = value.slice(0, 500);
    else if (name === 'contenteditable') keep = value === 'false' ? value : null;
    else if (name === 'style') keep = cleanStyle(value) || null;
    else if (tag === 'INPUT' && name === 'type') keep = 'checkbox';
    else if (tag === 'INPUT' && name === 'checked') keep = '';
    else if (tag === 'A' && name === 'href') keep = safeHref(value);
    if (keep === null) el.removeAttribute(name);
    else if (keep !== value) el.setAttribute(name, keep);
  }
  if (tag === 'A' && el.hasAttribute('href')) el.setAttribute('rel', 'noopener noreferrer');
}

/** Cleans the children of `parent` (in the inert document) in place. */
function _clean(parent) {
  let node = parent.firstChild;
  while (node) {
    const next = node.nextSibling;
    if (node.nodeType === 1) {
      const tag = node.tagName.toUpperCase();
      if (DROP.has(tag) || (tag === 'INPUT' && String(node.getAttribute('type')).toLowerCase() !== 'checkbox')) {
        node.remove();
      } else if (!KEEP.has(tag) || node.namespaceURI !== HTML_NS) {
        // Other elements give way to their (cleaned) content.
        _clean(node);
        node.replaceWith(...node.childNodes);
      } else {
        _cleanAttrs(node, tag);
        if (tag === 'INPUT' || tag === 'BR' || tag === 'HR') node.replaceChildren();
        else _clean(node);
      }
    } else if (node.nodeType !== 3) {
      node.remove();
    }
    node = next;
  }
}

const HTML_NS = 'http://www.w3.org/1999/xhtml';

/**
 * The allowed part of `html` as a fragment of this document. Never throws: a failing parse gives
 * the text alone.
 * @param {string} html
 * @returns {DocumentFragment}
 */
export function safeFragment(html) {
  const frag = document.createDocumentFragment();
  const text = String(html ?? '');
  if (!text) return frag;
  try {
    const inert = new DOMParser().parseFromString(text, 'text/html');
    _clean(inert.body);
    frag.append(...inert.body.childNodes);
  } catch (e) {
    console.warn('[Notes] markup could not be read; shown as text:', e);
    frag.replaceChildren(document.createTextNode(text));
  }
  return frag;
}

/** Replaces the content of `el` with the allowed part of `html`. */
export function setSafeHtml(el, html) {
  el.replaceChildren(safeFragment(html));
}

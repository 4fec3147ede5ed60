// Small DOM helpers shared by every view.

/** First element matching `sel` under `root`. */
export const $ = (sel, root = document) => root.querySelector(sel);

/** All elements matching `sel` under `root`, as an array. */
export const $$ = (sel, root = document) => Array.from(root.querySelectorAll(sel));

/** Element by id. */
export const byId = (id) => document.getElementById(id);

/**
 * Listens on `root` for `type` events whose target lies inside an element matching `sel`;
 * the handler gets the event and that element.
 */
export function delegate(root, type, sel, handler, opts) {
  const fn = (e) => {
    const hit = e.target instanceof Element ? e.target.closest(sel) : null;
    if (hit && root.contains(hit)) handler(e, hit);
  };
  root.addEventListener(type, fn, opts);
  return () => root.removeEventListener(type, fn, opts);
}

/**
 * Creates an element: create('div', { class: 'x', dataset: { id } , onclick }, [children]).
 * Text children are added as text nodes, never parsed as markup.
 */
export function create(tag, attrs = {}, children = []) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (v == null || v === false) continue;
    if (k === 'class') el.className = v;
    else if (k === 'dataset') Object.assign(el.dataset, v);
    else if (k === 'style' && typeof v === 'object') Object.assign(el.style, v);
    else if (k.startsWith('on') && typeof v === 'function') el.addEventListener(k.slice(2), v);
    else el.setAttribute(k, v === true ? '' : String(v));
  }
  for (const c of [].concat(children)) {
    if (c == null || c === false) continue;
    el.append(c instanceof Node ? c : document.createTextNode(String(c)));
  }
  return el;
}

/** Runs `fn` just after the next frame is drawn (at once after this task where no frames are drawn). */
export function afterPaint(fn) {
  if (globalThis.requestAnimationFrame) requestAnimationFrame(() => setTimeout(fn, 0));
  else setTimeout(fn, 0);
}

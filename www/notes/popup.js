// The notes screen's small floating menus and popups (sort, folder, colour, text colour, text style,
// folder editor). One is open at a time; pressing outside it (and outside its button) or Escape
// closes it.
import { create } from '../core/dom.js';

let _open = null;

/** Closes the open menu, if any. */
export function closeNotesPopup() {
  const cur = _open;
  if (!cur) return;
  _open = null;
  document.removeEventListener('mousedown', cur.onDown, true);
  document.removeEventListener('keydown', cur.onKey, true);
  removeEventListener('resize', cur.onResize);
  cur.el.remove();
  cur.anchor?.setAttribute('aria-expanded', 'false');
  cur.onClose?.();
}

/** True while a menu opened from `anchor` is open. */
export const popupOpenFor = (anchor) => !!_open && _open.anchor === anchor;

/**
 * Opens `children` in a floating menu by `anchor`: below it (left edges aligned), or to its right
 * (8 px away, level with its top) with `place: 'right'`. Kept inside the window.
 * @param {Element} anchor
 * @param {Node[]} children
 * @param {{ cls?: string, place?: 'below'|'right', label?: string, onClose?: () => void }} [opts]
 * @returns {HTMLElement}
 */
export function openNotesPopup(anchor, children, opts = {}) {
  closeNotesPopup();
  const el = create('div', { class: `notes-pop ${opts.cls || ''}`, role: 'menu', 'aria-label': opts.label || null }, children);
  document.body.append(el);
  const place = () => {
    const a = anchor.getBoundingClientRect();
    const w = el.offsetWidth;
    const h = el.offsetHeight;
    let left = opts.place === 'right' ? a.right + 8 : a.left;
    let top = opts.place === 'right' ? a.top : a.bottom + 6;
    if (opts.place !== 'right' && top + h > innerHeight - 8 && a.top - 6 - h >= 8) top = a.top - 6 - h;
    left = Math.max(8, Math.min(left, innerWidth - w - 8));
    top = Math.max(8, Math.min(top, innerHeight - h - 8));
    el.style.left = `${Math.round(left)}px`;
    el.style.top = `${Math.round(top)}px`;
  };
  place();
  const onDown = (e) => {
    if (el.contains(e.target) || anchor.contains(e.target)) return;
    closeNotesPopup();
  };
  const onKey = (e) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    e.stopPropagation();
    closeNotesPopup();
    if (anchor.isConnected) anchor.focus({ preventScroll: true });
  };
  const onResize = () => closeNotesPopup();
  document.addEventListener('mousedown', onDown, true);
  document.addEventListener('keydown', onKey, true);
  addEventListener('resize', onResize);
  anchor.setAttribute('aria-expanded', 'true');
  _open = { el, anchor, onDown, onKey, onResize, onClose: opts.onClose };
  return el;
}

/**
 * A menu entry: a button with an optional leading swatch and a check mark when `on`.
 * @param {{ label: string, on?: boolean, swatch?: string|null, title?: string, onPick: () => void, cls?: string }} o
 */
export function menuItem({ label, on = false, swatch, title, onPick, cls = '' }) {
  const dot = swatch === undefined ? null : create('span', { class: 'notes-pop-dot' + (swatch ? '' : ' none'), 'aria-hidden': 'true' });
  if (dot && swatch) dot.style.background = swatch;
  return create('button', {
    type: 'button', role: 'menuitemradio', 'aria-checked': String(on), class: `notes-pop-item ${cls}${on ? ' on' : ''}`, title: title || null,
    onmousedown: (e) => e.preventDefault(),
    onclick: () => {
      closeNotesPopup();
      onPick();
    },
  }, [dot, create('span', { class: 'notes-pop-label' }, label), create('span', { class: 'notes-pop-check', 'aria-hidden': 'true' }, on ? '✓' : '')]);
}

// Modals: an element of class `overlay` holding one `.modal`, shown by the class `open`. Opening
// morphs the modal out of the element that was clicked (or out of the last pointer position);
// closing morphs it back to where that element is now. Focus stays inside an open modal.
import { byId, $ } from '../core/dom.js';
import { call } from '../core/global.js';

const OPEN_MS = 420;
const CLOSE_MS = 320;
const MIN_SCALE = 0.04;
const PTR_W = 40;
const PTR_H = 24;
const OPEN_EASE = 'cubic-bezier(0.34, 1.28, 0.64, 1)';

/** Overlay ids with extra behaviour on close. */
export const TAG_OVERLAY_ID = 'tag-overlay';
export const TASK_OVERLAY_ID = 'task-overlay';
export const SETTINGS_OVERLAY_IDS = ['settings-overlay', 'settings-view'];

/** Morph origin per open overlay: the source element and the transform it started from. */
const _origins = new WeakMap();
/** Origin recorded for the next modal (setMorphOriginFromEl). */
let _nextOrigin = null;
/** Last mouse-down or touch-start position anywhere on the page. */
const _lastPtr = { x: null, y: null };
/** Focus traps, innermost last: the container and the element focused before. */
const _traps = [];

/** Pending close timers per overlay, so a quick re-open cancels the clean-up. */
const _closeTimers = new WeakMap();
const _openTimers = new WeakMap();

function _trackPointer(e) {
  const p = e.touches ? e.touches[0] : e;
  if (!p) return;
  _lastPtr.x = p.clientX;
  _lastPtr.y = p.clientY;
}

if (typeof document !== 'undefined') {
  document.addEventListener('mousedown', _trackPointer, true);
  document.addEventListener('touchstart', _trackPointer, { capture: true, passive: true });
  document.addEventListener('keydown', _onTrapKey, true);
}

/** Records an element as the origin of the next modal. */
export function setMorphOriginFromEl(el) {
  _nextOrigin = el instanceof Element ? el : null;
}

const _overlayOf = (idOrEl) => (typeof idOrEl === 'string' ? byId(idOrEl) : idOrEl instanceof Element ? idOrEl : null);

function _startRect(src) {
  if (src && src.isConnected) {
    const r = src.getBoundingClientRect();
    if (r.width || r.height) return r;
  }
  const x = _lastPtr.x ?? innerWidth / 2;
  const y = _lastPtr.y ?? innerHeight / 2;
  return { left: x - PTR_W / 2, top: y - PTR_H / 2, width: PTR_W, height: PTR_H };
}

/** The transform that puts the modal (at its natural rectangle `m`) onto rectangle `r`. */
function _morphTo(m, r) {
  const dx = r.left + r.width / 2 - (m.left + m.width / 2);
  const dy = r.top + r.height / 2 - (m.top + m.height / 2);
  const s = Math.max(m.width ? r.width / m.width : 0, m.height ? r.height / m.height : 0, MIN_SCALE);
  return { transform: `translate(${dx.toFixed(2)}px, ${dy.toFixed(2)}px) scale(${s.toFixed(4)})`, radius: Math.min(r.width, r.height) / 2 };
}

function _clearAnim(modal) {
  modal.classList.remove('genie-opening', 'genie-closing');
  for (const p of ['transition', 'transform', 'opacity', 'borderRadius', 'transformOrigin']) modal.style[p] = '';
}

/**
 * Opens the overlay `id`, its modal growing out of `sourceEl` (or the origin recorded by
 * setMorphOriginFromEl, or the last pointer position).
 * @param {string|Element} id
 * @param {Element} [sourceEl]
 */
export function genieOpen(id, sourceEl) {
  const ov = _overlayOf(id);
  if (!ov) return;
  const modal = $('.modal', ov) || ov;
  const src = sourceEl instanceof Element ? sourceEl : _nextOrigin;
  _nextOrigin = null;
  clearTimeout(_closeTimers.get(ov));
  clearTimeout(_openTimers.get(ov));
  ov.classList.remove('closing');
  _clearAnim(modal);
  ov.classList.add('open');

  const m = modal.getBoundingClientRect();
  const { transform, radius } = _morphTo(m, _startRect(src));
  _origins.set(ov, { el: src || null, transform });

  modal.style.transformOrigin = '50% 50%';
  modal.style.transition = 'none';
  modal.style.transform = transform;
  modal.style.opacity = '0';
  modal.style.borderRadius = `${radius}px`;
  modal.classList.add('genie-opening');
  void modal.offsetWidth;
  requestAnimationFrame(() => {
    modal.style.transition = `transform 0.5s ${OPEN_EASE}, border-radius 0.5s ${OPEN_EASE}, opacity 0.22s ease-out`;
    modal.style.transform = '';
    modal.style.opacity = '';
    modal.style.borderRadius = '';
  });
  trapFocus(modal);
  _openTimers.set(ov, setTimeout(() => {
    modal.classList.remove('genie-opening');
    modal.style.transition = '';
    modal.style.transformOrigin = '';
  }, OPEN_MS));
}

/**
 * Closes the overlay `id`, morphing its modal back to its origin.
 * @param {string|Element} id
 */
export function closeModal(id) {
  const ov = _overlayOf(id);
  call('playSound', 'close');
  releaseFocus(ov || undefined);
  if (!ov || !ov.classList.contains('open') || ov.classList.contains('closing')) return;
  const modal = $('.modal', ov) || ov;
  const origin = _origins.get(ov);
  clearTimeout(_openTimers.get(ov));

  if (ov.id === TAG_OVERLAY_ID && byId(TASK_OVERLAY_ID)?.classList.contains('open')) call('_refreshEditorTagChips');

  // Back to where the origin is now (it may have scrolled), else where it was, else shrink in place.
  let target = 'scale(0.92)';
  let radius = '';
  const current = modal.style.transform;
  modal.style.transition = 'none';
  modal.style.transform = '';
  if (origin?.el && origin.el.isConnected && origin.el.getClientRects().length) {
    const t = _morphTo(modal.getBoundingClientRect(), origin.el.getBoundingClientRect());
    target = t.transform;
    radius = `${t.radius}px`;
  } else if (origin?.transform) {
    target = origin.transform;
  }
  modal.style.transform = current;
  void modal.offsetWidth;
  modal.classList.remove('genie-opening');
  modal.classList.add('genie-closing');
  modal.style.transition = 'transform 0.28s cubic-bezier(0.4, 0, 0.6, 1), opacity 0.28s ease-in, border-radius 0.28s ease-in';
  modal.style.transform = target;
  modal.style.opacity = '0';
  if (radius) modal.style.borderRadius = radius;
  ov.classList.add('closing');

  _closeTimers.set(ov, setTimeout(() => {
    ov.classList.remove('open', 'closing');
    _clearAnim(modal);
    if (ov.id === TASK_OVERLAY_ID) call('_resetDeleteConfirm');
    _origins.delete(ov);
    _applyHeldRemote();
  }, CLOSE_MS));
}

// A cloud update held back while a modal was open is applied once none is open any more.
function _applyHeldRemote() {
  const held = globalThis._pendingRemoteUpdate;
  if (!held || document.querySelector('.overlay.open')) return;
  globalThis._pendingRemoteUpdate = null;
  try {
    call('applyRemoteData', held);
  } catch (e) {
    console.warn('[Sync] applying a held update failed:', e);
  }
}

/**
 * Click on an overlay: closes it when the click landed on the backdrop itself
 * (the settings overlay cancels the settings instead).
 * @param {Event} e
 * @param {string} id
 */
export function overlayClick(e, id) {
  const ov = _overlayOf(id);
  if (!ov || e?.target !== ov) return;
  if (SETTINGS_OVERLAY_IDS.includes(ov.id)) call('cancelSettings');
  else closeModal(ov);
}

const FOCUSABLE = 'a[href], button, input, select, textarea, [tabindex], [contenteditable="true"]';

function _focusables(root) {
  return Array.from(root.querySelectorAll(FOCUSABLE)).filter((el) => {
    if (el.disabled || el.getAttribute('tabindex') === '-1') return false;
    if (el.tagName === 'INPUT' && el.type === 'hidden') return false;
    for (let n = el; n && n !== root.parentElement; n = n.parentElement) if (n.style?.display === 'none' || n.hidden) return false;
    return true;
  });
}

/**
 * Keeps Tab and Shift+Tab inside `container`; 50 ms later its first enabled field or button
 * gets focus.
 * @param {Element} container
 */
export function trapFocus(container) {
  if (!(container instanceof Element)) return;
  _traps.push({ el: container, prev: document.activeElement });
  setTimeout(() => {
    if (_traps.at(-1)?.el !== container) return;
    const first = Array.from(container.querySelectorAll('input, button, textarea, select'))
      .find((el) => !el.disabled && el.type !== 'hidden' && el.getClientRects().length);
    first?.focus({ preventScroll: true });
  }, 50);
}

/**
 * Ends the focus trap (of `container` when given, else the innermost) and gives focus back to the
 * element that had it before.
 * @param {Element} [container]
 */
export function releaseFocus(container) {
  let i = _traps.length - 1;
  if (container) i = _traps.findLastIndex((t) => t.el === container || container.contains(t.el));
  if (i < 0) return;
  const [entry] = _traps.splice(i, _traps.length - i);
  const prev = entry.prev;
  if (prev instanceof HTMLElement && prev.isConnected && prev !== document.body) prev.focus({ preventScroll: true });
}

function _onTrapKey(e) {
  if (e.key !== 'Tab' || !_traps.length) return;
  const { el } = _traps.at(-1);
  if (!el.isConnected) return;
  const list = _focusables(el);
  if (!list.length) return;
  const first = list[0];
  const last = list.at(-1);
  const active = document.activeElement;
  if (e.shiftKey && (active === first || !el.contains(active))) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && (active === last || !el.contains(active))) {
    e.preventDefault();
    first.focus();
  }
}

// Toasts: short messages at the bottom right. At most two are on screen (leaving ones do not
// count); more wait in a first-in, first-out queue and show as earlier ones are removed.
import { byId, create } from '../core/dom.js';

export const TOAST_MAX = 2;
export const TOAST_SHOW_MS = 3200;
export const TOAST_LEAVE_MS = 290;
const SWIPE_OUT_PX = 70;
const SWIPE_OUT_MS = 200;

/** @type {{ msg: string, kind: string }[]} */
const _toastQueue = [];

// Fixed markup (no outside text): a tick, an "i" and a cross.
const ICONS = {
  success: '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M3.5 8.4 6.6 11.4 12.5 4.8" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/></svg>',
  info: '<svg viewBox="0 0 16 16" aria-hidden="true"><circle cx="8" cy="4.6" r="1.2" fill="currentColor"/><path d="M8 7.4v4.4" stroke="currentColor" stroke-width="2" stroke-linecap="round"/></svg>',
  err: '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M4.6 4.6l6.8 6.8M11.4 4.6l-6.8 6.8" stroke="currentColor" stroke-width="2" stroke-linecap="round"/></svg>',
};

const _kindOf = (kind) => (kind === 'success' || kind === 'err' ? kind : 'info');

/**
 * Shows a message; kind `success`, `info` (default) or `err` (any other kind looks like `info`).
 * The message is always shown as plain text.
 * @param {unknown} msg
 * @param {string} [kind]
 */
export function toast(msg, kind = 'info') {
  const box = byId('toast-box');
  if (!box) return;
  _toastQueue.push({ msg: msg == null ? '' : String(msg), kind: _kindOf(kind) });
  _pumpToasts(box);
}

function _onScreen(box) {
  return box.querySelectorAll('.toast:not(.leaving)').length;
}

function _pumpToasts(box) {
  while (_toastQueue.length && _onScreen(box) < TOAST_MAX) _showToast(box, _toastQueue.shift());
}

function _showToast(box, { msg, kind }) {
  const icon = create('span', { class: 'toast-icon' });
  icon.innerHTML = ICONS[kind];
  const el = create('div', { class: `toast toast-${kind}`, role: kind === 'err' ? 'alert' : 'status' }, [
    icon,
    create('span', { class: 'toast-msg' }, [msg]),
  ]);
  box.append(el);
  const timer = setTimeout(() => _leave(box, el), TOAST_SHOW_MS);
  _bindSwipe(box, el, timer);
}

/**
 * A toast with one action button (such as "Undo"), shown at once beside the queued ones. It leaves
 * after `ms`; `onGone` runs once when it goes without its action being taken (time out, swipe or
 * `dismiss`). The message is plain text.
 * @param {unknown} msg
 * @param {{ label: string, onAction: () => void, onGone?: () => void, ms?: number, kind?: string }} opts
 * @returns {{ dismiss: () => void }}  dismiss: removes it at once
 */
export function toastAction(msg, { label, onAction, onGone, ms = TOAST_SHOW_MS, kind = 'info' }) {
  const box = byId('toast-box');
  if (!box) return { dismiss() {} };
  let settled = false;
  const gone = () => {
    if (settled) return;
    settled = true;
    onGone?.();
  };
  const icon = create('span', { class: 'toast-icon' });
  icon.innerHTML = ICONS[_kindOf(kind)];
  const btn = create('button', { type: 'button', class: 'toast-action' }, [label]);
  const el = create('div', { class: `toast toast-${_kindOf(kind)} toast-has-action`, role: 'status' }, [
    icon,
    create('span', { class: 'toast-msg' }, [msg == null ? '' : String(msg)]),
    btn,
  ]);
  box.append(el);
  const timer = setTimeout(() => {
    gone();
    _leave(box, el);
  }, ms);
  btn.addEventListener('click', () => {
    if (settled) return;
    settled = true;
    clearTimeout(timer);
    _remove(box, el);
    onAction();
  });
  _bindSwipe(box, el, timer, gone);
  return {
    dismiss() {
      clearTimeout(timer);
      gone();
      _remove(box, el);
    },
  };
}

function _remove(box, el) {
  if (!el.isConnected) return;
  el.remove();
  _pumpToasts(box);
}

function _leave(box, el) {
  if (!el.isConnected || el.classList.contains('leaving')) return;
  el.classList.add('leaving');
  setTimeout(() => _remove(box, el), TOAST_LEAVE_MS);
}

// Touch screens: a horizontal swipe of more than 70 px throws the toast out; less springs back.
function _bindSwipe(box, el, timer, onThrown) {
  let x0 = null;
  let dx = 0;
  el.addEventListener('touchstart', (e) => {
    x0 = e.touches[0].clientX;
    dx = 0;
    el.style.transition = 'none';
  }, { passive: true });
  el.addEventListener('touchmove', (e) => {
    if (x0 === null) return;
    dx = e.touches[0].clientX - x0;
    el.style.transform = `translateX(${dx}px)`;
    el.style.opacity = String(Math.max(0.2, 1 - Math.abs(dx) / 240));
  }, { passive: true });
  el.addEventListener('touchend', () => {
    if (x0 === null) return;
    x0 = null;
    el.style.transition = '';
    if (Math.abs(dx) > SWIPE_OUT_PX) {
      clearTimeout(timer);
      el.classList.add('leaving', 'thrown');
      el.style.transform = `translateX(${dx > 0 ? 420 : -420}px)`;
      el.style.opacity = '0';
      onThrown?.();
      setTimeout(() => _remove(box, el), SWIPE_OUT_MS);
    } else {
      el.style.transform = '';
      el.style.opacity = '';
    }
  });
}

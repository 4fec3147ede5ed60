// The editor's two pickers, small dialogs stacked above it: the duration wheel and the three-wheel
// start-time picker. They write into the editor's controls, never into a task.
import { fmt12 } from '../core/time.js';
import { create } from '../core/dom.js';
import { el } from './editor-dom.js';
import { DUR_VALUES, DIAL_HOURS, DIAL_MINS, DIAL_AMPM, fmtDur, closestDur, timeToDial, dialToTime } from './editor-logic.js';

/** Height of one wheel item in pixels (the window shows five). */
export const ITEM_H = 36;
const SNAP_MS = 80;
const GLIDE_MS = 180;

/**
 * A scrolling wheel: items in a 180 px window with two blank items above and below, so any item
 * can sit in the middle. The selected item is the one at scroll offset / 36, rounded.
 */
class Wheel {
  /**
   * @param {HTMLElement} node
   * @param {Array<{ value: any, label: string }>} items
   */
  constructor(node, items) {
    this.node = node;
    this.items = items;
    this._target = null;
    this._anim = 0;
    this._snapTimer = 0;
    this._acc = 0;
    const blank = () => create('div', { class: 'wheel-item wheel-blank', 'aria-hidden': 'true' });
    node.replaceChildren(blank(), blank(), ...items.map((it, i) => create('div', {
      class: 'wheel-item', role: 'option', id: `${node.id}-o${i}`, dataset: { i: String(i) }, 'aria-selected': 'false',
    }, it.label)), blank(), blank());
    node.addEventListener('scroll', () => this._onScroll(), { passive: true });
    node.addEventListener('wheel', (e) => this._onWheel(e), { passive: false });
    node.addEventListener('click', (e) => {
      const item = e.target instanceof Element ? e.target.closest('.wheel-item[data-i]') : null;
      if (item) this.scrollTo(Number(item.dataset.i), true);
    });
    node.addEventListener('keydown', (e) => this._onKey(e));
  }

  /** Index under the middle of the window. */
  get index() {
    return this._clamp(Math.round(this.node.scrollTop / ITEM_H));
  }

  /** The selected value (the target of a running step, else the item in the middle). */
  get value() {
    return this.items[this._target ?? this.index].value;
  }

  _clamp(i) {
    return Math.max(0, Math.min(this.items.length - 1, i));
  }

  /** Puts item `i` in the middle, smoothly (a short eased glide) or at once. */
  scrollTo(i, smooth) {
    const idx = this._clamp(i);
    cancelAnimationFrame(this._anim);
    this._anim = 0;
    const reduce = globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
    const from = this.node.scrollTop;
    const to = idx * ITEM_H;
    this._mark(idx);
    if (!smooth || reduce || Math.abs(to - from) < 1) {
      this._target = null;
      this.node.scrollTop = to;
      return;
    }
    this._target = idx;
    const t0 = performance.now();
    const step = (now) => {
      const k = Math.min(1, (now - t0) / GLIDE_MS);
      this.node.scrollTop = from + (to - from) * (1 - (1 - k) ** 3);
      if (k < 1) {
        this._anim = requestAnimationFrame(step);
        return;
      }
      this._anim = 0;
      this._target = null;
      this._mark(idx);
    };
    this._anim = requestAnimationFrame(step);
  }

  /** Selects the item holding `value` at once. */
  select(value) {
    const i = this.items.findIndex((it) => it.value === value);
    this.scrollTo(i < 0 ? 0 : i, false);
  }

  _mark(idx) {
    for (const item of this.node.querySelectorAll('.wheel-item[data-i]')) {
      const on = Number(item.dataset.i) === idx;
      item.classList.toggle('sel', on);
      item.setAttribute('aria-selected', String(on));
    }
    this.node.setAttribute('aria-activedescendant', `${this.node.id}-o${idx}`);
  }

  _onScroll() {
    this._mark(this._target ?? this.index);
    clearTimeout(this._snapTimer);
    if (this._anim) return; // our own glide: it ends on an item
    this._snapTimer = setTimeout(() => {
      if (this._anim) return;
      const i = this.index;
      if (Math.abs(this.node.scrollTop - i * ITEM_H) > 0.5) this.scrollTo(i, true);
      else this._mark(i);
    }, SNAP_MS);
  }

  // One notch of a mouse wheel moves exactly one item; fine-grained (touchpad) deltas add up first.
  _onWheel(e) {
    e.preventDefault();
    const dy = e.deltaMode === 0 ? e.deltaY : e.deltaY * 40;
    this._acc += dy;
    if (Math.abs(this._acc) < 30) return;
    const step = Math.sign(this._acc);
    this._acc = 0;
    this.scrollTo((this._target ?? this.index) + step, true);
  }

  _onKey(e) {
    const steps = { ArrowDown: 1, ArrowUp: -1, PageDown: 5, PageUp: -5 };
    if (e.key in steps) {
      e.preventDefault();
      this.scrollTo((this._target ?? this.index) + steps[e.key], true);
    } else if (e.key === 'Home' || e.key === 'End') {
      e.preventDefault();
      this.scrollTo(e.key === 'Home' ? 0 : this.items.length - 1, true);
    }
  }
}

/** @type {Record<string, Wheel>} */
const _wheels = {};
let _openLayer = null;
let _returnFocus = null;

function _wheel(id, items) {
  if (!_wheels[id]) _wheels[id] = new Wheel(el(id), items);
  return _wheels[id];
}

/** Shows a picker layer above the editor; Escape and a click beside the card close it. */
function _showLayer(id, onEnter) {
  const layer = el(id);
  _returnFocus = document.activeElement;
  layer.hidden = false;
  _setBehindInert(true);
  _openLayer = layer;
  if (!layer.dataset.wired) {
    layer.dataset.wired = '1';
    layer.addEventListener('mousedown', (e) => {
      if (e.target === layer) _closeEditorPicker();
    });
    layer.addEventListener('click', (e) => {
      if (e.target instanceof Element && e.target.closest('[data-picker-close]')) _closeEditorPicker();
    });
    layer.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') {
        // The picker closes alone; the editor stays open.
        e.preventDefault();
        e.stopPropagation();
        _closeEditorPicker();
      } else if (e.key === 'Enter' && e.target instanceof Element && e.target.classList.contains('wheel')) {
        e.preventDefault();
        layer._onEnter?.();
      } else if (e.key === 'Tab') {
        // The picker keeps Tab to itself; the editor's own trap does not see it.
        e.stopPropagation();
        _trapTab(e, layer);
      }
    });
  }
  layer._onEnter = onEnter;
}

function _trapTab(e, layer) {
  const items = Array.from(layer.querySelectorAll('button, [tabindex="0"]')).filter((n) => !n.disabled);
  if (!items.length) return;
  const first = items[0];
  const last = items[items.length - 1];
  // The event's target, not the focused element: the page's own trap may already have moved focus.
  if (e.shiftKey && e.target === first) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && e.target === last) {
    e.preventDefault();
    first.focus();
  }
}

// Everything of the editor behind an open picker is out of reach of clicks and focus.
function _setBehindInert(on) {
  const modal = el('task-title').closest('.modal');
  for (const n of modal.querySelectorAll(':scope > .tm-head, :scope > .tm-body, :scope > .tm-foot, :scope > .tm-x')) n.inert = on;
}

/** Closes the open picker without writing anything. */
export function _closeEditorPicker() {
  const layer = _openLayer;
  if (!layer) return;
  _openLayer = null;
  layer.hidden = true;
  _setBehindInert(false);
  const back = _returnFocus;
  _returnFocus = null;
  if (back && back.isConnected && typeof back.focus === 'function') back.focus();
}

/** True while a picker is open. */
export const _pickerOpen = () => _openLayer !== null;

// ---- duration ----

/** Refreshes the duration button from the duration control. */
export function _refreshDurBtn() {
  const mins = Number(el('task-duration').value) || 30;
  el('task-dur-btn').textContent = fmtDur(mins);
}

/** Opens the duration wheel on the value closest to the current duration. */
export function openDurWheel() {
  _showLayer('dur-picker', confirmDurWheel);
  const w = _wheel('dur-wheel', DUR_VALUES.map((v) => ({ value: v, label: fmtDur(v) })));
  w.select(closestDur(Number(el('task-duration').value) || 30));
  w.node.focus({ preventScroll: true });
}

/** "Done": writes the selected duration. */
export function confirmDurWheel() {
  const w = _wheels['dur-wheel'];
  if (w) {
    el('task-duration').value = String(w.value);
    _refreshDurBtn();
  }
  _closeEditorPicker();
}

// ---- start time ----

/** Refreshes the start-time button from the time control. */
export function _refreshTimeBtn() {
  const t = el('task-time').value;
  const btn = el('task-time-btn');
  btn.textContent = t ? fmt12(t) : 'No time';
  btn.classList.toggle('empty', !t);
}

/** Opens the start-time picker on the current time (minute moved to the wheel), or 9:00 AM. */
export function openTimeDial() {
  _showLayer('time-picker', dialConfirm);
  const d = timeToDial(el('task-time').value);
  _wheel('dial-hour', DIAL_HOURS.map((h) => ({ value: h, label: String(h) }))).select(d.hour);
  _wheel('dial-min', DIAL_MINS.map((m) => ({ value: m, label: String(m).padStart(2, '0') }))).select(d.minute);
  _wheel('dial-ampm', DIAL_AMPM.map((a) => ({ value: a, label: a }))).select(d.ampm);
  _wheels['dial-hour'].node.focus({ preventScroll: true });
}

/** "Done": writes the wheels' time in 24-hour form. */
export function dialConfirm() {
  const h = _wheels['dial-hour'];
  const m = _wheels['dial-min'];
  const a = _wheels['dial-ampm'];
  if (h && m && a) {
    el('task-time').value = dialToTime(h.value, m.value, a.value);
    _refreshTimeBtn();
  }
  _closeEditorPicker();
}

/** "No Time": clears the start time. */
export function dialClearTime() {
  el('task-time').value = '';
  _refreshTimeBtn();
  _closeEditorPicker();
}

// Planner views and the movement of the shown date: view switching with its slide, period
// navigation, today, the month view's jump into a day, and the timeline zoom.
import { byId, $ } from '../core/dom.js';
import { call } from '../core/global.js';
import { S } from '../core/state.js';
import { addDays, parseDate } from '../core/time.js';
import { ZOOM_LEVELS, getHPx, setHPx } from '../core/timeline.js';
import { render, renderPeriod, renderView, applyHPx } from './render.js';
import { setSegActive, updateSliderPill } from './controls.js';
import { markPlannerDirty } from './mode.js';

export const VIEWS = ['day', 'week', 'month', 'someday'];
/** Order of the views for the direction of the slide. */
const VIEW_ORDER = { day: 0, week: 1, month: 2, someday: 3 };
const EASE_OUT = 'cubic-bezier(0.22, 1, 0.36, 1)';
const EASE_SPRING = 'cubic-bezier(0.34, 1.36, 0.64, 1)';

let _swapTimer = null;

/** Marks the view switcher's button of the current view (none for the day view). */
export function markViewButtons(instant = false) {
  const ctl = $('.view-toggle');
  if (!ctl) return;
  const btn = ctl.querySelector(`:scope > button[data-view="${S.view}"]`);
  setSegActive(ctl, btn, instant);
}

function _content() {
  return byId('main-content');
}

/** The content fades in while sliding from `fromX` pixels. */
export function slideContentIn(fromX, ms, easing = EASE_OUT, el = _content()) {
  if (!el?.animate) return;
  el.animate([{ opacity: 0, transform: `translateX(${fromX}px)` }, { opacity: 1, transform: 'none' }], { duration: ms, easing });
}

/**
 * Out to the side (150 ms), re-render with the entrance, in from the other side (300 ms).
 * dir > 0: toward a later view (out to the left, in from the right).
 */
function _slideSwap(dir) {
  const mc = _content();
  clearTimeout(_swapTimer);
  if (!mc?.animate) {
    render({ entrance: true });
    return;
  }
  for (const a of mc.getAnimations()) a.cancel();
  const out = mc.animate([{ opacity: 1, transform: 'none' }, { opacity: 0, transform: `translateX(${-30 * dir}px)` }],
    { duration: 150, easing: 'ease-in', fill: 'forwards' });
  _swapTimer = setTimeout(() => {
    render({ entrance: true });
    out.cancel();
    slideContentIn(40 * dir, 300);
  }, 150);
}

/**
 * Switches the planner view. Week always opens on the current week; day and month keep the date.
 * @param {string} v  day, week, month or someday
 * @param {{ skipTransition?: boolean }} [opts]
 */
export function setView(v, opts = {}) {
  if (!VIEWS.includes(v)) return;
  const prev = S.view;
  if (v === 'week') S.cur = new Date();
  S.view = v;
  markViewButtons();
  if (S.mode !== 'planner') {
    markPlannerDirty();
    return;
  }
  if (prev === v || opts?.skipTransition) {
    render({ entrance: prev !== v });
    return;
  }
  _slideSwap((VIEW_ORDER[v] ?? 0) >= (VIEW_ORDER[prev] ?? 0) ? 1 : -1);
}

/** Switches to the someday list: the content slides out to the left and the list in from the right. */
export function setDesktopSomeday() {
  const prev = S.view;
  S.view = 'someday';
  markViewButtons();
  if (S.mode !== 'planner') {
    markPlannerDirty();
    return;
  }
  if (prev === 'someday') {
    render();
    return;
  }
  _slideSwap(1);
}

/**
 * Moves the shown period by d (−1 or +1) units of the current view. In the someday view only the
 * period moves (as in the month view); the list stays on screen.
 * @param {number} d
 */
export function navigate(d) {
  const dir = d < 0 ? -1 : 1;
  if (S.view === 'day') S.cur = addDays(S.cur, dir);
  else if (S.view === 'week') S.cur = addDays(S.cur, 7 * dir);
  else S.cur = new Date(S.cur.getFullYear(), S.cur.getMonth() + dir, 1);
  applyHPx();
  renderPeriod(dir);
  try {
    call('renderTagsSidebar');
  } catch (e) {
    console.error('renderTagsSidebar threw:', e);
  }
  if (S.view === 'someday') return;
  clearTimeout(_swapTimer);
  const mc = _content();
  if (mc?.getAnimations) for (const a of mc.getAnimations()) a.cancel();
  renderView();
  slideContentIn(40 * dir, 350, EASE_SPRING);
}

/** Shows today, with the list entrance. */
export function goToday() {
  S.cur = new Date();
  render({ entrance: true });
}

/**
 * Opens the day view on a date (Date or YYYY-MM-DD).
 * @param {Date|string} date
 */
export function goToWeekDay(date) {
  const d = date instanceof Date ? new Date(date) : parseDate(date);
  if (Number.isNaN(d.getTime())) return;
  S.cur = d;
  S.view = 'day';
  markViewButtons();
  render({ entrance: true });
}

/**
 * Steps the timeline scale one place along ZOOM_LEVELS (+1 larger, −1 smaller); nothing at an end.
 * @param {number} dir
 */
export function zoomTimeline(dir) {
  const levels = ZOOM_LEVELS;
  const at = levels.indexOf(getHPx());
  const next = (at < 0 ? levels.indexOf(64) : at) + (dir > 0 ? 1 : -1);
  if (next < 0 || next >= levels.length) return;
  setHPx(levels[next]);
  render();
  call('playSound', 'nav');
}

/** Ctrl/Cmd + wheel over an hour gutter (class `time-gutter`) zooms: up is in, down is out. */
export function _installZoomWheel(root = document) {
  root.addEventListener('wheel', (e) => {
    if (!(e.ctrlKey || e.metaKey) || !(e.target instanceof Element) || !e.target.closest('.time-gutter')) return;
    e.preventDefault();
    if (e.deltaY) zoomTimeline(e.deltaY < 0 ? 1 : -1);
  }, { passive: false });
}

/** Re-places the view switcher's highlight (after the header was hidden or resized). */
export function refreshViewPill() {
  updateSliderPill($('.view-toggle'), true);
}

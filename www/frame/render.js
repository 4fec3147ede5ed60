// The render orchestrator: every change ends in `render`, which redraws the period label, the tag
// sidebar and the current planner view into `main-content`. Views of other subsystems are
// called by name; a view that is not available yet leaves a tidy placeholder instead.
import { byId, $, $$, create } from '../core/dom.js';
import { call, has, safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { addDays } from '../core/time.js';
import { getHPx } from '../core/timeline.js';

/** Elements that play the list entrance (queue items, unscheduled pills). */
export const ENTRANCE_SEL = '.queue-item, .qi, .unsched-pill, [data-entrance]';
/** The scrolling element of the week grid, whose vertical scroll a re-render keeps. */
export const WEEK_SCROLL_SEL = '.week-scroll, [data-week-scroll]';
const ENTRANCE_STEP_MS = 32;

const _fmt = (d, o) => d.toLocaleDateString('en-US', o);

/**
 * The period label of a view for the shown date (US English).
 * @param {string} view  day, week, month or someday
 * @param {Date} cur
 */
export function periodText(view, cur) {
  if (view === 'day') return _fmt(cur, { weekday: 'long', month: 'long', day: 'numeric', year: 'numeric' });
  if (view === 'week') {
    return `${_fmt(cur, { month: 'short', day: 'numeric' })} – ${_fmt(addDays(cur, 6), { month: 'short', day: 'numeric', year: 'numeric' })}`;
  }
  return _fmt(cur, { month: 'long', year: 'numeric' });
}

let _periodTimer = null;

/**
 * Sets `period-label`; with a direction (+1 forward, −1 back) and a changed text, the label slides
 * (class `period-left` or `period-right` for 280 ms).
 * @param {number} [dir]
 */
export function renderPeriod(dir) {
  const el = byId('period-label');
  if (!el) return;
  const text = periodText(S.view, S.cur);
  const changed = el.textContent !== text;
  el.textContent = text;
  if (!dir || !changed) return;
  clearTimeout(_periodTimer);
  el.classList.remove('period-left', 'period-right');
  void el.offsetWidth;
  el.classList.add(dir > 0 ? 'period-left' : 'period-right');
  _periodTimer = setTimeout(() => el.classList.remove('period-left', 'period-right'), 280);
}

const VIEW_NAMES = { day: 'Day', week: 'Week', month: 'Month', someday: 'Someday' };
const VIEW_HINTS = {
  day: 'Your day’s timeline and queue will appear here.',
  week: 'Your week at a glance will appear here.',
  month: 'Your month calendar will appear here.',
  someday: 'Ideas parked for later will appear here.',
};

/** Fills `main-content` with a calm placeholder for a view that cannot draw. */
function _emptyState(view) {
  const mc = byId('main-content');
  if (!mc) return;
  mc.replaceChildren(create('div', { class: 'view-empty', dataset: { view } }, [
    create('div', { class: 'view-empty-mark', 'aria-hidden': 'true' }, ['✦']),
    create('div', { class: 'view-empty-title serif' }, [VIEW_NAMES[view] || 'Planner']),
    create('div', { class: 'view-empty-sub' }, [VIEW_HINTS[view] || '']),
  ]));
}

function _drawView(name, view, ...args) {
  if (!has(name)) {
    _emptyState(view);
    return;
  }
  try {
    call(name, ...args);
  } catch (e) {
    console.error(`${name} threw:`, e);
  }
}

/** Draws the current planner view into `main-content` (no label, no sidebar). */
export function renderView() {
  const mc = byId('main-content');
  if (mc) mc.dataset.view = S.view;
  if (S.view === 'someday') return _drawView('renderSomedayView', 'someday');
  if (S.view === 'day') return _drawView('renderDay', 'day');
  if (S.view === 'week') {
    const scroller = mc && $(WEEK_SCROLL_SEL, mc);
    const top = scroller ? scroller.scrollTop : undefined;
    const offset = Number(globalThis.WSTRIP?.rawOffset) || 0;
    return _drawView('renderWeek', 'week', top, offset);
  }
  return _drawView('renderMonth', 'month');
}

function _collapseExpandedQueueItem() {
  const mc = byId('main-content');
  const open = mc && $('.queue-item.expanded, .qi.expanded', mc);
  if (open) {
    try {
      call('collapseQueueItem', open);
    } catch {}
  }
}

/** Mirrors the timeline scale into `--h-px` so labels and blocks line up. */
export function applyHPx() {
  document.documentElement.style.setProperty('--h-px', `${getHPx()}px`);
}

const _safe = safeCallFor('[Frame]');

/**
 * Re-renders the planner: period label, tag sidebar and the current view.
 * @param {{ entrance?: boolean }} [opts]  entrance: queue items and pills enter one after another
 */
export function render(opts = {}) {
  _collapseExpandedQueueItem();
  applyHPx();
  renderPeriod();
  _safe('renderTagsSidebar');
  renderView();
  if (opts?.entrance) requestAnimationFrame(playEntrance);
}

/**
 * The list entrance: every element at least 5 % in view (40 px margin) enters 32 ms after the
 * previous one.
 */
export function playEntrance() {
  const mc = byId('main-content');
  if (!mc) return;
  const vh = innerHeight + 40;
  const vw = innerWidth + 40;
  let i = 0;
  for (const el of $$(ENTRANCE_SEL, mc)) {
    const r = el.getBoundingClientRect();
    if (!r.height || !r.width) continue;
    const visH = Math.min(r.bottom, vh) - Math.max(r.top, -40);
    const visW = Math.min(r.right, vw) - Math.max(r.left, -40);
    if (visH <= 0 || visW <= 0 || (visH * visW) / (r.height * r.width) < 0.05) continue;
    el.animate([
      { opacity: 0, transform: 'translateY(10px) scale(0.985)' },
      { opacity: 1, transform: 'none' },
    ], { duration: 340, delay: i * ENTRANCE_STEP_MS, easing: 'cubic-bezier(0.22, 1, 0.36, 1)', fill: 'backwards' });
    i++;
  }
}

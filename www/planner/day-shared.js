// Small pieces the day view's timeline and queue share: the shown date, task lookup, re-render,
// the completion follow-up and the inline icons.
import { call, has } from '../core/global.js';
import { S } from '../core/state.js';
import { findTask, updateTask } from '../core/task-store.js';
import { fmtDate } from '../core/time.js';
import { _toggleDoneOnDate } from './recurrence.js';

/** The shown date as YYYY-MM-DD. */
export function _dayStr() {
  return fmtDate(S.cur instanceof Date ? S.cur : new Date(S.cur));
}

/** Today as YYYY-MM-DD. */
export function _todayStr() {
  return fmtDate(new Date());
}

/** The live task record with that id (soft-deleted ones count as gone). */
export const _findTask = findTask;

/** Rebuilds the planner through the frame's orchestrator (the day view alone until it exists). */
export function _rerender() {
  try {
    if (has('render')) call('render');
    else call('renderDay');
  } catch (e) {
    console.error('[Day] re-render failed:', e);
  }
}

/**
 * Flips a task's done state on a date as both panes do: undo snapshot, toggle, sound, immediate save.
 * Returns null when the task is gone.
 */
export function _toggleDone(id, date) {
  const t = _findTask(id);
  if (!t) return null;
  const ds = date || _dayStr();
  // The caller re-renders with its own animation; the toggle stamps through the store's table.
  const nowDone = updateTask('toggle', t, () => _toggleDoneOnDate(t, ds), { render: false });
  _sound('check');
  return { t, ds, nowDone };
}

/** The evening card looks again this long after every completion toggle (ms). */
const RECAP_AFTER_TOGGLE_MS = 500;

/**
 * What follows every completion toggle: the evening card's check a moment later, and the
 * day-complete rule (a task that was un-done can never complete the day).
 */
export function _afterToggle(task, ds, nowDone) {
  setTimeout(() => {
    try {
      call('checkDailyRecapToast');
    } catch (e) {
      console.error('[Day] evening card check failed:', e);
    }
  }, RECAP_AFTER_TOGGLE_MS);
  if (!nowDone) return;
  try {
    call('maybeConfetti', task, ds);
  } catch (e) {
    console.error('[Day] day-complete check failed:', e);
  }
}

/** Plays an interface sound; a missing or failing sound never stops an action. */
export function _sound(name) {
  try {
    call('playSound', name);
  } catch {}
}

/** True when the system asks for reduced motion. */
export function _reducedMotion() {
  return !!globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
}

/** The element of a task inside a root, by class and data-id. */
export function _elFor(root, cls, id) {
  if (!root) return null;
  for (const el of root.querySelectorAll(`.${cls}[data-id]`)) if (el.dataset.id === String(id)) return el;
  return null;
}

export const ICON_GCAL =
  '<svg class="ic ic-gcal" viewBox="0 0 16 16" width="11" height="11" aria-hidden="true"><rect x="2" y="3" width="12" height="11" rx="2" fill="none" stroke="currentColor" stroke-width="1.5"/><path d="M2 6.5h12M5.5 1.5v3M10.5 1.5v3" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"/></svg>';
export const ICON_NOTE =
  '<svg class="ic ic-note" viewBox="0 0 16 16" width="11" height="11" aria-hidden="true"><path d="M4 1.75h5.5L13 5.25v9H4z" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linejoin="round"/><path d="M9.25 1.75v3.75H13M6.25 8.5h4.5M6.25 11h3" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"/></svg>';
export const ICON_AUTO =
  '<svg viewBox="0 0 16 16" width="15" height="15" aria-hidden="true"><rect x="1.75" y="2.75" width="12.5" height="11.5" rx="2.2" fill="none" stroke="currentColor" stroke-width="1.4"/><path d="M1.75 6.25h12.5M5 1.25v3M11 1.25v3" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"/><path d="M8.6 7.6 6.9 10.2h2.2l-1.7 2.6" fill="none" stroke="currentColor" stroke-width="1.3" stroke-linecap="round" stroke-linejoin="round"/></svg>';
export const ICON_EDIT =
  '<svg viewBox="0 0 16 16" width="13" height="13" aria-hidden="true"><path d="M10.8 2.4a1.6 1.6 0 0 1 2.3 2.3l-7.6 7.6-3.1.8.8-3.1z" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linejoin="round"/></svg>';

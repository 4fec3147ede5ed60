// The "Auto-schedule" button of the day view (and the queue's "Auto" chip): warns about a day of
// mostly hard work, lays out the shown date heavy first around its calendar events, and says how
// it went. The layout is one write through the task store, so one Undo takes it all back; a
// layout that places nothing writes nothing and leaves no undo step.
import { safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { CFG } from '../core/cfg.js';
import { getHStart, getHEnd } from '../core/timeline.js';
import { writeTasks } from '../core/task-store.js';
import { getTasksForDate, _dateKey } from '../planner/recurrence.js';
import { planDay, applySchedulePlan, isWorkDay, isHardDay, SCHEDULE_TEXTS } from './schedule-logic.js';

const _safe = safeCallFor('[Schedule]');

/** The settings the layout reads: work hours and days, and the visible day range as it is now. */
function _settings() {
  return { workStart: CFG.workStart, workEnd: CFG.workEnd, workDays: CFG.workDays, dayStart: getHStart(), dayEnd: getHEnd() };
}

/** Whether the date's weekday is a work day (Monday to Friday when none are set). */
export function _isWorkDay(date) {
  return isWorkDay(date, CFG.workDays);
}

/** True when 80 % or more of the date's scheduled minutes are hard or dreaded (three tasks at least). */
export function _checkHardDayWarning(date) {
  return isHardDay(getTasksForDate(_dateKey(date), S.tasks || []));
}

/**
 * Lays out the date's own tasks (every start time of the day is given again); calendar events
 * stay where they are. Returns the number of tasks placed; 0 changes nothing.
 * @param {string|Date} [date]  default the shown date
 */
export function smartScheduleDay(date = S.cur) {
  const plan = planDay(date, S.tasks || [], _settings());
  if (!plan.count) return 0;
  writeTasks('schedule', () => applySchedulePlan(plan));
  return plan.count;
}

/** The button: a warning for a hard day, the layout of the shown date, then a toast with the outcome. */
export function triggerSmartSchedule() {
  try {
    const date = _dateKey(S.cur);
    if (_checkHardDayWarning(date)) _safe('toast', SCHEDULE_TEXTS.hardDay, 'info');
    const n = smartScheduleDay(date);
    if (n > 0) _safe('toast', String(_safe('_persContext', 'autoSchedule') || 'Day scheduled'), 'success');
    else _safe('toast', SCHEDULE_TEXTS.nothing, 'info');
    return n;
  } catch (e) {
    console.error('[Schedule] could not lay out the day:', e);
    _safe('toast', 'Could not schedule the day', 'err');
    return 0;
  }
}

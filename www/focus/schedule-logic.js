// Laying out one day: which tasks move, which stay, the order and the window they go into, and the
// first-fit search that gives each its start. Pure: no DOM, no page state. `planDay` works the
// placements out without changing anything; `applySchedulePlan` then writes them onto the tasks,
// so a caller can take its undo snapshot only when something was placed.
import { getTasksForDate, _dateKey, _weekdayOf } from '../planner/recurrence.js';
import { _hasStart } from '../planner/day-logic.js';
import { timeMins, minsToTime } from '../core/time.js';

/** @typedef {import('../core/types.js').Task} Task */

/**
 * The settings the layout reads; anything unset takes its default.
 * @typedef {object} ScheduleSettings
 * @property {number} [workStart]  hour, default 9
 * @property {number} [workEnd]  hour, default 17
 * @property {number[]} [workDays]  weekdays, 0 = Sunday; default Monday to Friday (an empty list: none)
 * @property {number} [dayStart]  first hour of the visible day, default 6
 * @property {number} [dayEnd]  last hour of the visible day, default 23
 */

/**
 * A span of the day in minutes after midnight, [start, end).
 * @typedef {object} Block
 * @property {number} start
 * @property {number} end
 */

/**
 * One task given a start.
 * @typedef {object} Placement
 * @property {Task} task
 * @property {number} start  minutes after midnight
 * @property {number} end
 * @property {string} startTime  HH:MM
 * @property {boolean} fallback  placed by the second search, outside its preferred window
 */

/**
 * The layout of a day, worked out but not applied.
 * @typedef {object} SchedulePlan
 * @property {string} date  YYYY-MM-DD
 * @property {boolean} workDay
 * @property {Block} window  the preferred window
 * @property {Block} dayRange  the visible day, where the fallback search runs
 * @property {Block[]} pinned  calendar events, by start
 * @property {Task[]} own  the tasks the layout moves, in task-list order
 * @property {Placement[]} placements  in placing order
 * @property {Task[]} unplaced  own tasks that fit nowhere
 * @property {number} count  placements.length
 */

export const DEFAULT_WORK_START = 9;
export const DEFAULT_WORK_END = 17;
export const DEFAULT_WORK_DAYS = Object.freeze([1, 2, 3, 4, 5]);
export const DEFAULT_DAY_START = 6;
export const DEFAULT_DAY_END = 23;

/** Length of a task placed without a duration, and of a calendar event drawn without one. */
export const DEFAULT_TASK_MINS = 25;
export const DEFAULT_EVENT_MINS = 30;

/** Latest end of the heaviest tasks in the first search, in minutes after midnight. */
export const LATEST_END = Object.freeze({ dreaded: 10 * 60, hard: 14 * 60 });

/** End of the day for the first-fit search. */
export const DAY_END_MINS = 24 * 60;

/** Placing order by difficulty; anything not listed (unset, unknown) ranks as `none`. */
export const SCHEDULE_RANK = Object.freeze({ dreaded: 0, hard: 1, medium: 2, none: 3, easy: 4 });
const NONE_RANK = SCHEDULE_RANK.none;

/** A day counts as hard from this share of heavy minutes among at least HARD_DAY_MIN_TASKS scheduled ones. */
export const HARD_DAY_SHARE = 0.8;
export const HARD_DAY_MIN_TASKS = 3;

/** Texts of the outcome toasts (the success toast is a personality message instead). */
export const SCHEDULE_TEXTS = Object.freeze({
  hardDay: 'Heads up: 80%+ of your day is hard tasks',
  nothing: 'No tasks to schedule',
});

/** True for a task read in from Google Calendar or Apple Calendar: a fixed event, never moved. */
export function isCalendarTask(t) {
  return !!(t && (t.gcalSource || t.appleCalSource));
}

/** True for a `hard` or `dreaded` task. */
export function isHeavy(t) {
  return t?.difficulty === 'hard' || t?.difficulty === 'dreaded';
}

/** Placing rank of a difficulty. */
export function scheduleRank(difficulty) {
  return Object.hasOwn(SCHEDULE_RANK, difficulty) ? SCHEDULE_RANK[difficulty] : NONE_RANK;
}

/** A setting in hours as a number, or its default when unset or unreadable. */
function _hours(v, def) {
  const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
  return typeof n === 'number' && Number.isFinite(n) ? n : def;
}

/** A duration in whole minutes when it is a positive number; null otherwise (missing, 0, text). */
function _positiveMins(v) {
  const n = Number(v);
  if (v == null || v === '' || !Number.isFinite(n)) return null;
  const m = Math.round(n);
  return m > 0 ? m : null;
}

/** A duration as it counts in sums: missing or unreadable counts 0. */
export function durationOrZero(t) {
  return _positiveMins(t?.duration) ?? 0;
}


/**
 * Whether the date's weekday is a work day.
 * @param {string|Date} date  YYYY-MM-DD, or a Date (its local calendar day)
 * @param {number[]|null} [workDays]  not a list: Monday to Friday
 */
export function isWorkDay(date, workDays) {
  const days = Array.isArray(workDays) ? workDays : DEFAULT_WORK_DAYS;
  const wd = _weekdayOf(_dateKey(date));
  return !Number.isNaN(wd) && days.some((d) => Number(d) === wd);
}

/**
 * The work hours and the visible day in minutes, defaults filled in.
 * @param {ScheduleSettings} [settings]
 * @returns {{work: Block, dayRange: Block}}
 */
export function scheduleWindows(settings = {}) {
  const s = settings ?? {};
  return {
    work: {
      start: Math.round(_hours(s.workStart, DEFAULT_WORK_START) * 60),
      end: Math.round(_hours(s.workEnd, DEFAULT_WORK_END) * 60),
    },
    dayRange: {
      start: Math.round(_hours(s.dayStart, DEFAULT_DAY_START) * 60),
      end: Math.round(_hours(s.dayEnd, DEFAULT_DAY_END) * 60),
    },
  };
}

/**
 * Whether a day's scheduled load is mostly heavy: at least three of its occurrences have a start
 * time (calendar events included) and heavy ones make up 80 % or more of their minutes.
 * @param {Task[]} occurrences  the tasks of the date
 */
export function isHardDay(occurrences) {
  const timed = (occurrences || []).filter(_hasStart);
  if (timed.length < HARD_DAY_MIN_TASKS) return false;
  let total = 0;
  let heavy = 0;
  for (const t of timed) {
    const d = durationOrZero(t);
    total += d;
    if (isHeavy(t)) heavy += d;
  }
  return total > 0 && heavy / total >= HARD_DAY_SHARE;
}

/**
 * The first start from `from` at which `len` minutes fit between the occupied blocks and end by
 * `latestEnd`. Candidates are `from` or the end of a block; nothing is rounded. Null when none.
 * @param {Block[]} occupied  sorted by start
 * @param {number} from
 * @param {number} len
 * @param {number} latestEnd
 * @returns {number|null}
 */
export function firstFit(occupied, from, len, latestEnd) {
  let cand = from;
  for (const b of occupied) {
    // Candidates only grow from here on, so once the latest end is passed nothing can fit.
    if (cand + len > latestEnd) return null;
    if (b.start - cand >= len) return cand;
    if (b.end > cand) cand = b.end;
  }
  return DAY_END_MINS - cand >= len && cand + len <= latestEnd ? cand : null;
}

/** Inserts a block after every block that starts no later, keeping the list sorted and stable. */
function _insertSorted(list, block) {
  let i = list.length;
  while (i > 0 && list[i - 1].start > block.start) i--;
  list.splice(i, 0, block);
}

/**
 * Works out the layout of a date without changing anything. The date's own tasks (every task
 * that is not a calendar event, done or not) all lose their start and are placed again, heavy
 * first, around the calendar events of the date. The day range serves when the preferred window
 * has no room; a task that fits nowhere is left in `unplaced`.
 * @param {string|Date} date  YYYY-MM-DD, or a Date (its local calendar day)
 * @param {Task[]} tasks  the whole task list
 * @param {ScheduleSettings} [settings]
 * @returns {SchedulePlan}
 */
export function planDay(date, tasks, settings = {}) {
  const ds = _dateKey(date);
  const occurrences = getTasksForDate(ds, tasks);
  const { work, dayRange } = scheduleWindows(settings);
  const workDay = isWorkDay(ds, settings?.workDays);
  const window = workDay ? work : dayRange;

  const own = [];
  const pinned = [];
  for (const t of occurrences) {
    if (!isCalendarTask(t)) {
      own.push(t);
      continue;
    }
    if (!_hasStart(t)) continue;
    const start = timeMins(t.startTime);
    if (!Number.isFinite(start)) continue;
    _insertSorted(pinned, { start, end: start + (_positiveMins(t.duration) ?? DEFAULT_EVENT_MINS) });
  }

  const order = own
    .map((t, i) => ({ t, i, r: scheduleRank(t.difficulty) }))
    .sort((a, b) => a.r - b.r || a.i - b.i)
    .map((x) => x.t);

  const occupied = [...pinned];
  const placements = [];
  const unplaced = [];
  for (const t of order) {
    const len = _positiveMins(t.duration) ?? DEFAULT_TASK_MINS;
    const cap = LATEST_END[t.difficulty];
    const latestEnd = cap === undefined ? window.end : Math.min(window.end, cap);
    let start = firstFit(occupied, window.start, len, latestEnd);
    let fallback = false;
    if (start === null) {
      start = firstFit(occupied, dayRange.start, len, dayRange.end);
      fallback = start !== null;
    }
    if (start === null) {
      unplaced.push(t);
      continue;
    }
    const block = { start, end: start + len };
    _insertSorted(occupied, block);
    placements.push({ task: t, start, end: block.end, startTime: minsToTime(start), fallback });
  }

  return {
    date: ds, workDay, window: { ...window }, dayRange: { ...dayRange },
    pinned, own, placements, unplaced, count: placements.length,
  };
}

/**
 * Writes a plan onto its tasks: every own task of the day loses its start time, then each placed
 * one gets its new start. A recurring task carries one start for its whole series, so its other
 * dates move too. A plan that placed nothing changes nothing.
 * @param {SchedulePlan} plan
 * @returns {Task[]} the tasks changed (empty when nothing was placed)
 */
export function applySchedulePlan(plan) {
  if (!plan || !plan.count) return [];
  for (const t of plan.own) t.startTime = null;
  for (const p of plan.placements) p.task.startTime = p.startTime;
  return [...plan.own];
}

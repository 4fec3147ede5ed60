// The daily streak: which days count, how a completed day is credited, how a gap since the last
// credited day is settled at start-up, and the monthly grace day. Pure: the record, the task list
// and today's local date (YYYY-MM-DD) are passed in; every function returns a new record and
// never changes the one it was given.
import { _dateKey, getTasksForDate, isTaskDoneOnDate } from '../planner/recurrence.js';
import { fmtDate } from '../core/time.js';
import { PERSONALITIES } from './personalities.js';

/** @typedef {import('../core/types.js').Task} Task */
/** @typedef {import('../core/types.js').StreakRecord} StreakRecord */

/** How many credited days and grace dates the record keeps. */
export const KEEP_COMPLETED_DAYS = 14;
export const KEEP_GRACE_DATES = 30;
/** Grace days available per calendar month. */
export const GRACE_PER_MONTH = 1;
/** A streak shorter than this is reset without the grace offer. */
export const GRACE_MIN_COUNT = 2;
/** From this length on the streak widget turns warm. */
export const HOT_STREAK = 7;

const DATE_RE = /^\d{4}-\d{2}-\d{2}$/;
const MONTH_RE = /^\d{4}-\d{2}$/;
const DAY_MS = 86_400_000;

/** True for a YYYY-MM-DD text naming a real calendar day. */
export function isDateKey(v) {
  if (typeof v !== 'string' || !DATE_RE.test(v)) return false;
  const [y, m, d] = v.split('-').map(Number);
  const dt = new Date(y, m - 1, d);
  return dt.getFullYear() === y && dt.getMonth() === m - 1 && dt.getDate() === d;
}

/** Local midnight of a YYYY-MM-DD text (assumed valid). */
function _midnight(ds) {
  const [y, m, d] = ds.split('-').map(Number);
  return new Date(y, m - 1, d);
}

/**
 * Whole days from `a` to `b` (negative when `b` is earlier): the difference of their local
 * midnights in days, rounded, so a daylight-saving shift in between does not matter.
 * NaN when either is not a date.
 */
export function daysBetween(a, b) {
  if (!isDateKey(a) || !isDateKey(b)) return NaN;
  return Math.round((_midnight(b).getTime() - _midnight(a).getTime()) / DAY_MS);
}

/** The local calendar date `n` days after `ds` (negative goes back). */
export function shiftDay(ds, n) {
  const [y, m, d] = ds.split('-').map(Number);
  return fmtDate(new Date(y, m - 1, d + n));
}

/** YYYY-MM of a date. */
export const monthOf = (ds) => ds.slice(0, 7);

const _isCount = (v) => typeof v === 'number' && Number.isFinite(v) && v >= 0;
const _dateList = (v, keep) => (Array.isArray(v) ? v.filter(isDateKey).slice(-keep) : []);

/** The record of a streak that never started. */
export function emptyStreak() {
  return { lastDate: '', count: 0, completedDays: [], graceDates: [], graceMonth: '', graceDaysUsed: 0 };
}

/** Whether a parsed `kelt_streak` document can be read as a streak record at all (any object). */
export function isStreakDoc(doc) {
  return doc !== null && typeof doc === 'object' && !Array.isArray(doc);
}

/**
 * A complete, well-typed streak record from whatever was stored: anything that is not an object
 * gives the empty record; each field of the wrong type, or a date that is not a date, falls
 * back to its empty value; the lists keep their most recent entries only.
 * @param {unknown} doc
 * @returns {StreakRecord}
 */
export function normalizeStreak(doc) {
  const out = emptyStreak();
  if (!isStreakDoc(doc)) return out;
  const d = /** @type {Record<string, unknown>} */ (doc);
  if (isDateKey(d.lastDate)) out.lastDate = /** @type {string} */ (d.lastDate);
  if (_isCount(d.count)) out.count = Math.floor(/** @type {number} */ (d.count));
  out.completedDays = _dateList(d.completedDays, KEEP_COMPLETED_DAYS);
  out.graceDates = _dateList(d.graceDates, KEEP_GRACE_DATES);
  if (typeof d.graceMonth === 'string' && MONTH_RE.test(d.graceMonth)) out.graceMonth = d.graceMonth;
  if (_isCount(d.graceDaysUsed)) out.graceDaysUsed = Math.floor(/** @type {number} */ (d.graceDaysUsed));
  return out;
}

/** Adds a date to a list once and keeps its last `keep` entries. */
function _pushKept(list, ds, keep) {
  const next = list.includes(ds) ? [...list] : [...list, ds];
  return next.slice(-keep);
}

/**
 * Whether a date counts as done for the streak: credited, or protected by a grace day.
 * @param {StreakRecord} rec
 * @param {string} ds
 */
export function streakDoneOn(rec, ds) {
  return rec.completedDays.includes(ds) || rec.graceDates.includes(ds);
}

/**
 * Grace days left in the month of `today`.
 * @param {StreakRecord} rec
 * @param {string} today
 */
export function graceRemaining(rec, today) {
  if (rec.graceMonth !== monthOf(today)) return GRACE_PER_MONTH;
  return Math.max(0, GRACE_PER_MONTH - rec.graceDaysUsed);
}

const _isCalendarTask = (t) => !!(t.gcalSource || t.appleCalSource);
const _isOwnScheduled = (t) => !!t && !t._deleted && !!t.startTime && !_isCalendarTask(t);

/**
 * Whether a date held scheduled own work: an occurrence with a start time that is not a calendar
 * event.
 * @param {string} ds
 * @param {Task[]} tasks
 */
export function hadScheduledOwnTasks(ds, tasks) {
  return getTasksForDate(ds, tasks).some(_isOwnScheduled);
}

/**
 * Whether every date strictly between `from` and `to` either held no scheduled own task or is
 * graced. The walk stops at the first date that breaks the streak; it starts no earlier than the
 * first date any task could fall on, so a long absence costs little. True when nothing lies
 * between (also when `to` is not after `from`).
 * @param {string} from  the last credited date
 * @param {string} to  today
 * @param {Task[]} tasks
 * @param {string[]} graceDates
 */
export function gapIsBridged(from, to, tasks, graceDates) {
  if (!(daysBetween(from, to) > 1)) return true;
  const first = shiftDay(from, 1);
  const last = shiftDay(to, -1);
  // Only tasks that can fall between the two dates matter (a one-off on its date, a series
  // from its first date on, until its end).
  const candidates = (Array.isArray(tasks) ? tasks : []).filter((t) => {
    try {
      if (!_isOwnScheduled(t) || typeof t.date !== 'string' || !isDateKey(t.date)) return false;
      if (t.date > last) return false;
      const type = t.rec?.type;
      const recurring = typeof type === 'string' && type !== '' && type !== 'none';
      if (!recurring) return t.date >= first;
      const end = t.rec.end;
      return !(typeof end === 'string' && end !== '' && end < first);
    } catch {
      return false;
    }
  });
  if (!candidates.length) return true;
  const earliest = candidates.reduce((m, t) => (t.date < m ? t.date : m), last);
  for (let ds = earliest > first ? earliest : first; ds <= last; ds = shiftDay(ds, 1)) {
    if (graceDates.includes(ds)) continue;
    if (hadScheduledOwnTasks(ds, candidates)) return false;
  }
  return true;
}

/**
 * Credits today to the streak. A day is credited once; after that nothing changes.
 * @param {StreakRecord} rec
 * @param {string} today  YYYY-MM-DD, local
 * @param {Task[]} tasks  the task list (for the days in a gap)
 * @returns {{ record: StreakRecord, changed: boolean }}
 */
export function creditToday(rec, today, tasks) {
  if (rec.lastDate === today) return { record: rec, changed: false };
  const gap = rec.lastDate ? daysBetween(rec.lastDate, today) : NaN;
  let count;
  if (gap === 1 || rec.count === 0) count = rec.count + 1;
  else if (!rec.lastDate) count = 1;
  else if (gap > 1) count = gapIsBridged(rec.lastDate, today, tasks, rec.graceDates) ? rec.count + 1 : 1;
  else count = rec.count + 1; // last credited date in the future (clock or zone moved back)
  return {
    record: {
      ...rec,
      count,
      lastDate: today,
      completedDays: _pushKept(rec.completedDays, today, KEEP_COMPLETED_DAYS),
    },
    changed: true,
  };
}

/**
 * The start-up check of the streak:
 * - `show`: nothing to settle (no streak, yesterday or today credited, or every missed day
 *   was free or graced); the record is unchanged;
 * - `offerGrace`: the streak broke, is at least two days long and a grace day is left this
 *   month; nothing changes until the user answers the grace card;
 * - `reset`: the streak broke; the returned record has count 0, its dates and lists kept.
 * @param {StreakRecord} rec
 * @param {string} today
 * @param {Task[]} tasks
 * @returns {{ action: 'show'|'offerGrace'|'reset', record: StreakRecord }}
 */
export function settleStreak(rec, today, tasks) {
  if (!rec.lastDate || rec.count === 0) return { action: 'show', record: rec };
  const gap = daysBetween(rec.lastDate, today);
  if (gap === 0 || gap === 1) return { action: 'show', record: rec };
  if (gapIsBridged(rec.lastDate, today, tasks, rec.graceDates)) return { action: 'show', record: rec };
  if (rec.count >= GRACE_MIN_COUNT && graceRemaining(rec, today) > 0) return { action: 'offerGrace', record: rec };
  return { action: 'reset', record: { ...rec, count: 0 } };
}

/**
 * "Use Grace Day": counts the grace day in today's month, protects yesterday and moves the last
 * credited date to yesterday, so the whole gap is bridged however long it was.
 * @param {StreakRecord} rec
 * @param {string} today
 * @returns {StreakRecord}
 */
export function useGraceDay(rec, today) {
  const month = monthOf(today);
  const used = rec.graceMonth === month ? rec.graceDaysUsed : 0;
  const yesterday = shiftDay(today, -1);
  return {
    ...rec,
    graceMonth: month,
    graceDaysUsed: used + 1,
    graceDates: _pushKept(rec.graceDates, yesterday, KEEP_GRACE_DATES),
    lastDate: yesterday,
  };
}

/**
 * The tasks that decide whether a date is complete: those with a start time when the date has
 * any, otherwise all of the date's tasks (calendar events included).
 * @param {Task[]} dayTasks  the date's occurrences
 * @returns {Task[]}
 */
export function dayCompleteSet(dayTasks) {
  const timed = dayTasks.filter((t) => t && t.startTime);
  return timed.length ? timed : dayTasks;
}

/**
 * The day-complete rule after a completion toggle: the task has a date, is now done on `date`
 * (its own date when omitted), and every task of that date's complete set is done there.
 * @param {Task} task
 * @param {string|Date|undefined|null} date  YYYY-MM-DD or a Date (its local day)
 * @param {Task[]} tasks
 * @returns {string|null} the completed date, or null
 */
export function completedDayOf(task, date, tasks) {
  if (!task || !task.date) return null;
  const ds = date ? _dateKey(date) : task.date;
  if (!isDateKey(ds) || !isTaskDoneOnDate(task, ds)) return null;
  const set = dayCompleteSet(getTasksForDate(ds, tasks));
  return set.length && set.every((t) => isTaskDoneOnDate(t, ds)) ? ds : null;
}

/**
 * What the streak widget draws: the last seven days (oldest first, today last) with their
 * state, the grace days left and whether the streak is long enough to glow.
 * @param {StreakRecord} rec
 * @param {string} today
 * @returns {{ count: number, hot: boolean, graceLeft: number, days: Array<{ date: string, state: 'done'|'grace'|'none', today: boolean }> }}
 */
export function streakWidgetModel(rec, today) {
  const days = [];
  for (let i = 6; i >= 0; i--) {
    const ds = shiftDay(today, -i);
    const state = rec.completedDays.includes(ds) ? 'done' : rec.graceDates.includes(ds) ? 'grace' : 'none';
    days.push({ date: ds, state, today: i === 0 });
  }
  return { count: rec.count, hot: rec.count >= HOT_STREAK, graceLeft: graceRemaining(rec, today), days };
}

/** Fixed texts of the grace card. */
export const GRACE_CARD = Object.freeze({
  icon: '🛡',
  title: 'Streak Protection',
  use: 'Use Grace Day',
  decline: "I'll still complete something",
  declineToast: "Let's do this.",
});

/** The grace card's question and confirmation in each personality's voice. */
export const GRACE_TEXTS = Object.freeze({
  pip: Object.freeze({
    question: "Today's been a lot. Want to use a grace day?",
    confirmation: "Noted. Your streak lives another day. I'll tell the Pomodoro timer you said hi.",
  }),
  khaos: Object.freeze({
    question: 'YOUR STREAK IS IN DANGER. USE A GRACE DAY OR PERISH.',
    confirmation: 'GRACE DAY ACTIVATED. YOUR STREAK SURVIVES. FOR NOW.',
  }),
  atlas: Object.freeze({
    question: 'Rest is part of the process. Want to protect your streak today?',
    confirmation: 'Noted. Rest is part of the work. Your streak is safe — back tomorrow.',
  }),
  aura: Object.freeze({
    question: "Today's been a lot. Want to use a grace day?",
    confirmation: 'Rest is part of the work. Your streak is safe — back tomorrow.',
  }),
  blair: Object.freeze({
    question: "So we're not doing anything today? Fine. Grace day?",
    confirmation: "Fine. I'll let it slide. But only because I'm contractually obligated.",
  }),
});

/**
 * The personality texts of the grace card for the chosen id (`aura` when it has none) and its
 * signature line.
 * @param {unknown} personality  the chosen personality id
 * @returns {{ id: string, question: string, confirmation: string, signature: string }}
 */
export function graceCardTexts(personality) {
  const id = typeof personality === 'string' && Object.hasOwn(GRACE_TEXTS, personality) ? personality : 'aura';
  return { id, ...GRACE_TEXTS[id], signature: `— ${PERSONALITIES[id].name}` };
}

/** The grace card's line under the question, e.g. "1 grace day remaining this month · 4 day streak". */
export function graceCardLine(remaining, count) {
  return `${remaining} grace day remaining this month · ${count} day streak`;
}

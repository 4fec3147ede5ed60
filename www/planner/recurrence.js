// Recurring tasks: which tasks fall on a date, per-date completion, skipping, and the two ways a
// moved occurrence can reach into its series. A recurring task is stored once; its occurrences
// are computed per date on every call, never cached or expanded ahead.
// Pure logic: no DOM. Functions that read the task list take it as an optional last argument and
// default to the page state's list, so they run unchanged under node.
import { fmtDate } from '../core/time.js';
import { stampTask } from '../core/task-stamps.js';

/** @typedef {import('../core/types.js').Task} Task */

/** Names of the rules as the popup shows them. */
export const RECUR_NAMES = { daily: 'Daily', weekly: 'Weekly', monthly: 'Monthly' };

const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
const MONTHS_SHORT = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const DATE_RE = /^\d{4}-\d{2}-\d{2}$/;

const _stateTasks = () => globalThis.S?.tasks ?? [];

/** YYYY-MM-DD of a date given as text or as a Date (its local calendar day); '' when unreadable. */
export function _dateKey(d) {
  if (typeof d === 'string') return d;
  if (d instanceof Date && !Number.isNaN(d.getTime())) return fmtDate(d);
  return '';
}

/** Weekday (0 = Sunday) of a YYYY-MM-DD text, independent of the time zone; NaN when unreadable. */
export function _weekdayOf(ds) {
  if (!DATE_RE.test(ds)) return NaN;
  return new Date(Date.UTC(+ds.slice(0, 4), +ds.slice(5, 7) - 1, +ds.slice(8, 10))).getUTCDay();
}

/** Full US-English weekday name of a YYYY-MM-DD text, e.g. "Tuesday". */
export function _weekdayName(ds) {
  return WEEKDAYS[_weekdayOf(_dateKey(ds))] ?? '';
}

/** A date as short weekday, short month and day in US English, e.g. "Tue, Mar 4". */
export function _shortDateLabel(ds) {
  const key = _dateKey(ds);
  const wd = _weekdayOf(key);
  if (Number.isNaN(wd)) return key;
  return `${WEEKDAYS[wd].slice(0, 3)}, ${MONTHS_SHORT[+key.slice(5, 7) - 1]} ${+key.slice(8, 10)}`;
}

/** True when the task repeats: a rule is present and its type is anything but `none`. */
export function _isRecurring(task) {
  const type = task?.rec?.type;
  return typeof type === 'string' && type !== '' && type !== 'none';
}

/**
 * Whether the task falls on D. `D` is a YYYY-MM-DD text; `wd` its weekday (NaN when D is not a
 * well-formed date, which leaves only the task's own date). The first rule that applies decides.
 */
function _occursOn(t, D, wd) {
  if (t._deleted) return false;
  const skips = t.skipDates;
  if (Array.isArray(skips) && skips.includes(D)) return false;
  const origin = t.date;
  if (origin === D) return true;
  if (!_isRecurring(t) || typeof origin !== 'string' || !origin) return false;
  // From here on the rule is read; anything malformed answers no.
  if (Number.isNaN(wd) || !DATE_RE.test(origin)) return false;
  if (D < origin) return false;
  const rec = t.rec;
  const end = rec.end;
  if (end != null && end !== '') {
    if (typeof end !== 'string' || !DATE_RE.test(end) || D > end) return false;
  }
  switch (rec.type) {
    case 'daily':
      return true;
    case 'weekly':
      return Array.isArray(rec.days) && rec.days.includes(wd);
    case 'monthly':
      return D.slice(8, 10) === origin.slice(8, 10);
    default:
      return false;
  }
}

/**
 * The tasks that fall on a date, in task-list order: one-off tasks of that date and the
 * occurrences of recurring tasks, less soft-deleted tasks and skipped dates. A task whose fields
 * cannot be read is left out; it never stops the selection.
 * @param {string|Date} date  YYYY-MM-DD text, or a Date (its local calendar day)
 * @param {Task[]} [tasks]  the task list; the page state's by default
 * @returns {Task[]}
 */
export function getTasksForDate(date, tasks = _stateTasks()) {
  const D = _dateKey(date);
  const out = [];
  if (!D || !Array.isArray(tasks)) return out;
  const wd = _weekdayOf(D);
  for (let i = 0; i < tasks.length; i++) {
    const t = tasks[i];
    try {
      if (_occursOn(t, D, wd)) out.push(t);
    } catch {
      // unreadable record (null, hostile getter, …): left out
    }
  }
  return out;
}

/**
 * Whether the task is done on the date: for a recurring task, the date is among `completedDates`;
 * for any other task, its `completed` flag.
 * @param {Task} task
 * @param {string|Date} date
 */
export function isTaskDoneOnDate(task, date) {
  if (!task || typeof task !== 'object') return false;
  if (_isRecurring(task)) {
    const done = task.completedDates;
    return Array.isArray(done) && done.includes(_dateKey(date));
  }
  return !!task.completed;
}

/**
 * Flips the task's done state on the date and stamps `updatedAt`. Callers push the undo snapshot
 * before and save and re-render after.
 * @param {Task} task
 * @param {string|Date} date
 * @returns {boolean} the new done state
 */
export function _toggleDoneOnDate(task, date) {
  stampTask('toggle', task);
  if (_isRecurring(task)) {
    const D = _dateKey(date);
    if (!Array.isArray(task.completedDates)) task.completedDates = [];
    const list = task.completedDates;
    if (list.includes(D)) {
      // Every copy goes, so a merged record with a duplicate cannot stay done.
      task.completedDates = list.filter((x) => x !== D);
      return false;
    }
    list.push(D);
    return true;
  }
  task.completed = !task.completed;
  return task.completed;
}

/**
 * Skips one occurrence: adds the date to `skipDates` once. Stamping is the caller's (`skip`).
 * @param {Task} task
 * @param {string|Date} date
 * @returns {boolean} true when the date was added, false when it was already skipped
 */
export function _skipOccurrence(task, date) {
  const D = _dateKey(date);
  if (!Array.isArray(task.skipDates)) task.skipDates = [];
  if (task.skipDates.includes(D)) return false;
  task.skipDates.push(D);
  return true;
}

/** Id of a one-off copy: the time in milliseconds, "_", and six random base-36 characters. */
export function _recurCopyId(now = Date.now()) {
  let tail = '';
  for (let i = 0; i < 6; i++) tail += Math.floor(Math.random() * 36).toString(36);
  return `${now}_${tail}`;
}

function _deepCopy(task) {
  try {
    return structuredClone(task);
  } catch {
    return JSON.parse(JSON.stringify(task));
  }
}

/**
 * A one-off copy of a recurring task for a moved occurrence: a deep copy with a new id, the new
 * date (and the new start time when one is given), rule `none`, no per-date lists, not completed,
 * stamped now. Everything else (subtasks and their check marks, tags, duration, note, …) is kept.
 * @param {Task} task
 * @param {string|Date} newDate
 * @param {string} [newTime]  omitted: the start time stays
 * @returns {Task}
 */
export function _oneOffCopy(task, newDate, newTime) {
  const copy = _deepCopy(task);
  delete copy.skipDates;
  delete copy.completedDates;
  copy.id = _recurCopyId();
  copy.date = _dateKey(newDate);
  if (newTime !== undefined) copy.startTime = newTime;
  copy.rec = { type: 'none' };
  copy.completed = false;
  stampTask('recurCopy', copy);
  return copy;
}

/**
 * "Just this day": the occurrence on the from-date moves to the new date. Skips the from-date in
 * the series (stamped like a skip, so the skip survives a merge) and appends a one-off copy.
 * @param {Task[]} tasks
 * @param {Task} task  a member of `tasks`
 * @param {string|Date} fromDate
 * @param {string|Date} newDate
 * @param {string} [newTime]  a drop's time; omitted for the move buttons
 * @returns {Task} the copy
 */
export function _moveOccurrence(tasks, task, fromDate, newDate, newTime) {
  const copy = _oneOffCopy(task, newDate, newTime);
  if (_skipOccurrence(task, fromDate)) stampTask('skip', task);
  tasks.push(copy);
  return copy;
}

/**
 * "All future occurrences": the series starts on the new date. A weekly rule trades the
 * from-date's weekday for the new date's; a drop also sets the start time. Stamps `updatedAt`.
 * @param {Task} task
 * @param {string|Date} fromDate
 * @param {string|Date} newDate
 * @param {string} [newTime]  a drop's time; omitted for the move buttons
 * @returns {Task} the task
 */
export function _moveSeries(task, fromDate, newDate, newTime) {
  const to = _dateKey(newDate);
  if (newTime !== undefined) task.startTime = newTime;
  if (task.rec?.type === 'weekly') {
    const fromWd = _weekdayOf(_dateKey(fromDate));
    const toWd = _weekdayOf(to);
    const days = Array.isArray(task.rec.days) ? task.rec.days : [];
    if (fromWd !== toWd) {
      const kept = days.filter((d) => d !== fromWd);
      if (!Number.isNaN(toWd) && !kept.includes(toWd)) kept.push(toWd);
      task.rec.days = kept;
    } else if (!Number.isNaN(toWd) && !days.includes(toWd)) {
      task.rec.days = [...days, toWd];
    }
  }
  task.date = to;
  stampTask('recurSeries', task);
  return task;
}

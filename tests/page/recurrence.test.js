import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  getTasksForDate, isTaskDoneOnDate, _toggleDoneOnDate, _skipOccurrence, _isRecurring,
  _moveOccurrence, _moveSeries, _oneOffCopy, _recurCopyId, _weekdayName, _shortDateLabel,
} from '../../www/planner/recurrence.js';
import { addDays, fmtDate, parseDate } from '../../www/core/time.js';

// March 2026: Sun 1, Mon 2, Tue 3, Wed 4, Thu 5, … Sun 8 (New York springs forward), Tue 10, Thu 12.
// November 2026: Sun 1 (New York falls back).
const STAMP = '2020-01-01T00:00:00.000Z';

/** One task record; `rec` may be a type name. */
function task(over = {}) {
  const t = { id: over.id ?? 't1', title: 'Run', date: '2026-03-04', startTime: null, duration: 30, tags: [], updatedAt: STAMP, ...over };
  if (typeof t.rec === 'string') t.rec = { type: t.rec, days: [], end: null };
  return t;
}
const weekly = (days, over = {}) => task({ rec: { type: 'weekly', days, end: null }, ...over });
const shows = (t, ds) => getTasksForDate(ds, [t]).includes(t);
/** Every date from `from` to `to` inclusive, as YYYY-MM-DD, built by text arithmetic on UTC. */
function range(from, to) {
  const out = [];
  for (let d = new Date(from + 'T00:00:00Z'); d <= new Date(to + 'T00:00:00Z'); d.setUTCDate(d.getUTCDate() + 1)) {
    out.push(d.toISOString().slice(0, 10));
  }
  return out;
}
const occurrences = (t, from, to) => range(from, to).filter((ds) => shows(t, ds));

test('a daily task started on a Wednesday shows on that Wednesday and every later day, never the Tuesday before', () => {
  const t = task({ date: '2026-03-04', rec: 'daily' });
  assert.deepEqual(occurrences(t, '2026-02-25', '2026-03-15'), range('2026-03-04', '2026-03-15'));
  assert.equal(shows(t, '2026-03-03'), false);
});

test('a weekly Monday and Wednesday task with a Sunday origin shows on that Sunday and on every Monday and Wednesday after', () => {
  const t = weekly([1, 3], { date: '2026-03-01' });
  assert.deepEqual(occurrences(t, '2026-02-22', '2026-03-15'),
    ['2026-03-01', '2026-03-02', '2026-03-04', '2026-03-09', '2026-03-11']);
});

test('a monthly task follows the day of the month of its origin, with no adjustment for short months', () => {
  const jan31 = task({ date: '2026-01-31', rec: 'monthly' });
  assert.deepEqual(occurrences(jan31, '2026-01-01', '2026-08-31'),
    ['2026-01-31', '2026-03-31', '2026-05-31', '2026-07-31', '2026-08-31']);
  const on29 = task({ date: '2027-01-29', rec: 'monthly' });
  assert.deepEqual(occurrences(on29, '2027-02-01', '2027-03-31'), ['2027-03-29']);
  assert.deepEqual(occurrences(on29, '2028-02-01', '2028-02-29'), ['2028-02-29']);
});

test('rec.end is the last date on which a series may occur', () => {
  const cases = [
    ['daily', { type: 'daily', days: [], end: '2026-03-10' }, range('2026-03-04', '2026-03-10')],
    ['weekly Wednesday', { type: 'weekly', days: [3], end: '2026-03-18' }, ['2026-03-04', '2026-03-11', '2026-03-18']],
    ['monthly', { type: 'monthly', days: [], end: '2026-05-03' }, ['2026-03-04', '2026-04-04']],
    ['an end before the origin still shows the origin', { type: 'daily', days: [], end: '2026-03-01' }, ['2026-03-04']],
    ['an empty end is no end', { type: 'monthly', days: [], end: '' }, ['2026-03-04', '2026-04-04', '2026-05-04']],
    ['an unreadable end shows the origin only', { type: 'daily', days: [], end: 'someday' }, ['2026-03-04']],
  ];
  for (const [name, rec, want] of cases) {
    assert.deepEqual(occurrences(task({ rec }), '2026-03-01', '2026-05-31'), want, name);
  }
});

test('the first rule that applies decides which tasks fall on a date', () => {
  const D = '2026-03-10'; // a Tuesday
  const cases = [
    ['a one-off task on its date', task({ date: D }), true],
    ['a one-off task on another date', task({ date: '2026-03-09' }), false],
    ['a soft-deleted task, even on its date', task({ date: D, _deleted: true }), false],
    ['a soft-deleted daily task', task({ rec: 'daily', _deleted: true }), false],
    ['a skipped date hides a one-off task on its own date', task({ date: D, skipDates: [D] }), false],
    ['a weekly task on its origin even when that weekday is not chosen', weekly([5], { date: D }), true],
    ['a weekly task on a chosen weekday', weekly([2]), true],
    ['a weekly task on a weekday not chosen', weekly([1, 3]), false],
    ['a weekly rule with no days shows on its origin only', weekly([]), false],
    ['a weekly rule whose days are not a list', weekly('2'), false],
    ['a recurring task without a date', task({ date: null, rec: 'daily' }), false],
    ['a someday task with a rule', task({ date: null, someday: true, rec: 'weekly' }), false],
    ['a rule of type none', task({ rec: 'none' }), false],
    ['a rule without a type', task({ rec: {} }), false],
    ['an unknown rule type', task({ rec: 'yearly' }), false],
    ['a recurring task with an unreadable origin', task({ date: '2026-3-4', rec: 'daily' }), false],
    ['a daily task before its origin', task({ date: '2026-03-11', rec: 'daily' }), false],
  ];
  for (const [name, t, want] of cases) assert.equal(shows(t, D), want, name);
});

test('tasks come back in task-list order and unreadable records are left out without stopping the selection', () => {
  const hostile = { id: 'h', get date() { throw new Error('broken'); } };
  const tasks = [
    task({ id: 'a', rec: 'daily' }),
    null,
    hostile,
    'text',
    task({ id: 'b', date: '2026-03-05' }),
    task({ id: 'c', rec: { type: 'weekly', days: null } }),
    task({ id: 'd', date: '2026-03-01', rec: 'daily' }),
  ];
  assert.deepEqual(getTasksForDate('2026-03-05', tasks).map((t) => t.id), ['a', 'b', 'd']);
  assert.deepEqual(getTasksForDate('2026-03-05', null), []);
  assert.deepEqual(getTasksForDate(undefined, tasks), []);
});

test('an unreadable date only finds tasks stored on exactly that text', () => {
  const tasks = [task({ id: 'a', date: 'soon', rec: 'daily' }), task({ id: 'b', rec: 'daily' })];
  assert.deepEqual(getTasksForDate('soon', tasks).map((t) => t.id), ['a']);
});

test('a date given as a Date object means its local calendar day, across daylight-saving changes', () => {
  const tasks = [
    task({ id: 'daily', date: '2026-03-01', rec: 'daily' }),
    weekly([0, 6], { id: 'weekend', date: '2026-02-28' }),
    task({ id: 'monthly', date: '2026-02-08', rec: 'monthly' }),
    task({ id: 'once', date: '2026-03-08' }),
    task({ id: 'fall', date: '2026-11-01' }),
  ];
  const spans = [[new Date(2026, 1, 25), 20], [new Date(2026, 9, 25), 14]];
  for (const [start, n] of spans) {
    for (let i = 0; i < n; i++) {
      for (const hour of [0, 12, 23]) {
        const d = addDays(start, i);
        d.setHours(hour, 30);
        const ds = fmtDate(d);
        assert.deepEqual(getTasksForDate(d, tasks), getTasksForDate(ds, tasks), `${ds} ${hour}:30`);
      }
    }
  }
  const sunday = getTasksForDate(new Date(2026, 2, 8, 12), tasks).map((t) => t.id);
  assert.deepEqual(sunday, ['daily', 'weekend', 'monthly', 'once']);
  assert.deepEqual(getTasksForDate(new Date(2026, 10, 1, 1, 30), tasks).map((t) => t.id), ['daily', 'weekend', 'fall']);
});

test('without a list the selection reads the page state', () => {
  const t = task({ rec: 'daily' });
  globalThis.S = { tasks: [t] };
  try {
    assert.deepEqual(getTasksForDate('2026-03-20'), [t]);
  } finally {
    delete globalThis.S;
  }
  assert.deepEqual(getTasksForDate('2026-03-20'), []);
});

test('a task counts as recurring when it has a rule of a type other than none', () => {
  const cases = [[undefined, false], [null, false], [{}, false], [{ type: 'none' }, false], [{ type: '' }, false],
    [{ type: 'daily' }, true], [{ type: 'weekly', days: [] }, true], [{ type: 'monthly' }, true]];
  for (const [rec, want] of cases) assert.equal(_isRecurring({ id: 'x', rec }), want, JSON.stringify(rec));
});

test('completing Tuesday of a daily task leaves Wednesday undone; un-completing removes only Tuesday', () => {
  const t = task({ date: '2026-03-01', rec: 'daily', completedDates: ['2026-03-02'] });
  assert.equal(_toggleDoneOnDate(t, '2026-03-03'), true);
  assert.notEqual(t.updatedAt, STAMP);
  assert.ok(Date.parse(t.updatedAt) > Date.now() - 5000);
  assert.match(t.updatedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.equal(isTaskDoneOnDate(t, '2026-03-03'), true);
  assert.equal(isTaskDoneOnDate(t, '2026-03-04'), false);
  assert.deepEqual(t.completedDates, ['2026-03-02', '2026-03-03']);
  t.updatedAt = STAMP;
  assert.equal(_toggleDoneOnDate(t, '2026-03-03'), false);
  assert.notEqual(t.updatedAt, STAMP);
  assert.deepEqual(t.completedDates, ['2026-03-02']);
  assert.equal(t.completed, undefined, 'the one-off flag is not touched');
});

test('completion of a recurring task without a list creates it, and a duplicated date is removed whole', () => {
  const t = task({ rec: 'weekly' });
  assert.equal(_toggleDoneOnDate(t, new Date(2026, 2, 4, 23, 59)), true);
  assert.deepEqual(t.completedDates, ['2026-03-04']);
  t.completedDates = ['2026-03-04', '2026-03-05', '2026-03-04'];
  assert.equal(_toggleDoneOnDate(t, '2026-03-04'), false);
  assert.deepEqual(t.completedDates, ['2026-03-05']);
  assert.equal(isTaskDoneOnDate(t, '2026-03-04'), false);
});

test('a one-off task flips its completed flag on any date', () => {
  const t = task({ completedDates: ['2026-03-04'] });
  assert.equal(isTaskDoneOnDate(t, '2026-03-04'), false, 'completedDates do not count for a one-off task');
  assert.equal(_toggleDoneOnDate(t, '2026-03-09'), true);
  assert.equal(t.completed, true);
  assert.equal(isTaskDoneOnDate(t, '2026-03-04'), true);
  assert.equal(_toggleDoneOnDate(t, '2026-03-04'), false);
  assert.equal(t.completed, false);
  assert.deepEqual(t.completedDates, ['2026-03-04']);
  assert.equal(isTaskDoneOnDate(null, '2026-03-04'), false);
});

test('turning a completed one-off task into a daily task shows it undone on every date until completed there', () => {
  const t = task({ completed: true });
  assert.equal(isTaskDoneOnDate(t, '2026-03-04'), true);
  t.rec = { type: 'daily', days: [], end: null };
  for (const ds of range('2026-03-04', '2026-03-10')) {
    assert.equal(shows(t, ds), true, ds);
    assert.equal(isTaskDoneOnDate(t, ds), false, ds);
  }
  _toggleDoneOnDate(t, '2026-03-04');
  assert.equal(isTaskDoneOnDate(t, '2026-03-04'), true);
  assert.equal(isTaskDoneOnDate(t, '2026-03-05'), false);
  assert.equal(t.completed, true, 'the one-off flag stays on the record');
  t.rec = { type: 'none' };
  assert.equal(isTaskDoneOnDate(t, '2026-03-05'), true, 'back to one-off, its flag counts again');
});

test('skipping hides only that date, once, without stamping the task', () => {
  const t = task({ date: '2026-03-04', rec: 'daily' });
  assert.equal(_skipOccurrence(t, '2026-03-06'), true);
  assert.equal(_skipOccurrence(t, '2026-03-06'), false);
  assert.deepEqual(t.skipDates, ['2026-03-06']);
  assert.deepEqual(occurrences(t, '2026-03-04', '2026-03-08'), ['2026-03-04', '2026-03-05', '2026-03-07', '2026-03-08']);
  assert.equal(t.updatedAt, STAMP);
});

test('skipping the origin date hides the origin date only', () => {
  const t = weekly([3, 5], { date: '2026-03-04' });
  _skipOccurrence(t, '2026-03-04');
  assert.deepEqual(occurrences(t, '2026-03-01', '2026-03-13'), ['2026-03-06', '2026-03-11', '2026-03-13']);
  assert.equal(t.date, '2026-03-04');
});

// The drag of the examples: Tuesday 2026-03-10's 9:00 occurrence of a weekly Tuesday task, dropped
// on Thursday 2026-03-12 at 14:00.
const tuesdayTask = () => weekly([2], {
  id: 'series', title: 'Standup', date: '2026-03-03', startTime: '09:00', duration: 45, tags: ['tg-work'],
  difficulty: 'hard', moveCount: 2, noteId: 'n1', createdAt: '2026-03-01T10:00:00.000Z',
  subtasks: [{ id: 's1', text: 'notes', done: true }], completedDates: ['2026-03-03'], skipDates: ['2026-03-24'],
});

test('"Just this Thursday" skips Tuesday, adds a one-off on Thursday at 14:00 and keeps later Tuesdays', () => {
  const t = tuesdayTask();
  const other = task({ id: 'other', date: '2026-03-12' });
  const tasks = [t, other];
  const copy = _moveOccurrence(tasks, t, '2026-03-10', '2026-03-12', '14:00');
  assert.equal(tasks.length, 3);
  assert.equal(tasks[2], copy, 'the copy is appended');
  assert.deepEqual(t.skipDates, ['2026-03-24', '2026-03-10']);
  assert.ok(t.updatedAt > STAMP, 'the skip in the series is stamped, so a merge keeps it');
  assert.deepEqual(getTasksForDate('2026-03-10', tasks), []);
  assert.deepEqual(getTasksForDate('2026-03-12', tasks), [other, copy]);
  assert.deepEqual(getTasksForDate('2026-03-17', tasks), [t]);
  assert.deepEqual(getTasksForDate('2026-03-03', tasks), [t]);

  assert.match(copy.id, /^\d{13}_[0-9a-z]{6}$/);
  assert.equal(copy.date, '2026-03-12');
  assert.equal(copy.startTime, '14:00');
  assert.deepEqual(copy.rec, { type: 'none' });
  assert.equal(copy.completed, false);
  assert.equal('skipDates' in copy, false);
  assert.equal('completedDates' in copy, false);
  assert.notEqual(copy.updatedAt, STAMP);
  for (const k of ['title', 'duration', 'tags', 'difficulty', 'moveCount', 'noteId', 'createdAt', 'subtasks']) {
    assert.deepEqual(copy[k], t[k], k);
  }
  copy.subtasks[0].done = false;
  copy.tags.push('x');
  assert.equal(t.subtasks[0].done, true, 'subtasks are a deep copy');
  assert.deepEqual(t.tags, ['tg-work']);
});

test('"All future occurrences" for that drag trades Tuesday for Thursday at 14:00, starting that Thursday', () => {
  const t = tuesdayTask();
  _moveSeries(t, '2026-03-10', '2026-03-12', '14:00');
  assert.deepEqual(t.rec.days, [4]);
  assert.equal(t.startTime, '14:00');
  assert.equal(t.date, '2026-03-12');
  assert.notEqual(t.updatedAt, STAMP);
  assert.deepEqual(occurrences(t, '2026-03-01', '2026-03-31'), ['2026-03-12', '2026-03-19', '2026-03-26']);
  assert.deepEqual(t.completedDates, ['2026-03-03'], 'earlier completions stay on the record');
});

test('moving a whole series changes only what its rule needs', () => {
  const cases = [
    ['weekly, other days kept in order', { type: 'weekly', days: [2, 5] }, '2026-03-10', '2026-03-12', { type: 'weekly', days: [5, 4] }],
    ['weekly, new weekday already chosen', { type: 'weekly', days: [2, 4] }, '2026-03-10', '2026-03-12', { type: 'weekly', days: [4] }],
    ['weekly, moved from the origin on an unchosen weekday', { type: 'weekly', days: [1] }, '2026-03-07', '2026-03-08', { type: 'weekly', days: [1, 0] }],
    ['weekly, by a week keeps the days', { type: 'weekly', days: [4, 2] }, '2026-03-10', '2026-03-17', { type: 'weekly', days: [4, 2] }],
    ['weekly without a list of days', { type: 'weekly' }, '2026-03-10', '2026-03-11', { type: 'weekly', days: [3] }],
    ['daily', { type: 'daily', days: [] }, '2026-03-10', '2026-03-11', { type: 'daily', days: [] }],
    ['monthly takes the new day of the month', { type: 'monthly', days: [] }, '2026-03-10', '2026-03-17', { type: 'monthly', days: [] }],
  ];
  for (const [name, rec, from, to, want] of cases) {
    const t = task({ date: '2026-03-03', startTime: '09:00', rec });
    _moveSeries(t, from, to);
    assert.deepEqual(t.rec, want, name);
    assert.equal(t.date, to, name);
    assert.equal(t.startTime, '09:00', `${name}: the move buttons keep the time`);
  }
  const monthly = task({ date: '2026-03-03', rec: 'monthly' });
  _moveSeries(monthly, '2026-03-03', '2026-03-17');
  assert.deepEqual(occurrences(monthly, '2026-03-01', '2026-05-31'), ['2026-03-17', '2026-04-17', '2026-05-17']);
});

test('moving an occurrence to another time on the same day skips that day and adds a one-off there', () => {
  const t = tuesdayTask();
  const tasks = [t];
  const copy = _moveOccurrence(tasks, t, '2026-03-10', '2026-03-10', '16:00');
  assert.deepEqual(getTasksForDate('2026-03-10', tasks), [copy]);
  assert.equal(copy.startTime, '16:00');
  assert.deepEqual(getTasksForDate('2026-03-17', tasks), [t]);
});

test('a one-off copy made by the move buttons keeps the start time and skips the from-date once', () => {
  const t = tuesdayTask();
  t.skipDates = ['2026-03-10'];
  const tasks = [t];
  const copy = _moveOccurrence(tasks, t, '2026-03-10', '2026-03-11');
  assert.equal(copy.startTime, '09:00');
  assert.deepEqual(t.skipDates, ['2026-03-10']);
  const bare = _oneOffCopy(task({ rec: 'daily' }), new Date(2026, 2, 8, 0, 30));
  assert.equal(bare.date, '2026-03-08');
});

test('one-off copy ids are time, underscore and six base-36 characters, and differ', () => {
  const ids = new Set(Array.from({ length: 200 }, () => _recurCopyId(1767225600000)));
  assert.ok(ids.size > 195);
  for (const id of ids) assert.match(id, /^1767225600000_[0-9a-z]{6}$/);
});

test('dates are named in US English for the popup and its toast', () => {
  const cases = [
    ['2025-03-04', 'Tuesday', 'Tue, Mar 4'],
    ['2026-03-12', 'Thursday', 'Thu, Mar 12'],
    ['2026-11-01', 'Sunday', 'Sun, Nov 1'],
    ['2028-02-29', 'Tuesday', 'Tue, Feb 29'],
  ];
  for (const [ds, long, short] of cases) {
    assert.equal(_weekdayName(ds), long, ds);
    assert.equal(_shortDateLabel(ds), short, ds);
  }
});

test('a task at 23:30 stays on its own day in every zone, across both daylight-saving changes', () => {
  // The suite runs under several TZ values; local calendar dates must never shift with the zone.
  for (const date of ['2026-03-07', '2026-03-08', '2026-10-31', '2026-11-01', '2026-12-31']) {
    const late = task({ id: 'late', date, startTime: '23:30', duration: 60 });
    const daily = task({ id: 'daily', date, startTime: '23:30', rec: 'daily' });
    const next = fmtDate(addDays(parseDate(date), 1));
    const prev = fmtDate(addDays(parseDate(date), -1));
    assert.deepEqual(getTasksForDate(date, [late, daily]).map((t) => t.id), ['late', 'daily'], `${date} holds both`);
    assert.deepEqual(getTasksForDate(next, [late, daily]).map((t) => t.id), ['daily'], `${next} holds the next occurrence only`);
    assert.deepEqual(getTasksForDate(prev, [late, daily]).map((t) => t.id), [], `${prev} holds nothing`);
  }
});

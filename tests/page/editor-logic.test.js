import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  findNextOpenSlot, closestDur, fmtDur, DUR_VALUES, timeToDial, dialToTime, durHintText, taskFieldsFromForm, overlayFields,
} from '../../www/planner/editor-logic.js';
import { getDurationHistory } from '../../www/progress/duration-history.js';

// 2026-03-04 is a Wednesday, 2026-03-07 a Saturday.
const WED = '2026-03-04';
const SAT = '2026-03-07';
const task = (id, startTime, duration) => ({ id, startTime, duration });
const env = (tasks, extra = {}) => ({ tasks, workDays: [1, 2, 3, 4, 5], workStart: 9, workEnd: 17, hEnd: 23, ...extra });

test('the automatic start time follows working hours, gaps and the timeline end', () => {
  const booked = [task('a', '09:00', 240), task('b', '13:00', 240)];
  const cases = [
    ['an empty work day starts at the work start', WED, 30, env([]), '09:00'],
    ['an empty weekend day starts at 8', SAT, 30, env([]), '08:00'],
    ['a task from 9 to 10 pushes it to 10', WED, 30, env([task('a', '09:00', 60)]), '10:00'],
    ['a gap long enough is taken', WED, 30, env([task('a', '09:00', 60), task('b', '10:30', 60)]), '10:00'],
    ['a gap too short is skipped', WED, 45, env([task('a', '09:00', 60), task('b', '10:30', 60)]), '11:30'],
    ['intervals are sorted by start', WED, 30, env([task('b', '10:00', 60), task('a', '09:00', 60)]), '11:00'],
    ['overlapping tasks move the cursor to the later end', WED, 30, env([task('a', '09:00', 120), task('b', '09:30', 30)]), '11:00'],
    ['tasks without a start time are ignored', WED, 30, env([task('a', null, 60), task('b', '', 60)]), '09:00'],
    ['the edited task is left out', WED, 30, env([task('me', '09:00', 60)]), '09:00'],
    ['a fully booked 9 to 17 day spills to 17:00', WED, 30, env(booked), '17:00'],
    ['the spill starts at the end of the last task reaching past 17', WED, 30,
      env([task('a', '09:00', 240), task('b', '13:00', 270)]), '17:30'],
    ['nothing fits when the spill would pass the timeline end', WED, 30,
      env([task('a', '09:00', 240), task('b', '13:00', 585)]), null],
    ['a spill ending exactly at the timeline end fits', WED, 60, env(booked, { hEnd: 18 }), '17:00'],
    ['no spill when the work end is the timeline end', WED, 30, env(booked, { hEnd: 17 }), null],
    ['a weekend day runs to the timeline end', SAT, 60, env([task('a', '08:00', 840)], { hEnd: 23 }), '22:00'],
    ['a weekend day with no room gives nothing', SAT, 90, env([task('a', '08:00', 840)], { hEnd: 23 }), null],
    ['custom work days and hours', SAT, 30, env([], { workDays: [6], workStart: 10, workEnd: 12 }), '10:00'],
    ['a task without duration blocks 25 minutes', WED, 30, env([task('a', '09:00', 0)]), '09:25'],
  ];
  for (const [name, date, mins, e, want] of cases) {
    assert.equal(findNextOpenSlot(date, mins, 'me', e), want, name);
  }
});

test('the duration wheel holds 32 values and picks the closest, the smaller on a tie', () => {
  assert.equal(DUR_VALUES.length, 32);
  assert.deepEqual(DUR_VALUES.slice(8, 12), [9, 10, 15, 20]);
  assert.equal(DUR_VALUES.at(-1), 240);
  for (const [from, want] of [[50, 50], [12, 10], [70, 75], [13, 15], [67, 60], [68, 75], [12.5, 10], [67.5, 60], [0, 1], [500, 240], [30, 30]]) {
    assert.equal(closestDur(from), want, `${from} → ${want}`);
  }
});

test('durations read as minutes under an hour and as hours and minutes from an hour on', () => {
  for (const [m, want] of [[5, '5 min'], [45, '45 min'], [60, '1h'], [75, '1h 15m'], [240, '4h'], [135, '2h 15m']]) {
    assert.equal(fmtDur(m), want);
  }
});

test('the time picker rounds to its five-minute wheel and converts back to 24 hours', () => {
  const cases = [
    ['09:07', { hour: 9, minute: 5, ampm: 'AM' }, '09:05'],
    ['00:30', { hour: 12, minute: 30, ampm: 'AM' }, '00:30'],
    ['12:00', { hour: 12, minute: 0, ampm: 'PM' }, '12:00'],
    ['13:58', { hour: 1, minute: 55, ampm: 'PM' }, '13:55'],
    ['23:45', { hour: 11, minute: 45, ampm: 'PM' }, '23:45'],
    ['', { hour: 9, minute: 0, ampm: 'AM' }, '09:00'],
    [null, { hour: 9, minute: 0, ampm: 'AM' }, '09:00'],
  ];
  for (const [t, dial, back] of cases) {
    assert.deepEqual(timeToDial(t), dial, String(t));
    assert.equal(dialToTime(dial.hour, dial.minute, dial.ampm), back, String(t));
  }
});

test('the duration hint names the mean and the number of sessions', () => {
  assert.equal(durHintText(null), '');
  assert.equal(durHintText({ count: 1, avg: 40 }), 'Avg actual: 40min across 1 logged session');
  assert.equal(durHintText({ count: 3, avg: 42 }), 'Avg actual: 42min across 3 logged sessions');
});

test('duration history counts completed tasks of the same title with logged minutes', () => {
  const tasks = [
    { title: 'Write report', completed: true, actualMinutes: 40 },
    { title: 'write REPORT', completed: true, actualMinutes: 45, _deleted: true },
    { title: 'Write report', completed: false, actualMinutes: 90 },
    { title: 'Write report', completed: true, actualMinutes: null },
    { title: 'Write report', completed: true },
    { title: 'Write reports', completed: true, actualMinutes: 10 },
  ];
  assert.deepEqual(getDurationHistory('Write Report', tasks), { count: 2, avg: 43, list: [40, 45] });
  assert.equal(getDurationHistory('Nothing like it', tasks), null);
  assert.equal(getDurationHistory('', tasks), null);
});

const form = (over = {}) => ({
  title: '  Plan  ', desc: ' d ', date: WED, time: '10:00', duration: 45, selTags: ['tg-urgent', 'tg-work'],
  selRecur: 'none', selWds: [3, 1], subtasks: [{ id: '1_st', text: 'a', done: true }], noteId: null,
  difficulty: 'none', wasSomeday: false, ...over,
});

test('a save writes trimmed text, tags in chosen order and weekdays only for a weekly rule', () => {
  const f = taskFieldsFromForm(form());
  assert.equal(f.title, 'Plan');
  assert.equal(f.desc, 'd');
  assert.deepEqual(f.tags, ['tg-urgent', 'tg-work']);
  assert.deepEqual(f.rec, { type: 'none', days: [], end: null });
  assert.deepEqual(taskFieldsFromForm(form({ selRecur: 'weekly' })).rec, { type: 'weekly', days: [3, 1], end: null });
  assert.deepEqual(taskFieldsFromForm(form({ selRecur: 'weekly', selWds: [] })).rec.days, []);
  assert.equal(f.difficulty, undefined);
  assert.equal(taskFieldsFromForm(form({ difficulty: 'hard' })).difficulty, 'hard');
});

test('the someday mark survives only an undated save of a someday task', () => {
  const cases = [
    [{ date: '', wasSomeday: true }, true],
    [{ date: '', wasSomeday: false }, undefined],
    [{ date: WED, wasSomeday: true }, undefined],
  ];
  for (const [over, want] of cases) assert.equal(taskFieldsFromForm(form(over)).someday, want, JSON.stringify(over));
  const undated = taskFieldsFromForm(form({ date: '' }));
  assert.equal(undated.date, null);
  assert.equal(undated.startTime, null);
});

test('overlaying fields keeps unlisted ones and removes the cleared ones', () => {
  const stored = { id: 'x', completedDates: ['2026-03-01'], skipDates: ['2026-03-02'], difficulty: 'easy', someday: true,
    rec: { type: 'daily', days: [], end: '2026-04-01' } };
  overlayFields(stored, taskFieldsFromForm(form({ selRecur: 'daily' })));
  assert.deepEqual(stored.completedDates, ['2026-03-01']);
  assert.deepEqual(stored.skipDates, ['2026-03-02']);
  assert.equal(stored.rec.end, null);
  assert.equal('difficulty' in stored, false);
  assert.equal('someday' in stored, false);
});

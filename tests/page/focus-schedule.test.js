// Laying out a day: what moves, in which order, into which window, and what a layout that places
// nothing leaves behind. Every layout case runs in UTC and in a zone east of UTC (the zone is
// switched inside the process, so the file runs the same under any TZ).
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { zoneRunner } from './zones.js';
import { installMemStore, stubGlobal } from './core-memstore.js';
import { S } from '../../www/core/state.js';
import { popUndo, _clearUndo } from '../../www/core/undo.js';
import { KEY } from '../../www/core/storage-keys.js';
import { writeTasks } from '../../www/core/task-store.js';
import { getTasksForDate } from '../../www/planner/recurrence.js';
import {
  planDay, applySchedulePlan, firstFit, isHardDay, isWorkDay, scheduleRank, SCHEDULE_TEXTS,
} from '../../www/focus/schedule-logic.js';

const ZONES = ['UTC', 'Asia/Tokyo'];
/** Runs `fn` once in each zone. */
const eachZone = zoneRunner(ZONES);

const MON = '2026-03-02';
const SAT = '2026-03-07';
const OLD = '2026-03-01T09:00:00.000Z';

/** An own task on Monday, unscheduled, 30 minutes, no difficulty. */
const task = (id, fields = {}) => ({
  id, title: id, date: MON, startTime: null, duration: 30, tags: [], completed: false, updatedAt: OLD, ...fields,
});
/** A Google Calendar event on Monday. */
const event = (id, startTime, duration, fields = {}) => task(id, { gcalSource: true, startTime, duration, ...fields });

/** id → new start ("HH:MM"), or null for an own task that fit nowhere. */
function layout(date, tasks, settings = {}) {
  const plan = planDay(date, tasks, settings);
  const out = {};
  for (const p of plan.placements) out[p.task.id] = p.startTime;
  for (const t of plan.unplaced) out[t.id] = null;
  return out;
}

// [behaviour, date, tasks, settings, expected starts]
const PLACEMENT = [
  ['heavy first in list order, back to back with no buffer: dreaded 09:00–09:45, hard 09:45–10:45',
    MON, [task('easy', { difficulty: 'easy', duration: 30 }), task('dreaded', { difficulty: 'dreaded', duration: 45 }),
      task('hard', { difficulty: 'hard', duration: 60 }), task('medium', { difficulty: 'medium', duration: 30 })], {},
    { dreaded: '09:00', hard: '09:45', medium: '10:45', easy: '11:15' }],
  ['a dreaded task that cannot end by 10:00 from 09:00 goes to the start of the day range',
    MON, [task('d90', { difficulty: 'dreaded', duration: 90 })], {}, { d90: '06:00' }],
  ['a hard task may end exactly at 14:00',
    MON, [event('busy', '09:00', 240), task('h', { difficulty: 'hard', duration: 60 })], {}, { h: '13:00' }],
  ['a hard task never ends after 14:00 in the first pass; with the morning full it falls back to 06:00',
    MON, [event('busy', '09:00', 270), task('h', { difficulty: 'hard', duration: 60 })], {}, { h: '06:00' }],
  ['the fallback takes the earliest free time from the day-range start',
    MON, [event('early', '06:00', 60), event('busy', '09:00', 300), task('h', { difficulty: 'hard', duration: 60 })], {},
    { h: '07:00' }],
  ['a calendar event 09:00–10:00 pushes the first task to 10:00 and a dreaded one back to 06:00',
    MON, [event('standup', '09:00', 60), task('plain'), task('dreaded', { difficulty: 'dreaded' })], {},
    { dreaded: '06:00', plain: '10:00' }],
  ['an event ending at 10:07 makes the next task start at 10:07',
    MON, [event('call', '09:00', 67), task('next')], {}, { next: '10:07' }],
  ['a task fills a gap before an event exactly; the next waits for the event to end',
    MON, [event('at930', '09:30', 30), task('fits'), task('after', { duration: 45 })], {}, { fits: '09:00', after: '10:00' }],
  ['an Apple Calendar event is fixed as well',
    MON, [task('next'), task('apple', { appleCalSource: true, startTime: '09:00', duration: 15 })], {}, { next: '09:15' }],
  ['a calendar event without a duration holds 30 minutes; an own task without one (or 0) takes 25',
    MON, [event('ev', '09:00', undefined), task('a', { duration: undefined }), task('b', { duration: 0 }), task('c')], {},
    { a: '09:30', b: '09:55', c: '10:20' }],
  ['an unknown difficulty ranks with none, in list order, before easy',
    MON, [task('easy', { difficulty: 'easy' }), task('heroic', { difficulty: 'heroic' }), task('none', { difficulty: 'none' }),
      task('unset'), task('medium', { difficulty: 'medium' })], {},
    { medium: '09:00', heroic: '09:30', none: '10:00', unset: '10:30', easy: '11:00' }],
  ['a lone task at 15:00 is moved to the start of work',
    MON, [task('late', { startTime: '15:00' })], {}, { late: '09:00' }],
  ['a task done on the day is laid out like an open one',
    MON, [task('done', { completed: true, startTime: '16:00' }), task('open', { startTime: '09:00' })], {},
    { done: '09:00', open: '09:30' }],
  ['on a Saturday the window is the day range, 06:00 to 23:00',
    SAT, [task('sat', { date: SAT }), task('satDreaded', { date: SAT, difficulty: 'dreaded' })], {},
    { satDreaded: '06:00', sat: '06:30' }],
  ['on a Saturday nothing ends after 23:00',
    SAT, [event('long', '06:00', 1005, { date: SAT }), task('late', { date: SAT })], {}, { late: null }],
  ['a Saturday among the work days uses the work hours',
    SAT, [task('sat', { date: SAT })], { workDays: [6] }, { sat: '09:00' }],
  ['a task longer than every gap stays unscheduled while the others land',
    MON, [task('huge', { duration: 1100, difficulty: 'dreaded' }), task('a'), task('b', { difficulty: 'hard' })], {},
    { huge: null, b: '09:00', a: '09:30' }],
  ['short work hours send what does not fit back to the day range, after what was placed',
    MON, [task('a', { duration: 90 }), task('b', { duration: 60 })], { workStart: 10, workEnd: 12 },
    { a: '10:00', b: '06:00' }],
  ['events before work and an unscheduled event do not hold the window',
    MON, [event('gym', '07:00', 60), event('untimed', null, 60), task('t')], {}, { t: '09:00' }],
];

test('a day is laid out heavy first around fixed calendar events, by first fit', () => {
  eachZone((tz) => {
    for (const [name, date, tasks, settings, want] of PLACEMENT) {
      assert.deepEqual(layout(date, tasks, settings), want, `${tz}: ${name}`);
    }
  });
});

test('a plan tells where each task ends, and which ones left their preferred window', () => {
  const tasks = PLACEMENT[0][2];
  const plan = planDay(MON, tasks);
  assert.deepEqual(plan.placements.map((p) => [p.task.id, p.start, p.end, p.fallback]),
    [['dreaded', 540, 585, false], ['hard', 585, 645, false], ['medium', 645, 675, false], ['easy', 675, 705, false]]);
  assert.deepEqual(planDay(MON, [task('d90', { difficulty: 'dreaded', duration: 90 })]).placements[0].fallback, true);
  assert.deepEqual([plan.workDay, plan.window, plan.dayRange], [true, { start: 540, end: 1020 }, { start: 360, end: 1380 }]);
});

test('only the tasks of the date take part; calendar events, other days and deleted or skipped tasks stay put', () => {
  eachZone((tz) => {
    const tasks = [
      event('ev', '11:00', 60),
      task('other day', { date: '2026-03-03', startTime: '15:00' }),
      task('deleted', { _deleted: true, startTime: '15:00' }),
      task('skipped', { skipDates: [MON], startTime: '15:00' }),
      task('mine', { startTime: '15:00' }),
    ];
    const plan = planDay(MON, tasks);
    assert.deepEqual(plan.own.map((t) => t.id), ['mine'], tz);
    assert.deepEqual(plan.pinned, [{ start: 660, end: 720 }], tz);
    applySchedulePlan(plan);
    assert.deepEqual(tasks.map((t) => t.startTime), ['11:00', '15:00', '15:00', '15:00', '09:00'], tz);
  });
});

test('a date given as a Date is its local calendar day in every zone', () => {
  eachZone((tz) => {
    const lateMonday = new Date(2026, 2, 2, 23, 30);
    const plan = planDay(lateMonday, [task('t', { startTime: '15:00' })]);
    assert.deepEqual([plan.date, plan.workDay, plan.placements[0]?.startTime], [MON, true, '09:00'], tz);
  });
});

test('planning changes nothing; a plan that placed nothing leaves every task as it was', () => {
  const tasks = [task('huge', { startTime: '15:00', duration: 1100 }), task('huger', { startTime: '16:00', duration: 1200 }),
    event('ev', '09:00', 60)];
  const before = structuredClone(tasks);
  const plan = planDay(MON, tasks);
  assert.equal(plan.count, 0);
  assert.deepEqual(tasks, before, 'planning alone writes nothing');
  assert.deepEqual(applySchedulePlan(plan), []);
  assert.deepEqual(tasks, before, 'nothing placed: start times kept');
  assert.equal(planDay(MON, [event('only', '09:00', 60)]).count, 0, 'no own tasks: nothing to place');
});

test('applying a plan clears every own start first: a task that fits nowhere ends unscheduled', () => {
  const tasks = [task('huge', { startTime: '08:00', duration: 1100 }), task('a', { startTime: '12:00' })];
  const changed = applySchedulePlan(planDay(MON, tasks));
  assert.deepEqual(tasks.map((t) => [t.id, t.startTime]), [['huge', null], ['a', '09:00']]);
  assert.deepEqual(changed.map((t) => t.id), ['huge', 'a']);
});

test('placing a recurring task moves its whole series, done dates included', () => {
  eachZone((tz) => {
    const daily = task('daily', { date: '2026-03-01', startTime: '15:00', rec: { type: 'daily', days: [], end: null },
      completedDates: [MON] });
    const tasks = [daily, task('hard', { difficulty: 'hard', duration: 60 })];
    applySchedulePlan(planDay(MON, tasks));
    const thursday = getTasksForDate('2026-03-05', tasks);
    assert.deepEqual(thursday.map((t) => [t.id, t.startTime]), [['daily', '10:00']], tz);
  });
});

let restore = [];
afterEach(() => restore.forEach((u) => u()));

test('applied through the task store, a layout is saved and undone in one step', () => {
  const ls = installMemStore();
  _clearUndo();
  restore = [stubGlobal('render', () => {}), stubGlobal('toast', () => {})];
  S.tasks = [task('a', { startTime: '15:00' }), task('b', { difficulty: 'dreaded', startTime: '16:00' }), event('ev', '09:00', 30)];
  const plan = planDay(MON, S.tasks);
  writeTasks('schedule', () => applySchedulePlan(plan));
  const stored = JSON.parse(ls.getItem(KEY.v2)).tasks;
  assert.deepEqual(stored.map((t) => [t.id, t.startTime, t.updatedAt > OLD]), [['a', '10:00', true], ['b', '09:30', true], ['ev', '09:00', false]], 'moved tasks are stamped, the event is left alone');
  assert.ok(popUndo());
  assert.deepEqual(S.tasks.map((t) => t.startTime), ['15:00', '16:00', '09:00'], 'every start back');
  assert.equal(popUndo(), false, 'exactly one step');
});

test('first fit: the candidate is the window start or a block end; the room runs to midnight', () => {
  const blocks = [{ start: 540, end: 600 }, { start: 610, end: 700 }, { start: 1380, end: 1430 }];
  // [from, length, latest end, start]
  const cases = [
    [480, 60, 1440, 480], // room before the first block
    [480, 61, 1440, 700], // 600–610 too short, so after the second block
    [480, 10, 1440, 480],
    [540, 10, 1440, 600], // the window opens inside a block
    [540, 10, 605, null], // would end after the latest end
    [1300, 80, 1440, 1300],
    [1300, 81, 1440, null], // 1430–1440 too short
    [1395, 10, 1440, 1430], // from inside the last block to its end
  ];
  for (const [from, len, latest, want] of cases) {
    assert.equal(firstFit(blocks, from, len, latest), want, `${len} min from ${from} by ${latest}`);
  }
  assert.equal(firstFit([], 1430, 11, 1500), null, 'midnight bounds the last gap');
});

test('the rank: dreaded, hard, medium, none, easy; anything else as none', () => {
  assert.deepEqual(['dreaded', 'hard', 'medium', 'none', 'easy', undefined, 'heroic', 'toString'].map(scheduleRank),
    [0, 1, 2, 3, 4, 3, 3, 3]);
});

test('a hard day: at least three timed tasks, 80 % or more of their minutes heavy', () => {
  const h = (id, duration, fields = {}) => task(id, { difficulty: 'hard', startTime: '09:00', duration, ...fields });
  const cases = [
    ['three 60-minute hard tasks', [h('a', 60), h('b', 60), h('c', 60)], true],
    ['two 60-minute hard tasks', [h('a', 60), h('b', 60)], false],
    ['exactly 80 %', [h('a', 120), h('b', 120), task('c', { startTime: '14:00', duration: 60 })], true],
    ['79 %', [h('a', 79), task('b', { startTime: '11:00', duration: 21 }), task('c', { startTime: '12:00', duration: undefined })], false],
    ['dreaded is heavy', [h('a', 60, { difficulty: 'dreaded' }), h('b', 60), h('c', 60)], true],
    ['calendar events count in the total', [h('a', 60), h('b', 60), event('ev', '13:00', 60)], false],
    ['unscheduled tasks do not count', [h('a', 60), h('b', 60), h('c', 60, { startTime: null })], false],
    ['no minutes at all', [h('a', undefined), h('b', 0), h('c', undefined)], false],
  ];
  for (const [name, occ, want] of cases) assert.equal(isHardDay(occ), want, name);
  assert.equal(SCHEDULE_TEXTS.hardDay, 'Heads up: 80%+ of your day is hard tasks');
  assert.equal(SCHEDULE_TEXTS.nothing, 'No tasks to schedule');
});

test('a work day is a weekday in the list; Monday to Friday when no list is set', () => {
  eachZone((tz) => {
    const cases = [
      [MON, undefined, true], [SAT, undefined, false], ['2026-03-08', null, false],
      [MON, [], false], ['2026-03-08', [0, 6], true], [SAT, [6], true], ['garbage', undefined, false],
      [new Date(2026, 2, 7, 0, 30), undefined, false], [new Date(2026, 2, 6, 23, 30), undefined, true],
    ];
    for (const [date, days, want] of cases) assert.equal(isWorkDay(date, days), want, `${tz}: ${date} ${JSON.stringify(days)}`);
  });
});

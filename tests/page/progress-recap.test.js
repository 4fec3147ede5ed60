// The Recap's figures and texts, minutes as text, and the evening recap card. Date rules run in UTC
// and in a zone east of UTC whose clocks go forward on Sunday 2026-03-29 (switched inside the
// process, so both run under any TZ).
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { zoneRunner } from './zones.js';
import {
  eveningCard, eveningTitle, estimateAccuracy, fmtMins, heatOpacity, heatTooltip, mondayOffset, recapDays,
  recapEmptyLines, recapFigures, recapHeroLines, recapStatCards, recapStreak, ringOffset, tagBar, tagBreakdown, weekBar,
} from '../../www/progress/recap-logic.js';
import { emptyStreak } from '../../www/progress/streak-logic.js';

const ZONES = ['UTC', 'Europe/Berlin'];
/** Runs `fn` once in each zone. */
const inZones = zoneRunner(ZONES);

const task = (id, f = {}) => ({ id, title: id, duration: 30, tags: [], ...f });
const streak = (f = {}) => ({ ...emptyStreak(), ...f });
const TAGS = [{ id: 'w', name: 'Work', color: '#2e4d7a' }, { id: 'h', name: 'Health', color: 'red' }];

describe('minutes as text', () => {
  const cases = [
    [0, '0m'], [59, '59m'], [60, '1h'], [61, '1h 1m'], [90, '1h 30m'], [120, '2h'], [45, '45m'], [125, '2h 5m'],
    [undefined, '0m'], [null, '0m'], [NaN, '0m'], ['x', '0m'], [-5, '0m'], [29.6, '30m'],
  ];
  for (const [m, want] of cases) test(`${String(m)} → ${want}`, () => assert.equal(fmtMins(m), want));
});

describe('the days of a period', () => {
  const weeks = [
    ['2026-03-25', '2026-03-23'], // Wednesday
    ['2026-03-29', '2026-03-23'], // Sunday belongs to the week before (Monday first), clocks change that night
    ['2026-03-30', '2026-03-30'], // Monday
    ['2026-01-01', '2025-12-29'], // across a year
  ];
  for (const [today, monday] of weeks) {
    test(`the week of ${today} runs Monday ${monday} for seven days`, () => inZones((tz) => {
      const days = recapDays('week', today);
      assert.equal(days.length, 7, tz);
      assert.equal(days[0], monday, tz);
      assert.ok(days.includes(today), tz);
      assert.equal(new Set(days).size, 7, tz);
    }));
  }
  const months = [['2026-03-30', 31, 6], ['2026-02-10', 28, 6], ['2028-02-29', 29, 1], ['2026-06-15', 30, 0]];
  for (const [today, n, blanks] of months) {
    test(`the month of ${today} has ${n} days and ${blanks} blank cells before the 1st`, () => inZones((tz) => {
      const days = recapDays('month', today);
      assert.equal(days.length, n, tz);
      assert.equal(days[0].slice(8), '01', tz);
      assert.equal(new Set(days).size, n, tz);
      assert.equal(mondayOffset(days[0]), blanks, tz);
    }));
  }
});

describe('the period figures', () => {
  // Today is Wednesday 2026-03-25; the week is Mon 23 … Sun 29.
  const TODAY = '2026-03-25';
  const base = { period: 'week', today: TODAY, tags: TAGS, streak: streak(), ratings: {} };
  const cases = [
    {
      name: 'no tasks: rate 0, no active days, average 0, scale 1, empty',
      tasks: [task('free', { date: TODAY })],
      want: { tasks: 0, doneTasks: 0, minutes: 0, rate: 0, activeDays: 0, avgPerActiveDay: 0, scale: 1, empty: true },
    },
    {
      name: 'timed tasks only, calendar events included, later days ignored',
      tasks: [
        task('a', { date: '2026-03-23', startTime: '09:00', duration: 60, completed: true }),
        task('b', { date: '2026-03-23', startTime: '10:00', duration: 30 }),
        task('ev', { date: TODAY, startTime: '13:00', duration: 45, gcalSource: true, completed: true }),
        task('unscheduled', { date: TODAY, duration: 500, completed: true }),
        task('later', { date: '2026-03-27', startTime: '09:00', duration: 600 }),
      ],
      want: { tasks: 3, doneTasks: 2, minutes: 135, doneMinutes: 105, rate: 67, activeDays: 2, avgPerActiveDay: 68, scale: 90, empty: false },
    },
    {
      name: 'a daily series counts once per day, done where its per-date list says',
      tasks: [task('s', { date: '2026-03-20', startTime: '08:00', duration: 20, rec: { type: 'daily' }, completedDates: ['2026-03-24'] })],
      want: { tasks: 3, doneTasks: 1, minutes: 60, doneMinutes: 20, rate: 33, activeDays: 3, avgPerActiveDay: 20, scale: 20 },
    },
    {
      name: 'a missing duration counts 0 minutes but the task still counts',
      tasks: [task('n', { date: TODAY, startTime: '09:00', duration: undefined, completed: true })],
      want: { tasks: 1, doneTasks: 1, minutes: 0, rate: 100, activeDays: 0, avgPerActiveDay: 0, scale: 1, empty: false },
    },
  ];
  for (const c of cases) {
    test(c.name, () => inZones((tz) => {
      const f = recapFigures({ ...base, tasks: c.tasks });
      for (const [k, v] of Object.entries(c.want)) assert.equal(f[k], v, `${tz} ${k}`);
    }));
  }

  test('each day carries its figures, rating and place; days after today are empty', () => inZones((tz) => {
    const tasks = [task('x', { date: '2026-03-29', startTime: '09:00' }), task('y', { date: '2026-03-24', startTime: '09:00', duration: 40 })];
    const f = recapFigures({ ...base, tasks, ratings: { '2026-03-24': 4 } });
    assert.deepEqual(f.days.map((d) => [d.date.slice(8), d.count, d.minutes, d.rating, d.isToday, d.future]), [
      ['23', 0, 0, null, false, false], ['24', 1, 40, 4, false, false], ['25', 0, 0, null, true, false],
      ['26', 0, 0, null, false, true], ['27', 0, 0, null, false, true], ['28', 0, 0, null, false, true],
      ['29', 0, 0, null, false, true],
    ], tz);
  }));

  test('a month counts every day up to today', () => inZones((tz) => {
    const tasks = [task('s', { date: '2026-03-01', startTime: '08:00', duration: 10, rec: { type: 'daily' } })];
    const f = recapFigures({ ...base, period: 'month', today: '2026-03-30', tasks });
    assert.deepEqual([f.days.length, f.tasks, f.minutes, f.activeDays], [31, 30, 300, 30], tz);
  }));

  test('an unknown period shows the week', () => {
    assert.equal(recapFigures({ ...base, period: 'year', tasks: [] }).days.length, 7);
  });
});

describe('the recap streak', () => {
  // Days oldest first: [date, task count]; today is the last.
  const days = (spec) => spec.map(([date, count, future = false]) => ({ date, count, future }));
  const cases = [
    ['every day done', [['d1', 1], ['d2', 1], ['d3', 1]], ['d1', 'd2', 'd3'], [], 3],
    ['an undone today with tasks ends the walk at once', [['d1', 1], ['d2', 1], ['d3', 2]], ['d1', 'd2'], [], 0],
    ['a today without tasks is passed over', [['d1', 1], ['d2', 1], ['d3', 0]], ['d1', 'd2'], [], 2],
    ['a day without tasks in between is passed over', [['d1', 1], ['d2', 0], ['d3', 1]], ['d1', 'd3'], [], 2],
    ['a graced day adds one', [['d1', 1], ['d2', 1], ['d3', 1]], ['d1', 'd3'], ['d2'], 3],
    ['an undone day with tasks stops the walk', [['d1', 1], ['d2', 1], ['d3', 1]], ['d1', 'd3'], [], 1],
    ['a credited day without tasks still adds one', [['d1', 0], ['d2', 0]], ['d2'], [], 1],
    ['days after today are not walked', [['d1', 1], ['d2', 1, true]], ['d1'], [], 1],
  ];
  for (const [name, spec, completedDays, graceDates, want] of cases) {
    test(`${name}: ${want}`, () => assert.equal(recapStreak(days(spec), streak({ completedDays, graceDates })), want));
  }

  test('through the figures: yesterday done and today still open gives 0', () => {
    const tasks = [task('y', { date: '2026-03-24', startTime: '09:00', completed: true }), task('t', { date: '2026-03-25', startTime: '09:00' })];
    const f = recapFigures({ period: 'week', today: '2026-03-25', tasks, tags: [], streak: streak({ completedDays: ['2026-03-24'] }), ratings: {} });
    assert.equal(f.streak, 0);
  });
});

describe('estimate accuracy', () => {
  const done = (id, duration, actualMinutes, f = {}) => task(id, { duration, actualMinutes, completed: true, ...f });
  const cases = [
    ['no logged task: absent', [task('a', { completed: true })], null],
    ['planned 60, took 80', [done('a', 60, 80)], 75],
    ['over all qualifying tasks, outside the period too', [done('a', 30, 30, { date: '2020-01-01' }), done('b', 90, 30)], 200],
    ['soft-deleted tasks do not count', [done('a', 60, 60), done('b', 60, 10, { _deleted: true })], 100],
    ['open tasks, null minutes and zero durations do not count',
      [done('a', 60, 60), task('b', { duration: 60, actualMinutes: 5 }), done('c', 60, null), done('d', 0, 30)], 100],
    ['zero actual minutes divide by 1', [done('a', 25, 0)], 2500],
  ];
  for (const [name, tasks, want] of cases) test(`${name} → ${want}`, () => assert.equal(estimateAccuracy(tasks), want));
});

describe('the tag breakdown', () => {
  const e = (tags, minutes, done = false) => ({ task: task('t', { tags }), minutes, done });

  test('untagged and unknown tags go to grey rows; a bad colour draws grey; largest first', () => {
    const rows = tagBreakdown([e([], 20, true), e(['w'], 30), e(['gone'], 50, true), e(['h', 'w'], 40, true)], TAGS);
    assert.deepEqual(rows.map((r) => [r.name, r.color, r.minutes, r.doneMinutes, r.count]), [
      ['Work', '#2e4d7a', 70, 40, 2],
      ['Unknown', '#666', 50, 50, 1],
      ['Health', '#666', 40, 40, 1],
      ['Untagged', '#666', 20, 20, 1],
    ]);
  });

  test('a tag listed twice, or two missing tags on one task, count the task once', () => {
    const rows = tagBreakdown([e(['w', 'w'], 10), e(['x', 'y'], 15)], TAGS);
    assert.deepEqual(rows.map((r) => [r.name, r.minutes, r.count]), [['Unknown', 15, 1], ['Work', 10, 1]]);
  });

  test('only the first eight, ties in order of first appearance', () => {
    const tags = Array.from({ length: 10 }, (_, i) => ({ id: `t${i}`, name: `T${i}`, color: '#123456' }));
    const rows = tagBreakdown(tags.map((g, i) => e([g.id], i < 5 ? 10 : 10 + i)), tags);
    assert.deepEqual(rows.map((r) => r.name), ['T9', 'T8', 'T7', 'T6', 'T5', 'T0', 'T1', 'T2']);
  });

  test('a bar is relative to the largest tag, its solid part the done share', () => {
    assert.deepEqual(tagBar({ minutes: 30, doneMinutes: 15 }, 120), { length: 25, done: 50 });
    assert.deepEqual(tagBar({ minutes: 0, doneMinutes: 0 }, 0), { length: 0, done: 0 });
  });
});

describe('what the Recap draws', () => {
  const f = (over) => ({ minutes: 90, doneMinutes: 30, tasks: 1, doneTasks: 0, activeDays: 1, avgPerActiveDay: 90, streak: 3, accuracy: null, ...over });

  test('hero lines, singular and plural', () => {
    assert.deepEqual(recapHeroLines(f()), { focused: '1h 30m focused', counts: '1 task scheduled · 0 done · 1 active day' });
    assert.equal(recapHeroLines(f({ tasks: 0, activeDays: 0 })).counts, '0 tasks scheduled · 0 done · 0 active days');
    assert.equal(recapHeroLines(f({ tasks: 5, doneTasks: 2, activeDays: 3 })).counts, '5 tasks scheduled · 2 done · 3 active days');
  });

  test('four stat cards without logged minutes, five with', () => {
    assert.deepEqual(recapStatCards(f()), [
      { label: 'Tasks', value: '1' }, { label: 'Done', value: '0' }, { label: 'Avg/Day', value: '1h 30m' }, { label: 'Streak', value: '3d' },
    ]);
    assert.deepEqual(recapStatCards(f({ accuracy: 75 })).at(-1), { label: 'Accuracy', value: '75%' });
    assert.equal(recapStatCards(f({ accuracy: 0 })).length, 5);
  });

  test('the empty period texts', () => {
    assert.deepEqual(recapEmptyLines('week'), ['No scheduled tasks this week yet.', 'Start planning your day and your recap will build itself.']);
    assert.equal(recapEmptyLines('month')[0], 'No scheduled tasks this month yet.');
  });

  const bars = [
    [{ minutes: 0, doneMinutes: 0 }, 100, { height: 1, done: 0 }],
    [{ minutes: 2, doneMinutes: 0 }, 100, { height: 4, done: 0 }],
    [{ minutes: 50, doneMinutes: 25 }, 100, { height: 50, done: 50 }],
    [{ minutes: 30, doneMinutes: 10 }, 30, { height: 100, done: 33 }],
  ];
  for (const [day, scale, want] of bars) {
    test(`a week bar of ${day.minutes} minutes on a scale of ${scale}`, () => assert.deepEqual(weekBar(day, scale), want));
  }

  const heat = [[0, 100, ''], [1, 100, '0.08'], [50, 100, '0.23'], [100, 100, '0.45']];
  for (const [m, scale, want] of heat) test(`heat of ${m}/${scale} is "${want}"`, () => assert.equal(heatOpacity(m, scale), want));

  test('heatmap tooltips', () => {
    assert.equal(heatTooltip({ minutes: 90, count: 3, rating: 4 }), '1h 30m · 3 tasks · 4★');
    assert.equal(heatTooltip({ minutes: 25, count: 1, rating: null }), '25m · 1 task');
    assert.equal(heatTooltip({ minutes: 0, count: 0, rating: null }), '0m · 0 tasks');
  });

  test('ring offsets: empty, half, full and clamped', () => {
    assert.deepEqual([0, 50, 100, 150, -5].map((r) => ringOffset(r, 100)), [100, 50, 0, 0, 100]);
  });
});

describe('the evening recap card', () => {
  const D = '2026-03-29'; // the spring-forward Sunday in the eastern zone
  const TASKS = [
    task('a', { date: D, startTime: '09:00', completed: true }),
    task('b', { date: D, startTime: '10:00', completed: true }),
    task('c', { date: D, startTime: '11:00', completed: true }),
    task('d', { date: D, startTime: '12:00' }),
    task('free', { date: D }),
  ];
  // Local wall-clock times, built inside each zone: [hour, minute, day of March].
  const at = (h, m = 0, day = 29) => [h, m, day];
  const cases = [
    ['at 17:59', { now: at(17, 59) }, null],
    ['at 18:00', { now: at(18, 0) }, { rate: 75, title: 'Great progress!', subtitle: '3 of 4 tasks completed' }],
    ['stored as shown today', { now: at(20), storedDate: D }, null],
    ['shown today while the page ran', { now: at(20), shownDate: D }, null],
    ['stored and shown yesterday: the next evening again', { now: at(20), storedDate: '2026-03-28', shownDate: '2026-03-28' }, { rate: 75 }],
    ['a damaged stored value', { now: at(20), storedDate: { d: D } }, { rate: 75 }],
    ['a day without timed tasks', { now: at(20, 0, 30) }, null],
  ];
  for (const [name, input, want] of cases) {
    test(`${name}: ${want ? 'shown' : 'not shown'}`, () => inZones((tz) => {
      const [h, m, day] = input.now;
      const now = new Date(2026, 2, day, h, m);
      const got = eveningCard({ tasks: TASKS, storedDate: null, ...input, now });
      if (!want) return assert.equal(got, null, tz);
      assert.equal(got.today, `2026-03-${day}`, tz);
      for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, `${tz} ${k}`);
    }));
  }

  const titles = [[100, 'Perfect day!'], [99, 'Great progress!'], [75, 'Great progress!'], [74, 'Halfway there'], [50, 'Halfway there'], [49, 'Keep going!'], [0, 'Keep going!']];
  for (const [rate, title] of titles) test(`${rate} % is "${title}"`, () => assert.equal(eveningTitle(rate), title));
});


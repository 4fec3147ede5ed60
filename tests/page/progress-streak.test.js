// The streak's rules: crediting a completed day, settling a gap at start-up, the monthly grace
// day, the day-complete set, the stored record and the widget. Every date rule runs in UTC and in
// a zone east of UTC whose clocks go forward on Sunday 2026-03-29 (the zone is switched inside
// the process, so both run under any TZ).
import { test, describe, mock } from 'node:test';
import assert from 'node:assert/strict';
import { zoneRunner } from './zones.js';
import {
  completedDayOf, creditToday, dayCompleteSet, daysBetween, emptyStreak, gapIsBridged, graceCardLine, graceCardTexts,
  graceRemaining, isStreakDoc, normalizeStreak, settleStreak, shiftDay, streakDoneOn, streakWidgetModel, useGraceDay,
} from '../../www/progress/streak-logic.js';
import { PERSONALITIES } from '../../www/progress/personalities.js';
import { readStoredDoc } from '../../www/core/unreadable.js';
import { KEY } from '../../www/core/storage-keys.js';
import { installMemStore } from './core-memstore.js';

const ZONES = ['UTC', 'Europe/Berlin'];
/** Runs `fn` once in each zone. */
const inZones = zoneRunner(ZONES);

// March 2026: Mon 23 … Fri 27, Sat 28, Sun 29 (clocks forward in Berlin), Mon 30, Tue 31.
const FRI = '2026-03-27';
const MON = '2026-03-30';

const task = (id, f = {}) => ({ id, title: id, duration: 30, tags: [], ...f });
/** A planner with work on weekdays only; the weekend holds a calendar event and an unscheduled own task. */
const WORKWEEK = [
  task('standup', { date: '2026-03-02', startTime: '09:00', rec: { type: 'weekly', days: [1, 2, 3, 4, 5] } }),
  task('family-lunch', { date: '2026-03-28', startTime: '12:00', gcalSource: true }),
  task('apple-brunch', { date: '2026-03-29', startTime: '11:00', appleCalSource: true }),
  task('laundry', { date: '2026-03-29', startTime: null }),
  task('cancelled', { date: '2026-03-28', startTime: '10:00', _deleted: true }),
];
const rec = (f) => ({ ...emptyStreak(), ...f });

describe('the days-between rule counts local calendar days', () => {
  const cases = [
    [FRI, MON, 3],
    ['2026-03-28', '2026-03-30', 2], // over the spring-forward night
    ['2026-10-24', '2026-10-26', 2], // over the fall-back night
    ['2026-12-31', '2027-01-01', 1],
    [MON, FRI, -3],
    [MON, MON, 0],
    ['2026-02-30', MON, NaN],
    ['', MON, NaN],
  ];
  for (const [a, b, want] of cases) {
    test(`${a || '(empty)'} → ${b} is ${want}`, () => inZones((tz) => {
      assert.equal(daysBetween(a, b), want, tz);
    }));
  }
  test('shifting a date crosses the clock change and month ends day by day', () => inZones((tz) => {
    assert.deepEqual([-2, -1, 1, 2].map((n) => shiftDay('2026-03-29', n)),
      ['2026-03-27', '2026-03-28', '2026-03-30', '2026-03-31'], tz);
    assert.equal(shiftDay('2026-03-01', -1), '2026-02-28', tz);
  }));
});

describe('streak steps across days, gaps and grace', () => {
  // Each scenario: the record before, then steps of { today, op, want }; `want` is checked
  // against the step's result (action for a start-up check) and the record after it.
  const scenarios = [
    {
      name: 'Friday 5, an empty weekend: the Monday check shows 5, the Monday completion makes 6',
      start: { lastDate: FRI, count: 5, completedDays: [FRI] },
      steps: [
        { today: MON, op: 'settle', want: { action: 'show', count: 5 } },
        { today: MON, op: 'credit', want: { count: 6, lastDate: MON } },
      ],
    },
    {
      name: 'a missed work day with a streak of 1 resets it to 0 without a grace offer; lastDate stays',
      start: { lastDate: '2026-03-26', count: 1 },
      steps: [{ today: MON, op: 'settle', want: { action: 'reset', count: 0, lastDate: '2026-03-26' } }],
    },
    {
      name: 'a streak of 4 and three missed work days: the grace card, grace bridges them all, completion makes 5',
      start: { lastDate: '2026-03-24', count: 4 },
      steps: [
        { today: MON, op: 'settle', want: { action: 'offerGrace', count: 4 } },
        { today: MON, op: 'grace', want: { count: 4, lastDate: '2026-03-29', graceDates: ['2026-03-29'], graceMonth: '2026-03', graceDaysUsed: 1 } },
        { today: MON, op: 'settle', want: { action: 'show', count: 4 } },
        { today: MON, op: 'credit', want: { count: 5, lastDate: MON } },
      ],
    },
    {
      name: 'a second grace day in the same month is not offered: the streak resets',
      start: { lastDate: '2026-03-24', count: 4, graceMonth: '2026-03', graceDaysUsed: 1, graceDates: ['2026-03-10'] },
      steps: [{ today: MON, op: 'settle', want: { action: 'reset', count: 0, graceDaysUsed: 1 } }],
    },
    {
      name: 'a new month offers a grace day again and counts it in the new month',
      start: { lastDate: FRI, count: 4, graceMonth: '2026-03', graceDaysUsed: 1 },
      steps: [
        { today: '2026-04-02', op: 'settle', want: { action: 'offerGrace', count: 4 } },
        { today: '2026-04-02', op: 'grace', want: { graceMonth: '2026-04', graceDaysUsed: 1, lastDate: '2026-04-01' } },
        { today: '2026-04-02', op: 'credit', want: { count: 5 } },
      ],
    },
    {
      name: 'a second credit on the same day changes nothing',
      start: { lastDate: FRI, count: 5, completedDays: [FRI] },
      steps: [
        { today: MON, op: 'credit', want: { changed: true, count: 6 } },
        { today: MON, op: 'credit', want: { changed: false, count: 6, completedDays: [FRI, MON] } },
      ],
    },
    {
      name: 'a last credited date in the future (clock moved back) still adds one',
      start: { lastDate: '2026-04-05', count: 3 },
      steps: [
        { today: MON, op: 'settle', want: { action: 'show', count: 3 } },
        { today: MON, op: 'credit', want: { count: 4, lastDate: MON } },
      ],
    },
    {
      name: 'a missed work day breaks the streak for the next credit too',
      start: { lastDate: '2026-03-25', count: 9 },
      steps: [{ today: MON, op: 'credit', want: { count: 1 } }],
    },
    {
      name: 'a streak at 0 starts again at 1, whatever the gap',
      start: { lastDate: '2026-03-02', count: 0 },
      steps: [
        { today: MON, op: 'settle', want: { action: 'show', count: 0 } },
        { today: MON, op: 'credit', want: { count: 1 } },
      ],
    },
    {
      name: 'yesterday credited: the check shows the count, the credit adds one',
      start: { lastDate: '2026-03-29', count: 2 },
      steps: [
        { today: MON, op: 'settle', want: { action: 'show', count: 2 } },
        { today: MON, op: 'credit', want: { count: 3 } },
      ],
    },
    {
      name: 'a count without a last date (a damaged record) starts at 1',
      start: { lastDate: '', count: 7 },
      steps: [{ today: MON, op: 'credit', want: { count: 1 } }],
    },
  ];

  const run = (r, { today, op }) => {
    if (op === 'settle') return settleStreak(r, today, WORKWEEK);
    if (op === 'credit') return creditToday(r, today, WORKWEEK);
    return { record: useGraceDay(r, today) };
  };

  for (const s of scenarios) {
    test(s.name, () => inZones((tz) => {
      let r = rec(s.start);
      for (const [i, step] of s.steps.entries()) {
        const before = structuredClone(r);
        const out = run(r, step);
        assert.deepEqual(r, before, `${tz} step ${i}: the given record is never changed`);
        r = out.record;
        const got = { action: out.action, changed: out.changed, ...r };
        for (const [k, v] of Object.entries(step.want)) assert.deepEqual(got[k], v, `${tz} step ${i} (${step.op}) ${k}`);
      }
    }));
  }

  test('a credit adds today to the credited days once, keeping the 14 most recent', () => inZones((tz) => {
    const days = Array.from({ length: 14 }, (_, i) => shiftDay('2026-03-15', i)); // 15 … 28
    const { record } = creditToday(rec({ lastDate: '2026-03-28', count: 14, completedDays: days }), '2026-03-29', WORKWEEK);
    assert.equal(record.completedDays.length, 14, tz);
    assert.equal(record.completedDays[0], '2026-03-16', tz);
    assert.equal(record.completedDays.at(-1), '2026-03-29', tz);
  }));
});

describe('the days in a gap', () => {
  const cases = [
    ['only a calendar event and an unscheduled task on the weekend', WORKWEEK, FRI, MON, [], true],
    ['a weekday with scheduled own work', WORKWEEK, '2026-03-26', MON, [], false],
    ['that weekday protected by a grace day', WORKWEEK, '2026-03-26', MON, ['2026-03-27'], true],
    ['a soft-deleted or skipped task does not count',
      [task('x', { date: '2026-03-28', startTime: '09:00', _deleted: true }),
        task('y', { date: '2026-03-02', startTime: '09:00', rec: { type: 'daily' }, skipDates: ['2026-03-28', '2026-03-29'] })],
      FRI, MON, [], true],
    ['a series that ended before the gap does not count',
      [task('z', { date: '2026-03-02', startTime: '09:00', rec: { type: 'daily', end: '2026-03-20' } })], FRI, MON, [], true],
    ['nothing lies between yesterday and today', WORKWEEK, '2026-03-29', MON, [], true],
  ];
  for (const [name, tasks, from, to, grace, want] of cases) {
    test(`${name}: ${want ? 'bridged' : 'broken'}`, () => inZones((tz) => {
      assert.equal(gapIsBridged(from, to, tasks, grace), want, tz);
    }));
  }

  test('a years-long absence with a daily series is settled at its first working day, quickly', () => {
    const many = Array.from({ length: 5000 }, (_, i) => task(`old${i}`, { date: '2019-01-01', startTime: '09:00' }));
    many.push(task('daily', { date: '2026-01-10', startTime: '08:00', rec: { type: 'daily' } }));
    const t0 = performance.now();
    assert.equal(gapIsBridged('2020-01-01', MON, many, []), false);
    assert.ok(performance.now() - t0 < 500);
  });
});

describe('the grace day', () => {
  const cases = [
    [{ graceMonth: '', graceDaysUsed: 0 }, 1],
    [{ graceMonth: '2026-02', graceDaysUsed: 1 }, 1],
    [{ graceMonth: '2026-03', graceDaysUsed: 0 }, 1],
    [{ graceMonth: '2026-03', graceDaysUsed: 1 }, 0],
    [{ graceMonth: '2026-03', graceDaysUsed: 3 }, 0],
  ];
  for (const [f, want] of cases) {
    test(`${JSON.stringify(f)} leaves ${want} in March`, () => assert.equal(graceRemaining(rec(f), MON), want));
  }

  test('a grace day keeps the 30 most recent protected dates and never lists one twice', () => {
    const dates = Array.from({ length: 30 }, (_, i) => shiftDay('2026-01-01', i));
    const r = useGraceDay(rec({ graceDates: dates }), '2026-03-01');
    assert.equal(r.graceDates.length, 30);
    assert.equal(r.graceDates.at(-1), '2026-02-28');
    assert.deepEqual(useGraceDay(rec({ graceDates: ['2026-02-28'] }), '2026-03-01').graceDates, ['2026-02-28']);
  });

  test('the grace card speaks in the voice of every personality and signs with its name', () => {
    const seen = new Set();
    for (const id of Object.keys(PERSONALITIES)) {
      const t = graceCardTexts(id);
      assert.equal(t.id, id);
      assert.equal(t.signature, `— ${PERSONALITIES[id].name}`, id);
      for (const f of ['question', 'confirmation']) assert.ok(typeof t[f] === 'string' && t[f].trim() !== '', `${id}.${f}`);
      assert.ok(!seen.has(t.confirmation), `${id} has a confirmation of its own`);
      seen.add(t.confirmation);
    }
    const khaos = graceCardTexts('khaos');
    assert.deepEqual([khaos.question, khaos.confirmation], [khaos.question, khaos.confirmation].map((x) => x.toUpperCase()), 'KHAOS shouts here too');
  });
  test('an unknown or missing personality falls back to aura (not pip)', () => {
    for (const id of ['bob', undefined, null, 'toString']) assert.equal(graceCardTexts(id).id, 'aura', String(id));
  });
  test('the remaining line', () => {
    assert.equal(graceCardLine(1, 4), '1 grace day remaining this month · 4 day streak');
  });
});

describe('the day-complete rule', () => {
  const D = '2026-03-26';
  const on = (id, f = {}) => task(id, { date: D, ...f });
  const cases = [
    ['all unscheduled, all done', [on('a', { completed: true }), on('b', { completed: true })], 'a', D, D],
    ['all unscheduled, one open', [on('a', { completed: true }), on('b')], 'a', D, null],
    ['mixed: the scheduled ones done, an unscheduled one open', [on('a', { startTime: '09:00', completed: true }), on('b')], 'a', D, D],
    ['mixed: a scheduled one open', [on('a', { startTime: '09:00' }), on('b', { completed: true })], 'b', D, null],
    ['a calendar event with a time counts', [on('a', { startTime: '09:00', completed: true }), on('ev', { startTime: '13:00', gcalSource: true })], 'a', D, null],
    ['a series done on that date through its per-date list',
      [task('s', { date: '2026-03-02', startTime: '09:00', rec: { type: 'daily' }, completedDates: [D] })], 's', D, D],
    ['the toggled task was un-done', [on('a', { startTime: '09:00' })], 'a', D, null],
    ['no date given: the task’s own date', [on('a', { completed: true })], 'a', undefined, D],
    ['a Date given: its local day', [on('a', { completed: true })], 'a', () => new Date(2026, 2, 26, 23, 30), D],
    ['a task without a date never completes a day', [task('a', { date: null, completed: true })], 'a', D, null],
  ];
  for (const [name, tasks, id, date, want] of cases) {
    test(`${name} → ${want ?? 'not complete'}`, () => inZones((tz) => {
      const given = typeof date === 'function' ? date() : date; // a Date is built inside the zone
      assert.equal(completedDayOf(tasks.find((t) => t.id === id), given, tasks), want, tz);
    }));
  }

  test('the complete set is the timed tasks when there are any, else all', () => {
    const timed = on('t', { startTime: '09:00' });
    const free = on('f');
    assert.deepEqual(dayCompleteSet([free, timed]), [timed]);
    assert.deepEqual(dayCompleteSet([free]), [free]);
    assert.deepEqual(dayCompleteSet([]), []);
  });

  test('completing yesterday\'s last task today credits today, not yesterday', () => inZones((tz) => {
    const tasks = [task('late', { date: '2026-03-29', startTime: '21:00', completed: true })];
    const day = completedDayOf(tasks[0], '2026-03-29', tasks);
    assert.equal(day, '2026-03-29', tz);
    const { record } = creditToday(rec({ lastDate: FRI, count: 2, completedDays: [FRI] }), MON, tasks);
    assert.deepEqual(record.completedDays, [FRI, MON], tz);
    assert.equal(record.lastDate, MON, tz);
  }));
});

describe('the stored record', () => {
  const cases = [
    ['absent', undefined, emptyStreak()],
    ['null', null, emptyStreak()],
    ['a number', 5, emptyStreak()],
    ['text', 'streak', emptyStreak()],
    ['an array', [1, 2], emptyStreak()],
    ['the absent record', { lastDate: '', count: 0 }, emptyStreak()],
    ['fields of the wrong type', { lastDate: 20260326, count: '5', completedDays: 'x', graceDates: {}, graceMonth: 3, graceDaysUsed: null }, emptyStreak()],
    ['dates that are no dates', { lastDate: '2026-02-30', completedDays: ['2026-03-01', 'soon', 7, '2026-3-2'], graceMonth: '2026-3' },
      { ...emptyStreak(), completedDays: ['2026-03-01'] }],
    ['negative or fractional counts', { lastDate: FRI, count: 2.7, graceDaysUsed: -1 }, { ...emptyStreak(), lastDate: FRI, count: 2 }],
    ['a good record', { lastDate: FRI, count: 5, completedDays: [FRI], graceDates: ['2026-03-10'], graceMonth: '2026-03', graceDaysUsed: 1 },
      { lastDate: FRI, count: 5, completedDays: [FRI], graceDates: ['2026-03-10'], graceMonth: '2026-03', graceDaysUsed: 1 }],
  ];
  for (const [name, doc, want] of cases) {
    test(`${name} reads as ${JSON.stringify(want) === JSON.stringify(emptyStreak()) ? 'the empty record' : 'the repaired record'}`, () => {
      assert.deepEqual(normalizeStreak(doc), want);
    });
  }

  test('too long lists keep their most recent entries', () => {
    const dates = Array.from({ length: 40 }, (_, i) => shiftDay('2026-01-01', i));
    const r = normalizeStreak({ completedDays: dates, graceDates: dates });
    assert.deepEqual([r.completedDays.length, r.completedDays[0], r.graceDates.length, r.graceDates[0]],
      [14, dates[26], 30, dates[10]]);
  });

  test('unreadable JSON under kelt_streak reads through the page\'s reader as the empty record', () => {
    installMemStore({ [KEY.streak]: '{"lastDate":' });
    mock.method(console, 'warn', () => {});
    try {
      assert.deepEqual(normalizeStreak(readStoredDoc(KEY.streak, isStreakDoc, null, '[Streak]')), emptyStreak());
    } finally {
      mock.restoreAll();
    }
  });
});

describe('the streak widget', () => {
  test('the last seven days, oldest first and today last; done, grace or nothing; warm from 7', () => inZones((tz) => {
    const r = rec({ count: 7, completedDays: ['2026-03-24', MON, '2026-03-29'], graceDates: ['2026-03-27', '2026-03-29'] });
    const m = streakWidgetModel(r, MON);
    assert.deepEqual(m.days.map((d) => [d.date.slice(8), d.state, d.today]), [
      ['24', 'done', false], ['25', 'none', false], ['26', 'none', false], ['27', 'grace', false],
      ['28', 'none', false], ['29', 'done', false], ['30', 'done', true],
    ], tz);
    assert.equal(m.hot, true);
    assert.equal(streakWidgetModel({ ...r, count: 6 }, MON).hot, false);
    assert.equal(m.graceLeft, 1);
  }));

  test('a day is streak-done when credited or graced', () => {
    const r = rec({ completedDays: [FRI], graceDates: ['2026-03-29'] });
    assert.deepEqual([FRI, '2026-03-29', MON].map((d) => streakDoneOn(r, d)), [true, true, false]);
  });
});

// The week and month views' rules: the dates they draw, day header figures, the shared column
// height, where a sideways pull settles, the unscheduled strip, month cells and pill ink.
// The suite runs in two time zones; New York changes to summer time inside the week of 4 March 2026.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  WEEK_MIN_BLOCK_PX, WEEK_PILLS_MIN_PX, _agedTip, _dayLabel, _detailTitle, _headFigures, _inkOn, _monthCellPlan,
  _monthDates, _overText, _pullStep, _settleDir, _sharedHeight, _stripDates, _weekUnscheduled,
} from '../../www/planner/week-logic.js';
import { _blockDetail, _blockGeom, _blockMeta } from '../../www/planner/day-logic.js';

const t = (id, f = {}) => ({ id, title: id, date: '2026-03-04', duration: 30, tags: [], ...f });
const never = () => false;

describe('dates drawn', () => {
  const strips = [
    { name: 'a spring-forward week (New York, 8 March)', at: new Date(2026, 2, 4, 14, 2), first: '2026-02-25', mid: '2026-03-04', last: '2026-03-17' },
    { name: 'a fall-back week (New York, 1 November)', at: new Date(2026, 9, 28, 0, 30), first: '2026-10-21', mid: '2026-10-28', last: '2026-11-10' },
    { name: 'late in the evening across the new year', at: new Date(2026, 11, 30, 23, 45), first: '2026-12-23', mid: '2026-12-30', last: '2027-01-12' },
  ];
  for (const c of strips) {
    test(`the strip holds 21 consecutive distinct days around the shown one: ${c.name}`, () => {
      const dates = _stripDates(c.at);
      assert.equal(dates.length, 21);
      assert.equal(new Set(dates).size, 21);
      assert.deepEqual([dates[0], dates[7], dates[20]], [c.first, c.mid, c.last]);
      for (let i = 1; i < 21; i++) {
        const step = Date.parse(`${dates[i]}T00:00:00Z`) - Date.parse(`${dates[i - 1]}T00:00:00Z`);
        assert.equal(step, 86_400_000, `${dates[i - 1]} → ${dates[i]}`);
      }
    });
  }

  test('the shown week runs from a Wednesday to the next Tuesday', () => {
    const mid = _stripDates(new Date(2026, 2, 4, 14, 2)).slice(7, 14);
    assert.deepEqual(mid.map((d) => _dayLabel(d).wd), ['Wed', 'Thu', 'Fri', 'Sat', 'Sun', 'Mon', 'Tue']);
    assert.deepEqual(mid.map((d) => _dayLabel(d).day), [4, 5, 6, 7, 8, 9, 10]);
  });

  const months = [
    { name: 'February 2026 starts on a Sunday and fills four weeks exactly', y: 2026, m: 1, first: '2026-02-01', last: '2026-03-14', firstOfMonth: 0 },
    { name: 'April 2026 starts on a Wednesday', y: 2026, m: 3, first: '2026-03-29', last: '2026-05-09', firstOfMonth: 3 },
    { name: 'February 2024 (leap year)', y: 2024, m: 1, first: '2024-01-28', last: '2024-03-09', firstOfMonth: 4 },
    { name: 'November 2026 holds the fall-back day', y: 2026, m: 10, first: '2026-11-01', last: '2026-12-12', firstOfMonth: 0 },
  ];
  for (const c of months) {
    test(`the month grid has 42 days from the Sunday on or before the 1st: ${c.name}`, () => {
      const dates = _monthDates(c.y, c.m);
      assert.equal(dates.length, 42);
      assert.equal(new Set(dates).size, 42);
      assert.deepEqual([dates[0], dates[41]], [c.first, c.last]);
      assert.equal(_dayLabel(dates[0]).wd, 'Sun');
      assert.equal(dates.indexOf(`${c.y}-${String(c.m + 1).padStart(2, '0')}-01`), c.firstOfMonth);
    });
  }

  test('the day detail is titled by month and day, then the weekday', () => {
    assert.deepEqual(_detailTitle('2026-03-04'), { title: 'March 4', weekday: 'Wednesday' });
    assert.deepEqual(_detailTitle('2026-11-01'), { title: 'November 1', weekday: 'Sunday' });
  });
});

describe('day header figures', () => {
  const hours = (n, f = {}) => Array.from({ length: n }, (_, i) => t(`h${i}`, { startTime: '07:00', duration: 60, ...f }));
  const cases = [
    { name: '19 hours on the 6–23 grid are 2 hours over', sched: hours(19), total: '19h', over: '⚠ 2h over' },
    { name: '17 hours 20 minutes are 0.3 hours over', sched: [...hours(17), t('x', { startTime: '20:00', duration: 20 })], total: '17h 20m', over: '⚠ 0.3h over' },
    { name: 'exactly 17 hours fit', sched: hours(17), total: '17h', over: '' },
    { name: '45 minutes read in minutes', sched: [t('a', { startTime: '09:00', duration: 45 })], total: '45m', over: '' },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const fig = _headFigures(c.sched, never, 6, 23);
      assert.equal(fig.total, c.total);
      assert.equal(fig.over, c.over);
    });
  }

  test('a day with only unscheduled or length-less tasks shows no figures', () => {
    assert.equal(_headFigures([], never, 6, 23), null);
    assert.equal(_headFigures([t('z', { startTime: '09:00', duration: 0 })], never, 6, 23), null);
  });

  test('done count and bar follow the tasks done on the date, the bar never past 100 %', () => {
    const sched = [t('a', { startTime: '09:00' }), t('b', { startTime: '10:00' }), t('c', { startTime: '11:00' })];
    const fig = _headFigures(sched, (x) => x.id !== 'c', 6, 23);
    assert.equal(fig.done, '2/3 done');
    assert.equal(fig.pct, 67);
    assert.equal(_headFigures(sched, () => true, 6, 23).pct, 100);
  });

  const over = [
    [1020, ''], [1021, '⚠ 0.1h over'], [1022, '⚠ 0.1h over'], [1050, '⚠ 0.5h over'], [1080, '⚠ 1h over'], [1137, '⚠ 2h over'],
    [1149, '⚠ 2.2h over'],
  ];
  for (const [mins, text] of over) {
    test(`${mins} planned minutes on a 17-hour grid read "${text || 'nothing'}"`, () => assert.equal(_overText(mins, 6, 23), text));
  }
});

describe('week columns', () => {
  test('a task from 22:30 for 120 minutes on any of the three weeks makes every column reach its end', () => {
    const plain = [[t('a', { startTime: '09:00' })], [], []];
    assert.equal(_sharedHeight(plain, 6, 23, 64), 18 * 64);
    for (const week of [0, 10, 20]) {
      const lists = Array.from({ length: 21 }, () => []);
      lists[week] = [t('late', { startTime: '22:30', duration: 120 })];
      // top (22.5 − 6) × 64 = 1056, height 2 × 64 − 4 = 124, plus 20 of room.
      assert.equal(_sharedHeight(lists, 6, 23, 64), 1200, `late task in list ${week}`);
    }
    assert.equal(_sharedHeight([[t('late', { startTime: '22:30', duration: 120 })]], 6, 23, 96), 1584 + 188 + 20);
  });

  test('an unreadable start time does not stop the height', () => {
    assert.equal(_sharedHeight([[t('bad', { startTime: 'xx' })]], 6, 23, 64), 18 * 64);
  });

  const blocks = [
    { dur: 10, week: 18, day: 24 },
    { dur: 30, week: 28, day: 28 },
    { dur: 0, week: 22.67, day: 24 },
  ];
  for (const c of blocks) {
    test(`a ${c.dur || 'length-less'} minute block is ${c.week} px high in the week and ${c.day} in the day view`, () => {
      const task = t('b', { startTime: '09:00', duration: c.dur });
      assert.equal(Number(_blockGeom(task, 6, 64, WEEK_MIN_BLOCK_PX).height.toFixed(2)), c.week);
      assert.equal(Number(_blockGeom(task, 6, 64).height.toFixed(2)), c.day);
    });
  }

  test('week blocks show their tag pills above 50 px and a meta line of start and length only', () => {
    assert.deepEqual(_blockDetail(52, WEEK_PILLS_MIN_PX), { meta: true, pills: true });
    assert.deepEqual(_blockDetail(52), { meta: true, pills: false });
    const task = t('m', { startTime: '09:30', duration: 45, subtasks: [{ done: true }, { done: false }], actualMinutes: 50 });
    assert.equal(_blockMeta(task, true, (s) => s, true), '09:30 · 45m');
    assert.equal(_blockMeta(task, true, (s) => s), '09:30 · 45m · 1/2 · 50min actual');
  });
});

describe('the sideways pull', () => {
  const settles = [
    { share: 0.37, dir: 0 }, { share: 0.38, dir: 1 }, { share: -0.37, dir: 0 }, { share: -0.38, dir: -1 },
    { share: 0.99, dir: 1 }, { share: 0, dir: 0 },
  ];
  for (const pw of [600, 873, 1000]) {
    for (const c of settles) {
      test(`a pull of ${Math.round(c.share * 100)} % of ${pw} px settles ${c.dir > 0 ? 'on the next week' : c.dir < 0 ? 'on the previous week' : 'back in the centre'}`, () => {
        assert.equal(_settleDir(c.share * pw, pw), c.dir);
      });
    }
  }

  const steps = [
    { name: 'a small pull only moves the strip', from: 0, delta: 120, want: { offset: 120, weeks: 0 } },
    { name: 'a full-width pull moves one week on', from: 0, delta: 800, want: { offset: 0, weeks: 1 } },
    { name: 'past the width, the rest stays pulled', from: 700, delta: 250, want: { offset: 150, weeks: 1 } },
    { name: 'back past the width moves one week back', from: -500, delta: -400, want: { offset: -100, weeks: -1 } },
  ];
  for (const c of steps) {
    test(c.name, () => assert.deepEqual(_pullStep(c.from, c.delta, 800), c.want));
  }
});

describe('the unscheduled strip', () => {
  const week = ['2026-03-04', '2026-03-05', '2026-03-06', '2026-03-07', '2026-03-08', '2026-03-09', '2026-03-10'];
  const tasks = [
    t('open'),
    t('timed', { startTime: '09:00' }),
    t('emptyTime', { startTime: '', date: '2026-03-10' }),
    t('deleted', { _deleted: true }),
    t('before', { date: '2026-03-03' }),
    t('after', { date: '2026-03-11' }),
    t('series', { date: '2026-03-01', rec: { type: 'daily', days: [] } }),
    t('seriesHere', { date: '2026-03-06', rec: { type: 'daily', days: [] } }),
    t('done', { completed: true, date: '2026-03-09' }),
    null,
  ];

  test('holds the week\'s own tasks without a start time, in task-list order', () => {
    assert.deepEqual(_weekUnscheduled(tasks, week).map((x) => x.id), ['open', 'emptyTime', 'seriesHere', 'done']);
  });

  const aged = [
    { name: 'created 4 days ago', createdAt: '2026-02-28T19:02:00.000Z', tip: 'Added 4 days ago — consider rescheduling' },
    { name: 'created exactly 3 days ago', createdAt: '2026-03-01T19:02:00.000Z', tip: 'Added 3 days ago — consider rescheduling' },
    { name: 'created 2 days 23 hours ago', createdAt: '2026-03-01T20:02:00.000Z', tip: '' },
    { name: 'without a creation time', createdAt: undefined, tip: '' },
    { name: 'with an unreadable creation time', createdAt: 'soon', tip: '' },
  ];
  const now = Date.parse('2026-03-04T19:02:00.000Z');
  for (const c of aged) {
    test(`a task ${c.name} ${c.tip ? 'is aged' : 'is not aged'}`, () => assert.equal(_agedTip({ createdAt: c.createdAt }, now), c.tip));
  }
});

describe('month cells', () => {
  const plans = [
    [0, { dots: 0, pills: 0, more: 0 }],
    [2, { dots: 2, pills: 2, more: 0 }],
    [3, { dots: 3, pills: 3, more: 0 }],
    [5, { dots: 5, pills: 3, more: 2 }],
    [9, { dots: 5, pills: 3, more: 6 }],
  ];
  for (const [n, plan] of plans) {
    test(`${n} tasks show ${plan.dots} dots, ${plan.pills} pills and ${plan.more ? `"+${plan.more} more"` : 'no more line'}`, () => {
      assert.deepEqual(_monthCellPlan(n), plan);
    });
  }

  const contrast = (a, b) => {
    const lum = (hex) => {
      const ch = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255).map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
      return 0.2126 * ch[0] + 0.7152 * ch[1] + 0.0722 * ch[2];
    };
    const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
    return (x + 0.05) / (y + 0.05);
  };
  const fills = [
    ['#35598c', '#ffffff'], ['#597b51', '#ffffff'], ['#8c6a30', '#ffffff'], ['#8c3939', '#ffffff'],
    ['#ffe251', '#16181d'], ['#ffb72d', '#16181d'], ['#6bece6', '#16181d'], ['#ffffff', '#16181d'], ['#000000', '#ffffff'],
  ];
  for (const [fill, ink] of fills) {
    test(`text on a ${fill} pill is ${ink} and reads (contrast 4.5 or more)`, () => {
      assert.equal(_inkOn(fill), ink);
      assert.ok(contrast(fill, _inkOn(fill)) >= 4.5, `${contrast(fill, ink).toFixed(2)}`);
    });
  }
});

// The day view's rules: selection and order, summary figures, geometry, colours, badges, texts.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  _blockDetail, _blockGeom, _blockMeta, _burstDots, _clickMinutes, _colorVars, _dayHeader, _daySelect,
  _daySummary, _flipShifts, _fmtTotal, _hourLabel, _hourRows, _moveLevel, _nowLineTop, _queueBadges,
  _recurLine, _ringOffset, _tagChipFill, _taskColor,
} from '../../www/planner/day-logic.js';

const DS = '2026-03-04';
const t = (id, f = {}) => ({ id, title: id, date: DS, duration: 30, tags: [], ...f });
const doneSet = (...ids) => (x) => ids.includes(x.id);
const fmt = (s) => `<${s}>`;

describe('selecting and ordering the day', () => {
  const all = [
    t('u1'),
    t('late', { startTime: '15:00' }),
    t('early', { startTime: '08:30' }),
    t('tieA', { startTime: '10:00', tags: ['w'] }),
    t('u2', { startTime: '', tags: ['w'] }),
    t('tieB', { startTime: '10:00' }),
  ];

  test('scheduled tasks sort by start time, equal times keep the task-list order', () => {
    const { scheduled } = _daySelect(all, () => false);
    assert.deepEqual(scheduled.map((x) => x.id), ['early', 'tieA', 'tieB', 'late']);
  });

  test('the queue lists scheduled then unscheduled tasks, the done ones sunk to the bottom in order', () => {
    const { queue, unscheduled } = _daySelect(all, doneSet('early', 'u1'));
    assert.deepEqual(unscheduled.map((x) => x.id), ['u1', 'u2']);
    assert.deepEqual(queue.map((x) => x.id), ['tieA', 'tieB', 'late', 'u2', 'early', 'u1']);
  });

  const cases = [
    { name: '"Remaining" drops done tasks', opts: { filter: 'remaining' }, want: ['tieA', 'tieB', 'late', 'u2'] },
    { name: 'a tag filter keeps only tasks carrying the tag', opts: { tagFilter: 'w' }, want: ['tieA', 'u2'] },
    { name: 'both filters combine', opts: { filter: 'remaining', tagFilter: 'w' }, want: ['tieA', 'u2'] },
    { name: '"All" keeps everything', opts: { filter: 'all' }, want: ['tieA', 'tieB', 'late', 'u2', 'early', 'u1'] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      assert.deepEqual(_daySelect(all, doneSet('early', 'u1'), c.opts).queue.map((x) => x.id), c.want);
    });
  }
});

describe('summary figures', () => {
  const totals = [
    [0, '—'], [45, '45m'], [60, '1h'], [90, '1h 30m'], [120, '2h'], [125, '2h 5m'], [59, '59m'],
  ];
  for (const [mins, text] of totals) {
    test(`${mins} planned minutes read ${text}`, () => assert.equal(_fmtTotal(mins), text));
  }

  test('an empty day has 0 % and the ring fully open', () => {
    assert.deepEqual(_daySummary([], () => false), { count: 0, done: 0, pct: 0, totalMins: 0 });
    assert.equal(_ringOffset(0), 214);
  });

  test('done count, rounded percentage and summed durations over every task of the date', () => {
    const all = [t('a', { duration: 45 }), t('b', { duration: 45 }), t('c', { duration: undefined })];
    assert.deepEqual(_daySummary(all, doneSet('a')), { count: 3, done: 1, pct: 33, totalMins: 90 });
  });

  const ring = [[0, 214], [25, 160], [50, 107], [100, 0], [33, 143]];
  for (const [pct, off] of ring) {
    test(`the ring's dash offset at ${pct} % is ${off}`, () => assert.equal(_ringOffset(pct), off));
  }
});

describe('timeline grid', () => {
  const labels = [[0, '12 AM'], [1, '1 AM'], [11, '11 AM'], [12, '12 PM'], [13, '1 PM'], [23, '11 PM'], [24, '12 AM']];
  for (const [h, text] of labels) {
    test(`hour ${h} is labelled ${text}`, () => assert.equal(_hourLabel(h), text));
  }

  test('one row per hour from the first to the last inclusive, the first one blank', () => {
    const rows = _hourRows(6, 9);
    assert.deepEqual(rows.map((r) => r.label), ['', '7 AM', '8 AM', '9 AM']);
  });

  const geom = [
    { name: 'a 60-minute task at 64 px per hour is 60 px high', f: { startTime: '09:00', duration: 60 }, px: 64, top: 192, h: 60 },
    { name: 'a 10-minute task is held at the 24 px minimum', f: { startTime: '06:00', duration: 10 }, px: 64, top: 0, h: 24 },
    { name: 'a task without a duration is drawn 25 minutes long', f: { startTime: '07:30', duration: undefined }, px: 96, top: 144, h: 36 },
    { name: 'a zero duration counts as 25 minutes', f: { startTime: '07:00', duration: 0 }, px: 48, top: 48, h: 24 },
    { name: 'a task before the first hour lies above the grid, unclamped', f: { startTime: '05:00', duration: 30 }, px: 64, top: -64, h: 28 },
    { name: 'at 96 px per hour a 60-minute block is 92 px high', f: { startTime: '08:15', duration: 60 }, px: 96, top: 216, h: 92 },
  ];
  for (const g of geom) {
    test(g.name, () => {
      const r = _blockGeom(t('x', g.f), 6, g.px);
      assert.equal(r.top, g.top);
      assert.ok(Math.abs(r.height - g.h) < 1e-9, `height ${r.height}`);
    });
  }

  test('an unreadable start time refuses to draw', () => {
    assert.throws(() => _blockGeom(t('x', { startTime: 'soon' }), 6, 64));
  });

  test('the meta line needs more than 34 px and the pills more than 54 px', () => {
    assert.deepEqual(_blockDetail(24), { meta: false, pills: false });
    assert.deepEqual(_blockDetail(34), { meta: false, pills: false });
    assert.deepEqual(_blockDetail(35), { meta: true, pills: false });
    assert.deepEqual(_blockDetail(54), { meta: true, pills: false });
    assert.deepEqual(_blockDetail(60), { meta: true, pills: true });
  });

  test('the now line lies inside the hours or not at all', () => {
    assert.equal(_nowLineTop(14 * 60 + 2, 6, 23, 64), 8 * 64 + (2 / 60) * 64);
    assert.equal(_nowLineTop(6 * 60, 6, 23, 64), 0);
    assert.equal(_nowLineTop(23 * 60, 6, 23, 64), 17 * 64);
    assert.equal(_nowLineTop(5 * 60 + 59, 6, 23, 64), null);
    assert.equal(_nowLineTop(23 * 60 + 1, 6, 23, 64), null);
  });

  const clicks = [
    { name: 'a click rounds to the nearest quarter hour', y: 3 * 64 + (7 / 60) * 64, want: 9 * 60 },
    { name: 'past the half of a quarter it rounds up', y: 3 * 64 + (8 / 60) * 64, want: 9 * 60 + 15 },
    { name: 'a click above the grid is clamped to its start', y: -20, want: 6 * 60 },
    { name: 'a click below the last hour is clamped to its end', y: 18 * 64, want: 23 * 60 },
  ];
  for (const c of clicks) test(c.name, () => assert.equal(_clickMinutes(c.y, 6, 23, 64), c.want));
});

describe('colours', () => {
  const tags = [{ id: 'a', color: '#2e4d7a' }, { id: 'b', color: '#7a3232' }];
  test('a task takes its first tag colour, else the default green', () => {
    assert.equal(_taskColor({ tags: ['b', 'a'] }, tags), '#7a3232');
    assert.equal(_taskColor({ tags: [] }, tags), '#4d6b47');
    assert.equal(_taskColor({ tags: ['gone', 'a'] }, tags), '#4d6b47');
    assert.equal(_taskColor({}, tags), '#4d6b47');
  });

  test('a block carries its colour, its channels and the brightened form × 1.45 capped at 255', () => {
    assert.deepEqual(_colorVars('#2e4d7a'), { '--c': '#2e4d7a', '--rgb': '46,77,122', '--lt': '#4370b1', '--lt-rgb': '67,112,177' });
    assert.equal(_colorVars('#c0c0c0')['--lt'], '#ffffff');
  });

  test('a tag chip is filled with the tag colour darkened by 10 %', () => {
    assert.equal(_tagChipFill('#7a3232'), '#6e2d2d');
  });
});

describe('texts of blocks and queue items', () => {
  test('the meta line: start and length, subtask counts, actual time of a done task', () => {
    const x = t('x', { startTime: '09:30', duration: 90, actualMinutes: 80,
      subtasks: [{ done: true }, { done: false }, { done: true }] });
    assert.equal(_blockMeta(x, false, fmt), '<09:30> · 90m · 2/3');
    assert.equal(_blockMeta(x, true, fmt), '<09:30> · 90m · 2/3 · 80min actual');
    assert.equal(_blockMeta(t('y', { startTime: '07:00', duration: undefined }), true, fmt), '<07:00> · 25m');
  });

  test('badges come in order: due today, in focus, difficulty, moves, Google, Apple', () => {
    const x = t('x', { startTime: '09:00', difficulty: 'dreaded', moveCount: 7, gcalSource: true, appleCalSource: true });
    const b = _queueBadges(x, { done: false, today: DS, focusId: 'x' });
    assert.deepEqual(b.map((z) => z.text), ['Due Today', 'In Focus', 'Dreaded', '×7', 'Google Cal', 'Apple Cal']);
    assert.equal(b[2].color, '#c94444');
  });

  test('a done task loses "Due Today" and "In Focus"; so do unscheduled and other-day tasks', () => {
    const x = t('x', { startTime: '09:00' });
    assert.deepEqual(_queueBadges(x, { done: true, today: DS, focusId: 'x' }), []);
    assert.deepEqual(_queueBadges(t('u'), { done: false, today: DS }), []);
    const rec = t('r', { startTime: '09:00', date: '2026-03-01', rec: { type: 'daily' } });
    assert.deepEqual(_queueBadges(rec, { done: false, today: DS }), []);
  });

  const difficulty = [['easy', 'Easy', '#5DCAA5'], ['medium', 'Medium', '#EF9F27'], ['hard', 'Hard', '#ED93B1'], ['dreaded', 'Dreaded', '#c94444']];
  for (const [v, text, color] of difficulty) {
    test(`difficulty ${v} shows "${text}" in ${color}`, () => {
      const [b] = _queueBadges(t('x', { difficulty: v }), { done: false, today: DS });
      assert.deepEqual([b.text, b.color], [text, color]);
    });
  }

  const moves = [[0, null], [1, null], [2, 'amber'], [4, 'amber'], [5, 'orange'], [6, 'orange'], [7, 'red'], [12, 'red']];
  for (const [n, level] of moves) test(`a move count of ${n} is ${level ?? 'not shown'}`, () => assert.equal(_moveLevel(n), level));

  test('the recurrence line names the rule and, for weekly rules, the weekdays', () => {
    assert.equal(_recurLine({ type: 'weekly', days: [1, 3, 5] }), '↻ weekly · Mo, We, Fr');
    assert.equal(_recurLine({ type: 'daily', days: [] }), '↻ daily');
    assert.equal(_recurLine({ type: 'monthly' }), '↻ monthly');
    assert.equal(_recurLine({ type: 'none' }), '');
    assert.equal(_recurLine(undefined), '');
  });

  test('the header reads weekday, month and day, then today or the year, tasks and done', () => {
    const d = new Date(2026, 2, 3);
    assert.deepEqual(_dayHeader(d, true, 0, 0), { title: 'Tuesday, March 3', sub: 'Today · 0 tasks · 0 done' });
    assert.equal(_dayHeader(d, false, 1, 1).sub, '2026 · 1 task · 1 done');
  });
});

describe('animation helpers', () => {
  test('twelve burst dots fan out 36 to 60 px, 30° apart within ±11.5°, colours cycling', () => {
    for (const r of [0, 0.5, 0.999]) {
      const dots = _burstDots(12, () => r);
      assert.equal(dots.length, 12);
      dots.forEach((d, i) => {
        const dist = Math.hypot(d.dx, d.dy);
        assert.ok(dist >= 36 - 1e-9 && dist <= 60, `distance ${dist}`);
        const deg = ((Math.atan2(d.dy, d.dx) * 180) / Math.PI + 360) % 360;
        const off = ((deg - i * 30 + 540) % 360) - 180;
        assert.ok(Math.abs(off) <= 11.5 + 1e-9, `angle offset ${off}`);
      });
      assert.deepEqual(dots.slice(0, 4).map((d) => d.color), ['var(--accent)', 'var(--accent-2)', '#ffffff', 'var(--accent)']);
    }
  });

  test('FLIP moves only items that shifted by 2 px or more', () => {
    const before = new Map([['a', 0], ['b', 50], ['c', 100], ['gone', 10]]);
    const after = new Map([['a', 1.5], ['b', 100], ['c', 50], ['new', 0]]);
    assert.deepEqual([..._flipShifts(before, after)], [['b', -50], ['c', 50]]);
  });
});

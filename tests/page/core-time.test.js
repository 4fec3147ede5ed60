import { test, describe, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { fmtDate, parseDate, addDays, sameDay, weekStart, timeMins, minsToTime, fmt12, isTaskAged, _nextAvailableSlot } from '../../www/core/time.js';
import { CFG } from '../../www/core/cfg.js';
import { stubGlobal } from './core-memstore.js';

describe('fmt12 shows a time by the clock setting', () => {
  const cases = [
    ['13:00', '1 PM', '13:00'],
    ['00:05', '12:05 AM', '00:05'],
    ['09:05', '9:05 AM', '09:05'],
    ['09:00', '9 AM', '09:00'],
    ['12:00', '12 PM', '12:00'],
    ['00:30', '12:30 AM', '00:30'],
    ['23:59', '11:59 PM', '23:59'],
    ['13:30', '1:30 PM', '13:30'],
    ['', '', ''],
  ];
  afterEach(() => { CFG.timeFormat = '12h'; });
  for (const [t, h12, h24] of cases) {
    test(`"${t}" is "${h12}" in 12-hour form and "${h24}" in 24-hour form`, () => {
      CFG.timeFormat = '12h';
      assert.equal(fmt12(t), h12);
      CFG.timeFormat = '24h';
      assert.equal(fmt12(t), h24);
    });
  }
  test('a missing time gives empty text', () => {
    assert.equal(fmt12(null), '');
    assert.equal(fmt12(undefined), '');
  });
});

describe('date helpers work on the local calendar', () => {
  test('fmtDate and parseDate round-trip through local midnight', () => {
    const d = parseDate('2026-03-08');
    assert.deepEqual([d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(), d.getMinutes()], [2026, 2, 8, 0, 0]);
    assert.equal(fmtDate(d), '2026-03-08');
  });
  test('parseDate of empty, missing or malformed input gives the current date and time', () => {
    for (const v of ['', null, undefined, 42, 'soon']) {
      const before = Date.now();
      const d = parseDate(v);
      assert.ok(d.getTime() >= before && d.getTime() <= Date.now(), `for ${v}`);
    }
  });
  test('addDays moves by calendar days across a daylight-saving change, keeping the time of day', () => {
    const d = new Date(2026, 2, 7, 10, 30); // the day before the US change
    const n = addDays(d, 2);
    assert.equal(fmtDate(n), '2026-03-09');
    assert.equal(n.getHours(), 10);
    assert.equal(fmtDate(addDays(parseDate('2026-01-01'), -1)), '2025-12-31');
  });
  test('weekStart is the Sunday on or before the date', () => {
    assert.equal(fmtDate(weekStart(parseDate('2026-03-04'))), '2026-03-01');
    assert.equal(fmtDate(weekStart(parseDate('2026-03-01'))), '2026-03-01');
    assert.equal(fmtDate(weekStart(parseDate('2026-03-07'))), '2026-03-01');
  });
  test('sameDay compares local year, month and day only', () => {
    assert.ok(sameDay(new Date(2026, 0, 5, 0, 1), new Date(2026, 0, 5, 23, 59)));
    assert.ok(!sameDay(new Date(2026, 0, 5), new Date(2026, 0, 6)));
  });
  test('timeMins and minsToTime convert HH:MM, with 1440 as 24:00', () => {
    assert.equal(timeMins('09:05'), 545);
    assert.equal(timeMins('00:00'), 0);
    assert.equal(minsToTime(545), '09:05');
    assert.equal(minsToTime(0), '00:00');
    assert.equal(minsToTime(1440), '24:00');
  });
});

describe('isTaskAged', () => {
  const now = Date.parse('2026-03-04T12:00:00.000Z');
  const cases = [
    ['exactly three days old', '2026-03-01T12:00:00.000Z', true],
    ['a minute short of three days', '2026-03-01T12:01:00.000Z', false],
    ['a week old', '2026-02-25T12:00:00.000Z', true],
    ['without createdAt', undefined, false],
    ['with an unreadable createdAt', 'yesterday', false],
  ];
  for (const [name, createdAt, want] of cases) {
    test(`a task ${name} is ${want ? '' : 'not '}aged`, () => {
      assert.equal(isTaskAged({ id: 'a', createdAt }, now), want);
    });
  }
});

describe('_nextAvailableSlot proposes the first free gap of the default length', () => {
  let undoStub = () => {};
  const useTasks = (tasks) => {
    undoStub = stubGlobal('getTasksForDate', (ds) => (ds === '2030-06-10' ? tasks : []));
  };
  afterEach(() => {
    undoStub();
    mock.timers.reset();
    CFG.defaultDuration = 30;
  });
  const cases = [
    ['an empty date gives 09:00', [], '09:00'],
    ['unscheduled tasks are ignored', [{ id: 'u', startTime: '' }, { id: 'v', startTime: null }], '09:00'],
    ['a gap before the first task is used when the task fits', [{ id: 'a', startTime: '09:30', duration: 60 }], '09:00'],
    ['a gap too short is skipped', [{ id: 'a', startTime: '09:20', duration: 60 }], '10:20'],
    ['tasks are taken in start order', [{ id: 'b', startTime: '10:00', duration: 30 }, { id: 'a', startTime: '09:00', duration: 60 }], '10:30'],
    ['a task without duration counts 25 minutes', [{ id: 'a', startTime: '09:00' }], '09:25'],
    ['tasks ending at 23:40 give 23:00', [{ id: 'a', startTime: '09:00', duration: 800 }, { id: 'b', startTime: '22:20', duration: 80 }], '23:00'],
    ['a candidate that still fits before 24:00 is used', [{ id: 'a', startTime: '09:00', duration: 870 }], '23:30'],
    ['an overlap keeps the later end', [{ id: 'a', startTime: '09:00', duration: 120 }, { id: 'b', startTime: '09:30', duration: 30 }], '11:00'],
  ];
  for (const [name, tasks, want] of cases) {
    test(name, () => {
      useTasks(tasks);
      assert.equal(_nextAvailableSlot('2030-06-10'), want);
    });
  }
  test('the default duration comes from the settings', () => {
    CFG.defaultDuration = 45;
    useTasks([{ id: 'a', startTime: '09:40', duration: 30 }]);
    assert.equal(_nextAvailableSlot('2030-06-10'), '10:10');
  });
  test('a date object is accepted as well as its text', () => {
    useTasks([{ id: 'a', startTime: '09:00', duration: 30 }]);
    assert.equal(_nextAvailableSlot(parseDate('2030-06-10')), '09:30');
  });
  test('without the recurrence code loaded, a date counts as empty', () => {
    assert.equal(_nextAvailableSlot('2030-06-10'), '09:00');
  });
  const todayCases = [
    ['14:02', [], '14:05'],
    ['14:05', [], '14:05'],
    ['07:12', [], '09:00'],
    ['14:02', [{ id: 'a', startTime: '14:00', duration: 30 }], '14:30'],
    ['23:57', [], '23:00'],
  ];
  for (const [clock, tasks, want] of todayCases) {
    test(`on today at ${clock} with ${tasks.length} task(s) it gives ${want}`, () => {
      const [h, m] = clock.split(':').map(Number);
      mock.timers.enable({ apis: ['Date'], now: new Date(2030, 5, 10, h, m, 20) });
      useTasks(tasks);
      assert.equal(_nextAvailableSlot('2030-06-10'), want);
    });
  }
});

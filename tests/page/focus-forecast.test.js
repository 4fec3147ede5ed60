// The weekly Focus Forecast: when it opens, the load of the seven days, the headline, the one
// suggestion and the bars. Today is Monday 2026-03-02 throughout; cases run in UTC and in a zone
// east of UTC (switched inside the process).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zoneRunner } from './zones.js';
import {
  buildForecast, forecastDecision, forecastHeadline, addDaysKey, FORECAST_TEXTS,
} from '../../www/focus/forecast-logic.js';

const ZONES = ['UTC', 'Asia/Tokyo'];
/** Runs `fn` once in each zone. */
const eachZone = zoneRunner(ZONES);

const MON = '2026-03-02';
const DAY = { Mon: MON, Tue: '2026-03-03', Wed: '2026-03-04', Thu: '2026-03-05', Fri: '2026-03-06', Sat: '2026-03-07', Sun: '2026-03-08' };
let _n = 0;
/** A scheduled own task: day name, start, minutes, difficulty. */
const at = (day, startTime, duration, difficulty, fields = {}) => ({
  id: `t${++_n}`, title: 'task', date: DAY[day], startTime, duration, difficulty, tags: [], completed: false, ...fields,
});

test('an empty Monday week under default hours: light, empty bars, protect Monday morning', () => {
  eachZone((tz) => {
    const f = buildForecast({ tasks: [], today: MON });
    assert.deepEqual(f.days.map((d) => [d.short, d.isToday, d.isWork, d.capacity]), [
      ['Mon', true, true, 480], ['Tue', false, true, 480], ['Wed', false, true, 480], ['Thu', false, true, 480],
      ['Fri', false, true, 480], ['Sat', false, false, 240], ['Sun', false, false, 240]], tz);
    assert.equal(f.bestMorning?.date, MON, tz);
    assert.equal(f.bestMorning?.morningFree, 240, tz);
    assert.equal(f.suggestion, "Protect Monday morning. That's your window for deep work.", tz);
    assert.deepEqual(f.headline, { tone: 'light', text: 'Light week', color: '#5DCAA5', detail: '0% hard/dreaded · 0 tasks · 0h total' }, tz);
    assert.deepEqual(f.bars.map((b) => [b.heightPct, b.heavyPct, b.label]), Array(7).fill([2, 0, '—']), tz);
    assert.deepEqual([f.overloaded, f.badges], [[], []], tz);
  });
});

test('with no work days an empty week is wide open', () => {
  const f = buildForecast({ tasks: [], today: MON, settings: { workDays: [] } });
  assert.equal(f.bestMorning, null);
  assert.deepEqual(f.days.map((d) => d.capacity), Array(7).fill(240));
  assert.equal(f.suggestion, 'Your week is wide open. Time to plan!');
});

test('the week counts scheduled own tasks only: done ones and each recurring date in, calendar and untimed ones out', () => {
  eachZone((tz) => {
    const tasks = [
      at('Mon', '09:00', 60, 'hard'),
      at('Mon', '10:00', 30, undefined, { completed: true }),
      at('Mon', '11:00', 60, undefined, { gcalSource: true }),
      at('Tue', null, 60, 'dreaded'),
      at('Tue', '09:00', undefined, 'dreaded'),
      at('Sun', '20:00', 30, 'dreaded', { _deleted: true }),
      at('Mon', '18:00', 30, 'dreaded', { date: '2026-03-01', rec: { type: 'daily', days: [], end: null }, skipDates: [DAY.Thu] }),
    ];
    const f = buildForecast({ tasks, today: new Date(2026, 2, 2, 23, 59) });
    assert.deepEqual(f.days.map((d) => [d.count, d.totalMins, d.heavyMins]), [
      [3, 120, 90], [2, 30, 30], [1, 30, 30], [0, 0, 0], [1, 30, 30], [1, 30, 30], [1, 30, 30]], tz);
    assert.deepEqual(f.week, { totalMins: 270, heavyMins: 240, count: 9, hardShare: 89, hours: 5 }, tz);
  });
});

test('the headline turns balanced at 35 % and heavy at 60 % of the minutes hard or dreaded', () => {
  const cases = [[0, 'light'], [34, 'light'], [35, 'balanced'], [59, 'balanced'], [60, 'heavy'], [100, 'heavy']];
  for (const [share, tone] of cases) assert.equal(forecastHeadline(share, 1, 60).tone, tone, `${share} %`);
  assert.deepEqual(forecastHeadline(60, 12, 630),
    { tone: 'heavy', text: 'Heavy week ahead', color: null, detail: '60% hard/dreaded · 12 tasks · 11h total' });
  assert.equal(forecastHeadline(35, 1, 60).color, '#EF9F27');
  // 69 of 200 minutes is 34.5 %, which rounds to 35: balanced.
  const f = buildForecast({ tasks: [at('Mon', '13:00', 69, 'hard'), at('Tue', '13:00', 131, 'easy')], today: MON });
  assert.deepEqual([f.week.hardShare, f.headline.text], [35, 'Balanced week']);
});

test('the best morning has the most free minutes from the start of work, four hours or to its end; the first wins a tie', () => {
  const tasks = [
    at('Mon', '09:00', 60), //   starts inside: 180 free
    at('Tue', '12:30', 60), //   starts inside, runs past the window: still 180
    at('Wed', '13:00', 60), //   starts at the window's end: 240
    at('Wed', '08:00', 120), //  starts before the window: not counted
    at('Sat', '09:00', 10), //   not a work day
  ];
  const f = buildForecast({ tasks, today: MON });
  assert.deepEqual(f.days.map((d) => d.morningFree), [180, 180, 240, 240, 240, null, null]);
  assert.equal(f.bestMorning.short, 'Wed');
  assert.equal(f.suggestion, "Protect Wednesday morning. That's your window for deep work.");

  const short = buildForecast({ tasks: [], today: MON, settings: { workStart: 9, workEnd: 11 } });
  assert.deepEqual([short.days[0].morningFree, short.bestMorning.short], [120, 'Mon'], 'the morning ends with work');
  const full = buildForecast({ tasks: [at('Mon', '09:00', 300)], today: MON, settings: { workDays: [1] } });
  assert.equal(full.bestMorning, null, 'a morning needs more than 0 free minutes');
});

/** Every work day has 150 minutes from 09:00, so no morning has 120 free minutes to protect. */
const busyMornings = () => ['Mon', 'Tue', 'Wed', 'Thu', 'Fri'].map((d) => at(d, '09:00', 150));

test('an overloaded weekend day (capacity 240) gets its badge and the suggestion to move work to a light day', () => {
  eachZone((tz) => {
    const f = buildForecast({ tasks: [...busyMornings(), at('Sat', '10:00', 300, 'hard')], today: MON });
    assert.deepEqual(f.overloaded.map((d) => d.short), ['Sat'], tz);
    assert.deepEqual(f.badges, ['Sat overloaded (5h)'], tz);
    assert.equal(f.suggestion, 'Sat looks packed. Consider moving something to Tue.', tz);
  });
  const justFull = buildForecast({ tasks: [...busyMornings(), at('Sat', '10:00', 240)], today: MON });
  assert.deepEqual(justFull.overloaded, [], 'at capacity is not over it');
  assert.equal(justFull.suggestion, FORECAST_TEXTS.lookingGood);
});

test('the suggestion never sends work to the overloaded day itself', () => {
  // One hour of work a day: a 90-minute Tuesday is overloaded although it is under 180 minutes.
  const short = { workStart: 9, workEnd: 10 };
  const f = buildForecast({ tasks: [at('Tue', '09:00', 90)], today: MON, settings: short });
  assert.deepEqual(f.overloaded.map((d) => d.short), ['Tue']);
  assert.equal(f.suggestion, 'Tue looks packed. Consider moving something to Wed.');

  // No day is under 180 minutes and the last one is the packed one: the day before it is named.
  const full = [...['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'].map((d) => at(d, '09:00', 200)), at('Sun', '09:00', 300)];
  const g = buildForecast({ tasks: full, today: MON });
  assert.deepEqual(g.overloaded.map((d) => d.short), ['Sun']);
  assert.equal(g.suggestion, 'Sun looks packed. Consider moving something to Sat.');

  // Without a light day another packed day keeps the last place.
  const h = buildForecast({ tasks: [...full.slice(0, 5), at('Sat', '09:00', 300), at('Sun', '09:00', 300)], today: MON });
  assert.equal(h.suggestion, 'Sat looks packed. Consider moving something to Sun.');
});

test('bars are scaled to the fullest day (at least an hour), 6 % at the least with tasks, 2 % empty', () => {
  const tasks = [
    at('Mon', '09:00', 300, 'hard'), at('Mon', '15:00', 300), //  the fullest: 600, half heavy
    at('Tue', '09:00', 10), //                                       1.7 % of the scale: raised to 6
    at('Thu', '09:00', 45, 'dreaded'), at('Thu', '11:00', 45), //   15 %, heavy part 8 (7.5 rounds up)
    at('Fri', '09:00', 0), //                                        a task without minutes still shows
  ];
  const f = buildForecast({ tasks, today: MON });
  assert.deepEqual(f.bars.map((b) => [b.short, b.heightPct, b.heavyPct, b.label]), [
    ['Mon', 100, 50, '10h'], ['Tue', 6, 0, '0h'], ['Wed', 2, 0, '—'], ['Thu', 15, 8, '2h'],
    ['Fri', 6, 0, '0h'], ['Sat', 2, 0, '—'], ['Sun', 2, 0, '—']]);
  assert.deepEqual(f.bars.map((b) => b.isToday), [true, false, false, false, false, false, false]);
  const small = buildForecast({ tasks: [at('Wed', '09:00', 30, 'hard')], today: MON });
  assert.deepEqual([small.bars[2].heightPct, small.bars[2].heavyPct], [50, 50], 'a light week is drawn against one hour');
});

test('the forecast opens on a Monday not yet dismissed, for a planner in use, after the introduction and the carry-over prompt', () => {
  const base = { today: MON, last: '2026-02-23', lastModified: '1772000000000', onboardingOpen: false, reschedOpen: false };
  const cases = [
    ['a Monday', {}, 'show'],
    ['a Tuesday', { today: DAY.Tue }, 'skip'],
    ['a Sunday', { today: DAY.Sun }, 'skip'],
    ['dismissed today', { last: MON }, 'skip'],
    ['dismissed today, prompt open', { last: MON, reschedOpen: true }, 'skip'],
    ['introduction showing', { onboardingOpen: true, reschedOpen: true }, 'skip'],
    ['a brand-new planner', { last: null, lastModified: null }, 'skip'],
    ['never dismissed but edited', { last: null }, 'show'],
    ['dismissed before, nothing edited since', { lastModified: null }, 'show'],
    ['carry-over prompt open', { reschedOpen: true }, 'retry'],
  ];
  for (const [name, over, want] of cases) assert.equal(forecastDecision({ ...base, ...over }), want, name);
});

test('dates step by calendar days across month ends and clock changes in any zone', () => {
  eachZone((tz) => {
    assert.deepEqual([addDaysKey('2026-02-27', 2), addDaysKey('2026-03-07', 1), addDaysKey('2026-10-31', 1), addDaysKey('2026-12-28', 6)],
      ['2026-03-01', '2026-03-08', '2026-11-01', '2027-01-03'], tz);
    const sunday = buildForecast({ tasks: [], today: '2026-03-29' });
    assert.deepEqual(sunday.days.map((d) => d.short).join(' '), 'Sun Mon Tue Wed Thu Fri Sat', tz);
  });
});

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { parseNaturalTask, nextWeekday, quickAddPreview } from '../../www/planner/quick-add-logic.js';

// Today is Wednesday 2026-04-15; the planner shows Monday 2026-04-20. Every case runs in a zone east
// and a zone west of UTC (the zone is switched inside the process, so both run under any TZ).
const ZONES = ['Asia/Tokyo', 'America/New_York'];
const outerTz = process.env.TZ;
after(() => {
  if (outerTz === undefined) delete process.env.TZ;
  else process.env.TZ = outerTz;
});

function inZone(tz, fn) {
  process.env.TZ = tz;
  return fn({ now: new Date(2026, 3, 15, 10, 0), viewed: new Date(2026, 3, 20, 12, 0) });
}

const V = '2026-04-20';
// text → title, date, startTime, duration
const CASES = [
  ['standup tomorrow 9am 30min', 'standup', '2026-04-16', '09:00', 30],
  ['review 2.5h', 'review', V, null, 150],
  ['nap 1.5 hours', 'nap', V, null, 90],
  ['call 14:30 1h 20m', 'call', V, '14:30', 20],
  ['3:15PM Dentist', 'Dentist', V, '15:15', null],
  ['deploy 9am 14:00', 'deploy', V, '14:00', null],
  ['9:30 pm wrap-up', 'wrap-up', V, '21:30', null],
  ['12am', '12am', V, '00:00', null],
  ['12pm', '12pm', V, '12:00', null],
  ['gym wednesday', 'gym', '2026-04-22', null, null],
  ['sync friday monday', 'sync', '2026-04-17', null, null],
  ['plan next   week', 'plan', '2026-04-22', null, null],
  ['Lunch TODAY', 'Lunch', V, null, null],
  ['tomorrow', 'tomorrow', '2026-04-16', null, null],
  ['  write   the   report  ', 'write the report', V, null, null],
  ['', '', V, null, null],
  ['   ', '', V, null, null],
  // Not recognised: weekend days, words that only begin with a keyword, times out of range.
  ['party saturday', 'party saturday', V, null, null],
  ['brunch sunday 11am', 'brunch sunday', V, '11:00', null],
  ['mondays talk', 'mondays talk', V, null, null],
  ['meet 25:00', 'meet 25:00', V, null, null],
  ['meet 13pm', 'meet 13pm', V, null, null],
  ['meet 0am', 'meet 0am', V, null, null],
  ['meet 9:75', 'meet 9:75', V, null, null],
  ['meet 25:00 at 14:00', 'meet 25:00 at', V, '14:00', null],
  ['1h30m', '1h30m', V, null, null],
];

test('quick-add text gives its title, day, start time and length', () => {
  for (const tz of ZONES) {
    inZone(tz, (ctx) => {
      for (const [text, title, date, startTime, duration] of CASES) {
        assert.deepEqual(parseNaturalTask(text, ctx), { title, date, startTime, duration }, `${tz}: "${text}"`);
      }
    });
  }
});

test('"tomorrow" just after local midnight east of UTC is the next local date, not the next UTC date', () => {
  inZone('Asia/Tokyo', () => {
    // 00:30 on Wednesday 15 April in Tokyo is still Tuesday 14 April in UTC.
    const now = new Date('2026-04-14T15:30:00Z');
    assert.equal(parseNaturalTask('tomorrow', { now, viewed: now }).date, '2026-04-16');
    assert.equal(parseNaturalTask('today', { now, viewed: now }).date, '2026-04-15');
  });
});

test('a weekday is the next one strictly after today, one to seven days ahead', () => {
  for (const tz of ZONES) {
    inZone(tz, ({ now }) => {
      const cases = [['wednesday', '2026-04-22'], ['thursday', '2026-04-16'], ['tuesday', '2026-04-21'], [1, '2026-04-20'],
        ['Sunday', '2026-04-19'], ['funday', null], [7, null]];
      for (const [wd, want] of cases) assert.equal(nextWeekday(wd, now), want, `${tz}: ${wd}`);
    });
  }
});

test('the preview names title, date and whatever time and length were found', () => {
  const cases = [
    [{ title: 'standup', date: '2026-04-16', startTime: '09:00', duration: 30 }, '→ "standup" on 2026-04-16 at 09:00, 30min'],
    [{ title: 'review', date: '2026-04-20', startTime: null, duration: 150 }, '→ "review" on 2026-04-20, 150min'],
    [{ title: 'Dentist', date: '2026-04-20', startTime: '15:15', duration: null }, '→ "Dentist" on 2026-04-20 at 15:15'],
    [{ title: '', date: '2026-04-20', startTime: null, duration: null }, ''],
  ];
  for (const [p, want] of cases) assert.equal(quickAddPreview(p), want);
});

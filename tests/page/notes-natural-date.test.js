import { test } from 'node:test';
import assert from 'node:assert/strict';
import { _parseNaturalDate, _stripDateFromText } from '../../www/notes/natural-date.js';
import { _parseNaturalTime, _stripTimeFromText } from '../../www/notes/natural-time.js';
import { zoneRunner } from './zones.js';

const inZones = zoneRunner(['America/New_York', 'Asia/Tokyo']);
/** Local 14:02 on the day (the phrases are read in the user's own calendar). */
const at = (ymd) => {
  const [y, m, d] = ymd.split('-').map(Number);
  return new Date(y, m - 1, d, 14, 2);
};
const WED = '2026-03-04';

test('dates in everyday words, read on a fixed day', () => {
  const cases = [
    // [today, phrase, date]
    [WED, 'Call Sam today', WED],
    [WED, 'Call Sam TOMORROW at 3', '2026-03-05'],
    [WED, 'today or tomorrow', WED],
    [WED, 'plan next week', '2026-03-09'],
    ['2026-03-08', 'plan next week', '2026-03-16'],
    [WED, 'gym fri', '2026-03-06'],
    [WED, 'gym next Friday', '2026-03-06'],
    [WED, 'standup wednesday', '2026-03-11'],
    [WED, 'sat 5', '2026-03-07'],
    [WED, 'Report due May 6', '2026-05-06'],
    ['2026-05-06', 'Report due May 6', '2026-05-06'],
    ['2026-05-07', 'Report due May 6', '2027-05-06'],
    [WED, 'taxes apr. 15th, 2025', '2025-04-15'],
    [WED, 'taxes April 15 2027', '2027-04-15'],
    [WED, 'party 3rd of Jan', '2027-01-03'],
    [WED, 'party 21 june.', '2026-06-21'],
    [WED, '5/12 14:30', '2026-05-12'],
    [WED, 'renew 2-1', '2027-02-01'],
    [WED, 'renew 12/25/27', '2027-12-25'],
    [WED, 'renew 1/2/2025', '2025-01-02'],
    [WED, 'in 3 days', '2026-03-07'],
    [WED, 'in 1 day', '2026-03-05'],
    ['2028-03-01', 'leap feb 29', null],
    ['2028-02-01', 'leap feb 29', '2028-02-29'],
    // A day past the month's end is no date.
    [WED, 'pay Feb 30', null],
    [WED, 'pay 2/31', null],
    [WED, 'pay 31 april', null],
    [WED, 'pay 13/5', null],
    [WED, 'pay Feb 30 in 2 days', '2026-03-06'],
    // Not dates.
    [WED, 'summary 5 items', null],
    [WED, 'call 555-1234', null],
    [WED, 'you may go', null],
    [WED, '', null],
  ];
  inZones((tz) => {
    for (const [today, phrase, want] of cases) assert.equal(_parseNaturalDate(phrase, at(today)), want, `${tz} ${today}: ${phrase}`);
  });
});

test('the phrase without its date', () => {
  const cases = [
    ['Call Sam tomorrow at 3', 'Call Sam at 3'],
    ['Report due May 6', 'Report'],
    ['- Buy milk @tomorrow', 'Buy milk'],
    ['• Plan by next Friday', 'Plan'],
    ['Dentist (on mon)', 'Dentist'],
    ['Dentist [tue,] with kids', 'Dentist with kids'],
    ['Send invoice before 5/12 -', 'Send invoice'],
    ['Taxes: April 15, 2027', 'Taxes'],
    ['Book flights in 3 days for', 'Book flights'],
    ['Trip 3rd of jan.', 'Trip'],
    ['pay Feb 30 in 2 days', 'pay Feb 30'],
    ['nothing to see', 'nothing to see'],
  ];
  for (const [phrase, want] of cases) assert.equal(_stripDateFromText(phrase, '2026-01-01', at(WED)), want, phrase);
});

test('times of day in a phrase, and the phrase without them', () => {
  const cases = [
    // [phrase, time, rest]
    ['Call Sam at 3', '15:00', 'Call Sam'],
    ['call @ 9:15am', '09:15', 'call'],
    ['dinner at 7 p.m.', '19:00', 'dinner'],
    ['review at 10', '10:00', 'review'],
    ['sat 5', '17:00', 'sat'],
    ['standup 9am sharp', '09:00', 'standup sharp'],
    ['lunch 12pm', '12:00', 'lunch'],
    ['night 12 am', '00:00', 'night'],
    ['lunch 12:30', '12:30', 'lunch'],
    ['run 06:30', '06:30', 'run'],
    ['tea 6:30', '18:30', 'tea'],
    ['late 23:59', '23:59', 'late'],
    ['gym (at 5) -', '17:00', 'gym'], ['gym at 7', '07:00', 'gym'],
    ['5/12 14:30', '14:30', '5/12'],
    ['ref 5/12:30', null],
    ['at 25', null],
    ['room 24:10', null],
    ['at 9:75', null],
    ['meet at the cafe', null],
  ];
  for (const [phrase, time, rest] of cases) {
    assert.equal(_parseNaturalTime(phrase), time, `time of ${phrase}`);
    if (time) assert.equal(_stripTimeFromText(phrase), rest, `rest of ${phrase}`);
  }
});

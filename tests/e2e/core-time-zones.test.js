// Dates are local calendar dates: in a zone far east, far west, at a half-hour offset and with
// daylight saving, a task at 23:30 stays on its day in the day, week and month views, and "today"
// is the local date of the clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';

const b = useBrowser();
// 23:45 local on Saturday, March 7, 2026 in each zone (New York changes to summer time the next
// morning): a UTC reading of these instants is on another day in most of them.
const ZONES = [
  ['Pacific/Kiritimati', '2026-03-07T23:45:00+14:00'],
  ['Pacific/Honolulu', '2026-03-07T23:45:00-10:00'],
  ['Asia/Kolkata', '2026-03-07T23:45:00+05:30'],
  ['America/New_York', '2026-03-07T23:45:00-05:00'],
];
const late = { id: 'late', title: 'Late review', desc: '', date: '2026-03-07', startTime: '23:30', duration: 30, done: false, tags: [], subtasks: [] };
const SEED = {
  kelt_onboarded: '1',
  kelt_cfg: JSON.stringify({ startView: 'day', dayStart: 6, dayEnd: 24 }),
  kelt_v2: JSON.stringify({ tasks: [late], tags: [], notes: { folders: [], pages: [] } }),
};

test('a task at 23:30 stays on its date in every view, and today is the local date, in four zones', async () => {
  for (const [tz, clock] of ZONES) {
    const { page, errors } = await b.open({ tz, clock, storage: SEED });
    await page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
    const seen = await page.evaluate(() => ({
      today: fmtDate(new Date()),
      label: document.getElementById('period-label').textContent,
      day: !!document.querySelector('#main-content .tblock[data-id="late"]'),
    }));
    await page.evaluate(() => setView('week'));
    await page.waitForSelector('.week-col.today .tblock[data-id="late"], .week-col.today');
    Object.assign(seen, await page.evaluate(() => ({
      week: document.querySelector('.week-col.today')?.dataset.date,
      weekCol: document.querySelector('.week-col .tblock[data-id="late"]')?.closest('.week-col')?.dataset.date,
    })));
    await page.evaluate(() => setView('month'));
    await page.waitForSelector('.month-cell');
    seen.month = await page.evaluate(() =>
      document.querySelector('.mc-dot[data-id="late"], .mc-pill[data-id="late"]')?.closest('.month-cell')?.dataset.date);
    assert.deepEqual(seen, {
      today: '2026-03-07', label: 'Saturday, March 7, 2026', day: true, week: '2026-03-07', weekCol: '2026-03-07', month: '2026-03-07',
    }, tz);
    assert.deepEqual(errors, [], tz);
  }
});

// A planner left open overnight moves to the new day by itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';

const b = useBrowser();
const DAY = { kelt_onboarded: '1', kelt_cfg: JSON.stringify({ startView: 'day' }) };
const label = (page) => page.locator('#period-label').textContent();

async function openAt(clock, tz) {
  const r = await b.open({ clock, storage: DAY, tz });
  await r.page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  return r;
}

test('at midnight the day view, its label and "today" move on without a restart, in two zones', async () => {
  for (const [tz, clock] of [['America/New_York', '2026-03-07T23:58:00-05:00'], ['Asia/Kolkata', '2026-03-07T23:58:00+05:30']]) {
    const { page, errors } = await openAt(clock, tz);
    assert.equal(await label(page), 'Saturday, March 7, 2026', tz);
    await page.clock.runFor(3 * 60_000);
    assert.equal(await label(page), 'Sunday, March 8, 2026', `${tz}: the label follows midnight`);
    assert.equal(await page.evaluate(() => fmtDate(S.cur)), '2026-03-08');
    assert.deepEqual(errors, []);
  }
});

test('a date the user navigated to stays shown; waking on a later day is noticed when the window returns', async () => {
  const { page, errors } = await openAt('2026-03-07T23:58:00-05:00');
  await page.evaluate(() => goToWeekDay(new Date(2026, 2, 12)));
  await page.clock.runFor(3 * 60_000);
  assert.equal(await label(page), 'Thursday, March 12, 2026', 'the chosen date is kept');

  await page.evaluate(() => goToWeekDay(new Date()));
  // Asleep for two days: no timer ran, the clock simply jumped; the window's return checks the date.
  await page.clock.setSystemTime(new Date('2026-03-10T08:00:00-04:00'));
  await page.evaluate(() => dispatchEvent(new Event('focus')));
  assert.equal(await label(page), 'Tuesday, March 10, 2026');
  assert.deepEqual(errors, []);
});

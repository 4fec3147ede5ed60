// Start-up: the steps run in their fixed order, the page is revealed after two frames, and the
// delayed starts run at their times after the document has loaded.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';

const b = useBrowser();
const plain = useBrowser({ vendor: false });

// Loads the page with time standing still, so every delayed step runs only when the test says.
async function openFrozen(browser, storage = { kelt_onboarded: '1' }) {
  const r = await browser.open({ goto: false, storage });
  await r.page.clock.install({ time: new Date('2026-03-04T14:02:00-05:00') });
  await r.page.clock.pauseAt(new Date('2026-03-04T14:02:05-05:00'));
  await r.page.goto(r.url + '/');
  await r.page.waitForFunction(() => window.__bootTrace?.includes('booted'), null, { polling: 50 });
  return r;
}
const trace = (page) => page.evaluate(() => [...window.__bootTrace]);

const ORDER = ['loadCFG', 'ambient', 'grain', 'load', 'startView', 'timerLengths', 'theme', 'timerDisplay',
  'notifications', 'streak', 'timers', 'render', 'sliders', 'reveal', 'cloud', 'booted'];

test('the start-up steps run in their fixed order and the page is revealed two frames later', async () => {
  const { page, errors } = await openFrozen(b);
  assert.deepEqual(await trace(page), ORDER);
  assert.equal(await page.evaluate(() => document.body.classList.contains('app-booting')), true);
  await page.clock.runFor(40);
  const t = await trace(page);
  assert.deepEqual(t.slice(ORDER.length), ['slidersPlaced', 'revealed']);
  assert.equal(await page.evaluate(() => document.body.classList.contains('app-booting')), false);
  assert.deepEqual(errors, []);
});

test('the delayed starts run at their times', async () => {
  const { page } = await openFrozen(b);
  const delayed = async () => (await trace(page)).filter((n) => !ORDER.includes(n) && n !== 'slidersPlaced' && n !== 'revealed');
  // [time since start-up, steps run by then]; the load event comes right after start-up here.
  const steps = [
    [1199, []], [1200, ['appleCal']], [1499, ['appleCal']], [1500, ['appleCal', 'reschedulePrompt']],
    [1800, ['appleCal', 'reschedulePrompt', 'reminderSchedule']],
    [2000, ['appleCal', 'reschedulePrompt', 'reminderSchedule', 'notion']],
    [2200, ['appleCal', 'reschedulePrompt', 'reminderSchedule', 'notion', 'slack']],
    [2500, ['appleCal', 'reschedulePrompt', 'reminderSchedule', 'notion', 'slack', 'focusForecast']],
    [3000, ['appleCal', 'reschedulePrompt', 'reminderSchedule', 'notion', 'slack', 'focusForecast', 'recap']],
  ];
  let at = 0;
  for (const [t, want] of steps) {
    await page.clock.runFor(t - at);
    at = t;
    assert.deepEqual(await delayed(), want, `at ${t} ms`);
  }
});

test('the first-run introduction opens at reveal only until it was finished', async () => {
  for (const [onboarded, want] of [[false, true], [true, false]]) {
    const r = await b.open({ onboarded });
    await r.page.waitForFunction(() => window.__bootTrace?.includes('booted'), null, { polling: 50 });
    assert.equal(await r.page.evaluate(() => !!document.getElementById('onboard-overlay')?.classList.contains('open')), want);
    assert.equal((await trace(r.page)).includes('onboarding'), want);
  }
});

test('a plain static server of the page alone still boots it with fallback fonts', async () => {
  const { page, errors } = await openFrozen(plain);
  await page.clock.runFor(40);
  assert.equal((await trace(page)).at(-1), 'revealed');
  assert.equal(await page.locator('#period-label').textContent(), 'Mar 4 – Mar 10, 2026');
  assert.deepEqual(errors, []);
});

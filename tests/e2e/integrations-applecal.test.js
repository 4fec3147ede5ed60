// Apple Calendar import in the desktop window, with a stand-in bridge answering the shell's
// `CAL|` and `EVT|` lines: offered only where the shell can read Apple Calendar, switched on with
// its picker, re-run, filtered by the choice, switched off, and failing with the shell's words.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { stored } from './fake-shell.js';
import { cssColour } from './css-colour.js';
import { APPLECAL_DEFAULT_COLOUR } from '../../www/integrations/applecal-logic.js';
import { DAY, clearToasts, importedFacts, openCalendarPage, openSettingsPanel, shellRecord, waitToast } from './calendar-shell.js';

const b = useBrowser();

const EVIL_NAME = '<img src=x onerror="window.__hostile=1">';
const EVIL_TITLE = '<script>window.__hostile=1</script>\u202Egnp.exe';
const CAL_LINES = [
  'CAL|cal-work|Work|#1badf8',
  'CAL|cal-home|Home|Family|#ffffff', // a | in the name: its second half lands where the colour belongs
  `CAL|cal-x|${EVIL_NAME}|url(javascript:alert(1))`,
  'CAL|cal-hol|US Holidays|',
  'CAL|cal-siri|Siri Suggestions|',
  '',
].join('\n');
const EVT_LINES = [
  'EVT|a1|Dentist|2026-03-04T08:00:00|2026-03-04T08:05:00|false|cal-work|Work|Bring the form',
  `EVT|a2|${EVIL_TITLE}|2026-03-04T13:00:00|2026-03-04T14:00:00|false|cal-x|x|"><svg onload=window.__hostile=1>`,
  'EVT|a3|Presidents day|2026-03-04T00:00:00|2026-03-05T00:00:00|true|cal-hol|US Holidays|',
  'EVT|a4|Lunch | with bar|2026-03-04T12:00:00|2026-03-04T13:00:00|false|cal-home|Home|',
  'EVT|a5|Plan week|2026-03-04T16:00:00|2026-03-04T17:00:00|false|cal-home|Home|first line',
  'second line of the notes',
  'EVT|a6|Late call|2026-03-04T23:30:00|2026-03-05T00:30:00|false|cal-work|Work|',
  '',
].join('\n');

const appleSync = async (page) => {
  await clearToasts(page);
  await page.click('#cfg-applecal-sync');
};

test('Apple Calendar is offered only where the shell can read it', async () => {
  const plain = await openCalendarPage(b, { config: null });
  const noOsascript = await openCalendarPage(b, { apple: false, storage: { kelt_applecal_enabled: '1' } });
  for (const { page } of [plain, noOsascript]) {
    await openSettingsPanel(page);
    await page.clock.runFor(1500);
    assert.equal(await page.$('#cfg-applecal-row'), null);
    assert.equal(await page.evaluate(() => _supportsAppleCal()), false);
  }
  await noOsascript.page.evaluate(() => toggleAppleCalSetting(true));
  await waitToast(noOsascript.page, 'Apple Calendar is not available on this platform');
  assert.deepEqual((await shellRecord(noOsascript.page)).invoked.map((c) => c.cmd).filter((c) => c.includes('apple')), [],
    'enabled at boot, but never asked');
  assert.deepEqual([...plain.errors, ...noOsascript.errors], []);
});

test('switching on imports, opens the picker with its first choice, and re-runs; a new choice re-imports; switching off removes', async () => {
  const { page, errors } = await openCalendarPage(b, { apple: true, calLines: CAL_LINES, evtLines: EVT_LINES });
  await openSettingsPanel(page, { apple: true });
  await page.click('#cfg-applecal-row .cfg-switch');
  await waitToast(page, 'Apple Calendar: 5 new events');
  assert.deepEqual((await shellRecord(page)).fetchArgs, { daysBack: 7, daysForward: 30 });
  assert.deepEqual((await importedFacts(page, 'appleCalSource')).map((t) => [t.src, t.date, t.startTime, t.duration, t.notes]), [
    ['applecal_a1', DAY, '08:00', 15, 'Bring the form'],
    ['applecal_a2', DAY, '13:00', 60, '"><svg onload=window.__hostile=1>'],
    ['applecal_a3', DAY, null, 60, ''],
    ['applecal_a5', DAY, '16:00', 60, 'first line'],
    ['applecal_a6', DAY, '23:30', 60, ''],
  ]);
  assert.equal(await page.textContent('#cfg-applecal-msg'), '✓ Connected — events appear in your planner');

  // 400 ms later the picker shows, with holidays and Siri left out, and that choice is stored.
  await page.clock.runFor(500);
  await page.waitForSelector('#cfg-applecal-options:not([hidden]) .cal-pick-row');
  const rows = await page.$$eval('#cfg-applecal-list .cal-pick-row', (els) => els.map((el) => [el.querySelector('input').value,
    el.querySelector('input').checked, el.querySelector('.cal-name').textContent, getComputedStyle(el.querySelector('.cal-dot')).backgroundColor]));
  const def = await cssColour(page, APPLECAL_DEFAULT_COLOUR);
  assert.deepEqual(rows, [['cal-work', true, 'Work', await cssColour(page, '#1badf8')], ['cal-home', true, 'Home', def], ['cal-x', true, EVIL_NAME, def],
    ['cal-hol', false, 'US Holidays', def], ['cal-siri', false, 'Siri Suggestions', def]]);
  assert.deepEqual(JSON.parse(await stored(page, 'kelt_applecal_calids')), ['cal-work', 'cal-home', 'cal-x']);

  const before = await stored(page, 'kelt_v2', 'kelt_last_modified');
  await appleSync(page);
  await waitToast(page, 'Apple Calendar is up to date');
  assert.deepEqual(await stored(page, 'kelt_v2', 'kelt_last_modified'), before, 'no save');

  // Unticking Work: Apple's tasks go and come back from the chosen calendars only.
  await clearToasts(page);
  await page.uncheck('#cfg-applecal-list input[value="cal-work"]');
  await waitToast(page, 'Apple Calendar: 2 new events');
  assert.deepEqual((await importedFacts(page, 'appleCalSource')).map((t) => t.src), ['applecal_a2', 'applecal_a5']);

  // Outside text stays text in the planner as in the picker.
  await page.evaluate(() => cancelSettings());
  await page.waitForFunction((t) => [...document.querySelectorAll('.tblock-title-text')].some((e) => e.textContent === t), EVIL_TITLE);
  assert.equal(await page.evaluate(() => window.__hostile ?? null), null);

  await openSettingsPanel(page, { apple: true });
  await clearToasts(page);
  await page.click('#cfg-applecal-row .cfg-switch');
  await waitToast(page, 'Apple Calendar disconnected');
  assert.deepEqual(await importedFacts(page, 'appleCalSource'), []);
  assert.equal(await page.isVisible('#cfg-applecal-status'), false);
  assert.equal(await stored(page, 'kelt_applecal_enabled'), null);
  assert.deepEqual(errors, []);
});

test('at start an enabled Apple Calendar is read 1.2 s after load; the shell\'s failure is shown in its own words, as text', async () => {
  const ok = await openCalendarPage(b, { apple: true, evtLines: EVT_LINES, storage: { kelt_applecal_enabled: '1', kelt_applecal_calids: '[]' } });
  await ok.page.clock.runFor(1500);
  await waitToast(ok.page, 'Apple Calendar: 5 new events');

  const refusal = 'execution error: Not authorized to send Apple events to Calendar. <img src=x onerror="window.__hostile=1"> (-1743)';
  const failing = await openCalendarPage(b, { apple: true, appleFails: refusal, storage: { kelt_applecal_enabled: '1' } });
  await failing.page.clock.runFor(1500);
  await waitToast(failing.page, `Apple Calendar sync failed: ${refusal}`);
  assert.equal(await failing.page.$$eval('#toast-box img', (els) => els.length), 0);
  assert.deepEqual(await failing.page.evaluate(() => [window.__hostile ?? null, S.tasks.length]), [null, 0]);
  assert.deepEqual([...ok.errors, ...failing.errors], []);
});

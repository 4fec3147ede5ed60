// Google Calendar import in the desktop window (a stand-in bridge), with the Google Calendar API
// answered in the shape the service sends: connecting through the browser consent, the import and its
// re-runs, refused tokens, the calendar picker and outside text that must stay text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { useBrowser } from './harness.js';
import { apiSample } from '../fixtures/api/read.js';
import { store, stored } from './fake-shell.js';
import {
  CAL_CONFIG, CALENDAR_SCOPE, DAY, allStorage, clearToasts, importedFacts, openCalendarPage, openSettingsPanel, routeGoogle, shellRecord,
  waitToast,
} from './calendar-shell.js';

const b = useBrowser();

const sample = (name) => apiSample('google-calendar', name);
const HOSTILE = JSON.parse(readFileSync(new URL('../fixtures/hostile-text.json', import.meta.url), 'utf8')).items;

/** Events of the shown day (Honolulu, 4 March 2026), in the shape of a real answer with a next page. */
const TODAY_EVENTS = [
  { id: 'ev-standup', summary: 'Team stand-up', start: { dateTime: '2026-03-04T09:30:00-10:00' }, end: { dateTime: '2026-03-04T09:45:00-10:00' } },
  { id: 'ev-review', summary: 'Design review', description: 'Bring the mock-ups', start: { dateTime: '2026-03-04T21:00:00Z' }, end: { dateTime: '2026-03-04T22:30:00Z' } },
  { id: 'ev-late', summary: 'Late call with Sydney', start: { dateTime: '2026-03-05T09:30:00Z' }, end: { dateTime: '2026-03-05T09:35:00Z' } },
  { id: 'ev-offsite', summary: 'Company offsite', start: { date: DAY }, end: { date: '2026-03-05' } },
];
const eventsPage = (items = TODAY_EVENTS) => ({ ...sample('eventsOffsetWithNextPage'), items });
const TOKEN_STORAGE = () => ({ kelt_gcal_enabled: '1', kelt_gcal_token_time: String(Date.parse('2026-03-04T08:50:00-10:00')) });
const withToken = (token = 'ya29.old-token') => ({ creds: { kelt_gcal_token: token }, storage: TOKEN_STORAGE() });

const syncNow = async (page) => {
  await clearToasts(page);
  await page.click('#cfg-gcal-sync');
};

test('connecting in the desktop window: consent in the browser, the link\'s code exchanged, the token kept only in the credential store', async () => {
  let seen;
  const { page, errors, logs } = await openCalendarPage(b, {
    prepare: async (ctx) => { seen = await routeGoogle(ctx, () => ({ body: eventsPage() })); },
  });
  await openSettingsPanel(page);
  await page.click('#cfg-gcal-row .cfg-switch');
  await page.waitForFunction(() => window.__shell.opened.length === 1);
  const consent = new URL((await shellRecord(page)).opened[0]);
  const q = Object.fromEntries(consent.searchParams);
  assert.equal(consent.origin + consent.pathname, 'https://accounts.google.com/o/oauth2/v2/auth');
  assert.deepEqual({ ...q, state: '', code_challenge: '' }, {
    client_id: CAL_CONFIG.google.clientId, redirect_uri: CAL_CONFIG.site.callbackPage, response_type: 'code', scope: CALENDAR_SCOPE,
    prompt: 'consent', state: '', code_challenge: '', code_challenge_method: 'S256',
  });
  assert.match(q.code_challenge, /^[A-Za-z0-9_-]{43}$/);
  assert.equal(await stored(page, 'kelt_oauth_state_gcal'), q.state);
  assert.equal(await page.textContent('#cfg-gcal-msg'), 'Waiting for authentication…');
  assert.equal(await page.isVisible('#cfg-gcal-sync'), false);

  await page.evaluate((state) => window.__emitDeepLink(`kelto://oauth/callback?code=4%2F0Ab-code&state=${state}`), q.state);
  await waitToast(page, 'Google Calendar connected!');
  await waitToast(page, 'Calendar: 4 new events');
  const shell = await shellRecord(page);
  assert.equal(shell.exchanges.length, 1);
  const { code_verifier: verifier, ...sent } = shell.exchanges[0].body;
  assert.deepEqual([shell.exchanges[0].url, sent], [CAL_CONFIG.tokenExchange.endpoint,
    { provider: 'google', code: '4/0Ab-code', redirect_uri: CAL_CONFIG.site.callbackPage }]);
  // The exchange passes the PKCE verifier on: the one the challenge was made from.
  assert.equal(createHash('sha256').update(String(verifier)).digest('base64url'), q.code_challenge);
  assert.equal(shell.creds.kelt_gcal_token, 'ya29.fresh-token');
  const everything = await allStorage(page);
  assert.ok(!everything.includes('ya29.fresh-token'), 'the token never reaches local storage');
  assert.ok(!everything.includes('kelt_oauth_state_gcal'), 'the state is used once');
  assert.ok(/kelt_gcal_token_time=\d+/.test(everything) && /kelt_gcal_enabled=1/.test(everything));
  assert.ok(!logs.some((l) => l.includes('ya29.fresh-token') || l.includes('0Ab-code')), 'neither token nor code is logged');

  // One request, to the primary calendar, for the window around today; the next page is not read.
  assert.deepEqual(seen.map((r) => [r.path, r.auth, r.query.pageToken]), [['/calendar/v3/calendars/primary/events', 'Bearer ya29.fresh-token', undefined]]);
  assert.deepEqual({ ...seen[0].query }, { timeMin: '2026-02-25T10:00:00.000Z', timeMax: '2026-04-03T10:00:00.000Z',
    singleEvents: 'true', orderBy: 'startTime', maxResults: '200' });
  assert.deepEqual((await importedFacts(page)).map((t) => [t.src, t.date, t.startTime, t.duration]), [
    ['gcal_ev-standup', DAY, '09:30', 15], ['gcal_ev-review', DAY, '11:00', 90], ['gcal_ev-late', DAY, '23:30', 5], ['gcal_ev-offsite', DAY, null, 60],
  ]);
  assert.equal(await page.textContent('#cfg-gcal-msg'), '✓ Connected — events sync on sign-in');

  // The same link again: its state is gone, nothing is exchanged.
  await page.evaluate((state) => window.__emitDeepLink(`kelto://oauth/callback?code=again&state=${state}`), q.state);
  await page.clock.runFor(5000);
  assert.equal((await shellRecord(page)).exchanges.length, 1);
  assert.deepEqual(errors, []);
});

// [behaviour, how the import starts, silent refresh yields a token, token age in minutes, API requests,
//  toast, browser consents opened, token still held]
const REFUSED = [
  ['Sync Now refused: no silent refresh on the desktop, so the consent opens once', 'button', false, 10, 1,
    'Calendar permission needed — signing in again…', 1, false],
  ['Sync Now refused twice: one retry with the refreshed token, then it stops', 'button', true, 10, 2, 'Calendar sync failed', 0, true],
  ['an automatic import refused: the token goes and the settings wait, no browser', 'auto', false, 10, 1, null, 0, false],
  ['an automatic import with a token older than 55 minutes: nothing asked, no browser', 'auto', false, 56, 0, null, 0, false],
];

test('a refused token leads to one silent retry, then to the authorisation, never to a loop', async () => {
  for (const [what, how, silent, ageMin, requests, message, consents, kept] of REFUSED) {
    let seen;
    const { page, errors } = await openCalendarPage(b, {
      creds: { kelt_gcal_token: 'ya29.old-token' },
      storage: { kelt_gcal_enabled: '1', kelt_gcal_token_time: String(Date.parse('2026-03-04T09:00:00-10:00') - ageMin * 60_000) },
      prepare: async (ctx) => { seen = await routeGoogle(ctx, () => ({ status: 401, body: { error: { code: 401 } } })); },
    });
    await page.waitForFunction(() => window.GCAL_TOKEN === 'ya29.old-token');
    await page.evaluate((yields) => {
      window.__silent = 0;
      window._silentRefreshGoogleToken = async () => {
        window.__silent += 1;
        if (!yields) return false;
        window.GCAL_TOKEN = 'ya29.refreshed';
        return true;
      };
    }, silent);
    await openSettingsPanel(page);
    if (how === 'button') await syncNow(page);
    else await page.evaluate(() => fetchGcalEvents());
    if (message) await waitToast(page, message);
    else await page.waitForFunction(() => document.getElementById('cfg-gcal-msg')?.textContent === 'Waiting for authentication…');
    await page.clock.runFor(5000);
    await page.waitForFunction(() => !document.getElementById('cfg-gcal-sync').disabled);
    const shell = await shellRecord(page);
    assert.equal(seen.length, requests, `${what}: API requests`);
    assert.deepEqual(seen.map((r) => r.auth), ['Bearer ya29.old-token', 'Bearer ya29.refreshed'].slice(0, requests), what);
    assert.equal(shell.opened.length, consents, `${what}: consents opened`);
    assert.equal(await page.evaluate(() => Boolean(window.GCAL_TOKEN)), kept, `${what}: token held`);
    assert.equal('kelt_gcal_token' in shell.creds, false, `${what}: forgotten in the credential store`);
    assert.equal(await page.evaluate(() => window.__silent), 1, `${what}: one silent refresh`);
    // The buttons are back at once, whatever the import handed over to.
    const sync = await page.$eval('#cfg-gcal-sync', (el) => [el.disabled, el.textContent]);
    assert.deepEqual(sync, [false, 'Sync Now'], what);
    assert.equal(await page.textContent('#cfg-gcal-msg'), kept ? '✓ Connected — events sync on sign-in' : 'Waiting for authentication…', what);
    assert.deepEqual(errors, [], what);
  }
});

test('re-runs: unchanged is "up to date" without a save, an update keeps the completion, an empty choice reads primary, calendars are read at once', async () => {
  let events = TODAY_EVENTS.slice(0, 2);
  let log;
  const { page, errors } = await openCalendarPage(b, {
    ...withToken(),
    prepare: async (ctx) => { log = await routeGoogle(ctx, () => ({ body: eventsPage(events) }), { holdMs: 150 }); },
  });
  await openSettingsPanel(page);
  await store(page, 'kelt_gcal_calids', '[]');
  await syncNow(page);
  await waitToast(page, 'Calendar: 2 new events');
  assert.deepEqual(log.map((r) => r.path), ['/calendar/v3/calendars/primary/events'], 'an empty choice reads primary');

  const before = await stored(page, 'kelt_v2', 'kelt_last_modified');
  await syncNow(page);
  await waitToast(page, 'Calendar is up to date');
  assert.deepEqual(await stored(page, 'kelt_v2', 'kelt_last_modified'), before, 'no save');

  // Completed in the day view, then renamed in the calendar.
  await page.evaluate(() => cancelSettings());
  const id = await page.evaluate(() => S.tasks.find((t) => t.gcalId === 'gcal_ev-standup').id);
  await page.click(`.tblock[data-id="${id}"] .tblock-check`);
  await page.waitForFunction(() => S.tasks.find((t) => t.gcalId === 'gcal_ev-standup')?.completed === true);
  await openSettingsPanel(page);
  events = [{ ...TODAY_EVENTS[0], summary: 'Stand-up (moved)', start: { dateTime: '2026-03-04T10:00:00-10:00' }, end: { dateTime: '2026-03-04T10:20:00-10:00' } }, TODAY_EVENTS[1]];
  await syncNow(page);
  await waitToast(page, 'Calendar: 1 updated event');
  const standup = (await importedFacts(page)).find((t) => t.src === 'gcal_ev-standup');
  assert.deepEqual(standup, { src: 'gcal_ev-standup', title: 'Stand-up (moved)', date: DAY, startTime: '10:00', duration: 20, notes: '',
    completed: true, deleted: false });

  // Two chosen calendars (one id with a #) are asked in parallel.
  await store(page, 'kelt_gcal_calids', JSON.stringify(['#contacts@group.v.calendar.google.com', 'work@example.com']));
  log.length = 0;
  log.maxInFlight = 0;
  await syncNow(page);
  // While it runs: disabled, a spinner and "Syncing…"; a second import then leaves the remembered text alone.
  assert.deepEqual(await page.$eval('#cfg-gcal-sync', (el) => [el.disabled, el.textContent, Boolean(el.querySelector('.cal-spinner'))]),
    [true, 'Syncing…', true]);
  while (log.length < 2) await new Promise((r) => setTimeout(r, 20));
  assert.equal(log.maxInFlight, 2, 'both calendars asked before either answered');
  await page.evaluate(() => {
    const btn = document.getElementById('cfg-gcal-sync');
    window.__restored = [];
    new MutationObserver(() => { if (!btn.disabled) window.__restored.push(btn.textContent); })
      .observe(btn, { attributes: true, childList: true, subtree: true, characterData: true });
    fetchGcalEvents();
  });
  await waitToast(page, 'Calendar is up to date');
  await page.waitForFunction(() => !document.getElementById('cfg-gcal-sync').disabled && window.__restored.length);
  await page.clock.runFor(5000);
  assert.deepEqual([...new Set(await page.evaluate(() => window.__restored))], ['Sync Now'], 'every restore shows the remembered text');
  assert.deepEqual([...new Set(log.map((r) => r.rawPath))].sort(), ['/calendar/v3/calendars/%23contacts%40group.v.calendar.google.com/events',
    '/calendar/v3/calendars/work%40example.com/events']);
  assert.deepEqual(errors, []);
});

test('the calendar picker: the first choice, colours, outside names as text; unticking all re-imports from primary', async () => {
  const list = sample('calendarListWithSpecials');
  list.items.push(
    { id: 'evil@x', summary: HOSTILE[1], backgroundColor: 'red;background-image:url(https://evil.test/x)' },
    { id: 'quote"id\'<b>', summary: `\u202Ebidi ${HOSTILE[4]}`, backgroundColor: 'javascript:alert(1)' },
  );
  let seen;
  const { page, errors } = await openCalendarPage(b, {
    ...withToken(),
    tasks: [{ id: 'old', title: 'Imported earlier', date: DAY, startTime: '08:00', duration: 30, gcalSource: true, gcalId: 'gcal_old' }],
    prepare: async (ctx) => {
      seen = await routeGoogle(ctx, (r) => (r.path.endsWith('/calendarList') ? { body: list } : { body: eventsPage(TODAY_EVENTS.slice(0, 1)) }));
    },
  });
  await openSettingsPanel(page);
  await page.click('#cfg-gcal-choose');
  await page.waitForSelector('#cfg-gcal-options:not([hidden]) .cal-pick-row');
  assert.equal(seen[0].query.fields, 'items(id,summary,backgroundColor,accessRole)');
  const rows = await page.$$eval('#cfg-gcal-list .cal-pick-row', (els) => els.map((el) => ({
    id: el.querySelector('input').value,
    checked: el.querySelector('input').checked,
    name: el.querySelector('.cal-name').textContent,
    dot: getComputedStyle(el.querySelector('.cal-dot')).backgroundColor,
    image: getComputedStyle(el.querySelector('.cal-dot')).backgroundImage,
  })));
  const hex = (h) => `rgb(${[1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16)).join(', ')})`;
  assert.deepEqual(rows.map((r) => [r.id, r.checked, r.name, r.dot]), [
    ...list.items.slice(0, -2).map((c) => [c.id, !/holiday|birthday|contact/i.test(c.summary), c.summary, hex(c.backgroundColor)]),
    ['evil@x', true, HOSTILE[1], hex('#4285F4')],
    ['quote"id\'<b>', true, `\u202Ebidi ${HOSTILE[4]}`, hex('#4285F4')],
  ]);
  assert.ok(rows.every((r) => r.image === 'none'));
  assert.deepEqual(JSON.parse(await stored(page, 'kelt_gcal_calids')), rows.filter((r) => r.checked).map((r) => r.id));
  assert.equal(await page.$$eval('#cfg-gcal-list img, #cfg-gcal-list a, #cfg-gcal-list b', (els) => els.length), 0);
  assert.equal(await page.evaluate(() => window.__hostile ?? null), null);

  // Unticking every calendar stores an empty choice, drops Google's tasks and imports from primary.
  seen.length = 0;
  for (const box of await page.$$('#cfg-gcal-list input:checked')) await box.uncheck();
  await page.waitForFunction(() => __keltoTest.storage.get('kelt_gcal_calids') === '[]');
  await waitToast(page, 'Calendar: 1 new event');
  assert.equal(seen.at(-1).path, '/calendar/v3/calendars/primary/events');
  assert.deepEqual((await importedFacts(page)).map((t) => t.src), ['gcal_ev-standup']);
  assert.deepEqual(errors, []);
});

test('outside titles and descriptions stay text in the day view and the queue', async () => {
  const items = HOSTILE.slice(0, 10).map((text, i) => ({
    id: `h${i}`, summary: text, description: HOSTILE[(i + 3) % HOSTILE.length],
    start: { dateTime: `2026-03-04T${String(9 + i).padStart(2, '0')}:00:00-10:00` }, end: { dateTime: `2026-03-04T${String(9 + i).padStart(2, '0')}:40:00-10:00` },
  }));
  items.push({ id: 'h-allday', summary: HOSTILE[0], description: HOSTILE[1], start: { date: DAY } });
  const { page, errors } = await openCalendarPage(b, {
    ...withToken(),
    prepare: async (ctx) => { await routeGoogle(ctx, () => ({ body: eventsPage(items) })); },
  });
  await page.evaluate(() => fetchGcalEvents(false, { interactive: true }));
  await waitToast(page, 'Calendar: 11 new events');
  await page.waitForFunction(() => document.querySelectorAll('.tblock').length >= 10);
  const shown = await page.$$eval('.tblock-title-text', (els) => els.map((e) => e.textContent));
  for (const text of HOSTILE.slice(0, 10)) assert.ok(shown.includes(text), `shown as text: ${text.slice(0, 30)}`);
  const allDay = await page.evaluate(() => S.tasks.find((t) => t.gcalId === 'gcal_h-allday').id);
  assert.deepEqual(await page.$eval(`.qi[data-id="${allDay}"]`, (el) => [el.querySelector('.qi-title-text').textContent,
    el.querySelector('.qi-notes')?.textContent ?? null]), [HOSTILE[0], HOSTILE[1]]);
  assert.equal(await page.$$eval('.day-view img, .day-view iframe, .day-view svg[onload], .q-list a[href]', (els) => els.length), 0);
  assert.equal(await page.evaluate(() => window.__hostile ?? null), null);
  assert.deepEqual(errors, []);
});

test('the Integrations modal connects and disconnects; disconnecting keeps the imported tasks; a build without the consent settings offers nothing', async () => {
  const { page, errors } = await openCalendarPage(b, {
    ...withToken(),
    tasks: [{ id: 'kept', title: 'Imported', date: DAY, startTime: '08:00', duration: 30, gcalSource: true, gcalId: 'gcal_x' }],
  });
  await page.waitForFunction(() => window.GCAL_TOKEN === 'ya29.old-token');
  await openSettingsPanel(page);
  await page.click('#cfg-gcal-info');
  await page.waitForSelector('#integ-overlay.open');
  assert.deepEqual(await page.$eval('#integ-overlay', (ov) => [ov.querySelector('#integ-gcal-status').textContent,
    ov.querySelector('#integ-gcal-btn').textContent, ov.querySelector('#integ-gcal-desc').hidden]), ['✓ Connected', 'Disconnect', true]);
  await page.click('#integ-gcal-btn');
  await waitToast(page, 'Google Calendar disconnected');
  assert.deepEqual(await page.$eval('#integ-overlay', (ov) => [ov.querySelector('#integ-gcal-status').textContent,
    ov.querySelector('#integ-gcal-btn').textContent, ov.querySelector('#integ-gcal-desc').hidden]), ['Not connected', 'Connect', false]);
  assert.equal(await page.$eval('#cfg-gcal', (el) => el.checked), false);
  assert.equal('kelt_gcal_token' in (await shellRecord(page)).creds, false);
  assert.equal(await stored(page, 'kelt_gcal_enabled'), null);
  assert.deepEqual((await importedFacts(page)).map((t) => t.src), ['gcal_x'], 'imported tasks stay');
  // Connect again from the modal: the switch is ticked and the consent opens.
  await page.click('#integ-gcal-btn');
  await page.waitForFunction(() => window.__shell.opened.length === 1);
  assert.equal(await page.$eval('#cfg-gcal', (el) => el.checked), true);

  const bare = await openCalendarPage(b, { config: { site: { callbackPage: CAL_CONFIG.site.callbackPage } } });
  await openSettingsPanel(bare.page);
  assert.deepEqual(await bare.page.$eval('#cfg-gcal-row', (row) => [row.querySelector('#cfg-gcal').disabled,
    row.querySelector('#cfg-gcal-sub').textContent]), [true, "Google Calendar isn't available in this build"]);
  await bare.page.click('#cfg-gcal-info');
  await bare.page.waitForSelector('#integ-overlay.open');
  assert.equal(await bare.page.$eval('#integ-gcal-btn', (el) => el.disabled), true);
  await bare.page.evaluate(() => toggleGcalSetting(true));
  await waitToast(bare.page, "Google Calendar isn't available in this build");
  assert.deepEqual((await shellRecord(bare.page)).opened, []);
  assert.deepEqual([...errors, ...bare.errors], []);
});

// Notion in the page: the settings rows, the consent (desktop browser and plain-browser popup), the
// token exchange, the source picker, the import at start and on "Sync Now", expired access, and
// hostile imported text in the notes editor.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { apiSample } from '../fixtures/api/read.js';
import { stored } from './fake-shell.js';
import { shootAll, settled } from './tools-fixture.js';
import { CALLBACK, CONFIG, EXCHANGE, TODAY, openIntegrations, openWorkspace, rt, shellRecord, toasts } from './workspace-fixture.js';

const b = useBrowser();
const sample = (name) => apiSample('notion', name);

const waitToast = (page, text) => page.locator('#toast-box .toast', { hasText: text }).first().waitFor();
const statusText = (page) => page.locator('#cfg-notion-status-text').textContent();

test('the Notion switch sends the consent address to the browser and waits; an unconfigured build says so', async () => {
  const { page, errors } = await openWorkspace(b);
  await openIntegrations(page);
  assert.equal(await page.isChecked('#cfg-notion'), false);
  assert.equal(await page.isHidden('#cfg-notion-status'), true);
  await shootAll(page, 'integrations-off', () => openIntegrations(page));

  await page.click('#cfg-integ-notion .cfg-switch');
  await page.waitForFunction(() => window.__shell.opened.length === 1);
  const consent = new URL((await shellRecord(page)).opened[0]);
  const state = await stored(page, 'kelt_oauth_state_notion');
  assert.match(state, /^[0-9a-z]{16,}$/);
  assert.equal(consent.origin + consent.pathname, 'https://api.notion.com/v1/oauth/authorize');
  assert.deepEqual(Object.fromEntries(consent.searchParams), {
    client_id: 'notion-client-1', response_type: 'code', owner: 'user', redirect_uri: CALLBACK, state,
  });
  assert.equal(await stored(page, 'kelt_notion_enabled'), '1');
  assert.equal(await statusText(page), 'Waiting for authentication…');
  assert.equal(await page.isHidden('#cfg-notion-actions'), true, 'no source buttons before the token');
  await shootAll(page, 'integrations-waiting', async () => {
    await openIntegrations(page);
    await page.waitForSelector('#cfg-notion-status:not([hidden])');
  });

  const unconfigured = await openWorkspace(b, { config: { ...CONFIG, notion: { ...CONFIG.notion, clientId: '' } } });
  await openIntegrations(unconfigured.page);
  await unconfigured.page.click('#cfg-integ-notion .cfg-switch');
  await waitToast(unconfigured.page, 'Notion integration not configured yet');
  assert.deepEqual((await shellRecord(unconfigured.page)).opened, []);
  assert.deepEqual([...errors, ...unconfigured.errors], []);
});

test('a returning link trades the code at the exchange service, keeps the token in the credential store only, and opens the picker', async () => {
  const TOKEN = 'secret_notion_token_42';
  const search = sample('searchDatabaseAndPage');
  search.results.push({ object: 'page', id: 'hostile-page', properties: { title: { type: 'title', title: [rt('<img src=x onerror="window.__hit=1"> "quoted"')] } } });
  const { page, calls, errors } = await openWorkspace(b, {
    storage: { kelt_notion_enabled: '1', kelt_oauth_state_notion: 'N-state-1' },
    api: {
      'POST /oauth/exchange': ({ body }) => (JSON.parse(body).code === 'bad-code'
        ? { status: 400, json: { error: 'invalid_grant', error_description: 'bad-code was used' } }
        : { json: { access_token: TOKEN, token_type: 'bearer', workspace_name: 'Acme & <b>Co</b>', bot_id: 'b1' } }),
      'POST /v1/search': { json: search },
    },
  });
  await openIntegrations(page);
  assert.equal(await statusText(page), 'Waiting for authentication…');

  await page.evaluate(() => window.__emitDeepLink('kelto://oauth?code=c0de%2F1&state=N-state-1'));
  await waitToast(page, 'Notion connected: Acme & <b>Co</b>');
  assert.equal(await statusText(page), '✓ Connected to Acme & <b>Co</b>');
  assert.equal(await page.locator('#cfg-notion-status b').count(), 0, 'the workspace name is text');
  const exchange = calls().filter((c) => `https://${c.host}${c.path}` === EXCHANGE);
  assert.equal(exchange.length, 1);
  assert.deepEqual(JSON.parse(exchange[0].body), { provider: 'notion', code: 'c0de/1', redirect_uri: CALLBACK });
  assert.equal(exchange[0].headers.authorization, undefined, 'the page sends no client credentials');
  assert.equal(await page.evaluate(() => window.__creds.get('kelt_notion_token')), TOKEN);
  assert.equal(await stored(page, 'kelt_notion_workspace'), 'Acme & <b>Co</b>');
  const everything = await page.evaluate(async () => { await __keltoTest.storage.flush(); return JSON.stringify({ ...localStorage }) + document.documentElement.outerHTML; });
  assert.ok(!everything.includes(TOKEN), 'the token is neither in local storage nor in the page');
  assert.ok(!JSON.stringify(calls()).includes('secret"') && !/client_secret/i.test(JSON.stringify(calls())), 'no client secret anywhere');

  // 500 ms later the picker lists the shared sources.
  await page.clock.runFor(600);
  await page.waitForSelector('#cfg-notion-options .integ-source');
  const searchCall = calls().find((c) => c.path === '/v1/search');
  assert.deepEqual([searchCall.headers.authorization, searchCall.headers['notion-version'], searchCall.headers['content-type'], searchCall.body],
    [`Bearer ${TOKEN}`, '2022-06-28', 'application/json', '{"page_size":100}']);
  assert.deepEqual(await page.locator('#cfg-notion-options').evaluate((el) => [...el.children].map((c) => c.textContent)), [
    'What to import from Notion', 'Databases → Tasks', 'Reading list', 'Pages → Notes', 'Weekly review', '<img src=x onerror="window.__hit=1"> "quoted"',
  ]);
  assert.equal(await page.locator('#cfg-notion-options img').count(), 0);
  await page.click('#cfg-notion-options .integ-source:has-text("Reading list")');
  await page.click('#cfg-notion-options .integ-source:has-text("Weekly review")');
  assert.deepEqual(JSON.parse(await stored(page, 'kelt_notion_sources')),
    { tasks: ['7c2d9e1f-3a4b-4c5d-8e6f-1a2b3c4d5e6f'], notes: ['4b1e6c2d-8f3a-4d5b-9e7c-2a1f0b3c4d5e'] });
  await page.click('#cfg-notion-options .integ-source:has-text("Weekly review")');
  assert.deepEqual(JSON.parse(await stored(page, 'kelt_notion_sources')).notes, []);
  await shootAll(page, 'integrations-connected-picker', async () => {
    await openIntegrations(page);
    await page.evaluate(() => openNotionPicker());
    await page.waitForSelector('#cfg-notion-options .integ-source');
    await page.evaluate(() => document.querySelector('.cfg-section[data-section="integrations"]').scrollIntoView({ block: 'end' }));
  });

  // Refused: a forged state, a missing code, and a provider's error.
  const before = calls().length;
  await page.evaluate((cb) => _handleNotionRedirect(`${cb}?code=x&state=forged`), CALLBACK);
  await page.evaluate((cb) => _handleNotionRedirect(`${cb}?state=N-state-1`), CALLBACK);
  assert.equal(calls().length, before, 'nothing was exchanged');
  await page.evaluate((cb) => _handleNotionRedirect(`${cb}?code=bad-code&state=N-state-1`), CALLBACK);
  await waitToast(page, 'Notion auth failed: invalid_grant');
  const seen = await toasts(page);
  for (const text of ['Notion auth failed', 'Notion auth failed — no code', 'Notion auth failed: invalid_grant']) assert.ok(seen.includes(text), `${text} in ${seen}`);
  assert.equal(await page.evaluate(() => window.__creds.get('kelt_notion_token')), TOKEN, 'a failed exchange keeps the token');
  assert.equal(await page.evaluate(() => globalThis.__hit ?? null), null);
  assert.deepEqual(errors, []);
});

test('in a plain browser the consent opens in the notion_auth popup, and only the callback page\'s message finishes it', async () => {
  let release;
  const held = new Promise((r) => { release = r; });
  const { page, context, calls, errors } = await openWorkspace(b, {
    shell: false,
    storage: { kelt_notion_enabled: '1' },
    api: {
      'GET /v1/oauth/authorize': async ({ query }) => {
        await held;
        return { html: `<script>location.replace(${JSON.stringify(CALLBACK)} + '?code=pop-code&state=' + ${JSON.stringify(encodeURIComponent(query.state))})</script>` };
      },
      'GET /auth/callback.html': { html: `<script>const q = new URLSearchParams(location.search);
        window.opener.postMessage({ type: 'oauth_callback', code: q.get('code'), state: q.get('state') }, '*');</script>` },
      'POST /oauth/exchange': { json: { access_token: 'popup-token', workspace_name: 'Popup WS' } },
      'POST /v1/search': { json: { results: [] } },
    },
  });
  const popupShown = context.waitForEvent('page');
  await page.evaluate(() => notionSignIn());
  // A message from the page's own origin is not the callback page's.
  await page.evaluate(() => window.postMessage({ type: 'oauth_callback', code: 'forged', state: __keltoTest.storage.get('kelt_oauth_state_notion') }, '*'));
  release();
  const popup = await popupShown;
  await waitToast(page, 'Notion connected: Popup WS');
  assert.equal(await popup.evaluate(() => window.name), 'notion_auth');
  const exchange = calls().filter((c) => c.path === '/oauth/exchange');
  assert.deepEqual(exchange.map((c) => JSON.parse(c.body).code), ['pop-code']);
  assert.equal(await page.evaluate(() => NOTION_TOKEN), 'popup-token');
  assert.equal(await stored(page, 'kelt_notion_token'), null, 'a plain browser keeps the token in memory only');
  assert.deepEqual(errors, []);
});

const DB = 'db-1';
const PAGE = 'page-1';
const ROWS = sample('queryDateNullAndDateOnly').results; // Call the plumber (no date), Pay rent 2025-03-14
const title = (row, text) => ({ ...row, properties: { ...row.properties, Title: { ...row.properties.Title, title: [rt(text)] } } });
const dated = (row, start) => ({ ...row, properties: { ...row.properties, Due: { ...row.properties.Due, date: start ? { start } : null } } });

test('at start and on "Sync Now" chosen rows become tasks and pages become notes; re-syncs update; 401 drops the token', async () => {
  const extra = [
    { id: 'row-hostile', properties: { N: { type: 'title', title: [rt('<script>window.__hit=1</script> & "q"')] } } },
    { id: 'row-untitled', properties: { N: { type: 'title', title: [] }, D: { type: 'date', date: { start: '2026-03-09' } } } },
    { id: 'row-deleted', properties: { N: { type: 'title', title: [rt('Was deleted')] } } },
  ];
  let rows = [...ROWS, ...extra];
  let queryStatus = 200;
  let hold = null;
  const { page, calls, errors } = await openWorkspace(b, {
    tokens: { kelt_notion_token: 'tok-1' },
    storage: { kelt_notion_enabled: '1', kelt_notion_workspace: 'Acme', kelt_notion_sources: JSON.stringify({ tasks: [DB], notes: [PAGE] }) },
    tasks: [{ id: 'gone', title: 'Was deleted', notionId: 'notion_row-deleted', date: '2026-03-01', _deleted: true, updatedAt: '2026-03-02T00:00:00.000Z' }],
    api: {
      [`POST /v1/databases/${DB}/query`]: async () => {
        if (hold) await hold;
        return { status: queryStatus, json: queryStatus === 200 ? { object: 'list', results: rows } : sample('error401') };
      },
      [`GET /v1/pages/${PAGE}`]: { json: sample('pageWithManyProperties') },
      [`GET /v1/blocks/${PAGE}/children`]: { json: sample('blocksHeadingAndLink') },
    },
  });
  // The start-up import (2 s after load).
  await waitToast(page, 'Notion: 4 new items');
  const imported = async () => JSON.parse(await stored(page, 'kelt_v2'));
  let doc = await imported();
  const byKey = (key) => doc.tasks.find((t) => t.notionId === key && !t._deleted);
  assert.deepEqual(doc.tasks.filter((t) => !t._deleted).map((t) => [t.title, t.date, t.duration, t.startTime, t.completed]), [
    ['Call the plumber', TODAY, 25, null, false],
    ['Pay rent', '2025-03-14', 25, null, false],
    ['<script>window.__hit=1</script> & "q"', TODAY, 25, null, false],
  ]);
  assert.ok(byKey(`notion_${ROWS[0].id}`).createdAt && byKey(`notion_${ROWS[0].id}`).updatedAt);
  assert.equal(doc.tasks.find((t) => t.id === 'gone').title, 'Was deleted', 'the deleted task is left as it was');
  const note = doc.notes.pages.find((p) => p.notionId === `notion_${PAGE}`);
  assert.deepEqual({ ...note, id: '', createdAt: '', updatedAt: '' }, {
    id: '', notionId: `notion_${PAGE}`, notionSource: true, folderId: '', title: 'Oat milk', type: 'freeform', tags: [], color: null,
    pinned: false, createdAt: '', updatedAt: '',
    content: '<h2>Shopping notes</h2>\n<p><a href="https://example.org/oat-milk">Oat milk keeps for a week once opened; buy the small cartons.</a></p>',
  });
  const query = calls().find((c) => c.path === `/v1/databases/${DB}/query`);
  assert.deepEqual([query.headers.authorization, query.headers['notion-version'], query.body], ['Bearer tok-1', '2022-06-28', '{"page_size":100}']);
  assert.deepEqual(calls().find((c) => c.path.endsWith('/children')).query, { page_size: '100' });

  // A second sync: one title changed, one date removed (the task keeps its date), nothing else.
  rows = [title(ROWS[0], 'Call the plumber again'), dated(ROWS[1], null), ...extra];
  await openIntegrations(page);
  let release;
  hold = new Promise((r) => { release = r; });
  await page.click('.notion-sync-btn');
  await page.waitForSelector('.notion-sync-btn:disabled');
  assert.equal(await page.locator('.notion-sync-btn').textContent(), 'Syncing…');
  assert.equal(await page.locator('.notion-sync-btn .integ-spinner').count(), 1);
  await page.evaluate(() => fetchNotionData({ fromUser: true }));
  release();
  hold = null;
  await waitToast(page, 'Notion: 1 updated item');
  await page.waitForSelector('.notion-sync-btn:not(:disabled)');
  assert.equal(await page.locator('.notion-sync-btn').textContent(), 'Sync Now');
  assert.equal(calls().filter((c) => c.path === `/v1/databases/${DB}/query`).length, 2, 'the call during the sync did nothing');
  doc = await imported();
  assert.deepEqual([byKey(`notion_${ROWS[0].id}`).title, byKey(`notion_${ROWS[1].id}`).date], ['Call the plumber again', '2025-03-14']);

  await page.click('.notion-sync-btn');
  await waitToast(page, 'Notion is up to date');

  queryStatus = 401;
  await page.click('.notion-sync-btn');
  await waitToast(page, 'Notion session expired');
  assert.equal(await page.evaluate(() => window.__creds.has('kelt_notion_token')), false);
  assert.equal(await page.evaluate(() => NOTION_TOKEN), null);
  assert.equal(await statusText(page), 'Waiting for authentication…');
  assert.equal(await stored(page, 'kelt_notion_enabled'), '1');
  assert.equal(await page.evaluate(() => globalThis.__hit ?? null), null);
  assert.deepEqual(errors, []);
});

const HOSTILE_BLOCKS = [
  ['paragraph', [rt('<script>window.__hit="p"</script>')]],
  ['heading_1', [rt('"><svg onload="window.__hit=\'h\'">')]],
  ['quote', [rt('<img src=x onerror="window.__hit=\'img\'">', { annotations: { bold: true, italic: true } })]],
  ['code', [rt('</pre><iframe srcdoc="<script>parent.__hit=1</script>"></iframe>')]],
  ['to_do', [rt('<a href="javascript:window.__hit=1">todo</a>')], { checked: true }],
  ['paragraph', [rt('js', { href: 'javascript:window.__hit="js"' })]],
  ['paragraph', [rt('JS', { href: 'JaVaScRiPt:window.__hit="JS"' })]],
  ['paragraph', [rt('tab', { href: 'java\tscript:window.__hit="tab"' })]],
  ['paragraph', [rt('space', { href: ' javascript:window.__hit="space"' })]],
  ['paragraph', [rt('data', { href: 'data:text/html,<script>parent.__hit="data"</script>' })]],
  ['paragraph', [rt('DATA', { href: 'DATA:text/html;base64,PHNjcmlwdD5wYXJlbnQuX19oaXQ9MTwvc2NyaXB0Pg==' })]],
  ['paragraph', [rt('quote-break', { href: 'https://ok.example/"onmouseover="window.__hit=\'over\'' })]],
  ['paragraph', [rt('mail', { href: 'mailto:team@ok.example' })]],
  ['bulleted_list_item', [rt('web', { href: 'https://ok.example/docs?a=1&b=2' })]],
];
const ALLOWED = ['B', 'STRONG', 'I', 'EM', 'S', 'STRIKE', 'DEL', 'U', 'CODE', 'H1', 'H2', 'H3', 'DIV', 'P', 'PRE', 'HR', 'UL', 'LI', 'BLOCKQUOTE', 'SPAN', 'BR', 'INPUT', 'A'];

test('hostile text and link targets of an imported page stay inert in the notes editor; kept links open in the system browser', async () => {
  const blocks = HOSTILE_BLOCKS.map(([type, rich_text, more = {}], i) => ({ object: 'block', id: `b${i}`, type, [type]: { rich_text, ...more } }));
  const { page, errors } = await openWorkspace(b, {
    tokens: { kelt_notion_token: 'tok-1' },
    storage: { kelt_notion_enabled: '1', kelt_notion_sources: JSON.stringify({ tasks: [], notes: [PAGE] }) },
    api: {
      [`GET /v1/pages/${PAGE}`]: { json: { object: 'page', id: PAGE, properties: { title: { type: 'title', title: [rt('Hostile <b>page</b>')] } } } },
      [`GET /v1/blocks/${PAGE}/children`]: { json: { results: blocks } },
    },
  });
  await waitToast(page, 'Notion: 1 new item');
  const id = await page.evaluate(() => S.notes.pages.find((p) => p.notionSource).id);
  await page.evaluate(() => switchMode('notes'));
  await page.click(`.nl-row[data-id="${id}"]`);
  await page.waitForSelector(`#note-editor[data-id="${id}"]`);
  const inspect = (sel) => page.evaluate(([s, allowed]) => {
    const root = document.querySelector(s);
    const bad = [];
    for (const el of root.querySelectorAll('*')) {
      if (!allowed.includes(el.tagName)) bad.push(el.tagName);
      for (const a of el.attributes) if (/^on/i.test(a.name) || /script:|data:/i.test(a.value) || a.name === 'srcdoc') bad.push(`${el.tagName}[${a.name}]`);
    }
    return { bad, links: [...root.querySelectorAll('a')].map((a) => [a.textContent, a.getAttribute('href')]), text: root.textContent };
  }, [sel, ALLOWED]);
  for (const sel of ['#note-content-input', '#note-render-view']) {
    if (sel === '#note-render-view') {
      await page.evaluate(() => toggleNoteViewMode());
      await page.waitForSelector(sel);
    }
    const seen = await inspect(sel);
    assert.deepEqual(seen.bad, [], sel);
    assert.deepEqual(seen.links, [
      ['quote-break', "https://ok.example/%22onmouseover=%22window.__hit='over'"],
      ['mail', 'mailto:team@ok.example'],
      ['web', 'https://ok.example/docs?a=1&b=2'],
    ], sel);
    for (const text of ['<script>window.__hit="p"</script>', '"><svg onload="window.__hit=\'h\'">', '- [x] <a href="javascript:window.__hit=1">todo</a>', 'js', 'tab', 'data']) {
      assert.ok(seen.text.includes(text), `${sel}: ${text} shown as text`);
    }
  }
  assert.equal(await page.locator('#note-title-input, .ne-title').first().evaluate((el) => el.value ?? el.textContent), 'Hostile <b>page</b>');
  await page.click('#note-render-view a:has-text("web")');
  await page.waitForFunction(() => window.__shell.opened.length === 1);
  assert.deepEqual((await shellRecord(page)).opened, ['https://ok.example/docs?a=1&b=2']);
  await page.clock.runFor(2000);
  assert.equal(await page.evaluate(() => globalThis.__hit ?? null), null);
  await page.evaluate(() => toggleNoteViewMode());
  await shootAll(page, 'notion-imported-page', async () => {
    await page.evaluate(() => renderNotes());
    await settled(page);
  });
  assert.deepEqual(errors, []);
});

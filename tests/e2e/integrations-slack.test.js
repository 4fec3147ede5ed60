// Slack in the page: the consent and the token exchange, the message browser (one at a time,
// channels and direct messages with their names), hostile message text, a message made into a
// task with its notes, and expired access.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { apiSample } from '../fixtures/api/read.js';
import { stored } from './fake-shell.js';
import { shootAll } from './tools-fixture.js';
import { CALLBACK, TODAY, openIntegrations, openWorkspace, shellRecord, toasts } from './workspace-fixture.js';

const b = useBrowser();
const sample = (name) => apiSample('slack', name);

const waitToast = (page, text) => page.locator('#toast-box .toast', { hasText: text }).first().waitFor();

const CONVERSATIONS = [
  ...sample('listTwoChannels').channels, // general, random
  { id: 'C0HOSTILE', name: '<img src=x onerror="window.__hit=1">', is_private: true },
  ...sample('listGroupDm').channels, // group DM with purpose
  ...sample('usersConversationsChannelsAndIms').channels.filter((c) => c.is_im),
];
const USERS = {
  U043H11ES4V: { ok: true, user: { id: 'U043H11ES4V', name: 'ann', real_name: 'Ann <i>Lee</i>' } },
  U012AB3CDE: sample('userWithRealName'),
  U061F7AUR: sample('userWithProfileNameOnly'),
};
const HOSTILE = [
  '&lt;script&gt;window.__hit="entity"&lt;/script&gt;',
  '<script>window.__hit="raw"</script>',
  '<img src=x onerror="window.__hit=\'img\'"> *bold* _it_ ~gone~',
  '"><svg onload=window.__hit=1> \'quotes\'',
  '<javascript:window.__hit=1|click me> <data:text/html,<script>alert(1)</script>|data> <JaVaScRiPt:alert(1)>',
  '<https://ok.example/"onmouseover="window.__hit=1|label> <!here> <@U043H11ES4V> <#C012AB3CD|general>',
];
const long = 'Review the quarterly roadmap with design, then write up the open questions for Friday\'s sync meeting.';
const HISTORY = [
  ...sample('historyTwoMessages').messages,
  sample('messagesBySubtype').channelJoinMessage,
  ...HOSTILE.map((text, i) => ({ type: 'message', user: 'U043H11ES4V', text, ts: `170000000${i}.000100` })),
  { type: 'message', user: 'U012AB3CDE', text: long, ts: '1709580000.000200' },
  { type: 'message', user: 'U012AB3CDE', text: '<@U043H11ES4V>', ts: '1709580060.000300' },
  { type: 'message', user: 'U012AB3CDE', text: 'Budget &amp; hiring for <#C012AB3CD|general>', ts: '1709580120.000400' },
];

function slackApi(over = {}) {
  return {
    'POST /oauth/exchange': ({ body }) => ({ json: JSON.parse(body).code === 'bad'
      ? { ok: false, error: 'invalid_code' }
      : { ok: true, access_token: 'xoxb-bot-not-used', authed_user: { id: 'U1', access_token: 'xoxp-user-secret' }, team: { id: 'T1', name: 'Team <X>' } } }),
    'GET /api/conversations.list': { json: { ok: true, channels: CONVERSATIONS } },
    'GET /api/users.info': ({ query }) => ({ json: USERS[query.user] ?? sample('errorUserNotFound') }),
    'GET /api/conversations.history': { json: { ok: true, messages: HISTORY } },
    ...over,
  };
}

const CONNECTED = { tokens: { kelt_slack_token: 'xoxp-1' }, storage: { kelt_slack_enabled: '1', kelt_slack_team: 'Acme' } };

test('the Slack switch sends the consent address with the user scopes; the returning link keeps the user token', async () => {
  const { page, calls, errors } = await openWorkspace(b, { api: slackApi() });
  await openIntegrations(page);
  await page.click('#cfg-integ-slack .cfg-switch');
  await page.waitForFunction(() => window.__shell.opened.length === 1);
  const consent = new URL((await shellRecord(page)).opened[0]);
  const state = await stored(page, 'kelt_oauth_state_slack');
  assert.equal(consent.origin + consent.pathname, 'https://slack.com/oauth/v2/authorize');
  assert.deepEqual(Object.fromEntries(consent.searchParams), {
    client_id: '123.456',
    user_scope: 'channels:read,channels:history,groups:read,groups:history,im:read,im:history,mpim:read,mpim:history,users:read',
    redirect_uri: CALLBACK,
    state,
  });
  assert.equal(await page.locator('#cfg-slack-status-text').textContent(), 'Waiting for authentication…');

  await page.evaluate((s) => window.__emitDeepLink(`kelto://oauth?code=good&state=${s}`), state);
  await waitToast(page, 'Slack connected: Team <X>');
  assert.equal(await page.locator('#cfg-slack-status-text').textContent(), '✓ Connected to Team <X>');
  assert.equal(await page.evaluate(() => window.__creds.get('kelt_slack_token')), 'xoxp-user-secret');
  assert.equal(await page.evaluate(() => SLACK_TEAM), 'Team <X>');
  assert.equal(await stored(page, 'kelt_slack_team'), 'Team <X>');
  const exchange = calls().filter((c) => c.path === '/oauth/exchange');
  assert.deepEqual(exchange.map((c) => JSON.parse(c.body)), [{ provider: 'slack', code: 'good', redirect_uri: CALLBACK }]);
  assert.ok(!(await page.content()).includes('xoxp-user-secret'));

  await page.evaluate((cb) => _handleSlackRedirect(`${cb}?code=bad&state=forged`), CALLBACK);
  await page.evaluate((cb) => _handleSlackRedirect(`${cb}?state=x`), CALLBACK);
  assert.equal(calls().filter((c) => c.path === '/oauth/exchange').length, 1, 'a forged state is not exchanged');
  await page.evaluate(([cb, s]) => _handleSlackRedirect(`${cb}?code=bad&state=${s}`), [CALLBACK, state]);
  await waitToast(page, 'Slack auth failed: invalid_code');
  assert.ok((await toasts(page)).includes('Slack auth failed — invalid response'));
  assert.equal(await page.evaluate(() => window.__creds.get('kelt_slack_token')), 'xoxp-user-secret');

  await page.click('#cfg-integ-slack .cfg-switch');
  await waitToast(page, 'Slack disconnected');
  assert.deepEqual([await page.evaluate(() => window.__creds.has('kelt_slack_token')), await stored(page, 'kelt_slack_enabled'), await stored(page, 'kelt_slack_team')],
    [false, null, null]);
  assert.deepEqual(errors, []);
});

test('"Browse Messages" twice leaves one browser: channels by name, then direct messages named once their users are known', async () => {
  const { page, calls, errors } = await openWorkspace(b, { ...CONNECTED, api: slackApi() });
  await openIntegrations(page);
  assert.equal(await page.locator('#cfg-slack-status-text').textContent(), '✓ Connected to Acme');
  await page.click('#cfg-slack-browse');
  await page.waitForSelector('#slack-overlay.open');
  await page.evaluate(() => openSlackBrowser());
  await page.waitForFunction(() => document.querySelectorAll('.slack-ch[data-user]')[0]?.textContent.includes('Ann'));
  assert.equal(await page.locator('#slack-overlay').count(), 1, 'one browser on screen');
  assert.equal(await page.locator('#slack-title').textContent(), 'Slack — Channels');
  assert.deepEqual(await page.locator('#slack-channels > *').allTextContents(), [
    '🔒 <img src=x onerror="window.__hit=1">', '# general', '# random', 'Direct Messages',
    '💬Group messaging with: @mara @kelto-bot @lee', '💬Ann <i>Lee</i>', '💬USLACKBOT',
  ]);
  assert.equal(await page.locator('#slack-overlay img, #slack-overlay i').count(), 0);
  const lookups = calls().filter((c) => c.path === '/api/users.info').map((c) => c.query.user);
  assert.ok(lookups.every((u) => u === 'U043H11ES4V' || u === 'USLACKBOT'), lookups.join());
  assert.equal(lookups.filter((u) => u === 'U043H11ES4V').length, 1, 'a name found once is not looked up again');
  const list = calls().find((c) => c.path === '/api/conversations.list');
  assert.deepEqual(list.query, { types: 'public_channel,private_channel,mpim,im', exclude_archived: 'true', limit: '200' });
  assert.equal(list.headers.authorization, 'Bearer xoxp-1');
  await page.waitForFunction(() => !document.querySelector('#slack-overlay .modal.genie-opening'));
  await shootAll(page, 'slack-channels', () => page.waitForSelector('#slack-overlay.open'));
  assert.equal(await page.evaluate(() => globalThis.__hit ?? null), null);
  assert.deepEqual(errors, []);
});

test('a conversation shows its plain messages with names and times, hostile text inert; a click makes a task with its notes', async () => {
  const { page, calls, errors } = await openWorkspace(b, { ...CONNECTED, api: slackApi() });
  await page.evaluate(() => openSlackBrowser());
  await page.waitForSelector('#slack-overlay.open');
  await page.click('.slack-ch:has-text("general")');
  await page.waitForSelector('.slack-msg');
  assert.equal(await page.locator('#slack-head').textContent(), '←#general');
  assert.deepEqual(calls().find((c) => c.path === '/api/conversations.history').query, { channel: 'C012AB3CD', limit: '30' });
  const rows = await page.locator('.slack-msg').evaluateAll((els) => els.map((el) => ({
    user: el.querySelector('.slack-msg-user').textContent,
    time: el.querySelector('.slack-msg-time').textContent.replace(/\u202f/g, ' '),
    text: el.querySelector('.slack-msg-text').textContent,
    elements: [...el.querySelector('.slack-msg-text').querySelectorAll('*')].map((n) => n.tagName),
    attrs: [...el.querySelector('.slack-msg-text').querySelectorAll('*')].flatMap((n) => [...n.attributes].map((a) => a.name)),
  })));
  assert.equal(rows.length, HISTORY.length - 1, 'the join message is left out');
  assert.deepEqual(rows.slice(0, 2).map((r) => [r.user, r.time]), [['Rosa Diaz', 'Nov 30 6:52 PM'], ['Build Bot', 'Dec 1 12:00 AM']]);
  assert.deepEqual(rows.slice(2, 8).map((r) => r.text), [
    '<script>window.__hit="entity"</script>',
    '<script>window.__hit="raw"</script>',
    '<img src=x onerror="window.__hit=\'img\'"> bold it gone',
    '"><svg onload=window.__hit=1> \'quotes\'',
    'click me <data:text/html,<script>alert(1)</script>|data> JaVaScRiPt:alert(1)',
    'label @here @Ann <i>Lee</i> #general',
  ]);
  assert.deepEqual(rows[4].elements, ['STRONG', 'EM', 'S']);
  for (const r of rows) {
    assert.ok(r.elements.every((t) => ['STRONG', 'EM', 'S'].includes(t)), JSON.stringify(r));
    assert.deepEqual(r.attrs, [], r.text);
  }
  await shootAll(page, 'slack-messages', () => page.waitForSelector('.slack-msg'));

  const row = (text) => page.locator('.slack-msg', { hasText: text });
  const cases = [
    [long.slice(0, 30), `${long.slice(0, 80)}…`, `From Slack #general — Rosa Diaz:\n\n${long}`],
    ['Budget & hiring', 'Budget & hiring for #general', 'From Slack #general — Rosa Diaz:\n\nBudget & hiring for #general'],
    ['window.__hit="entity"', '<script>window.__hit="entity"</script>', 'From Slack #general — Ann <i>Lee</i>:\n\n<script>window.__hit="entity"</script>'],
  ];
  for (const [hasText, title, notes] of cases) {
    await row(hasText).click();
    await page.waitForFunction((t) => S.tasks.some((x) => x.title === t), title);
    const task = JSON.parse(await stored(page, 'kelt_v2')).tasks.find((x) => x.title === title);
    assert.deepEqual([task.date, task.startTime, task.duration, task.completed, task.tags, task.notes], [TODAY, null, 25, false, [], notes], title);
    assert.ok(task.createdAt && task.updatedAt);
    assert.equal(await row(hasText).locator('.slack-msg-hint').textContent(), '✓ Task created');
    assert.equal(await row(hasText).evaluate((el) => getComputedStyle(el).pointerEvents), 'none');
  }
  const mentionOnly = page.locator('.slack-msg').nth(rows.findIndex((r) => r.text === '@Ann <i>Lee</i>'));
  await mentionOnly.click();
  await page.waitForFunction(() => S.tasks.some((x) => x.title === '' && x.notes?.startsWith('From Slack')));
  await waitToast(page, 'Task created from Slack message');
  const count = await page.evaluate(() => S.tasks.length);
  await page.evaluate(() => slackMsgToTask(0));
  await page.evaluate(() => slackMsgToTask(0));
  assert.equal(await page.evaluate(() => S.tasks.length), count + 1, 'a message already made into a task makes no second one');
  assert.equal(await page.evaluate(() => popUndo()), true, 'the task is undoable');

  await page.click('.slack-back');
  assert.equal(await page.locator('#slack-title').textContent(), 'Slack — Channels');
  assert.equal(await page.isVisible('#slack-channels'), true);
  await page.clock.runFor(2000);
  assert.equal(await page.evaluate(() => globalThis.__hit ?? null), null);
  assert.deepEqual(errors, []);
});

test('expired access drops the token; other errors are named; a failing conversation says so inside the browser', async () => {
  let listAnswer = { ok: false, error: 'ratelimited' };
  const { page, errors } = await openWorkspace(b, {
    ...CONNECTED,
    api: slackApi({
      'GET /api/conversations.list': () => ({ json: listAnswer }),
      'GET /api/conversations.history': { json: sample('errorChannelNotFound') },
    }),
  });
  await openIntegrations(page);
  await page.evaluate(() => openSlackBrowser());
  await waitToast(page, 'Could not load channels: ratelimited');
  assert.equal(await page.locator('#slack-overlay').count(), 0);

  listAnswer = { ok: true, channels: CONVERSATIONS.slice(0, 1) };
  await page.evaluate(() => openSlackBrowser());
  await page.click('.slack-ch:has-text("general")');
  await page.locator('#slack-messages', { hasText: 'Could not load messages: channel_not_found' }).waitFor();
  await page.evaluate(() => closeModal('slack-overlay'));

  listAnswer = sample('errorInvalidAuth');
  await page.evaluate(() => openSlackBrowser());
  await waitToast(page, 'Slack session expired — reconnect');
  assert.equal(await page.evaluate(() => window.__creds.has('kelt_slack_token')), false);
  assert.equal(await page.evaluate(() => SLACK_TOKEN), null);
  assert.equal(await page.locator('#cfg-slack-status-text').textContent(), 'Waiting for authentication…');
  await page.evaluate(() => openSlackBrowser());
  await waitToast(page, 'Connect to Slack first');
  assert.deepEqual(errors, []);
});

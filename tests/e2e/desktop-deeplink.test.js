// The page inside the desktop shell, with the stand-in of the shell's bridge (fake-shell.js): the desktop marker and
// corner button, browser sign-in, and the routing of `deep-link` events.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { shot } from './shots.js';
import { installFakeShell } from './fake-shell.js';

const b = useBrowser();

const CONFIG = {
  site: { signInPage: 'https://keltoplan.test/auth/desktop.html' },
  notion: { redirectUri: 'https://keltoplan.test/auth/callback.html' },
  slack: { redirectUri: 'https://keltoplan.test/auth/slack-callback.html' },
};

/**
 * Opens the planner with a stand-in bridge. `shell.open` false: the bridge has no `open`, so the
 * page must use the opener command; `shell.openFails`: opening the browser fails.
 */
async function openDesktop({ shell = {}, storage = {}, viewport } = {}) {
  const r = await b.open({
    clock: '2026-03-04T14:02:00-05:00',
    viewport,
    storage: { kelt_onboarded: '1', ...storage },
    prepare: async (ctx) => {
      await installFakeShell(ctx, { config: CONFIG, openMember: shell.open !== false, openFails: shell.openFails, listenThrows: shell.listenThrows });
      await ctx.addInitScript(() => {
        const record = Object.assign(window.__shell, { signIns: [], notion: [], slack: [] });
        // Later parts of the page, as stand-ins: the cloud client and the two consent handlers.
        window._fbAuth = {
          signInWithCustomToken: async (token) => {
            record.signIns.push(token);
            if (token === 'bad') throw new Error('The custom token format is incorrect.');
            return { user: { uid: 'u1' } };
          },
        };
        window._handleNotionRedirect = (url) => { record.notion.push(url); };
        window._handleSlackRedirect = (url) => { record.slack.push(url); };
      });
    },
  });
  await r.page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  // The consent handlers again over the page's own (which the start-up put on the global object):
  // here only the routing is under test.
  await r.page.evaluate(() => {
    window._handleNotionRedirect = (url) => { window.__shell.notion.push(url); };
    window._handleSlackRedirect = (url) => { window.__shell.slack.push(url); };
  });
  // The sign-in dialog of the accounts part, reduced to what the listener touches.
  await r.page.evaluate(() => {
    if (document.getElementById('auth-overlay')) return;
    document.body.insertAdjacentHTML('beforeend',
      '<div class="modal-overlay" id="auth-overlay"><div class="modal"><p id="auth-err"></p></div></div>');
  });
  return r;
}

const shell = (page) => page.evaluate(() => window.__shell);
const authErr = (page) => page.evaluate(() => document.getElementById('auth-err').textContent);
// A link arrives; page time then moves past whatever its handling waits for.
const emit = async (page, payload) => {
  await page.evaluate((p) => window.__emitDeepLink(p), payload);
  await page.clock.runFor(1000);
};

test('inside the shell the page is marked desktop-app and shows the 28 × 28 shortcuts button in the corner', async () => {
  const { page, errors } = await openDesktop();
  assert.ok(await page.evaluate(() => document.body.classList.contains('desktop-app')));
  assert.deepEqual((await shell(page)).invoked.map((c) => c.cmd).filter((c) => c !== 'platform_info'), ['deep_link_ready'],
    'the shell is told once the listener is in place');
  const btn = page.locator('.kbd-hint-btn');
  await btn.waitFor({ state: 'visible' });
  assert.equal(await page.locator('button[title="Keyboard shortcuts (?)"]').count(), 1, 'exactly one shortcuts button');
  assert.equal(await btn.textContent(), '?');
  assert.equal(await btn.getAttribute('title'), 'Keyboard shortcuts (?)');
  const box = await btn.boundingBox();
  assert.deepEqual([box.width, box.height], [28, 28]);
  assert.deepEqual([1200 - box.x - box.width, 800 - box.y - box.height], [16, 16]);
  assert.equal(await btn.evaluate((el) => getComputedStyle(el).borderRadius), '8px');
  const region = await page.evaluate(() => {
    const style = (el) => getComputedStyle(el).getPropertyValue('-webkit-app-region') || getComputedStyle(el).getPropertyValue('app-region');
    return { header: style(document.getElementById('app-header')), button: style(document.getElementById('today-btn')) };
  });
  assert.deepEqual(region, { header: 'drag', button: 'no-drag' });
  await shot(page, 'desktop-1200');

  await btn.click();
  await page.waitForFunction(() => document.getElementById('help-overlay')?.classList.contains('open'));
  assert.equal(await page.locator('#help-tabs [data-tab="shortcuts"]').getAttribute('class').then((c) => /active/.test(c)), true);
  await page.clock.runFor(1000);
  await shot(page, 'desktop-help');
  assert.deepEqual(errors, []);
});

test('the corner button sits clear of the layout at 900 × 600', async () => {
  const { page, errors } = await openDesktop({ viewport: { width: 900, height: 600 } });
  const box = await page.locator('.kbd-hint-btn').boundingBox();
  assert.deepEqual([900 - box.x - box.width, 600 - box.y - box.height], [16, 16]);
  await shot(page, 'desktop-900');
  assert.deepEqual(errors, []);
});

test('in a plain browser there is no desktop marker and no corner button', async () => {
  const { page, errors } = await b.open({ storage: { kelt_onboarded: '1' } });
  await page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  assert.equal(await page.evaluate(() => document.body.classList.contains('desktop-app')), false);
  assert.equal(await page.locator('button[title="Keyboard shortcuts (?)"]').count(), 0);
  assert.deepEqual(errors, []);
});

test('a code goes to the integration whose pending state it carries, with code and state URL-encoded', async () => {
  const { page, logs, errors } = await openDesktop({
    storage: { kelt_oauth_state_notion: 'N-1', kelt_oauth_state_slack: 'S 2/3' },
  });
  const cases = [
    // [payload, expected Notion calls, expected Slack calls]
    ['kelto://cb?code=abc&state=N-1', [`${CONFIG.notion.redirectUri}?code=abc&state=N-1`], []],
    ['"kelto://cb?code=a%2Fb+c&state=S%202%2F3"', [], [`${CONFIG.slack.redirectUri}?code=a%2Fb%20c&state=S%202%2F3`]],
    [' ["kelto://cb?code=x&state=N-1"] ', [`${CONFIG.notion.redirectUri}?code=x&state=N-1`], []],
    [{ urls: ['kelto://cb?code=y&state=N-1', 'kelto://other'] }, [`${CONFIG.notion.redirectUri}?code=y&state=N-1`], []],
    ['cb?code=z&state=N-1', [`${CONFIG.notion.redirectUri}?code=z&state=N-1`], []],
  ];
  for (const [payload, notion, slack] of cases) {
    await page.evaluate(() => { window.__shell.notion = []; window.__shell.slack = []; });
    await emit(page, payload);
    const s = await shell(page);
    assert.deepEqual([s.notion, s.slack], [notion, slack], JSON.stringify(payload));
  }
  assert.ok(logs.some((l) => l.includes('[DeepLink]') && l.includes('state: N-1')), logs.join('\n'));
  assert.deepEqual(errors, []);
});

test('a code with no matching or missing state only leaves a warning; links without parameters are ignored', async () => {
  const { page, logs, errors } = await openDesktop({ storage: { kelt_oauth_state_notion: 'N-1' } });
  for (const payload of ['kelto://cb?code=abc&state=forged', 'kelto://cb?code=abc', 'kelto://cb?state=N-1',
    'kelto://nothing', '', '[]', '""', { urls: [] }, { urls: [42] }, 17, null]) {
    await emit(page, payload);
  }
  const s = await shell(page);
  assert.deepEqual([s.notion, s.slack, s.signIns], [[], [], []]);
  assert.ok(logs.some((l) => l.startsWith('warning:') && l.includes('[DeepLink]')), logs.join('\n'));
  assert.ok(logs.some((l) => l.includes('[DeepLink]') && l.includes('state: none')));
  assert.ok(!logs.some((l) => l.includes('abc')), 'the code itself is never logged');
  assert.deepEqual(errors, []);
});

test('a custom token counts only while a browser sign-in is outstanding, and then wins over a code', async () => {
  const { page, errors } = await openDesktop({ storage: { kelt_oauth_state_notion: 'N-1' } });
  await emit(page, 'kelto://auth?customToken=early');
  assert.deepEqual((await shell(page)).signIns, [], 'no sign-in was started');

  await page.evaluate(() => _desktopBrowserAuth());
  assert.deepEqual((await shell(page)).opened, [CONFIG.site.signInPage]);
  assert.equal(await authErr(page), "Sign-in opened in your browser. You'll be redirected back automatically.");

  await page.evaluate(() => document.getElementById('auth-overlay').classList.add('open'));
  await emit(page, 'kelto://auth?customToken=tok-1&code=abc&state=N-1');
  const s = await shell(page);
  assert.deepEqual(s.signIns, ['tok-1']);
  assert.deepEqual(s.notion, [], 'the code is ignored');
  await page.waitForFunction(() => !document.getElementById('auth-overlay').classList.contains('open'));
  await page.locator('#toast-box .toast', { hasText: 'Signed in successfully!' }).waitFor();

  await emit(page, 'kelto://auth?customToken=again');
  assert.deepEqual((await shell(page)).signIns, ['tok-1'], 'the outstanding mark was cleared');
  assert.deepEqual(errors, []);
});

test('a failed custom-token sign-in shows its message in the sign-in error line', async () => {
  const { page, errors } = await openDesktop();
  await page.evaluate(() => _desktopBrowserAuth());
  await emit(page, 'kelto://auth?customToken=bad');
  assert.equal(await authErr(page), 'Sign-in failed: The custom token format is incorrect.');
  assert.deepEqual(errors, []);
});

test('browser sign-in falls back to the opener command, and a failure names the page to visit', async () => {
  const viaCommand = await openDesktop({ shell: { open: false } });
  await viaCommand.page.evaluate(() => _desktopBrowserAuth());
  const invoked = (await shell(viaCommand.page)).invoked;
  assert.deepEqual(invoked.filter((c) => c.cmd === 'opener_open'), [{ cmd: 'opener_open', args: { path: CONFIG.site.signInPage } }]);

  const failing = await openDesktop({ shell: { openFails: true } });
  await failing.page.evaluate(() => _desktopBrowserAuth());
  assert.equal(await authErr(failing.page), `Could not open browser. Visit ${CONFIG.site.signInPage} to sign in.`);
  await emit(failing.page, 'kelto://auth?customToken=tok');
  assert.deepEqual((await shell(failing.page)).signIns, [], 'a sign-in that never opened is not outstanding');
  assert.deepEqual([...viaCommand.errors, ...failing.errors], []);
});

test('a shell that refuses the listener leaves a warning and a working page', async () => {
  const { page, logs, errors } = await openDesktop({ shell: { listenThrows: true } });
  assert.ok(logs.some((l) => l.startsWith('warning:') && l.includes('[DeepLink]')), logs.join('\n'));
  assert.ok(await page.evaluate(() => document.body.classList.contains('desktop-app')));
  assert.deepEqual(errors, []);
});

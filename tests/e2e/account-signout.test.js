// Sign-out: pending changes are uploaded first (or the user is asked), then every local key,
// all three integration tokens and the data go and the page starts afresh.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { useFakeCloud, cloudConfig, secretsIn, useFakeCloudForFile, PASSWORD } from './account-fakes.js';

const b = useBrowser();
const fake = useFakeCloudForFile();

const STORAGE = {
  kelt_v2: JSON.stringify({ tasks: [{ id: 't1', title: 'Keep me', date: '2026-04-15', duration: 30, tags: [], completed: false }], tags: [] }),
  kelt_cfg: JSON.stringify({ themeId: 'ocean', lightMode: true }),
  kelt_gcal_enabled: '1',
  kelt_notion_enabled: '1',
  kelt_slack_enabled: '1',
  kelt_streak: '{"count":4}',
};

/** Signed in, inside a stand-in shell that records credential commands across the reload. */
async function openSignedIn() {
  const user = fake.addUser({ email: 'ada@example.com', password: PASSWORD, displayName: 'Ada' });
  const config = cloudConfig(fake);
  const env = await b.open({
    storage: STORAGE,
    prepare: async (ctx) => {
      await useFakeCloud(ctx, fake, { config });
      await ctx.addInitScript((cfg) => {
        const log = (entry) => sessionStorage.setItem('__cred', JSON.stringify([...JSON.parse(sessionStorage.getItem('__cred') || '[]'), entry]));
        window.__KELTO__ = {
          config: cfg,
          invoke: async (cmd, args) => {
            if (cmd.startsWith('credential_')) log([cmd, args?.key]);
            return null;
          },
          listen: () => Promise.resolve(() => {}),
          open: async () => {},
        };
      }, config);
    },
  });
  const { page } = env;
  await page.waitForFunction(() => firebaseReady());
  await page.evaluate(([e, p]) => _fbAuth.signInWithEmailAndPassword(e, p).then(() => undefined), [user.email, PASSWORD]);
  await page.waitForSelector('#profile-pill');
  await page.evaluate(() => sessionStorage.removeItem('__cred'));
  return env;
}

/** Records which keys were stored when the page went away (read back after the reload). */
const watchUnload = (page) => page.evaluate(() => addEventListener('pagehide', () => {
  sessionStorage.setItem('__keysAtUnload', JSON.stringify(Object.keys(localStorage).filter((k) => k.startsWith('kelt_'))));
}));

test('after sign-out no key and no token is left and the planner starts with defaults', async () => {
  const { page, logs, errors } = await openSignedIn();
  await watchUnload(page);
  const reloaded = page.waitForEvent('load');
  await page.click('#profile-pill');
  await page.click('#acct-signout');
  await page.waitForSelector('.toast:has-text("Signed out — app reset to defaults")');
  await reloaded;
  await page.waitForFunction(() => document.getElementById('auth-signin-btn'));
  const after = await page.evaluate(() => ({
    keys: JSON.parse(sessionStorage.getItem('__keysAtUnload')),
    creds: JSON.parse(sessionStorage.getItem('__cred') || '[]').filter(([cmd]) => cmd === 'credential_delete').map(([, k]) => k).sort(),
    tasks: S.tasks.length,
    theme: CFG.themeId === CFG_DEFAULTS.themeId && CFG.lightMode === CFG_DEFAULTS.lightMode,
    user: _fbUser,
  }));
  assert.deepEqual(after, { keys: [], creds: ['kelt_gcal_token', 'kelt_notion_token', 'kelt_slack_token'], tasks: 0, theme: true, user: null });
  assert.deepEqual(errors, []);
  assert.deepEqual(secretsIn(logs, fake, [PASSWORD]), []);
});

test('with a change not yet in the cloud, sign-out asks first and Cancel keeps everything', async () => {
  const { page, logs } = await openSignedIn();
  // The sync side, as a stand-in: the upload fails and a change stays unsynced.
  await page.evaluate(() => {
    window.__uploads = 0;
    window.syncToCloud = async () => { window.__uploads++; return false; };
    window._hasUnsyncedChanges = () => true;
  });
  await page.click('#profile-pill');
  await page.click('#acct-signout');
  await page.waitForSelector('#signout-confirm-overlay.open');
  assert.equal(await page.textContent('#signout-confirm-text'), "Some changes haven't synced yet. Sign out and discard them?");
  assert.equal(await page.evaluate(() => window.__uploads), 1);
  await page.click('#signout-cancel');
  await page.waitForFunction(() => !document.querySelector('#signout-confirm-overlay.open'));
  assert.deepEqual(await page.evaluate(() => [Boolean(_fbUser), S.tasks.length, localStorage.getItem('kelt_gcal_enabled')]), [true, 1, '1']);

  await watchUnload(page);
  const reloaded = page.waitForEvent('load');
  await page.click('#profile-pill');
  await page.click('#acct-signout');
  await page.click('#signout-discard');
  await reloaded;
  await page.waitForFunction(() => document.getElementById('auth-signin-btn'));
  assert.deepEqual(await page.evaluate(() => JSON.parse(sessionStorage.getItem('__keysAtUnload'))), []);
  assert.deepEqual(secretsIn(logs, fake, [PASSWORD]), []);
});

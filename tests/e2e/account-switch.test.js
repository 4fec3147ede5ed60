// A change of user within one run: the guard that empties the first account's data before the
// second's document is read, the recovery of data under an earlier user id, and the desktop's
// sign-in links (with a stand-in of the shell's bridge).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { useFakeCloud, cloudConfig, secretsIn, useFakeCloudForFile, PASSWORD } from './account-fakes.js';

const b = useBrowser();
const fake = useFakeCloudForFile();

const STAMP = '2026-04-01T09:00:00.000Z';
const item = (i) => ({ id: `t${i}`, title: `Task ${i}`, date: '2026-04-15', duration: 30, tags: [], completed: false, createdAt: STAMP, updatedAt: STAMP });
const page_ = (i) => ({ id: `p${i}`, title: `Page ${i}`, content: 'text', folderId: null, createdAt: STAMP, updatedAt: STAMP });

async function openWithCloud(storage = {}) {
  const env = await b.open({ storage, prepare: (ctx) => useFakeCloud(ctx, fake) });
  await env.page.waitForFunction(() => firebaseReady());
  return env;
}

const signIn = (page, email) => page.evaluate(([e, p]) => _fbAuth.signInWithEmailAndPassword(e, p).then(() => undefined), [email, PASSWORD]);

test('a second user without reload: the first one\'s data is gone before the second document is read', async () => {
  const first = fake.addUser({ email: 'first@example.com', password: PASSWORD });
  const second = fake.addUser({ email: 'second@example.com', password: PASSWORD, emailVerified: true });
  const { page, logs, errors } = await openWithCloud({
    kelt_v2: JSON.stringify({ tasks: [item(1), item(2)], tags: [], notes: { folders: [], pages: [page_(1)] } }),
    kelt_ratings: '{"2026-04-14":4}',
    kelt_streak: '{"count":3}',
  });
  await signIn(page, first.email);
  await page.waitForFunction((uid) => _fbPrevUid === uid, first.localId);
  assert.equal(await page.evaluate(() => S.tasks.length), 2);

  const read = fake.holdRead(`users/${second.localId}`);
  await signIn(page, second.email);
  await read.arrived;
  const seen = await page.evaluate(() => ({
    tasks: S.tasks.length,
    pages: S.notes.pages.length,
    stored: JSON.parse(localStorage.getItem('kelt_v2')).tasks.length,
    removed: ['kelt_last_modified', 'kelt_ratings', 'kelt_streak'].filter((k) => localStorage.getItem(k) !== null),
    pomo: [S.pomo.mode, S.pomo.sessions, S.pomo.running],
  }));
  read.release();
  assert.deepEqual(seen, { tasks: 0, pages: 0, stored: 0, removed: [], pomo: ['work', 0, false] });
  await page.waitForFunction((uid) => _fbPrevUid === uid, second.localId);
  assert.deepEqual(errors, []);
  assert.deepEqual(secretsIn(logs, fake, [PASSWORD]), []);
});

test('data under an earlier id is recovered for a verified e-mail only', async () => {
  for (const verified of [true, false]) {
    fake.reset();
    const email = 'same@example.com';
    fake.docs.set('users/old-1', { email, tasks: Array.from({ length: 12 }, (_, i) => item(i)), notes: { folders: [], pages: [1, 2, 3].map(page_) } });
    fake.docs.set('users/old-2', { email, tasks: [item(99)], notes: { folders: [], pages: [] } });
    const user = fake.addUser({ email, password: PASSWORD, emailVerified: verified });
    const { page, logs } = await openWithCloud();
    await signIn(page, email);
    await page.waitForFunction((uid) => _fbPrevUid === uid, user.localId);
    if (verified) {
      await page.waitForSelector('.toast:has-text("Account data restored successfully")');
      const doc = fake.docs.get(`users/${user.localId}`);
      assert.deepEqual([doc.tasks.length, doc.notes.pages.length, doc.email, doc.migratedFrom, typeof doc.migratedAt.serverTimestamp],
        [12, 3, email, 'old-1', 'string']);
    } else {
      assert.equal(await page.evaluate(() => _checkUidMigration()), false);
      await page.waitForFunction(() => _syncState === 'idle' && typeof _syncUnsub === 'function');
      const doc = fake.docs.get(`users/${user.localId}`);
      assert.deepEqual([doc?.tasks.length, doc?.migratedFrom], [0, undefined], 'its own, empty document only');
      assert.deepEqual(fake.requests.filter((r) => r.op === 'query'), [], 'no search by e-mail');
    }
    assert.deepEqual(secretsIn(logs, fake, [PASSWORD]), []);
  }
});

/** The planner inside a stand-in of the desktop shell, configured for the fakes. */
async function openDesktop() {
  const config = { ...cloudConfig(fake), site: { signInPage: 'https://keltoplan.test/auth/desktop.html' } };
  const env = await b.open({
    prepare: async (ctx) => {
      await useFakeCloud(ctx, fake, { config });
      await ctx.addInitScript((cfg) => {
        const listeners = [];
        window.__opened = [];
        window.__KELTO__ = {
          config: cfg,
          invoke: async () => null,
          listen: (event, handler) => { if (event === 'deep-link') listeners.push(handler); return Promise.resolve(() => {}); },
          open: async (url) => { window.__opened.push(url); },
        };
        window.__emitDeepLink = (url) => listeners.forEach((h) => h(url));
      }, config);
    },
  });
  await env.page.waitForFunction(() => firebaseReady());
  return env;
}

test('a sign-in link counts only while a browser sign-in is pending', async () => {
  const user = fake.addUser({ email: 'desk@example.com', password: PASSWORD, displayName: 'Desk User' });
  const token = fake.customToken(user.localId);
  const { page, logs, errors } = await openDesktop();
  const link = `kelto://auth?customToken=${encodeURIComponent(token)}`;

  const ignored = page.waitForEvent('console', { predicate: (m) => m.text().includes('Sign-in link ignored') });
  await page.evaluate((l) => __emitDeepLink(l), link);
  await ignored;
  assert.ok(logs.some((l) => l.includes('[DeepLink] Sign-in link ignored')));
  assert.equal(await page.evaluate(() => _fbUser), null);
  assert.deepEqual(fake.requests.filter((r) => r.op === 'accounts:signInWithCustomToken'), []);

  await page.click('#auth-signin-btn');
  await page.click('#auth-google');
  await page.waitForFunction(() => document.getElementById('auth-err').textContent.startsWith('Sign-in opened in your browser.'));
  assert.deepEqual(await page.evaluate(() => window.__opened), ['https://keltoplan.test/auth/desktop.html']);
  await page.evaluate((l) => __emitDeepLink(l), link);
  await page.waitForSelector('.toast:has-text("Signed in successfully!")');
  await page.waitForFunction(() => !document.querySelector('#auth-overlay.open'));
  await page.waitForFunction(() => document.querySelector('.acct-pill-name')?.textContent === 'Desk User');
  assert.deepEqual(errors, []);
  assert.deepEqual(secretsIn(logs, fake, [PASSWORD]), []);
});

test('after an account switch an undo brings nothing of the first account into the second, whose plan was backed up first', async () => {
  const first = fake.addUser({ email: 'one@example.com', password: PASSWORD });
  const second = fake.addUser({ email: 'two@example.com', password: PASSWORD });
  fake.putDoc(`users/${second.localId}`, { tasks: [item(9)], tags: [], notes: { folders: [], pages: [] }, updatedAt: { __serverTimestamp: true } });
  const { page, errors } = await openWithCloud({ kelt_v2: JSON.stringify({ tasks: [item(1), item(2)], tags: [], notes: { folders: [], pages: [] } }) });
  await signIn(page, first.email);
  await page.waitForFunction((uid) => _fbPrevUid === uid && _syncState === 'idle', first.localId);
  await page.evaluate(async () => {
    const store = await import('/core/task-store.js');
    store.updateTask('edit', S.tasks.find((t) => t.id === 't1'), (x) => { x.title = 'Edited under the first account'; });
  });
  await page.waitForFunction(() => !_hasUnsyncedChanges());
  await signIn(page, second.email);
  await page.waitForFunction((uid) => _fbPrevUid === uid && S.tasks.some((t) => t.id === 't9') && !_hasUnsyncedChanges(), second.localId);
  const backup = await page.evaluate(() => JSON.parse(JSON.parse(localStorage.getItem('kelt_backup_before_replace')).keys.kelt_v2).tasks.map((t) => t.title));
  assert.deepEqual(backup, ['Edited under the first account', 'Task 2'], 'the first plan, kept in the browser');
  assert.equal(await page.evaluate(() => popUndo()), false, 'nothing to undo');
  await page.waitForFunction(() => !_hasUnsyncedChanges());
  assert.deepEqual(await page.evaluate(() => S.tasks.map((t) => t.id)), ['t9']);
  assert.deepEqual(fake.docs.get(`users/${second.localId}`).tasks.map((t) => t.id), ['t9']);
  assert.deepEqual(errors, []);
});

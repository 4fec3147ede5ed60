// Cloud sync between devices of one user: two or three browser contexts signed in to the same
// account against the local fake store. Contexts go offline, clocks run fast or slow, and every
// row checks that nothing added is lost anywhere and that deletions stay.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { useFakeCloud, useFakeCloudForFile, PASSWORD, secretsIn } from './account-fakes.js';

const b = useBrowser({ sources: true });
const fake = useFakeCloudForFile();

const DAY = '2026-04-15';
const OLD = '2026-04-01T09:00:00.000Z';
const MIN = 60_000;
const task = (id, title = `Task ${id}`, extra = {}) => ({
  id, title, date: DAY, startTime: '09:00', duration: 30, tags: [], completed: false, createdAt: OLD, updatedAt: OLD, ...extra,
});
const planner = (tasks, pages = []) => JSON.stringify({ tasks, tags: [], notes: { folders: [], pages } });

/**
 * A device: a fresh context, optionally with local data and a clock `skew` ms off the real time,
 * signed in as `user` and synced.
 */
async function device(user, { storage, skew } = {}) {
  const env = await b.open({
    storage,
    clock: skew === undefined ? undefined : Date.now() + skew,
    prepare: (ctx) => useFakeCloud(ctx, fake),
  });
  await env.page.waitForFunction(() => firebaseReady());
  await env.page.evaluate(([e, p]) => _fbAuth.signInWithEmailAndPassword(e, p).then(() => undefined), [user.email, PASSWORD]);
  await settled(env.page);
  return env;
}

/** Signed in, listening, and nothing waiting to go up. */
const settled = (page) => page.waitForFunction(() => _fbUser && typeof _syncUnsub === 'function'
  && _syncState === 'idle' && !_hasUnsyncedChanges());

/** One change through the task store, as the views make it. */
const op = (page, name, a = {}) => page.evaluate(async ([name, a]) => {
  const store = await import('/core/task-store.js');
  const t = S.tasks.find((x) => x.id === a.id);
  if (name === 'add') store.addTask('create', { ...mk(a.title ?? `Task ${a.id}`, '', '2026-04-15', '10:00', 30), id: a.id });
  if (name === 'edit') store.updateTask('edit', t, (x) => { x.title = a.title; });
  if (name === 'drop') store.updateTask('drop', t, (x) => { x.startTime = a.startTime; });
  if (name === 'delete') store.writeTasks('delete', () => void _softDeleteTask(a.id));
  if (name === 'undo') popUndo();
}, [name, a]);

/** The tasks a person sees, as "id:title@start", sorted. */
const shown = (page) => page.evaluate(() => S.tasks.filter((t) => !t._deleted).map((t) => `${t.id}:${t.title}@${t.startTime}`).sort());

/** Waits until every device shows exactly `want` (sorted "id:title@start" lines). */
async function converge(devices, want) {
  const sorted = [...want].sort();
  for (const d of devices) {
    await d.page.waitForFunction((w) => {
      const got = S.tasks.filter((t) => !t._deleted).map((t) => `${t.id}:${t.title}@${t.startTime}`).sort();
      return JSON.stringify(got) === JSON.stringify(w) && !_hasUnsyncedChanges();
    }, sorted, { timeout: 30_000 }).catch(async () => assert.deepEqual(await shown(d.page), sorted));
  }
}

/** Two devices of one user that share tasks t1 and t2. */
async function twoDevices(opts = {}) {
  const user = fake.addUser({ email: 'sam@example.com', password: PASSWORD });
  const a = await device(user, { storage: { kelt_v2: planner([task('t1'), task('t2')]), kelt_last_modified: String(Date.now()) }, skew: opts.skewA });
  const b2 = await device(user, { skew: opts.skewB });
  await converge([a, b2], ['t1:Task t1@09:00', 't2:Task t2@09:00']);
  return { user, a, b: b2 };
}

const offline = async (...devices) => {
  for (const d of devices) {
    await d.context.setOffline(true);
    await d.page.waitForSelector('#offline-banner');
  }
};
const online = async (...devices) => {
  for (const d of devices) {
    await d.context.setOffline(false);
    await d.page.waitForSelector('.toast:has-text("Back online — changes synced")');
  }
};

test('edits made offline on both devices all arrive on both', async () => {
  const { a, b: b2 } = await twoDevices();
  await offline(a, b2);
  assert.ok(await a.page.isVisible('#offline-banner:has-text("Offline — changes saved locally")'));
  await op(a.page, 'add', { id: 'a1' });
  await op(a.page, 'edit', { id: 't1', title: 'Edited on A' });
  await op(b2.page, 'add', { id: 'b1' });
  await op(b2.page, 'edit', { id: 't2', title: 'Edited on B' });
  await online(a, b2);
  await converge([a, b2], ['t1:Edited on A@09:00', 't2:Edited on B@09:00', 'a1:Task a1@10:00', 'b1:Task b1@10:00']);
  await a.page.waitForSelector('#offline-banner', { state: 'detached' });
});

test('a block dragged offline keeps its new time when the other device edited something else', async () => {
  const { a, b: b2 } = await twoDevices();
  await offline(a);
  await op(a.page, 'drop', { id: 't1', startTime: '11:00' });
  await op(b2.page, 'edit', { id: 't2', title: 'Renamed on B' });
  await settled(b2.page);
  await online(a);
  await converge([a, b2], ['t1:Task t1@11:00', 't2:Renamed on B@09:00']);
});

test('concurrent edits of one task end the same on both, the later change winning even on a slow clock', async () => {
  const { a, b: b2 } = await twoDevices({ skewA: 5 * MIN, skewB: -5 * MIN });
  await op(a.page, 'edit', { id: 't1', title: 'A, fast clock' });
  await converge([a, b2], ['t1:A, fast clock@09:00', 't2:Task t2@09:00']);
  // B saw A's copy, so its change is the later one although its clock is ten minutes behind.
  await op(b2.page, 'edit', { id: 't1', title: 'B, slow clock' });
  await converge([a, b2], ['t1:B, slow clock@09:00', 't2:Task t2@09:00']);
  // Both at once: whichever copy wins, both devices show the same one.
  await Promise.all([op(a.page, 'edit', { id: 't2', title: 'A' }), op(b2.page, 'edit', { id: 't2', title: 'B' })]);
  await settled(a.page);
  await settled(b2.page);
  const [sa, sb] = [await shown(a.page), await shown(b2.page)];
  const t2 = sa.find((l) => l.startsWith('t2:'));
  assert.ok(['t2:A@09:00', 't2:B@09:00'].includes(t2), t2);
  await converge([a, b2], sa);
  assert.deepEqual(sb.length, 2);
});

// [row, first device's change, second device's change, what both show afterwards]
const DELETE_ROWS = [
  ['edit, then a delete made after seeing it', ['edit', { id: 't1', title: 'Edited' }], ['delete', { id: 't1' }], ['t2:Task t2@09:00']],
  ['a delete, then an edit made offline before it', ['delete', { id: 't1' }], ['edit', { id: 't1', title: 'Edited offline' }], ['t2:Task t2@09:00']],
];

for (const [row, first, second, want] of DELETE_ROWS) {
  test(`a deleted task stays deleted: ${row}`, async () => {
    const { a, b: b2 } = await twoDevices();
    if (row.includes('offline')) {
      await offline(b2);
      await op(b2.page, ...second); // made first, while away
      await op(a.page, ...first);
      await settled(a.page);
      await online(b2);
    } else {
      await op(a.page, ...first);
      await converge([a, b2], ['t1:Edited@09:00', 't2:Task t2@09:00']);
      await op(b2.page, ...second);
    }
    await converge([a, b2], want);
    const doc = fake.docs.get(`users/${(await a.page.evaluate(() => _fbUser.uid))}`);
    assert.equal(doc.tasks.find((x) => x.id === 't1')?._deleted, true, 'the cloud keeps the deletion mark');
  });
}

test('a note page deleted on one device does not come back from a device that still held it', async () => {
  const user = fake.addUser({ email: 'pat@example.com', password: PASSWORD });
  const page1 = { id: 'p1', title: 'Shared page', content: 'text', folderId: null, tags: [], createdAt: OLD, updatedAt: OLD };
  const seed = { kelt_v2: planner([task('t1')], [page1]), kelt_last_modified: String(Date.now()) };
  const a = await device(user, { storage: seed });
  const b2 = await device(user);
  await b2.page.waitForFunction(() => S.notes.pages.some((p) => p.id === 'p1' && !p._deleted));
  await offline(b2);
  await a.page.evaluate(() => deleteNote('p1'));
  await settled(a.page);
  await op(b2.page, 'add', { id: 'b1' }); // B uploads the moment it is back, still holding the page
  await online(b2);
  await converge([a, b2], ['t1:Task t1@09:00', 'b1:Task b1@10:00']);
  for (const d of [a, b2]) {
    assert.deepEqual(await d.page.evaluate(() => S.notes.pages.filter((p) => !p._deleted).map((p) => p.id)), [], 'the page stays deleted');
  }
});

test('undo after a merge takes back only the local change and keeps what arrived meanwhile', async () => {
  const { a, b: b2 } = await twoDevices();
  await op(b2.page, 'edit', { id: 't1', title: 'Oops' });
  await converge([a, b2], ['t1:Oops@09:00', 't2:Task t2@09:00']);
  await op(a.page, 'add', { id: 'a2' });
  await converge([a, b2], ['t1:Oops@09:00', 't2:Task t2@09:00', 'a2:Task a2@10:00']);
  await op(b2.page, 'undo');
  await converge([a, b2], ['t1:Task t1@09:00', 't2:Task t2@09:00', 'a2:Task a2@10:00']);
});

test('a device with old data and a fast clock signing in merges before it uploads', async () => {
  const user = fake.addUser({ email: 'kim@example.com', password: PASSWORD });
  const a = await device(user, { storage: { kelt_v2: planner([task('t1'), task('a1')]), kelt_last_modified: String(Date.now()) } });
  await op(a.page, 'edit', { id: 't1', title: 'Newer on A' });
  await settled(a.page);
  // Its clock runs five minutes fast, so its last change looks newer than the cloud's.
  const stale = await device(user, {
    skew: 5 * MIN,
    storage: { kelt_v2: planner([task('t1', 'Old copy'), task('c1', 'Only on C')]), kelt_last_modified: String(Date.now() + 5 * MIN) },
  });
  await converge([a, stale], ['t1:Newer on A@09:00', 'a1:Task a1@09:00', 'c1:Only on C@09:00']);
});

test('signing out and in as someone else carries nothing across accounts', async () => {
  const first = fake.addUser({ email: 'one@example.com', password: PASSWORD });
  const second = fake.addUser({ email: 'two@example.com', password: PASSWORD });
  fake.putDoc(`users/${second.localId}`, { tasks: [task('s1', 'Second’s task')], tags: [], notes: { folders: [], pages: [] }, updatedAt: { __serverTimestamp: true } });
  const a = await device(first, { storage: { kelt_v2: planner([task('f1', 'First’s task')]), kelt_last_modified: String(Date.now()) } });
  await Promise.all([a.page.waitForEvent('load'), a.page.evaluate(() => authSignOut())]);
  await a.page.waitForFunction(() => firebaseReady() && !_fbUser);
  assert.deepEqual(await shown(a.page), []);
  await a.page.evaluate(([e, p]) => _fbAuth.signInWithEmailAndPassword(e, p).then(() => undefined), [second.email, PASSWORD]);
  await settled(a.page);
  assert.deepEqual(await shown(a.page), ['s1:Second’s task@09:00']);
  assert.deepEqual(fake.docs.get(`users/${second.localId}`).tasks.map((x) => x.id), ['s1']);
  assert.deepEqual(fake.docs.get(`users/${first.localId}`).tasks.map((x) => x.id), ['f1']);
  assert.deepEqual(secretsIn(a.logs, fake, [PASSWORD]), []);
});

test('with the editor open a remote change waits behind the pending dot and lands when it closes', async () => {
  const { a, b: b2 } = await twoDevices();
  await b2.page.evaluate(() => openTaskModal('t1'));
  await op(a.page, 'edit', { id: 't2', title: 'While B edits' });
  await b2.page.waitForFunction(() => _syncState === 'pending');
  const dot = await b2.page.$eval('#auth-sync-dot', (el) => [el.className, el.title]);
  assert.deepEqual(dot, ['auth-sync-dot pending', 'Update ready — will apply when you close this window']);
  assert.deepEqual(await shown(b2.page), ['t1:Task t1@09:00', 't2:Task t2@09:00'], 'nothing changed under the dialog');
  await b2.page.evaluate(() => closeModal('task-overlay'));
  await converge([b2], ['t1:Task t1@09:00', 't2:While B edits@09:00']);
  await b2.page.waitForSelector('#synced-indicator');
  assert.equal(await b2.page.$eval('#auth-sync-dot', (el) => el.title), 'Synced ✓');
});

test('an older cloud version is ignored and the cloud tag list replaces the local one', async () => {
  const { a } = await twoDevices();
  const got = await a.page.evaluate(() => {
    const last = _lastAppliedCloudTs;
    applyRemoteData({ updatedAt: last - 1000, tasks: [], tags: [{ id: 'old', name: 'Old', color: '#888888' }] });
    const ignored = S.tags.map((t) => t.id);
    applyRemoteData({ updatedAt: last + 1000, tags: [{ id: 'cloud', name: 'Cloud', color: '#4285f4' }] });
    return { ignored, tags: S.tags.map((t) => t.id), tasks: S.tasks.length };
  });
  assert.notDeepEqual(got.ignored, ['old']);
  assert.deepEqual([got.tags, got.tasks], [['cloud'], 2]);
});

test('coming back online says "Back online" only after the sync worked; a refused write says why, once', async () => {
  const { a } = await twoDevices();
  await offline(a);
  fake.refuseNext('get', 'unavailable', 'backend unreachable');
  await a.context.setOffline(false);
  await a.page.waitForSelector('.toast:has-text("Cloud sync failed — using local data")');
  assert.equal(await a.page.isVisible('.toast:has-text("Back online")'), false);
  assert.equal(await a.page.$eval('#auth-sync-dot', (el) => el.className), 'auth-sync-dot offline');

  await a.page.evaluate(() => { S.notes.pages.push({ id: 'big', title: 'Big', content: 'x'.repeat(1_100_000), folderId: null, tags: [] }); save(); });
  await a.page.waitForSelector('.toast:has-text("Cloud sync failed — Document exceeds the maximum size of 1 MiB")');
  await op(a.page, 'edit', { id: 't1', title: 'Still too big' });
  await a.page.waitForFunction(() => _syncState === 'offline');
  assert.equal(await a.page.locator('.toast:has-text("Cloud sync failed — Document")').count(), 1, 'one toast per cause');
  assert.equal(await a.page.evaluate(() => S.tasks.find((t) => t.id === 't1').title), 'Still too big', 'local data stays');
});

/** Two devices; B has its settings panel open when A's change of the day's end reaches it. */
async function panelOpenOnB(dayEnd) {
  const { a, b: b2 } = await twoDevices();
  await b2.page.evaluate(() => openSettings());
  await b2.page.waitForFunction(() => S.mode === 'settings');
  await a.page.evaluate((h) => { CFG.dayEnd = h; saveCFG(); }, dayEnd);
  await settled(a.page);
  const uid = await a.page.evaluate(() => _fbUser.uid);
  const written = Date.parse(fake.docs.get(`users/${uid}`).updatedAt.serverTimestamp);
  await b2.page.waitForFunction((ms) => _lastAppliedCloudTs >= ms, written); // B has that version
  return { a, b2, uid };
}

test('a setting changed elsewhere while the panel is open survives the panel’s save of another field', async () => {
  const { a, b2, uid } = await panelOpenOnB(21);
  await op(b2.page, 'add', { id: 'b1' }); // an upload from B while its panel still shows the old settings
  await settled(b2.page);
  await b2.page.selectOption('#cfg-day-start', '8');
  await b2.page.evaluate(() => saveSettings());
  const both = (page) => page.waitForFunction(() => CFG.dayStart === 8 && CFG.dayEnd === 21 && !_hasUnsyncedChanges(), null, { timeout: 30_000 });
  await Promise.all([both(a.page), both(b2.page)]);
  const doc = fake.docs.get(`users/${uid}`);
  assert.deepEqual([doc.cfg.dayStart, doc.cfg.dayEnd], [8, 21]);
});

test('uploads that race each other on a slow store keep both devices’ tasks and tags', async () => {
  const { a, b: b2 } = await twoDevices();
  fake.latency(150);
  const tagOn = (page, id) => page.evaluate((id) => { S.tags.push({ id, name: id, color: '#2e4d7a' }); save(); }, id);
  await Promise.all([op(a.page, 'add', { id: 'a1' }), op(b2.page, 'add', { id: 'b1' }), tagOn(a.page, 'tag-a'), tagOn(b2.page, 'tag-b')]);
  await converge([a, b2], ['t1:Task t1@09:00', 't2:Task t2@09:00', 'a1:Task a1@10:00', 'b1:Task b1@10:00']);
  for (const d of [a, b2]) await d.page.waitForFunction(() => ['tag-a', 'tag-b'].every((id) => S.tags.some((t) => t.id === id)));
  const doc = fake.docs.get(`users/${(await a.page.evaluate(() => _fbUser.uid))}`);
  assert.deepEqual(['tag-a', 'tag-b'].filter((id) => doc.tags.some((t) => t.id === id)), ['tag-a', 'tag-b']);
});

test('settings that waited for the panel are applied by the next poll after it was cancelled', async () => {
  const { b2 } = await panelOpenOnB(20);
  await b2.page.evaluate(() => cancelSettings());
  assert.equal(await b2.page.evaluate(() => CFG.dayEnd), 23, 'not applied under the panel');
  await b2.page.evaluate(() => { _lastCloudPull = 0; return _pullCloudIfNeeded(); });
  await b2.page.waitForFunction(() => CFG.dayEnd === 20);
});

// Backups in the data folder: one a day from the store as it is at start, the newest 14 days kept
// (besides the newest of recent weeks and months), never a token inside; a restore first backs up the plan it replaces, and what it restores lasts.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startSession, run, waitUntil, afterBoot } from './session.js';

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });
let running = [];
afterEach(async () => {
  for (const app of running) if (app.alive) await app.stop();
  running = [];
});

let profiles = 0;
const newProfile = () => join(session.tmp, `backups-${++profiles}`);
const pad = (n) => String(n).padStart(2, '0');
const dateName = (d) => `kelto-${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}.json`;
const plan = (...titles) => JSON.stringify({ tasks: titles.map((title, i) => ({ id: `t${i}`, title, date: '2026-12-15', duration: 30 })), tags: [], notes: { folders: [], pages: [] } });

/** A data folder as a few weeks of use leave it: a stored plan and older backups. */
function seedProfile(dir, { oldBackups = 0 } = {}) {
  mkdirSync(join(dir, 'store'), { recursive: true, mode: 0o700 });
  writeFileSync(join(dir, 'store', 'kelt_v2'), plan('Stored before today'));
  writeFileSync(join(dir, 'store', 'kelt_cfg'), '{"timeFormat":"24h"}');
  writeFileSync(join(dir, 'store', 'kelt_notion_token'), 'secret-notion-token'); // never read: not a store key
  mkdirSync(join(dir, 'backups'), { recursive: true });
  for (let i = oldBackups; i >= 1; i--) {
    const d = new Date(Date.now() - i * 86400000);
    writeFileSync(join(dir, 'backups', dateName(d)), '{"format":"kelto-planner","keys":{}}');
  }
  writeFileSync(join(dir, 'backups', 'keep-me.txt'), 'not a backup');
}

const launchIn = (dataDir, evalScript) => {
  const app = session.launch({ env: { KELTO_DATA_DIR: dataDir }, evalScript });
  running.push(app);
  return app;
};

test('the first start of a day backs up the stored plan, keeps the newest 14 days and writes no token', async () => {
  const profile = newProfile();
  seedProfile(profile, { oldBackups: 15 });
  const app = launchIn(profile);
  await app.waitForLine(/planner backed up to .*kelto-\d{4}-\d\d-\d\d\.json/);
  const today = dateName(new Date());
  const names = readdirSync(join(profile, 'backups')).sort();
  // The two days beyond the newest 14 go, unless one is the last copy of its week (a Sunday) or
  // of its month, which the weekly and monthly counts keep.
  const daysAgo = (n) => new Date(Date.now() - n * 86400000);
  const lastOfWeekOrMonth = (d) => d.getDay() === 0 || new Date(d.getTime() + 86400000).getDate() === 1;
  const beyond = [daysAgo(15), daysAgo(14)];
  const keptBeyond = beyond.filter(lastOfWeekOrMonth).map(dateName);
  assert.equal(names.filter((n) => n.startsWith('kelto-')).length, 14 + keptBeyond.length);
  assert.ok(names.includes(today) && names.includes('keep-me.txt'), names.join(' '));
  for (const d of beyond.map(dateName)) assert.equal(names.includes(d), keptBeyond.includes(d), d);
  const text = readFileSync(join(profile, 'backups', today), 'utf8');
  const doc = JSON.parse(text);
  assert.equal(doc.keys.kelt_v2, plan('Stored before today'));
  assert.equal(doc.keys.kelt_cfg, '{"timeFormat":"24h"}');
  assert.ok(!/token/.test(text), 'no token in a backup');
  await app.stop();

  // A second start the same day leaves today's backup alone.
  const again = launchIn(profile, afterBoot('await new Promise((r) => setTimeout(r, 1500)); return true;'));
  await again.result();
  assert.equal(readFileSync(join(profile, 'backups', today), 'utf8'), text);
  await again.stop();
});

test('restoring a backup keeps the replaced plan in a new backup first, and the restored plan lasts', async () => {
  const profile = newProfile();
  seedProfile(profile);
  const file = JSON.stringify({
    format: 'kelto-planner', version: 1, created: '2026-12-10T15:00:00Z',
    keys: { kelt_v2: plan('From the backup'), kelt_cfg: '{"timeFormat":"12h"}' },
  });
  const restoring = launchIn(profile, afterBoot(`offerRestore(${JSON.stringify(file)});
    const done = await confirmRestore();
    return { done, tasks: S.tasks.map((t) => t.title), timeFormat: CFG.timeFormat };`));
  assert.deepEqual(await restoring.result({ timeout: 60000 }), { done: true, tasks: ['From the backup'], timeFormat: '12h' });
  const timed = await waitUntil(() => readdirSync(join(profile, 'backups')).find((n) => /^kelto-\d{4}-\d\d-\d\d-\d{6}\.json$/.test(n)),
    { what: 'the backup made before the restore' });
  const kept = JSON.parse(readFileSync(join(profile, 'backups', timed), 'utf8'));
  assert.equal(kept.keys.kelt_v2, plan('Stored before today'), 'the replaced plan can be brought back');
  await restoring.stop();

  const later = launchIn(profile, afterBoot('return { tasks: S.tasks.map((t) => t.title), timeFormat: CFG.timeFormat };'));
  assert.deepEqual(await later.result(), { tasks: ['From the backup'], timeFormat: '12h' });
  await later.stop();
});

test('"Export planner…" asks where to save and writes the planner file there', async () => {
  const profile = newProfile();
  seedProfile(profile);
  const target = join(session.tmp, `exported-${profiles}.json`);
  const app = launchIn(profile, afterBoot(`document.getElementById('toast-box').replaceChildren();
    const done = await exportPlanner();
    return { done, toast: document.querySelector('#toast-box .toast-msg')?.textContent };`));
  await app.window();
  // The save dialog has the name field focused with the offered name selected: a full path replaces it.
  const dialog = await waitUntil(async () => (await run('xdotool', ['search', '--onlyvisible', '--name', '^Export Planner$'], session.env)
    .catch(() => '')).trim().split('\n').filter(Boolean)[0], { what: 'the save dialog' });
  await run('xdotool', ['windowactivate', '--sync', dialog], session.env).catch(() => {});
  await run('xdotool', ['key', 'ctrl+a'], session.env);
  await run('xdotool', ['type', '--delay', '5', target], session.env);
  await run('xdotool', ['key', 'Return'], session.env);
  assert.deepEqual(await app.result({ timeout: 60000 }), { done: true, toast: 'Planner exported' });
  const doc = JSON.parse(readFileSync(target, 'utf8'));
  assert.equal(doc.format, 'kelto-planner');
  assert.equal(doc.keys.kelt_v2, plan('Stored before today'));
  await app.stop();
});

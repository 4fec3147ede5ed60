// The plan on disk: however large it grows, every change is in the shell's file store
// (KELTO_DATA_DIR/store, one file per key) and comes back after a restart, a quit or a kill.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { startSession, run, waitUntil, afterBoot } from './session.js';

let session;

before(async () => {
  session = await startSession();
});

after(async () => {
  await session?.close();
});

// Every app a test started is stopped, also when the test fails: under one session bus a running
// instance would take over the next test's launch.
let running = [];
afterEach(async () => {
  for (const app of running) if (app.alive) await app.stop();
  running = [];
});

let profiles = 0;
/** A data folder of its own for each test. */
const newProfile = () => join(session.tmp, `profile-${++profiles}`);

// Page-side helpers for the eval scripts: a plan built in the page and a digest of what it holds.
const PAGE_HELPERS = `
  const digest = () => {
    const text = JSON.stringify({ tasks: S.tasks, tags: S.tags, notes: S.notes });
    let h = 0x811c9dc5;
    for (let i = 0; i < text.length; i++) { h ^= text.charCodeAt(i); h = Math.imul(h, 0x01000193); }
    return { tasks: S.tasks.length, notes: S.notes.pages.length, chars: text.length, hash: (h >>> 0).toString(16) };
  };
  const makePlan = (tasks, notes) => {
    const stamp = '2026-01-05T08:00:00.000Z';
    const day = (i) => new Date(Date.UTC(2026, 0, 1 + (i % 120))).toISOString().slice(0, 10);
    S.tasks = Array.from({ length: tasks }, (_, i) => ({
      id: 'plan-' + i, title: 'Task ' + i + ' — review the draft', desc: i % 4 ? '' : 'Notes for task ' + i,
      date: day(i), startTime: i % 3 ? '09:30' : null, duration: 30, tags: i % 2 ? ['tg-work'] : [],
      completed: i % 7 === 0, createdAt: stamp, updatedAt: stamp,
    }));
    // Notes full of characters outside the BMP (two UTF-16 units each, four bytes in UTF-8): the
    // text must reach the disk and come back unchanged.
    S.notes.pages = Array.from({ length: notes }, (_, i) => ({
      id: 'note-' + i, folderId: null, title: 'Note ' + i, type: 'text', createdAt: stamp, updatedAt: stamp,
      content: 'Note ' + i + ' 🍅📝✨ '.repeat(120),
    }));
  };
`;

const pageScript = (body) => afterBoot(`${PAGE_HELPERS}\n${body}`);

function launchIn(dataDir, body, opts = {}) {
  const app = session.launch({ ...opts, env: { KELTO_DATA_DIR: dataDir, ...opts.env }, evalScript: pageScript(body) });
  running.push(app);
  return app;
}

/** Process ids below `pid` with their command names. */
async function helpersOf(pid) {
  const out = await run('ps', ['-e', '-o', 'pid=,ppid=,comm=']);
  const rows = out.trim().split('\n').map((l) => l.trim().split(/\s+/)).map(([p, pp, ...c]) => [Number(p), Number(pp), c.join(' ')]);
  const found = new Map([[pid, '']]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [p, pp, comm] of rows) if (found.has(pp) && !found.has(p)) { found.set(p, comm); grew = true; }
  }
  found.delete(pid);
  return found;
}

const storeFile = (dataDir, key) => join(dataDir, 'store', key);
const SIX_MB = 6 * 1024 * 1024;

test('a 6 MB plan saved just before a quit, while the page is busy, is on disk and back after a restart', async () => {
  const profile = newProfile();
  // The page stays busy for a while after the save, so its plan is not yet handed over when the
  // quit comes: the shell must ask for it and wait.
  const first = launchIn(profile, `makePlan(13000, 3000);
    save();
    setTimeout(() => { const end = Date.now() + 1500; while (Date.now() < end); }, 0);
    return digest();`);
  const made = await first.result({ timeout: 60000 });
  await first.stop(); // SIGTERM: the page hands over its plan and the shell finishes its writes
  const size = statSync(storeFile(profile, 'kelt_v2')).size;
  assert.ok(size > SIX_MB, `the stored plan is ${size} bytes`);

  const second = launchIn(profile, 'return digest();');
  assert.deepEqual(await second.result({ timeout: 60000 }), made);
  await second.stop();
});

test('a plan the shell has reported on disk survives a kill at once', async () => {
  const profile = newProfile();
  // The page hands the plan over and waits for the shell's answer that it is on disk (how soon that
  // comes is measured by bench/store.js, not here).
  const first = launchIn(profile, `makePlan(13000, 3000);
    const before = digest();
    save();
    await globalThis.__keltoTest.storage.flush();
    return before;`);
  const made = await first.result({ timeout: 60000 });
  const helpers = await helpersOf(first.proc.pid);
  first.proc.kill('SIGKILL');
  await first.exited;
  for (const pid of helpers.keys()) try { process.kill(pid, 'SIGKILL'); } catch {}

  const second = launchIn(profile, 'return digest();');
  assert.deepEqual(await second.result({ timeout: 60000 }), made);
  await second.stop();
});

test('a profile whose plan is only in local storage is moved to the file store once, tokens left out', async () => {
  const profile = newProfile();
  // A profile as an earlier version left it: the keys in the web view's local storage, no store.
  const old = launchIn(profile, `makePlan(300, 20);
    localStorage.setItem('kelt_v2', JSON.stringify({ tasks: S.tasks, tags: S.tags, notes: S.notes }));
    localStorage.setItem('kelt_cfg', JSON.stringify({ themeId: 'kelt', timeFormat: '24h' }));
    localStorage.setItem('kelt_notion_token', 'secret-token');
    return digest();`);
  const made = await old.result();
  await old.stop();
  rmSync(join(profile, 'store'), { recursive: true, force: true });

  const moved = launchIn(profile, `const seen = { ...digest(), timeFormat: CFG.timeFormat };
    // What an older version would write from here on is no longer read.
    localStorage.setItem('kelt_v2', JSON.stringify({ tasks: [], tags: [], notes: { folders: [], pages: [] } }));
    return seen;`);
  assert.deepEqual(await moved.result(), { ...made, timeFormat: '24h' });
  await moved.stop();
  const stored = readdirSync(join(profile, 'store'));
  assert.ok(stored.includes('kelt_v2') && stored.includes('kelt_cfg'), stored.join(' '));
  assert.ok(!stored.includes('kelt_notion_token'), 'tokens never reach the file store');

  const later = launchIn(profile, 'return digest();');
  assert.deepEqual(await later.result(), made);
  await later.stop();
});

test('a read-only data folder gives one error toast and keeps the stored plan', async () => {
  const profile = newProfile();
  const first = launchIn(profile, 'makePlan(50, 5); save(); return digest();');
  const made = await first.result();
  await first.stop();
  const kept = readFileSync(storeFile(profile, 'kelt_v2'), 'utf8');

  const readOnly = ['unshare', '--map-root-user', '--mount', 'sh', '-c',
    'mount --bind -o ro "$1" "$1" || exit 97; shift; exec "$@"', 'sh', profile];
  const app = launchIn(profile, `const toasts = [];
    new MutationObserver((changes) => {
      for (const c of changes) for (const n of c.addedNodes) {
        if (n.classList && n.classList.contains('toast')) toasts.push({ kind: n.className, text: n.textContent });
      }
    }).observe(document.getElementById('toast-box'), { childList: true });
    S.tasks.push({ id: 'ro-1', title: 'Written on a read-only disk' });
    save();
    await globalThis.__keltoTest.storage.flush(); // settles once the disk has refused it
    S.tasks.push({ id: 'ro-2', title: 'And another' });
    save();
    save();
    await globalThis.__keltoTest.storage.flush();
    return { toasts: toasts.filter((t) => /toast-err/.test(t.kind)).map((t) => t.text), tasks: S.tasks.length };`,
  { prefix: readOnly });
  const seen = await app.result();
  await app.stop();
  assert.deepEqual(seen.toasts, ["Couldn't save your changes — the disk may be full or read-only"]);
  assert.equal(seen.tasks, made.tasks + 2, 'the changes are kept in memory');
  assert.equal(readFileSync(storeFile(profile, 'kelt_v2'), 'utf8'), kept);
  assert.deepEqual(readdirSync(join(profile, 'store')).filter((n) => n.startsWith('.')), []);
});

test('after the page process dies, the reloaded page reads the store as it is now, not as it was at start', async () => {
  const profile = newProfile();
  const app = launchIn(profile, `await __KELTO__.store.set('kelt_v2', 'written after start, not JSON');
    return true;`);
  await app.result();
  await waitUntil(() => existsSync(storeFile(profile, 'kelt_v2')) &&
    readFileSync(storeFile(profile, 'kelt_v2'), 'utf8') === 'written after start, not JSON', { what: 'the write on disk' });
  const from = app.lines.length;
  const web = [...(await helpersOf(app.proc.pid))].find(([, comm]) => /^WebKitWebProces/.test(comm));
  assert.ok(web, 'the page has a web process');
  process.kill(web[0], 'SIGKILL');
  // The reloaded page's `load` finds the text written after start and says it cannot read it.
  await app.waitForLine(/\[State\] stored planner data \(kelt_v2\) is unreadable/, { from, timeout: 30000 });
  await app.stop();
});

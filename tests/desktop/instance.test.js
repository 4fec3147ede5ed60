// One Kelto per data folder, in the real binary: a second launch hands its link to the running one
// before it opens anything (a damaged store or a missing folder of its own changes nothing), a
// second start at login leaves the window alone, and without a session bus the folder's lock
// decides.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { snapshot } from './folder-snapshot.js';
import { linkProbe as probe, startSession, waitUntil, windowInfo } from './session.js';

let session;
beforeEach(async () => {
  session = await startSession();
});
afterEach(async () => {
  await session?.close().catch(() => {});
});

test('a second launch hands its link over before it opens anything, whatever its data folder holds', async () => {
  const app = session.launch({ evalScript: probe });
  assert.equal(await app.result(), 'listening');
  await app.window();

  // Each second launch gets a data folder of its own: if it opened anything (the store, a daily
  // backup, the folder itself), that folder would show it.
  const folders = {
    'an unreadable store': (dir) => {
      mkdirSync(join(dir, 'store', 'kelt_v2'), { recursive: true }); // a folder where a key's file should be
    },
    'a readable store with no backup of today': (dir) => {
      mkdirSync(join(dir, 'store'), { recursive: true });
      writeFileSync(join(dir, 'store', 'kelt_v2'), '{"tasks":[{"id":"t1","title":"Kept"}]}');
    },
    'no data folder yet': () => {},
  };
  let n = 0;
  for (const [what, make] of Object.entries(folders)) {
    n += 1;
    const dir = join(session.tmp, `second-${n}`);
    if (what !== 'no data folder yet') {
      mkdirSync(dir, { recursive: true });
      make(dir);
    }
    const before = snapshot(dir);
    const from = app.lines.length;
    const second = session.launch({ args: [`kelto://cb?code=${n}&state=S${n}`], env: { KELTO_DATA_DIR: dir }, onboarded: false });
    assert.deepEqual(await second.exited, { code: 0, signal: null }, `${what}: the second launch hands over and ends`);
    await app.waitForLine(new RegExp(`\\[probe\\] kelto://cb\\?code=${n}&state=S${n}$`), { from });
    assert.deepEqual(snapshot(dir), before, `${what}: the second launch wrote nothing`);
    assert.deepEqual(second.errors.filter((l) => /Kelto/.test(l)), [], `${what}: ${second.errors.join('\n')}`);
  }
  await app.stop();
});

test('a second start at login leaves the running window as it is', async () => {
  const app = session.launch({ evalScript: probe });
  assert.equal(await app.result(), 'listening');
  const { id } = await app.window();
  await session.run('wmctrl', ['-i', '-c', id]);
  await waitUntil(async () => !(await windowInfo(id, session.env)).mapped, { what: 'the window to hide' });

  const second = session.launch({ args: ['--hidden'] });
  assert.deepEqual(await second.exited, { code: 0, signal: null });
  assert.equal((await windowInfo(id, session.env)).mapped, false, 'the window stayed hidden');
  // A plain second launch (the control) does bring it back.
  const third = session.launch();
  assert.equal((await third.exited).code, 0);
  await waitUntil(async () => (await windowInfo(id, session.env)).mapped, { what: 'the window to show' });
  await app.stop();
});

test('without a session bus the data folder\'s lock decides, and the second launch says so', async () => {
  const noBus = { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(session.tmp, 'no-bus')}` };
  const app = session.launch({ env: noBus, evalScript: () => 'booted' });
  assert.equal(await app.result(), 'booted');
  const second = session.launch({ env: noBus, args: ['kelto://cb?code=9&state=N'] });
  assert.deepEqual(await second.exited, { code: 1, signal: null });
  assert.ok(second.errors.some((l) => /Kelto is already running with the data folder .* nothing was handed over/.test(l)),
    second.errors.join('\n'));
  assert.ok(app.alive, 'the first one runs on');
  await app.stop();
});

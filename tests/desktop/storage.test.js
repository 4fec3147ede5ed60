// Web view data: local storage lives under the user's data folder and survives a restart.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startSession, waitUntil } from './session.js';

let session;

before(async () => {
  session = await startSession();
});

after(async () => {
  await session?.close();
});

test('a value the page writes to local storage is there after a restart', async () => {
  const token = `probe-${Date.now()}`;
  const first = session.launch({ evalScript: `Promise.resolve().then(() => {
      localStorage.setItem('kelt_probe', ${JSON.stringify(token)});
      console.log('[KeltoTest] ' + JSON.stringify({ ok: true, value: localStorage.getItem('kelt_probe') }));
    });` });
  assert.equal(await first.result(), token);
  await first.stop();

  const dataDir = join(session.env.XDG_DATA_HOME, 'kelto');
  assert.ok(existsSync(dataDir) && readdirSync(dataDir).length > 0, 'the web view keeps its data under $XDG_DATA_HOME/kelto');

  const second = session.launch({ evalScript: () => localStorage.getItem('kelt_probe') });
  assert.equal(await second.result(), token);
  await second.stop();
});

test('KELTO_DATA_DIR moves the web view data elsewhere', async () => {
  const other = join(session.tmp, 'other-data');
  const app = session.launch({ env: { KELTO_DATA_DIR: other }, evalScript: () => localStorage.getItem('kelt_probe') });
  assert.equal(await app.result(), null, 'a fresh data folder has no stored value');
  await app.stop();
  assert.ok(existsSync(other) && readdirSync(other).length > 0);
});

test('a data folder that cannot be created stops start-up with a dialog, the reason on standard error and, once closed, status 101', async () => {
  const file = join(session.tmp, 'a-file');
  writeFileSync(file, '');
  const app = session.launch({ env: { KELTO_DATA_DIR: join(file, 'data') } });
  const id = await waitUntil(async () => (await session.run('xdotool',
    ['search', '--onlyvisible', '--pid', String(app.proc.pid), '--name', '^Kelto$']).catch(() => ''))
    .trim().split('\n').filter(Boolean)[0], { timeout: 30000, what: 'the dialog' });
  assert.ok(app.errors.some((l) => /cannot create the data folder .*a-file\/data/.test(l)), app.errors.join('\n'));
  await session.run('wmctrl', ['-i', '-c', id]);
  assert.deepEqual(await app.exited, { code: 101, signal: null });
});

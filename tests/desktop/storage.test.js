// Web view data: local storage lives under the user's data folder and survives a restart.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startSession } from './session.js';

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

test('a data folder that cannot be created stops start-up with status 101 and one line on standard error', async () => {
  const file = join(session.tmp, 'a-file');
  writeFileSync(file, '');
  const app = session.launch({ env: { KELTO_DATA_DIR: join(file, 'data') } });
  const { code } = await app.exited;
  assert.equal(code, 101);
  const lines = app.errors.filter(Boolean);
  assert.equal(lines.length, 1, lines.join('\n'));
  assert.match(lines[0], /^Kelto: failed to create the application context: cannot create the data directory/);
});

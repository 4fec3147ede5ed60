// The end of a run, in the real binary: a hang-up (the terminal or the session going away) ends
// Kelto like a quit, with what the page handed over on disk; so does closing the window where no
// tray host could show Kelto in the tray.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startSession, afterBoot, waitUntil } from './session.js';

test('SIGHUP ends Kelto normally, after the page\'s last write is on disk', async () => {
  const session = await startSession();
  try {
    const app = session.launch({
      evalScript: afterBoot(`
        await window.__KELTO__.store.set('kelt_hangup_probe', 'written before the hang-up');
        return 'stored';`),
    });
    assert.equal(await app.result(), 'stored');
    app.proc.kill('SIGHUP');
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    const file = join(session.env.XDG_DATA_HOME, 'kelto', 'store', 'kelt_hangup_probe');
    assert.equal(readFileSync(file, 'utf8'), 'written before the hang-up');
  } finally {
    await session.close();
  }
});

test('with no tray host on the bus, closing the window quits after the page\'s last write is on disk', async () => {
  const session = await startSession({ trayHost: false });
  try {
    const app = session.launch({
      evalScript: afterBoot(`
        await window.__KELTO__.store.set('kelt_close_probe', 'written before closing');
        return 'stored';`),
    });
    assert.equal(await app.result(), 'stored');
    const { id } = await app.window();
    await session.run('wmctrl', ['-i', '-c', id]);
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    await waitUntil(() => app.errors.some((l) => l.includes('no tray to keep running in')), { what: 'the reason' });
    const file = join(session.env.XDG_DATA_HOME, 'kelto', 'store', 'kelt_close_probe');
    assert.equal(readFileSync(file, 'utf8'), 'written before closing');
  } finally {
    await session.close();
  }
});

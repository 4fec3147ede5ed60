// A store that cannot be read stops start-up with a dialog (not one line on standard error that
// nobody sees when Kelto starts from the menu): it is on the screen, and nothing is overwritten.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { snapshot } from './folder-snapshot.js';
import { startSession, waitUntil, windowInfo } from './session.js';
import { grabWindow, dominantShare } from './pixels.js';

test('an unreadable store shows a dialog naming it, and quitting leaves every file as it was', async () => {
  const session = await startSession();
  try {
    const dataDir = join(session.env.XDG_DATA_HOME, 'kelto');
    mkdirSync(join(dataDir, 'store', 'kelt_v2'), { recursive: true }); // a folder where the plan's file should be
    writeFileSync(join(dataDir, 'store', 'kelt_cfg'), '{"theme":"dark"}');
    mkdirSync(join(dataDir, 'backups'), { recursive: true });
    writeFileSync(join(dataDir, 'backups', 'kelto-2026-12-01.json'), '{"format":"kelto-planner"}');
    const before = snapshot(dataDir);

    const app = session.launch({ onboarded: false });
    const id = await waitUntil(async () => (await session.run('xdotool',
      ['search', '--onlyvisible', '--pid', String(app.proc.pid), '--name', '^Kelto$']).catch(() => ''))
      .trim().split('\n').filter(Boolean)[0], { timeout: 30000, what: 'the dialog' });
    const info = await windowInfo(id, session.env);
    assert.ok(info.width >= 300 && info.height >= 120, `a dialog of ${info.width}×${info.height}`);

    // Look at it: tests/desktop leaves the picture in the temporary folder.
    const png = join(tmpdir(), 'kelto-data-problem-dialog.png');
    const image = await grabWindow(id, session.env, { png });
    assert.ok(dominantShare(image) < 0.97, 'the dialog is drawn (not one colour)');
    let dark = 0;
    for (let y = 0; y < image.height; y++) {
      for (let x = 0; x < image.width; x++) {
        const [r, g, b] = image.rgb(x, y);
        if (r + g + b < 200) dark++;
      }
    }
    assert.ok(dark > 500, `text is drawn (${dark} dark pixels)`);
    assert.ok(app.errors.some((l) => l.includes(`cannot read ${join(dataDir, 'store', 'kelt_v2')}`)), app.errors.join('\n'));

    await session.run('wmctrl', ['-i', '-c', id]);
    assert.deepEqual(await app.exited, { code: 101, signal: null });
    assert.deepEqual(snapshot(dataDir), before, 'nothing in the data folder changed');
  } finally {
    await session.close();
  }
});

// Downloads the page starts (note export's `<a download>` links) in the real binary: the native save
// dialog opens in the user's Downloads folder with the suggested name, Cancel writes nothing and
// Save writes the file; the test-only KELTO_DOWNLOAD_DIR saves without a dialog.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterBoot, startSession, waitUntil } from './session.js';

let session;
let downloads;

before(async () => {
  session = await startSession();
  downloads = session.dir('home/Downloads');
  writeFileSync(join(session.env.XDG_CONFIG_HOME, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
});
after(async () => {
  await session?.close();
});

/** An eval script that downloads each [name, text] the way note export does: a blob behind a download link. */
const downloadAll = (files) => afterBoot(`
  for (const [name, text] of ${JSON.stringify(files)}) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([text], { type: 'text/markdown;charset=utf-8' }));
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    await new Promise((r) => setTimeout(r, 300));
  }
  return 'clicked';
`);

/** The save dialog's window id, once it is shown. */
const saveDialog = () => waitUntil(async () => (await session.run('xdotool', ['search', '--onlyvisible', '--name', '^Save File$'])
  .catch(() => '')).trim().split('\n').filter(Boolean)[0], { timeout: 30000, what: 'the save dialog' });

/** Presses a key in the save dialog (GTK ignores synthetic keys sent to a window, so it is focused first). */
async function pressInDialog(key) {
  const id = await saveDialog();
  await session.run('xdotool', ['windowactivate', '--sync', id]).catch(() => {});
  await session.run('xdotool', ['key', key]);
}

/** Launches the app with `opts`, runs `body` with it, and always stops it (one instance per bus name). */
async function withApp(opts, body) {
  const app = session.launch(opts);
  try {
    await body(app);
  } finally {
    await app.stop();
  }
}

test('the save dialog opens in Downloads with the offered name; Cancel writes nothing and Save writes the file', async () => {
  await withApp({ evalScript: downloadAll([['.Launch plan.md', '# Launch plan\n']]) }, async (app) => {
    assert.equal(await app.result(), 'clicked');
    await pressInDialog('Escape');
    await waitUntil(() => app.errors.some((l) => l.includes('[Downloads] cancelled')), { what: 'the cancel' });
    assert.deepEqual(readdirSync(downloads), [], 'nothing is written after Cancel');
  });
  // A note exported as Markdown; Return accepts the dialog as it opened: its folder and the offered name.
  const exportNote = afterBoot(`
    S.notes.pages.unshift({ id: 'launch', title: 'Launch plan', content: 'Ship it — ü\\n- [ ] Book the room', folderId: null, tags: [] });
    S.activeNoteId = 'launch';
    exportNote('md');
    return 'clicked';
  `);
  await withApp({ evalScript: exportNote }, async (app) => {
    assert.equal(await app.result(), 'clicked');
    await pressInDialog('Return');
    const file = join(downloads, 'Launch plan.md');
    await waitUntil(() => app.errors.some((l) => l.includes(`[Downloads] saved ${file}`)), { what: 'the save' });
    assert.equal(readFileSync(file, 'utf8'), '# Launch plan\n\nShip it — ü\n- [ ] Book the room');
    assert.deepEqual(readdirSync(downloads), ['Launch plan.md']);
  });
});

test('with KELTO_DOWNLOAD_DIR every download lands in that folder, a nameless one as "download", without a dialog', async () => {
  const dir = session.dir('direct');
  const files = [['Weekly review.txt', 'Wins\n- shipped'], ['..', 'no name']];
  await withApp({ env: { KELTO_DOWNLOAD_DIR: dir }, evalScript: downloadAll(files) }, async (app) => {
    assert.equal(await app.result(), 'clicked');
    await waitUntil(() => app.errors.filter((l) => l.includes('[Downloads] saved')).length === 2, { what: 'both saves' });
    assert.equal(readFileSync(join(dir, 'Weekly review.txt'), 'utf8'), 'Wins\n- shipped');
    assert.equal(readFileSync(join(dir, 'download'), 'utf8'), 'no name');
    assert.deepEqual(readdirSync(dir).sort(), ['Weekly review.txt', 'download']);
    assert.equal((await session.run('xdotool', ['search', '--onlyvisible', '--name', '^Save File$']).catch(() => '')).trim(), '');
  });
});

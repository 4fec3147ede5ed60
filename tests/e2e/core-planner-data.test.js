// A full local storage and the planner file: the user is told once that changes are not stored,
// nothing is half-written, and the next save that fits stores everything; the whole planner goes
// out as one file and comes back only after the user confirms the file's date.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { toasts as shownToasts, useBrowser } from './harness.js';
import { shot } from './shots.js';

const b = useBrowser();
const CLOCK = '2026-12-15T10:00:00-05:00';
const task = (id, title) => ({ id, title, desc: '', date: '2026-12-15', startTime: '09:00', duration: 30, done: false, tags: [], subtasks: [] });
const plan = (...tasks) => JSON.stringify({ tasks, tags: [], notes: { folders: [], pages: [] } });
const SEED = { kelt_onboarded: '1', kelt_v2: plan(task('a', 'Write the report')) };

const toasts = (page) => shownToasts(page, { withKind: true });

async function ready(o = {}) {
  const opened = await b.open({ clock: CLOCK, storage: SEED, ...o });
  await opened.page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  return opened;
}

test('a full local storage: one error toast, the stored plan stays whole, and the next save that fits stores every change', async () => {
  const { page, errors } = await ready();
  // Fill the origin's quota with other data, down to the last kilobyte.
  await page.evaluate(() => {
    let i = 0;
    for (const size of [1 << 20, 1 << 16, 1 << 10, 32, 1]) {
      try {
        for (;;) localStorage.setItem(`junk${i++}`, 'x'.repeat(size));
      } catch {}
    }
  });
  await page.evaluate(() => {
    S.tasks.push(mk('Call the bank', '', '2026-12-15', '11:00', 30));
    save();
    S.tasks.push(mk('Book the train', '', '2026-12-15', '12:00', 30));
    save();
  });
  const fault = await toasts(page);
  assert.equal(fault.filter(([k]) => k === 'err').length, 1, 'one toast for both refused saves');
  assert.match(fault.find(([k]) => k === 'err')[1], /Couldn't save your changes/);
  const meanwhile = await page.evaluate(() => ({
    stored: JSON.parse(localStorage.getItem('kelt_v2')).tasks.map((t) => t.title),
    inMemory: S.tasks.map((t) => t.title),
  }));
  assert.deepEqual(meanwhile.stored, ['Write the report'], 'the stored plan is the last whole one');
  assert.deepEqual(meanwhile.inMemory, ['Write the report', 'Call the bank', 'Book the train']);

  await page.evaluate(() => {
    for (const k of Object.keys(localStorage)) if (k.startsWith('junk')) localStorage.removeItem(k);
    S.tasks[0].done = true;
    save();
  });
  assert.deepEqual((await toasts(page)).at(-1), ['success', 'Your changes are saved again']);
  await page.reload();
  await page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  const after = await page.evaluate(() => S.tasks.map((t) => [t.title, !!t.done]));
  assert.deepEqual(after, [['Write the report', true], ['Call the bank', false], ['Book the train', false]]);
  assert.deepEqual(errors, []);
});

test('export downloads the whole planner as one file without tokens', async () => {
  const { page, errors } = await ready({ storage: { ...SEED, kelt_cfg: '{"lightMode":true}', kelt_gcal_token: 'ya29.secret' } });
  await page.evaluate(() => openSettings());
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#cfg-export')]);
  assert.equal(download.suggestedFilename(), 'kelto-planner-2026-12-15.json');
  const text = await new Promise((resolve, reject) => {
    download.createReadStream().then((s) => {
      let out = '';
      s.on('data', (c) => { out += c; });
      s.on('end', () => resolve(out));
      s.on('error', reject);
    }, reject);
  });
  const doc = JSON.parse(text);
  assert.equal(doc.format, 'kelto-planner');
  assert.equal(JSON.parse(doc.keys.kelt_v2).tasks[0].title, 'Write the report');
  assert.equal(doc.keys.kelt_cfg, '{"lightMode":true}');
  assert.ok(!text.includes('ya29'), 'no token in the file');
  assert.deepEqual((await toasts(page)).at(-1), ['success', 'Planner exported']);
  assert.deepEqual(errors, []);
});

const FILE = JSON.stringify({
  format: 'kelto-planner', version: 1, created: '2026-12-10T15:00:00.000Z',
  keys: { kelt_v2: plan(task('r1', 'From the backup'), task('r2', 'Also restored')), kelt_cfg: '{"lightMode":true,"themeId":"forest"}', kelt_slack_token: 'xoxp-1' },
});

async function pickFile(page, text, name = 'planner.json') {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#cfg-restore')]);
  await chooser.setFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
}

test('restore names the file date, replaces the planner and settings only once confirmed, and lasts', async () => {
  const { page, errors } = await ready({ viewport: { width: 900, height: 600 } });
  await page.evaluate(() => openSettings());
  await page.locator('#cfg-export').scrollIntoViewIfNeeded();
  await shot(page, 'planner-data/settings-data-row');

  // Cancel first: nothing changes.
  await pickFile(page, FILE);
  await page.waitForSelector('#restore-overlay.open .restore-ok');
  assert.equal(await page.textContent('#restore-overlay .restore-date'), 'Thursday, December 10, 2026');
  await page.waitForFunction(() => !document.querySelector('#restore-overlay .modal.genie-opening'));
  await shot(page, 'planner-data/restore-confirm');
  await page.click('#restore-overlay .restore-cancel');
  await page.waitForSelector('#restore-overlay:not(.open)', { state: 'attached' });
  assert.deepEqual(await page.evaluate(() => S.tasks.map((t) => t.title)), ['Write the report']);

  await pickFile(page, FILE);
  await page.waitForSelector('#restore-overlay.open .restore-ok');
  await page.click('#restore-overlay .restore-ok');
  await page.waitForFunction(() => S.tasks[0]?.title === 'From the backup');
  const seen = await page.evaluate(() => ({
    tasks: S.tasks.map((t) => t.title),
    light: CFG.lightMode,
    mode: S.mode,
    token: localStorage.getItem('kelt_slack_token'),
    undo: popUndo(),
  }));
  assert.deepEqual(seen, { tasks: ['From the backup', 'Also restored'], light: true, mode: 'planner', token: null, undo: false });
  assert.deepEqual((await toasts(page)).at(-1), ['success', 'Planner restored from Thursday, December 10, 2026']);
  await shot(page, 'planner-data/restored');

  await page.reload();
  await page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  assert.deepEqual(await page.evaluate(() => [S.tasks.length, CFG.lightMode]), [2, true]);
  assert.deepEqual(errors, []);
});

test('a file that is not a planner is refused and changes nothing', async () => {
  const { page, errors } = await ready();
  await page.evaluate(() => openSettings());
  for (const text of ['{"tasks": []}', 'plain text', JSON.stringify({ format: 'kelto-planner', keys: { kelt_cfg: '{}' } })]) {
    await pickFile(page, text);
    await page.waitForFunction(() => document.querySelector('#toast-box .toast.toast-err'));
    assert.deepEqual((await toasts(page)).find(([k]) => k === 'err'), ['err', 'This file is not a Kelto planner']);
    await page.evaluate(() => document.getElementById('toast-box').replaceChildren());
  }
  assert.equal(await page.evaluate(() => document.querySelector('#restore-overlay.open')), null);
  assert.deepEqual(await page.evaluate(() => S.tasks.map((t) => t.title)), ['Write the report']);
  assert.deepEqual(errors, []);
});

// Text from users and outside services is shown as text everywhere: nothing in the corpus runs,
// becomes markup, or breaks the layout of a 900 × 600 window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { useBrowser } from './harness.js';
import { shot } from './shots.js';
import { openPlanner, task, openEditor, TODAY } from './editor-fixture.js';

const b = useBrowser();
const CORPUS = JSON.parse(readFileSync(new URL('../fixtures/hostile-text.json', import.meta.url), 'utf8')).items;

/** One task per corpus entry: title, description, subtask, tag and times taken from it. */
function hostileTasks() {
  return CORPUS.map((text, i) => task({
    id: `h${i}`, title: text, desc: text, tags: [`tg-h${i % 3}`], startTime: `${String(7 + (i % 12)).padStart(2, '0')}:${i % 2 ? '30' : '00'}`,
    subtasks: [{ id: `s${i}`, text, done: i % 2 === 0 }], date: TODAY,
  }));
}

/** Nothing ran, no payload became an element, and the window does not scroll sideways. */
async function assertInert(page, where) {
  const seen = await page.evaluate(() => ({
    ran: globalThis.__hostile ?? null,
    elements: document.querySelectorAll('img[src="x"], svg[onload], iframe[srcdoc], a[href^="javascript:"], a[href^="data:"], [onmouseover]').length,
    sideways: document.scrollingElement.scrollWidth - innerWidth,
  }));
  assert.deepEqual(seen, { ran: null, elements: 0, sideways: 0 }, where);
}

test('the corpus in every view, the editor, toasts and the help stays text and keeps the layout', async () => {
  const tags = [0, 1, 2].map((i) => ({ id: `tg-h${i}`, name: CORPUS[i * 4], color: '#2e4d7a', emoji: CORPUS[13] }));
  const { page, errors } = await openPlanner(b, { tasks: hostileTasks(), viewport: { width: 900, height: 600 } });
  await page.evaluate((t) => {
    S.tags = t;
    localStorage.setItem('kelt_keys', JSON.stringify({ newTask: { key: 'n', display: '<img src=x onerror="window.__hostile=1">' } }));
  }, tags);

  for (const view of ['day', 'week', 'month']) {
    await page.evaluate((v) => (v === 'day' ? goToWeekDay(new Date()) : setView(v, { skipTransition: true })), view);
    await page.evaluate(() => render());
    await assertInert(page, `${view} view`);
  }
  await page.evaluate(() => goToWeekDay(new Date()));
  // Every queue item expanded shows description and subtasks too.
  await page.evaluate(() => { for (const el of document.querySelectorAll('.qi')) expandQueueItem(el); });
  await assertInert(page, 'expanded queue');
  await shot(page, 'hostile-day-900');

  await openEditor(page, 'h1');
  await assertInert(page, 'editor');
  await page.keyboard.press('Escape');

  for (const text of CORPUS.slice(0, 6)) await page.evaluate((t) => toast(t, 'info'), text);
  await assertInert(page, 'toasts');
  await page.evaluate(() => openHelp('shortcuts'));
  await page.waitForSelector('#help-overlay.open');
  await assertInert(page, 'help');
  assert.deepEqual(errors, []);
});

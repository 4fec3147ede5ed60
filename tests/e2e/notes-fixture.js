// Shared set-up for the notes tests: the notes screen on Wednesday 4 March 2026 at 14:02
// (New York), the page's clock paused so time moves only by `page.clock.runFor`.
import { openPlanner } from './editor-fixture.js';

export { toasts } from './editor-fixture.js';
export const CLOCK = '2026-03-04T14:02:00-05:00';

/** A page with neutral fields; `n` orders its stamps (a higher n is newer). */
export function notePage(id, fields = {}, n = 1) {
  const at = `2026-03-0${Math.min(n, 3)}T1${n % 10}:00:00.000Z`;
  return { id, folderId: null, title: id, content: '', type: 'text', tags: [], pinned: false, color: null, createdAt: at, updatedAt: at, ...fields };
}

/**
 * Opens the notes screen with `pages` and `folders` stored and the clock paused.
 * @param {ReturnType<import('./harness.js').useBrowser>} b
 */
export async function openNotes(b, { pages = [], folders = [], tasks = [], viewport, open: openId } = {}) {
  const env = await openPlanner(b, { tasks, pages, viewport, clock: CLOCK });
  await env.page.evaluate((f) => {
    S.notes.folders = f;
    save();
  }, folders);
  await env.page.clock.pauseAt(await env.page.evaluate(() => Date.now() + 2000));
  await env.page.evaluate(() => switchMode('notes'));
  await env.page.waitForSelector('#notes-screen');
  if (openId) await openPage(env.page, openId);
  return env;
}

/** Opens a page by a click on its row and waits for its editor to be loaded. */
export async function openPage(page, id) {
  await page.click(`.nl-row[data-id="${id}"]`);
  await page.waitForSelector(`#note-editor[data-id="${id}"]`);
}

/** The pages as stored (what a restart would see). */
export const storedPages = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('kelt_v2')).notes.pages);

/** Ids of the list's rows, top to bottom. */
export const rowIds = (page) => page.$$eval('#notes-list .nl-row', (rows) => rows.map((r) => r.dataset.id));

// Shared set-up for the someday list, quick add, context menu and tag tests: the planner's day view
// on Wednesday 15 April 2026 at 10:00 (New York).
import { openPlanner, task as editorTask } from './editor-fixture.js';
import assert from 'node:assert/strict';
import { checkScreen, shot } from './shots.js';

export { storedTask, toasts } from './editor-fixture.js';

export const TODAY = '2026-04-15';
export const CLOCK = '2026-04-15T10:00:00-04:00';
export const STAMP = '2026-04-01T09:00:00.000Z';

/** A task on today with neutral fields. */
export const task = (fields) => editorTask({ date: TODAY, createdAt: STAMP, updatedAt: STAMP, ...fields });
/** A seed of the someday list. */
export const seed = (fields) => task({ date: null, someday: true, duration: 25, moveCount: 0, ...fields });

/**
 * Opens the planner (day view unless `cfg` says otherwise) with the tasks, and the tags when given.
 * @param {ReturnType<import('./harness.js').useBrowser>} b
 */
export async function openTools(b, { tasks = [], tags, pages = [], cfg = {}, viewport } = {}) {
  const env = await openPlanner(b, { tasks, pages, cfg: { startView: 'day', ...cfg }, viewport, clock: CLOCK });
  if (tags) {
    await env.page.evaluate((t) => {
      S.tags = t;
      save();
      render();
    }, tags);
  }
  return env;
}

/**
 * Stops the page's clock two seconds ahead (room for a slow machine between reading the time and
 * pausing): from then on time moves only by `clock.runFor`.
 */
export async function pauseClock(page) {
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 2000));
}

/** All tasks as stored (what a restart would see). */
export const storedTasks = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('kelt_v2')).tasks);
/** The tags as stored. */
export const storedTags = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('kelt_v2')).tags);

/** Puts the page in light or dark mode as the theme writes it. */
export async function setLight(page, light) {
  await page.evaluate((l) => {
    CFG.lightMode = l;
    applyTheme();
    render();
  }, light);
}

/** Waits until every finite animation and transition on the page has finished. */
export function settled(page) {
  return page.waitForFunction(() => document.getAnimations()
    .every((a) => a.effect?.getTiming().iterations === Infinity || a.playState !== 'running'));
}

/**
 * Checks a screen in both appearances and both window sizes (shots.js: no page error, nothing
 * outside the window, `texts` visible), and with KELTO_SHOTS set saves each as
 * <KELTO_SHOTS>/<name>-<mode>-<width>.png. `arrange` runs after each resize or mode change and brings
 * the screen into the state to check.
 * @param {import('playwright-core').Page} page
 * @param {string} name
 * @param {() => Promise<unknown>} arrange
 * @param {{ texts?: string[] }} [o]
 */
export async function shootAll(page, name, arrange, { texts = [] } = {}) {
  const errors = [];
  const onError = (e) => errors.push(e);
  page.on('pageerror', onError);
  try {
    for (const light of [false, true]) {
      for (const size of [{ width: 1200, height: 800 }, { width: 900, height: 600 }]) {
        const state = `${name}-${light ? 'light' : 'dark'}-${size.width}`;
        await page.setViewportSize(size);
        await setLight(page, light);
        await arrange();
        await settled(page);
        await checkScreen(page, state, texts);
        await shot(page, state);
      }
    }
  } finally {
    page.off('pageerror', onError);
  }
  assert.deepEqual(errors.map(String), [], `${name}: page errors while it showed`);
}

// Shared steps of the day-view page tests: open the planner on the day view at a fixed clock, and
// put recording stand-ins in place of the functions other subsystems provide.
import { CLOCK, storageFor } from './day-fixture.js';

/** Functions of other subsystems that the tests replace by recorders. */
export const RECORDED = ['maybeConfetti', 'playSound', 'openTaskModal', 'openAddTaskModal', 'enterFocusMode',
  'triggerSmartSchedule', 'showCtx'];

/**
 * Opens the day view on the fixture's date.
 * @param {ReturnType<import('./harness.js').useBrowser>} b
 * @param {object[]} tasks
 * @param {{cfg?: object, clock?: string, viewport?: object, reducedMotion?: string, record?: boolean}} [o]
 */
export async function openDay(b, tasks, o = {}) {
  const r = await b.open({
    clock: o.clock || CLOCK,
    storage: storageFor(tasks, o.cfg),
    viewport: o.viewport,
    reducedMotion: o.reducedMotion,
  });
  await r.page.waitForFunction(() => window.__bootTrace?.includes('revealed') && document.querySelector('.day-view'));
  if (o.record !== false) await record(r.page);
  return r;
}

/** Replaces the other subsystems' functions by recorders; calls land in `__calls`. */
export async function record(page) {
  await page.evaluate((names) => {
    window.__calls = [];
    const plain = (x) => (x && typeof x === 'object' ? (x.id ?? x.constructor?.name ?? 'object') : x);
    for (const n of names) window[n] = (...a) => window.__calls.push([n, ...a.map(plain)]);
  }, RECORDED);
}

/** The recorded calls, optionally only those of one function. */
export async function calls(page, name) {
  const all = await page.evaluate(() => window.__calls);
  return name ? all.filter((c) => c[0] === name).map((c) => c.slice(1)) : all;
}

/** Ids of the queue items in order. */
export const queueIds = (page) => page.$$eval('.q-list .qi[data-id]', (els) => els.map((e) => e.dataset.id));

/** The block of a task: its box relative to the column and a few facts. */
export function blockFacts(page, id) {
  return page.evaluate((tid) => {
    const el = [...document.querySelectorAll('.tblock')].find((x) => x.dataset.id === tid);
    if (!el) return null;
    return {
      top: parseFloat(el.style.top),
      height: el.getBoundingClientRect().height,
      meta: el.querySelector('.tblock-meta')?.textContent ?? null,
      pills: [...el.querySelectorAll('.tb-pill')].map((p) => p.textContent),
      done: el.classList.contains('done'),
      title: el.querySelector('.tblock-title')?.textContent.trim(),
    };
  }, id);
}

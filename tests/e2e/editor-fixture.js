// Shared set-up for the task editor tests: a planner on Wednesday 4 March 2026 at 14:02 (New York).
import { forgetToasts } from './harness.js';

export { toasts } from './harness.js';
export const TODAY = '2026-03-04';
export const CLOCK = '2026-03-04T14:02:00-05:00';
export const FUTURE = '2026-03-11'; // a Wednesday, empty unless a test fills it

/** A task with neutral fields. */
export function task(fields) {
  return {
    id: fields.id, title: fields.title ?? fields.id, desc: '', date: TODAY, startTime: null, duration: 30, tags: [],
    completed: false, actualMinutes: null, createdAt: '2026-03-01T09:00:00.000Z', updatedAt: '2026-03-01T09:00:00.000Z',
    ...fields,
  };
}

/**
 * Opens the planner with `tasks` (and optional notes, settings and other stored keys) stored, and
 * waits until it has booted.
 * @param {ReturnType<import('./harness.js').useBrowser>} b
 */
export async function openPlanner(b, { tasks = [], pages = [], cfg = {}, viewport, clock = CLOCK, storage: extra = {} } = {}) {
  const storage = {
    kelt_onboarded: '1',
    kelt_v2: JSON.stringify({ tasks, notes: { folders: [], pages } }),
    kelt_cfg: JSON.stringify(cfg),
    ...extra,
  };
  const env = await b.open({ storage, clock, viewport });
  await env.page.waitForFunction(() => typeof globalThis.openTaskModal === 'function' && !document.body.classList.contains('app-booting'));
  await forgetToasts(env.page); // toasts() lists those shown from here on
  return env;
}

/** Opens the editor with the given arguments and waits until it shows. */
export async function openEditor(page, ...args) {
  await page.evaluate((a) => globalThis.openTaskModal(...a), args);
  await page.waitForSelector('#task-overlay.open');
  // The opening morph has ended once the modal loses its opening class.
  await page.waitForFunction(() => !document.querySelector('#task-overlay .modal.genie-opening'));
}

/** The stored copy of a task (what a restart would see). */
export function storedTask(page, id) {
  return page.evaluate((i) => JSON.parse(localStorage.getItem('kelt_v2')).tasks.find((t) => t.id === i), id);
}


/** Waits until the editor has closed. */
export function closed(page) {
  return page.waitForSelector('#task-overlay.open', { state: 'detached', timeout: 10000 }).catch(() =>
    page.waitForFunction(() => !document.querySelector('#task-overlay')?.classList.contains('open'), null, { timeout: 10000 }));
}

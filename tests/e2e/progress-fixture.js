// Shared set-up for the streak, rating, Recap and evening card tests: the planner on Monday
// 14 December 2026 (New York) with stored tasks, tags, streak and ratings, time standing still.
import { forgetToasts } from './harness.js';
import { pauseClock } from './tools-fixture.js';

export { toasts } from './harness.js';

export const MON = '2026-12-14';
export const CLOCK = '2026-12-14T14:00:00-05:00';
export const STAMP = '2026-12-01T09:00:00.000Z';

export const TAGS = [
  { id: 'tg-work', name: 'Work', color: '#2e6fd0' },
  { id: 'tg-health', name: 'Health', color: '#3c9a5f' },
  { id: 'tg-odd', name: '<img src=x onerror="window.__pwned=1">Side <b>gig</b>', color: 'red; background:url(x)' },
];

/** A task with neutral fields, on Monday unless given. */
export function task(fields) {
  return {
    id: fields.id, title: fields.title ?? fields.id, desc: '', date: MON, startTime: null, duration: 30, tags: [],
    completed: false, actualMinutes: null, createdAt: STAMP, updatedAt: STAMP, ...fields,
  };
}

/** The streak record with neutral fields. */
export const streak = (fields) => ({ lastDate: '', count: 0, completedDays: [], graceDates: [], graceMonth: '', graceDaysUsed: 0, ...fields });

/**
 * Opens the planner with the stored records and waits until it has booted; from then on page time
 * moves only by `clock.runFor`. Every toast shown is recorded.
 * @param {ReturnType<import('./harness.js').useBrowser>} b
 */
export async function openProgress(b, { tasks = [], tags = TAGS, streakRec, ratings, cfg = {}, storage = {}, clock = CLOCK, viewport, prepare } = {}) {
  const seed = {
    kelt_onboarded: '1',
    kelt_resched_last: clock.slice(0, 10),
    kelt_forecast_last: clock.slice(0, 10),
    kelt_v2: JSON.stringify({ tasks, tags, notes: { folders: [], pages: [] } }),
    kelt_cfg: JSON.stringify({ startView: 'day', ...cfg }),
    ...(streakRec ? { kelt_streak: JSON.stringify(streakRec) } : {}),
    ...(ratings ? { kelt_ratings: JSON.stringify(ratings) } : {}),
    ...storage,
  };
  const env = await b.open({ storage: seed, clock, viewport, prepare });
  await env.page.waitForFunction(() => window.__bootTrace?.includes('booted') && !document.body.classList.contains('app-booting'));
  await pauseClock(env.page);
  await forgetToasts(env.page); // toasts() lists those shown from here on
  return env;
}


/** The stored streak record. */
export const storedStreak = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('kelt_streak')));
/** The stored ratings. */
export const storedRatings = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('kelt_ratings') || 'null'));

/** True while the overlay `id` is open (and not on its way out). */
export const isOpen = (page, id) => page.evaluate((i) => {
  const ov = document.getElementById(i);
  return !!ov && ov.classList.contains('open') && !ov.classList.contains('closing') && !ov.classList.contains('rt-leaving');
}, id);

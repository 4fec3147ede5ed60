// A busy week for the week and month tests: seen on Wednesday 4 March 2026 at 14:02 (New York),
// so the week view shows Wed 4 – Tue 10 March. Overlapping blocks, an over-booked Thursday, done
// and recurring tasks, and unscheduled tasks of this and other weeks.
import { TAGS, task } from './day-fixture.js';

export { TAGS, task };
export const WED = '2026-03-04';
export const CLOCK = '2026-03-04T14:02:00-05:00';

/** Thursday's blocks: 19 hours in all on the 6–23 grid. */
function overbooked() {
  const out = [];
  for (let i = 0; i < 19; i++) {
    const h = String(5 + i).padStart(2, '0');
    out.push(task({ id: `thu${i}`, title: `Shift ${i + 1}`, date: '2026-03-05', startTime: `${h}:00`, duration: 60,
      tags: [TAGS[i % 5].id], completed: i < 5 }));
  }
  return out.filter((t) => t.startTime <= '23:00');
}

/** The whole week. */
export function busyWeek() {
  return [
    task({ id: 'run', title: 'Morning run', startTime: '07:00', duration: 45, tags: ['tg-health'], date: '2026-03-01',
      rec: { type: 'daily', days: [], end: null }, completedDates: [WED], skipDates: ['2026-03-05'] }),
    task({ id: 'standup', title: 'Standup with design team', startTime: '09:00', duration: 15, tags: ['tg-work'], gcalSource: true }),
    task({ id: 'doc', title: 'Write Q2 planning doc', startTime: '09:30', duration: 90, tags: ['tg-work', 'tg-creative'], noteId: 'n1' }),
    task({ id: 'prs', title: 'Review pull requests', startTime: '10:00', duration: 30, tags: ['tg-urgent', 'tg-work'] }),
    task({ id: 'lunch', title: 'Lunch with Maya', startTime: '12:00', duration: 60, tags: ['tg-personal'], completed: true }),
    task({ id: 'deep', title: 'Deep work: API migration', startTime: '13:00', duration: 120, tags: ['tg-creative'] }),
    task({ id: 'dentist', title: 'Dentist appointment', date: '2026-03-06', startTime: '15:30', duration: 45, tags: ['tg-health'] }),
    task({ id: 'review', title: 'Quarterly review', date: '2026-03-09', startTime: '10:00', duration: 120, tags: ['tg-work'] }),
    task({ id: 'gym', title: 'Gym', date: '2026-03-07', startTime: '08:00', duration: 60, tags: ['tg-health'] }),
    task({ id: 'brunch', title: 'Brunch <b>with</b> Sam', date: '2026-03-08', startTime: '11:00', duration: 90, tags: ['tg-personal'] }),
    task({ id: 'ship', title: 'Ship release 2.9', date: '2026-03-10', startTime: '16:00', duration: 60, tags: ['tg-urgent'] }),
    ...overbooked(),
    // Unscheduled: this week (one aged, one done), and others that must stay out of the strip.
    task({ id: 'bank', title: 'Call the bank about the mortgage', date: '2026-03-05', createdAt: '2026-02-28T19:02:00.000Z', tags: ['tg-personal'] }),
    task({ id: 'plants', title: 'Water plants', date: '2026-03-04', completed: true, tags: ['tg-health'], createdAt: '2026-03-04T09:00:00.000Z' }),
    task({ id: 'trip', title: 'Plan weekend trip', date: '2026-03-07', tags: ['tg-creative'], createdAt: '2026-03-03T10:00:00.000Z' }),
    task({ id: 'yellow', title: 'Sunny errand', date: '2026-03-09', tags: ['tg-sun'], createdAt: '2026-03-04T08:00:00.000Z' }),
    task({ id: 'gone', title: 'Deleted errand', date: '2026-03-06', _deleted: true }),
    task({ id: 'lastweek', title: 'Last week errand', date: '2026-03-03' }),
    task({ id: 'nextweek', title: 'Next week errand', date: '2026-03-11' }),
    task({ id: 'habit', title: 'Daily journal', date: '2026-03-01', rec: { type: 'daily', days: [], end: null } }),
  ];
}

/** The tags, plus a light one whose pills need dark text. */
export const WEEK_TAGS = [...TAGS, { id: 'tg-sun', name: 'Sun', color: '#e8c547' }];

/**
 * Local storage for a page that opens on the week view.
 * @param {object[]} tasks
 * @param {object} [cfg]
 */
export function weekStorage(tasks, cfg = {}) {
  return {
    kelt_v2: JSON.stringify({ tasks, tags: WEEK_TAGS, notes: { folders: [], pages: [] } }),
    kelt_cfg: JSON.stringify({ startView: 'week', ...cfg }),
    kelt_onboarded: '1',
  };
}

/**
 * Opens the planner on the week view (or the month view with cfg.startView) and waits for it.
 * @param {ReturnType<import('./harness.js').useBrowser>} b
 */
export async function openWeek(b, tasks, o = {}) {
  const r = await b.open({ clock: o.clock || CLOCK, storage: weekStorage(tasks, o.cfg), viewport: o.viewport, tz: o.tz });
  const sel = o.cfg?.startView === 'month' ? '.month-view' : '.week-view';
  await r.page.waitForFunction((s) => window.__bootTrace?.includes('revealed') && document.querySelector(s), sel);
  return r;
}

/**
 * Stops the page's clock a moment from now (timers and frames then run only by runFor). A loaded
 * machine can pass that moment before the call lands, so it tries again a little later.
 */
export async function pause(page) {
  for (let ahead = 500; ; ahead *= 2) {
    try {
      await page.clock.pauseAt(await page.evaluate((ms) => Date.now() + ms, ahead));
      return;
    } catch (e) {
      if (ahead > 30_000 || !/past/.test(String(e))) throw e;
    }
  }
}

/** Dates of the middle panel's columns, and the period label. */
export function shownWeek(page) {
  return page.evaluate(() => ({
    dates: [...document.querySelectorAll('.week-panel.mid .week-col')].map((c) => c.dataset.date),
    label: document.getElementById('period-label').textContent,
  }));
}

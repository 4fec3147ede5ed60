// Week and month rendering in Chromium on the large benchmark plan (10 000 tasks, 500 of them recurring;
// no notes, which these views never read). Each run calls renderWeek or renderMonth in a task of its
// own and forces the style and layout they cause; the week is also timed after one task changed,
// for another week and for the first pull step. Prints, per view, the median and the slowest run in
// wall time and in the main thread's CPU time (read from a trace: a busy shared machine disturbs CPU
// time far less than wall time), and how many blocks the week drew and laid out (the shown week; the
// neighbouring weeks are added when the page is idle). Also times the first step of a sideways pull
// when it finds the neighbours not added yet (it adds them and lays out all three weeks).
// The goal is a median under one frame (16 ms).
//
//   node bench/views.js [runs]      (CHROMIUM_PATH selects the browser; default /usr/bin/chromium)
/* global renderWeek, renderMonth, setView, applyStripOffset, addDays, S */
import { plannerText } from './make-planner.js';
import { startServer } from '../scripts/dev-server.js';
import { benchBrowser, openSeeded, traced, markedTaskTimes } from './trace.js';

const RUNS = Number(process.argv[2] || 30);
// The plan is spread around the real today (a fake clock would stop performance.now too).
const d = new Date();
const TODAY = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
const BUDGET_MS = 16;
const VIEWPORTS = [{ width: 1200, height: 800 }, { width: 900, height: 600 }];

const doc = plannerText({ today: TODAY, notes: 0 });
const storage = { kelt_v2: doc, kelt_cfg: JSON.stringify({ startView: 'week' }), kelt_onboarded: '1' };

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) => `median ${median(xs).toFixed(1)} ms, worst ${Math.max(...xs).toFixed(1)} ms`;

async function openPlanner(browser, url, viewport) {
  const opened = await openSeeded(browser, url, storage, viewport);
  await opened.page.waitForSelector('.week-view');
  return opened;
}

/**
 * `runs` renders of one view, each in a task of its own. Week: the same week drawn again as it is
 * (`render-`), drawn again after one of its tasks changed (`change-`), another week drawn (`nav-`),
 * and the first pull step after a week was drawn (`pull-`).
 */
function runView({ view, runs }) {
  setView(view, { skipTransition: true });
  const draw = view === 'week' ? () => renderWeek(undefined, 0) : () => renderMonth();
  const layout = () => void document.documentElement.getBoundingClientRect().height;
  const task = (fn) => new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(fn()), 20)));
  const marked = async (name, before, fn) => {
    for (let i = 0; i < runs; i++) {
      await task(before);
      await task(() => {
        performance.mark(`${name}-${i}`);
        fn(i);
        layout();
      });
    }
  };
  return (async () => {
    for (let i = 0; i < 3; i++) await task(() => { draw(); layout(); });
    await marked('render', () => {}, draw);
    const blocks = [...document.querySelectorAll('#main-content .tblock')];
    const out = {
      blocks: blocks.length, laidOut: blocks.filter((b) => b.getClientRects().length).length,
      cells: document.querySelectorAll('.month-cell').length, pills: document.querySelectorAll('.mc-pill').length,
    };
    if (view === 'week') {
      const shown = new Set([...document.querySelectorAll('.week-panel.mid .week-col')].map((c) => c.dataset.date));
      const one = S.tasks.find((t) => !t.rec && !t._deleted && t.startTime && shown.has(t.date));
      await marked('change', () => {}, () => {
        one.completed = !one.completed;
        draw();
      });
      const home = S.cur;
      await marked('nav', () => {}, (i) => {
        S.cur = addDays(home, i % 2 ? 0 : 7);
        draw();
      });
      S.cur = home;
      await marked('pull', () => {
        S.cur = addDays(S.cur, 7);
        draw();
      }, () => applyStripOffset(1, false));
      out.pulled = document.querySelectorAll('#main-content .tblock').length;
      S.cur = home;
      await task(draw);
    }
    return out;
  })();
}

const server = await startServer({ port: 0 });
const browser = await benchBrowser();
let over = false;
try {
  for (const viewport of VIEWPORTS) {
    const { page, context } = await openPlanner(browser, server.url + '/', viewport);
    const at = `${viewport.width}×${viewport.height}`;
    for (const view of ['week', 'month']) {
      const { result: r, events } = await traced(page, () => page.evaluate(runView, { view, runs: RUNS }), 'devtools.timeline,blink.user_timing');
      const t = markedTaskTimes(events, 'render-');
      const what = view === 'week' ? `${r.blocks} blocks drawn, ${r.laidOut} laid out` : `${r.cells} cells, ${r.pills} pills`;
      console.log(`views: render${view === 'week' ? 'Week' : 'Month'} at ${at}, style and layout included, ${t.cpu.length} runs: ` +
        `CPU ${fmt(t.cpu)}; wall ${fmt(t.wall)} (${what}; budget ${BUDGET_MS} ms)`);
      if (median(t.cpu) > BUDGET_MS) over = true;
      if (view === 'week') {
        for (const [name, what] of [['change', 'the same week after one task changed'], ['nav', 'another week (a full draw)'],
          ['pull', `the first pull step (adds the neighbouring weeks: ${r.pulled} blocks)`]]) {
          const p = markedTaskTimes(events, `${name}-`);
          console.log(`views: ${what} at ${at}, ${p.cpu.length} runs: CPU ${fmt(p.cpu)}; wall ${fmt(p.wall)}`);
        }
      }
    }
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
if (over) {
  console.error('views: a view takes more than one frame');
  process.exitCode = 1;
}

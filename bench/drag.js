// Pointer moves of the timeline gestures in Chromium, on the large benchmark plan (10 000 tasks, 500 of
// them recurring; no notes, which the gestures never read): a resize and a drag-to-create across a
// whole day in small steps, and, when the week view is there, a block carried across the week.
// For every pointer move it measures the page's handlers plus the style and layout they cause (a
// listener behind the page's forces the layout inside the event): the main thread's CPU time of the
// event from the browser's trace, which a busy shared machine hardly disturbs, and its wall time,
// which it does. Prints the slowest move, the 99th and 95th percentile and the median per gesture;
// the goal is a slowest move under one frame (16 ms).
//
//   node bench/drag.js [runs]      (CHROMIUM_PATH selects the browser; default /usr/bin/chromium)
/* global setView, H_START, H_END, H_PX */
import { plannerText } from './make-planner.js';
import { chromium } from 'playwright-core';
import { startServer } from '../scripts/dev-server.js';

const RUNS = Number(process.argv[2] || 3);
// The plan is spread around the real today (the page's clock is left alone: a fake one would stop
// performance.now too).
const d = new Date();
const TODAY = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
const STEP_PX = 2;
const BUDGET_MS = 16;

const doc = plannerText({ today: TODAY, notes: 0 });
const storage = {
  kelt_v2: doc,
  kelt_cfg: JSON.stringify({ startView: 'day' }),
  kelt_onboarded: '1',
};

const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];

async function openPlanner(browser, url, view) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 1500 } });
  await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (r) => r.abort());
  await context.addInitScript(({ seed }) => {
    if (!sessionStorage.getItem('__seeded')) {
      sessionStorage.setItem('__seeded', '1');
      for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
    }
    // Behind every other listener of a move: the style and layout the handlers caused, inside the event.
    addEventListener('mousemove', () => void document.documentElement.offsetHeight);
  }, { seed: storage });
  const page = await context.newPage();
  page.setDefaultTimeout(120_000);
  await page.goto(url);
  await page.waitForFunction(() => window.__bootTrace?.includes('revealed') && document.querySelector('.day-view'));
  if (view === 'week') {
    await page.evaluate(() => setView('week'));
    await page.waitForSelector('.week-col .tblock[data-id]');
  }
  return { page, context };
}

/** Runs a gesture under the browser's trace; per pointer move: { cpu, wall } in milliseconds. */
async function measure(page, run) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Tracing.start', { categories: 'devtools.timeline', transferMode: 'ReturnAsStream' });
  await run();
  const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  const { stream } = await done;
  let text = '';
  for (;;) {
    const r = await cdp.send('IO.read', { handle: stream });
    text += r.base64Encoded ? Buffer.from(r.data, 'base64').toString() : r.data;
    if (r.eof) break;
  }
  await cdp.send('IO.close', { handle: stream });
  await cdp.detach();
  const parsed = JSON.parse(text);
  const events = Array.isArray(parsed) ? parsed : parsed.traceEvents;
  return events
    .filter((e) => e.name === 'EventDispatch' && e.ph === 'X' && e.args?.data?.type === 'mousemove')
    .map((e) => ({ cpu: (e.tdur ?? e.dur) / 1000, wall: e.dur / 1000 }));
}

/** Resize: the first block of the day, its bottom edge dragged to the end of the grid. */
async function resizeDay(page) {
  const p = await page.evaluate(() => {
    const blocks = [...document.querySelectorAll('.day-col .tblock[data-id]')];
    const b = blocks.sort((x, y) => parseFloat(x.style.top) - parseFloat(y.style.top))[0];
    const r = b.querySelector('.tblock-resize').getBoundingClientRect();
    const col = document.querySelector('.day-col').getBoundingClientRect();
    return { x: r.left + 20, y: r.top + r.height / 2, end: col.top + (H_END - H_START) * H_PX };
  });
  return measure(page, async () => {
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    for (let y = p.y; y <= p.end; y += STEP_PX) await page.mouse.move(p.x, y);
    await page.keyboard.press('Escape');
    await page.mouse.up();
  });
}

/** Drag-to-create from the first hour to the last, in the column's free margin beside the blocks. */
async function createDay(page) {
  const p = await page.evaluate(() => {
    const col = document.querySelector('.day-col').getBoundingClientRect();
    return { x: col.left + 2, top: col.top + 4, end: col.top + (H_END - H_START) * H_PX };
  });
  return measure(page, async () => {
    await page.mouse.move(p.x, p.top);
    await page.mouse.down();
    for (let y = p.top; y <= p.end; y += STEP_PX) await page.mouse.move(p.x, y);
    await page.keyboard.press('Escape');
    await page.mouse.up();
  });
}

/** Move (week view): a block carried over the seven shown days and down the day. */
async function moveWeek(page) {
  const p = await page.evaluate(() => {
    const mid = [...document.querySelectorAll('.week-panel.mid')].find((x) => x.querySelector('.week-col')) || document;
    const cols = [...mid.querySelectorAll('.week-col[data-date]')].map((c) => c.getBoundingClientRect());
    const b = mid.querySelector('.week-col .tblock[data-id]');
    b.scrollIntoView({ block: 'center' });
    const r = b.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, left: cols[0].left + 10, right: cols.at(-1).right - 10 };
  });
  return measure(page, async () => {
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    const n = Math.round((p.right - p.left) / STEP_PX);
    for (let i = 0; i <= n; i++) await page.mouse.move(p.left + i * STEP_PX, p.y + Math.sin(i / 40) * 200);
    await page.keyboard.press('Escape');
    await page.mouse.up();
  });
}

const server = await startServer({ port: 0 });
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run'],
});
const results = { resize: [], create: [], move: [] };
try {
  for (let run = 0; run < RUNS; run++) {
    const day = await openPlanner(browser, server.url, 'day');
    results.resize.push(...await resizeDay(day.page));
    results.create.push(...await createDay(day.page));
    await day.context.close();
    const week = await openPlanner(browser, server.url, 'week').catch((e) => {
      console.warn('week view:', e.message.split('\n')[0]);
      return null;
    });
    if (week) {
      results.move.push(...await moveWeek(week.page));
      await week.context.close();
    }
  }
} finally {
  await browser.close();
  await server.close();
}

const fmt = (xs) => `slowest ${Math.max(...xs).toFixed(2)}, p99 ${pct(xs, 0.99).toFixed(2)}, ` +
  `p95 ${pct(xs, 0.95).toFixed(2)}, median ${pct(xs, 0.5).toFixed(2)} ms`;
let worst = 0;
for (const [name, ms] of Object.entries(results)) {
  if (!ms.length) {
    console.log(`${name.padEnd(7)} not measured (no week view)`);
    continue;
  }
  const cpu = ms.map((m) => m.cpu);
  if (process.env.BENCH_DEBUG) console.log(cpu.map((x, i) => [i, +x.toFixed(2)]).sort((a, b) => b[1] - a[1]).slice(0, 10));
  worst = Math.max(worst, ...cpu);
  console.log(`${name.padEnd(7)} ${String(ms.length).padStart(5)} moves  cpu: ${fmt(cpu)}`);
  console.log(`${''.padEnd(7)} ${''.padStart(5)}        wall: ${fmt(ms.map((m) => m.wall))}`);
}
console.log(`slowest pointer move ${worst.toFixed(2)} ms of main-thread time (goal under ${BUDGET_MS} ms): ${worst < BUDGET_MS ? 'ok' : 'over'}`);

// Chromium for the page benchmarks: the browser they launch, a seeded planner page, a trace of
// something run, and the timer tasks that hold performance marks or every main-thread task after a mark.
import { chromium } from 'playwright-core';

/** Headless Chromium as every page benchmark runs it (CHROMIUM_PATH selects the browser). */
export function benchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
    headless: true,
  });
}

/**
 * A fresh context on `url` with `storage` seeded before the first load (outside hosts refused),
 * once the planner has been revealed.
 * @param {import('playwright-core').Browser} browser
 * @param {string} url
 * @param {Record<string, string>} storage  local storage keys and their text
 * @param {{ width: number, height: number }} [viewport]
 */
export async function openSeeded(browser, url, storage, viewport = { width: 1200, height: 800 }) {
  const context = await browser.newContext({ viewport });
  await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (r) => r.abort());
  await context.addInitScript((seed) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
  }, storage);
  const page = await context.newPage();
  page.setDefaultTimeout(300_000);
  await page.goto(url);
  await page.waitForFunction(() => window.__bootTrace?.includes('revealed'));
  return { page, context };
}

/** Runs `body` while the page is traced; returns its result and the trace events. */
export async function traced(page, body, categories = 'toplevel,devtools.timeline,blink.user_timing') {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Tracing.start', { categories, transferMode: 'ReturnAsStream' });
  const result = await body();
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  const { stream } = await complete;
  let text = '';
  for (;;) {
    const chunk = await cdp.send('IO.read', { handle: stream });
    text += chunk.data;
    if (chunk.eof) break;
  }
  await cdp.detach();
  const parsed = JSON.parse(text);
  return { result, events: parsed.traceEvents || parsed };
}

/** Wall and CPU time (ms) of the timer tasks that hold the marks `prefix0`, `prefix1`, … */
export function markedTaskTimes(events, prefix) {
  const tasks = events.filter((e) => e.ph === 'X' && e.name === 'TimerFire');
  const marks = events.filter((e) => typeof e.name === 'string' && e.name.startsWith(prefix) && e.ph !== 'X');
  const wall = [];
  const cpu = [];
  for (const m of marks) {
    const task = tasks.find((t) => t.tid === m.tid && t.ts <= m.ts && m.ts <= t.ts + t.dur);
    if (!task) continue;
    wall.push(task.dur / 1000);
    cpu.push((task.tdur ?? task.dur) / 1000);
  }
  return { wall, cpu };
}

/** Wall and CPU time (ms) of every task on the page's main thread (the thread that ran the mark). */
export function mainTasks(events, markPrefix) {
  const mark = events.find((e) => typeof e.name === 'string' && e.name.startsWith(markPrefix));
  if (!mark) return [];
  return events.filter((e) => e.ph === 'X' && /(^|::)RunTask$/.test(e.name) && e.pid === mark.pid && e.tid === mark.tid)
    .map((e) => ({ ts: e.ts, wall: e.dur / 1000, cpu: (e.tdur ?? e.dur) / 1000 }));
}

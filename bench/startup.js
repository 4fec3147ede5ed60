// Start-up benchmark of the real binary under Xvfb: time from launch to the first frame painted
// after the page has loaded, to the planner actually on the screen (screenshots of the window), and
// resident memory of the shell plus its WebKit processes once loaded.
//
//   node bench/startup.js [runs]      (KELTO_BIN selects the binary; default build/kelto;
//                                      KELTO_RENDERER=dmabuf|fallback measures that rendering path)
import { startSession, run, KELTO_BIN } from '../tests/desktop/session.js';
import { grabWindow, judge, reportHeader } from '../tests/desktop/pixels.js';

const RUNS = Number(process.argv[2] || 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs, unit) => `median ${median(xs).toFixed(0)} ${unit} (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)})`;

/** RSS in KiB of a process and all its descendants, from ps. */
async function treeRss(pid, env) {
  const out = await run('ps', ['-e', '-o', 'pid=,ppid=,rss=,comm='], env);
  const rows = out.trim().split('\n').map((l) => l.trim().split(/\s+/)).map(([p, pp, rss, ...c]) => ({
    pid: Number(p), ppid: Number(pp), rss: Number(rss), comm: c.join(' '),
  }));
  const tree = new Set([pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const r of rows) if (tree.has(r.ppid) && !tree.has(r.pid)) { tree.add(r.pid); grew = true; }
  }
  return rows.filter((r) => tree.has(r.pid));
}

const renderer = process.env.KELTO_RENDERER;
const session = await startSession();
const paint = [];
const load = [];
const visible = [];
const rss = [];
let parts = [];
try {
  for (let i = 0; i < RUNS; i++) {
    const started = Date.now();
    // Reported from the page: the wall-clock time of the second animation frame after load (the first
    // frame that shows the loaded page), when the load event ended, and (once booted) its header.
    const app = session.launch({
      env: renderer ? { KELTO_RENDERER: renderer } : {},
      evalScript: `Promise.all([
        new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve({
          painted: performance.timeOrigin + performance.now(),
          loaded: performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventEnd,
        })))),
        (${reportHeader})(),
      ]).then(([r, header]) => console.log('[KeltoTest] ' + JSON.stringify({ ok: true, value: { ...r, header } })));`,
    });
    const { id } = await app.window({ timeout: 60000 });
    // The planner on the screen: screenshots from the moment the window maps.
    const shown = (async () => {
      let header;
      app.result({ timeout: 60000 }).then((r) => { header = r.header; }, () => {});
      for (const end = Date.now() + 60000; Date.now() < end;) {
        if (header && judge(await grabWindow(id, session.env), header).planner) return Date.now();
        await new Promise((res) => setTimeout(res, 50));
      }
      return NaN;
    })();
    const r = await app.result({ timeout: 60000 });
    paint.push(r.painted - started);
    load.push(r.loaded - started);
    visible.push((await shown) - started);
    await new Promise((res) => setTimeout(res, 1500)); // let the page settle before measuring memory
    const procs = await treeRss(app.proc.pid, session.env);
    rss.push(procs.reduce((s, p) => s + p.rss, 0) / 1024);
    parts = procs;
    await app.stop();
  }
} finally {
  await session.close();
}

console.log(`Kelto start-up, ${RUNS} runs of ${KELTO_BIN}, rendering: ${renderer || 'the shell\'s choice'}`);
console.log(`  launch → page loaded:        ${fmt(load, 'ms')}`);
console.log(`  launch → first page paint:   ${fmt(paint, 'ms')}`);
console.log(`  launch → planner on screen:  ${fmt(visible, 'ms')}`);
console.log(`  RSS after load (all procs):  ${fmt(rss, 'MiB')}`);
for (const p of parts) console.log(`    ${p.comm.padEnd(18)} ${(p.rss / 1024).toFixed(0)} MiB`);

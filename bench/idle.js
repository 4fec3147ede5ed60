// Idle benchmark of the real binary under Xvfb: with a large plan shown in the week view, the window
// is closed to the tray and the CPU time of the shell and its WebKit processes is read from /proc over
// a minute. Also reports whether the page learned that it was hidden (its timers slow down then).
// Goal: under 0.5 % of one core while hidden.
//
//   node bench/idle.js [seconds]   (KELTO_BIN selects the binary; default build/kelto)
import { join } from 'node:path';
import { startSession, waitUntil, windowInfo } from '../tests/desktop/session.js';
import { plannerText } from './make-planner.js';
import { processTree as tree, cpuTicks } from './procs.js';

const SECONDS = Number(process.argv[2] || 60);
const GOAL_PCT = 0.5;
const TICK = 100; // USER_HZ on Linux

const planner = plannerText({ notes: 0 });

const setup = `Promise.resolve().then(async () => {
  while (!(globalThis.__bootTrace || []).includes('booted')) await new Promise((r) => setTimeout(r, 20));
  const doc = ${planner};
  S.tasks = doc.tasks; S.tags = doc.tags;
  save();
  setView('week', { skipTransition: true });
  document.addEventListener('visibilitychange', () => console.log('[vis] ' + document.visibilityState));
  return S.tasks.length;
}).then((r) => console.log('[KeltoTest] ' + JSON.stringify({ ok: true, value: r })),
  (e) => console.log('[KeltoTest] ' + JSON.stringify({ ok: false, error: String(e && e.message || e) })));`;

const session = await startSession();
try {
  const app = session.launch({ env: { KELTO_DATA_DIR: join(session.tmp, 'idle-profile') }, evalScript: setup });
  const tasks = await app.result({ timeout: 120000 });
  const { id } = await app.window();
  await new Promise((r) => setTimeout(r, 5000));
  const from = app.lines.length;
  await session.run('wmctrl', ['-i', '-c', id]);
  await waitUntil(async () => !(await windowInfo(id, session.env)).mapped, { what: 'the window to hide' });
  let told = true;
  await waitUntil(() => app.lines.slice(from).some((l) => l.includes('[vis] hidden')), { timeout: 10000, what: 'hidden' })
    .catch(() => { told = false; });
  await new Promise((r) => setTimeout(r, 5000));
  const pids = tree(app.proc.pid);
  const before = cpuTicks(pids);
  await new Promise((r) => setTimeout(r, SECONDS * 1000));
  const after = cpuTicks(pids);
  let total = 0;
  for (const p of pids) total += Math.max(0, after.get(p) - before.get(p));
  const pct = (total / TICK / SECONDS) * 100;
  console.log(`idle: ${tasks} tasks, week view, window in the tray for ${SECONDS} s: ${pids.length} processes used ` +
    `${(total / TICK).toFixed(2)} s of CPU = ${pct.toFixed(2)} % of one core (goal under ${GOAL_PCT} %)`);
  console.log(`idle: the page ${told ? 'was told it is hidden' : 'was NOT told it is hidden'}`);
  if (pct >= GOAL_PCT) console.log('idle: over the goal');
  await app.stop();
} finally {
  await session.close();
}

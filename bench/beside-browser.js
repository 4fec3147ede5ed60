// Kelto beside a browser, in one run on this machine under Xvfb: the real binary and Chromium
// `--app` on the same page (served by the dev server), each started RUNS times. For each: launch →
// the window mapped, launch → the planner drawn in it (the first screenshot of the window that is no
// longer one flat colour), and the proportional memory (PSS, /proc/<pid>/smaps_rollup) of its whole
// process tree 10 s after launch. Goal: Kelto at most half of Chromium on start-up and on memory.
//
//   node bench/beside-browser.js [runs]   (KELTO_BIN, CHROMIUM_PATH select the programs)
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startSession, run, KELTO_BIN } from '../tests/desktop/session.js';
import { grabWindow, dominantShare } from '../tests/desktop/pixels.js';
import { startServer } from '../scripts/dev-server.js';
import { processTree as tree, pssMiB } from './procs.js';

const RUNS = Number(process.argv[2] || 3);
const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
const SETTLE_MS = 10_000;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Times from `started` to the window of `pid` (by name) mapped and to its first drawn frame. */
async function watchWindow(session, pid, name, started) {
  let id;
  let mapped = NaN;
  for (const end = Date.now() + 60000; Date.now() < end && !id;) {
    const out = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', name], session.env).catch(() => '');
    id = out.trim().split('\n').filter(Boolean)[0];
    if (id) mapped = Date.now() - started;
    else await sleep(20);
  }
  if (!id) return { mapped, drawn: NaN };
  for (const end = Date.now() + 60000; Date.now() < end;) {
    const image = await grabWindow(id, session.env).catch(() => null);
    if (image && dominantShare(image) < 0.9) return { mapped, drawn: Date.now() - started };
    await sleep(30);
  }
  return { mapped, drawn: NaN };
}

async function measureKelto(session) {
  const started = Date.now();
  const app = session.launch({});
  const times = await watchWindow(session, app.proc.pid, '^Kelto$', started);
  await sleep(Math.max(0, started + SETTLE_MS - Date.now()));
  const pss = pssMiB(tree(app.proc.pid));
  await app.stop();
  return { ...times, pss };
}

async function measureChromium(session, url) {
  const profile = mkdtempSync(join(tmpdir(), 'kelto-chromium-'));
  const started = Date.now();
  const proc = spawn(CHROMIUM, [`--app=${url}`, `--user-data-dir=${profile}`, '--no-first-run', '--no-default-browser-check',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-sandbox', '--test-type', '--password-store=basic',
    // No GPU here: Kelto draws in software too.
    '--disable-gpu', '--window-size=1200,800'],
  { env: session.env, stdio: 'ignore', detached: true });
  const times = await watchWindow(session, proc.pid, 'Kelto', started);
  await sleep(Math.max(0, started + SETTLE_MS - Date.now()));
  const pss = pssMiB(tree(proc.pid));
  try { process.kill(-proc.pid, 'SIGTERM'); } catch { /* ended */ }
  await new Promise((r) => { if (proc.exitCode !== null) r(); else { proc.once('exit', r); setTimeout(r, 5000); } });
  try { process.kill(-proc.pid, 'SIGKILL'); } catch { /* ended */ }
  rmSync(profile, { recursive: true, force: true });
  return { ...times, pss };
}

const server = await startServer({ port: 0 });
const session = await startSession();
const res = { kelto: [], chromium: [] };
try {
  for (let i = 0; i < RUNS; i++) {
    res.kelto.push(await measureKelto(session));
    res.chromium.push(await measureChromium(session, server.url + '/'));
  }
} finally {
  await session.close();
  await server.close();
}

const line = (xs, key, unit) => `${median(xs.map((r) => r[key])).toFixed(0)} ${unit}`;
console.log(`Kelto beside Chromium --app, ${RUNS} runs each (${KELTO_BIN}; ${CHROMIUM})`);
for (const [what, key, unit] of [['launch → window mapped', 'mapped', 'ms'], ['launch → planner drawn', 'drawn', 'ms'], ['PSS after 10 s', 'pss', 'MiB']]) {
  const k = median(res.kelto.map((r) => r[key]));
  const c = median(res.chromium.map((r) => r[key]));
  console.log(`  ${what.padEnd(24)} Kelto ${line(res.kelto, key, unit).padEnd(9)} Chromium ${line(res.chromium, key, unit).padEnd(9)} ratio ${(k / c).toFixed(2)}` +
    (key === 'mapped' ? '' : ` (goal ≤ 0.50: ${k / c <= 0.5 ? 'met' : 'not met'})`));
}

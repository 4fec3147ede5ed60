// File store benchmark of the real binary under Xvfb, on the benchmark planner document (10 000
// tasks, 2 000 notes): what one `save` costs the page's main thread inside the interaction, the
// JSON text of the state and its hand-over to the shell (which `save` leaves to just after the
// frame), how long the shell takes to report the write on disk, and start-up (launch → page
// booted) with that plan stored, beside an empty profile.
//
//   node bench/store.js [runs]   (KELTO_BIN selects the binary; PLANNER=file.json another document)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startSession, KELTO_BIN } from '../tests/desktop/session.js';
import { plannerText } from './make-planner.js';

const RUNS = Number(process.argv[2] || 10);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) => `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;

const planner = process.env.PLANNER
  ? readFileSync(process.env.PLANNER, 'utf8')
  : plannerText();

const booted = `while (!(globalThis.__bootTrace || []).includes('booted')) await new Promise((r) => setTimeout(r, 5));`;
const report = (body) => `Promise.resolve().then(async () => { ${body} }).then(
  (r) => console.log('[KeltoTest] ' + JSON.stringify({ ok: true, value: r })),
  (e) => console.log('[KeltoTest] ' + JSON.stringify({ ok: false, error: String(e && e.message || e) })));`;

// In the page: load the document into S, then per run change one task and time the pieces.
const saveRuns = report(`
  const doc = ${planner};
  ${booted}
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  S.tasks = doc.tasks; S.tags = doc.tags; S.notes.pages = doc.notes.pages; S.notes.folders = doc.notes.folders;
  const runs = [];
  for (let i = 0; i < ${RUNS}; i++) {
    S.tasks[i].title = 'Edited ' + i;
    const t0 = performance.now();
    const text = JSON.stringify({ tasks: S.tasks, tags: S.tags, notes: S.notes });
    const t1 = performance.now();
    __KELTO__.store.set('kelt_v2', text);
    const t2 = performance.now();
    save();
    const t3 = performance.now();
    await sleep(1500); // both writes land
    const t4 = performance.now();
    await __KELTO__.store.set('kelt_v2', text); // answers once the file is on disk
    const t5 = performance.now();
    runs.push({ stringify: t1 - t0, handOver: t2 - t1, save: t3 - t2, disk: t5 - t4, bytes: text.length });
    await sleep(300);
  }
  return runs;`);

// Start-up: when the page had booted, and when its HTML was parsed (domInteractive): the injected
// document-start script, which carries the stored values, runs before the parser starts.
const startRun = report(`${booted}
  const nav = performance.getEntriesByType('navigation')[0];
  return { booted: performance.timeOrigin + performance.now(), parsed: nav.domInteractive };`);

const session = await startSession();
let runs;
const start = { empty: [], plan: [] };
const parsed = { empty: [], plan: [] };
try {
  const profile = join(session.tmp, 'bench-profile');
  const app = session.launch({ env: { KELTO_DATA_DIR: profile }, evalScript: saveRuns });
  runs = await app.result({ timeout: 300000 });
  await app.stop();

  for (const [name, dir] of [['empty', join(session.tmp, 'empty-profile')], ['plan', profile]]) {
    for (let i = 0; i < 3; i++) {
      const started = Date.now();
      const run = session.launch({ env: { KELTO_DATA_DIR: dir }, evalScript: startRun });
      const r = await run.result({ timeout: 60000 });
      start[name].push(r.booted - started);
      parsed[name].push(r.parsed);
      await run.stop();
    }
  }
} finally {
  await session.close();
}

const col = (k) => runs.map((r) => r[k]);
console.log(`Kelto file store, ${RUNS} saves of a ${(runs[0].bytes / 1e6).toFixed(2)} MB plan, ${KELTO_BIN}`);
console.log('  page main thread:');
console.log(`    JSON text of the state (state.js save → setJSON):  ${fmt(col('stringify'))}`);
console.log(`    hand-over to the shell (the bridge's store.set):   ${fmt(col('handOver'))}`);
console.log(`    save() itself (text and hand-over come after the frame): ${fmt(col('save'))}`);
console.log(`  set → shell reports the file on disk (not on the page's thread): ${fmt(col('disk'))}`);
console.log(`  launch → page booted, empty profile:   ${fmt(start.empty)}`);
console.log(`  launch → page booted, with this plan:  ${fmt(start.plan)}`);
console.log(`  navigation → HTML parsed (after the injected script), empty profile:  ${fmt(parsed.empty)}`);
console.log(`  navigation → HTML parsed (after the injected script), with this plan: ${fmt(parsed.plan)}`);

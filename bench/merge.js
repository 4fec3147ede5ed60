// The cloud merge at 10 000 tasks (500 recurring): the item merge alone, and a whole remote
// version applied to the state as the listener applies it (merge, the ids it brought in, the
// clean-up). The remote copy differs from the local one in 1 % of its tasks and adds 100.
// Prints medians of several runs in milliseconds beside one frame.
import { performance } from 'node:perf_hooks';
import { _mergeById, mergeRemote, changedIds } from '../www/account/sync-logic.js';

const RUNS = 25;
const N = 10_000;
const BUDGET_MS = 16;
const OLD = '2026-01-01T00:00:00.000Z';
const NEW = '2026-02-01T00:00:00.000Z';

const task = (i, extra = {}) => ({
  id: `t${i}`, title: `Task ${i}`, date: `2026-0${1 + (i % 9)}-1${i % 10}`, startTime: '09:00', duration: 30,
  tags: ['tg-work'], completed: i % 3 === 0, createdAt: OLD, updatedAt: OLD,
  ...(i % 20 === 0 ? { rec: { type: 'weekly', days: [1, 3] }, completedDates: ['2026-01-05', '2026-01-07'] } : {}),
  ...extra,
});
const local = Array.from({ length: N }, (_, i) => task(i));
// The cloud's copy is another object for every task (as a snapshot gives it), newer for 1 %.
const cloud = local.map((t, i) => (i % 100 === 0 ? { ...structuredClone(t), title: `${t.title} (other device)`, updatedAt: NEW } : structuredClone(t)));
for (let i = N; i < N + 100; i++) cloud.push(task(i, { updatedAt: NEW }));
const state = { tasks: local, tags: [], notes: { folders: [], pages: [] }, ratings: {}, streak: { lastDate: '', count: 0 }, cfg: {} };
const doc = { tasks: cloud, tags: [], notes: { folders: [], pages: [] } };

function median(fn) {
  const times = [];
  for (let r = 0; r < RUNS; r++) {
    const t0 = performance.now();
    fn();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(RUNS / 2)];
}

const merged = _mergeById(local, cloud, 'cloud');
if (merged.length !== N + 100) throw new Error(`merge lost tasks: ${merged.length}`);
const rows = [
  ['_mergeById, 10 000 + 100 tasks', median(() => _mergeById(local, cloud, 'cloud'))],
  ['a remote version applied (merge, ids brought in, clean-up)', median(() => {
    const m = mergeRemote(state, doc);
    changedIds(state.tasks, m.tasks);
  })],
];
for (const [what, ms] of rows) {
  console.log(`${what}: median ${ms.toFixed(1)} ms (goal: within one ${BUDGET_MS} ms frame — ${ms <= BUDGET_MS ? 'met' : 'not met'})`);
}

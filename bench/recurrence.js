// Selection of a date's tasks as the week view does it: 21 dates over a large task list.
// 10 000 tasks, 500 of them recurring (daily, weekly, monthly, some with skips, completions and an
// end), the rest one-off over a year. Prints the median of several runs in milliseconds: wall time,
// and the process's CPU time, which a busy shared machine disturbs far less.
import { getTasksForDate } from '../www/planner/recurrence.js';

const RUNS = 25;
const N = 10_000;
const RECURRING = 500;
const BUDGET_MS = 16;

const pad = (n) => String(n).padStart(2, '0');
const day = (i) => {
  const d = new Date(Date.UTC(2026, 0, 1 + i));
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
};

// A fixed pseudo-random sequence so every run measures the same list.
let seed = 42;
const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);

const tasks = [];
for (let i = 0; i < N; i++) {
  const t = {
    id: `t${i}`, title: `Task ${i}`, date: day(Math.floor(rnd() * 365)), startTime: rnd() < 0.6 ? '09:00' : null,
    duration: 30, tags: ['tg-work'], completed: rnd() < 0.3, updatedAt: '2026-01-01T00:00:00.000Z',
  };
  if (i % (N / RECURRING) === 0) {
    const type = ['daily', 'weekly', 'monthly'][i % 3];
    t.date = day(Math.floor(rnd() * 120));
    t.rec = { type, days: type === 'weekly' ? [1, 3, 5] : [], end: rnd() < 0.2 ? day(200) : null };
    t.skipDates = Array.from({ length: 5 }, () => day(Math.floor(rnd() * 200)));
    t.completedDates = Array.from({ length: 20 }, () => day(Math.floor(rnd() * 200)));
  }
  if (rnd() < 0.02) t._deleted = true;
  tasks.push(t);
}

// Three weeks around a day well inside the recurring tasks' span, as the week view draws them.
const dates = Array.from({ length: 21 }, (_, i) => day(140 + i));

const runOnce = () => {
  const c0 = process.cpuUsage();
  const t0 = performance.now();
  let found = 0;
  for (const ds of dates) found += getTasksForDate(ds, tasks).length;
  const ms = performance.now() - t0;
  const c = process.cpuUsage(c0);
  return { ms, cpu: (c.user + c.system) / 1000, found };
};

for (let i = 0; i < 5; i++) runOnce(); // warm up
const times = [];
const cpus = [];
let found = 0;
for (let i = 0; i < RUNS; i++) {
  const r = runOnce();
  times.push(r.ms);
  cpus.push(r.cpu);
  found = r.found;
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const wall = median(times);
const cpu = median(cpus);
console.log(`recurrence: getTasksForDate over ${N} tasks (${RECURRING} recurring) for 21 dates: ` +
  `median ${wall.toFixed(2)} ms wall, ${cpu.toFixed(2)} ms CPU, of ${RUNS} runs ` +
  `(wall min ${Math.min(...times).toFixed(2)}, max ${Math.max(...times).toFixed(2)}; ${found} occurrences; budget ${BUDGET_MS} ms)`);
if (cpu > BUDGET_MS) {
  console.error('recurrence: over one frame');
  process.exitCode = 1;
}

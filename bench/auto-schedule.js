// Auto-schedule of one busy day inside a large task list: the date's occurrences and the layout
// (what a click costs before anything is written), against one frame. The full run as the button
// does it (undo snapshot of the whole list, the layout written, save) is printed beside it.
// 10 000 tasks, 500 of them recurring, one day holding 200 own tasks and 50 calendar events.
// Prints medians of several runs in milliseconds: wall time, and the process's CPU time, which a
// busy shared machine disturbs far less.
import { installMemStore, stubGlobal } from '../tests/page/core-memstore.js';
import { S } from '../www/core/state.js';
import { _clearUndo } from '../www/core/undo.js';
import { writeTasks } from '../www/core/task-store.js';
import { planDay, applySchedulePlan } from '../www/focus/schedule-logic.js';

const RUNS = 25;
const N = 10_000;
const RECURRING = 500;
const OWN = 200;
const EVENTS = 50;
const BUDGET_MS = 16;
const DAY = '2026-05-20'; // a Wednesday: the work window applies

const pad = (n) => String(n).padStart(2, '0');
const day = (i) => {
  const d = new Date(Date.UTC(2026, 0, 1 + i));
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
};
const hhmm = (m) => `${pad(Math.floor(m / 60))}:${pad(m % 60)}`;

// A fixed pseudo-random sequence so every run measures the same list.
let seed = 42;
const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
const DIFFICULTIES = ['none', 'easy', 'medium', 'hard', 'dreaded', undefined];

const tasks = [];
const filler = N - OWN - EVENTS;
for (let i = 0; i < filler; i++) {
  const t = {
    id: `t${i}`, title: `Task ${i}`, date: day(Math.floor(rnd() * 365)), startTime: rnd() < 0.6 ? '09:00' : null,
    duration: 30, tags: ['tg-work'], completed: rnd() < 0.3, updatedAt: '2026-01-01T00:00:00.000Z',
  };
  if (i % Math.floor(filler / RECURRING) === 0 && i / Math.floor(filler / RECURRING) < RECURRING) {
    const type = ['daily', 'weekly', 'monthly'][i % 3];
    t.date = day(Math.floor(rnd() * 120));
    t.rec = { type, days: type === 'weekly' ? [1, 3, 5] : [], end: rnd() < 0.2 ? day(200) : null };
    t.skipDates = Array.from({ length: 5 }, () => day(Math.floor(rnd() * 200)));
    t.completedDates = Array.from({ length: 20 }, () => day(Math.floor(rnd() * 200)));
  }
  // The busy day holds only the tasks made for it below.
  if (t.date === DAY) t.date = day(0);
  if (t.rec) t.skipDates.push(DAY);
  if (rnd() < 0.02) t._deleted = true;
  tasks.push(t);
}
// The busy day, its tasks spread through the list as a long-used planner holds them.
for (let i = 0; i < OWN + EVENTS; i++) {
  const event = i < EVENTS;
  const t = event
    ? { id: `ev${i}`, title: `Event ${i}`, date: DAY, startTime: hhmm(6 * 60 + Math.floor(rnd() * 16 * 60)), duration: 10 + Math.floor(rnd() * 3) * 5, gcalSource: 'primary' }
    : { id: `own${i}`, title: `Own ${i}`, date: DAY, startTime: rnd() < 0.5 ? hhmm(9 * 60 + Math.floor(rnd() * 8) * 30) : null,
      duration: rnd() < 0.1 ? undefined : 5 + Math.floor(rnd() * 5) * 5, difficulty: DIFFICULTIES[Math.floor(rnd() * DIFFICULTIES.length)] };
  tasks.splice(Math.floor(rnd() * tasks.length), 0, { tags: [], completed: false, updatedAt: '2026-01-01T00:00:00.000Z', ...t });
}

installMemStore();
stubGlobal('render', () => {});
S.tasks = tasks;
const settings = { workStart: 9, workEnd: 17, workDays: [1, 2, 3, 4, 5], dayStart: 6, dayEnd: 23 };

const measure = (fn) => {
  const c0 = process.cpuUsage();
  const t0 = performance.now();
  const out = fn();
  const ms = performance.now() - t0;
  const c = process.cpuUsage(c0);
  return { ms, cpu: (c.user + c.system) / 1000, out };
};
// Layout only: nothing is written, so every run sees the same list.
const layout = () => planDay(DAY, S.tasks, settings);
// As the button does it. A layout is the same whatever the starts were, so runs repeat exactly.
const full = () => {
  const plan = planDay(DAY, S.tasks, settings);
  writeTasks('schedule', () => applySchedulePlan(plan));
  _clearUndo();
  return plan;
};

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
function bench(fn) {
  for (let i = 0; i < 5; i++) fn(); // warm up
  const runs = Array.from({ length: RUNS }, () => measure(fn));
  const times = runs.map((r) => r.ms);
  return { wall: median(times), cpu: median(runs.map((r) => r.cpu)), min: Math.min(...times), max: Math.max(...times), plan: runs.at(-1).out };
}

const l = bench(layout);
const f = bench(full);
console.log(`auto-schedule: occurrences and layout of ${OWN} own tasks and ${EVENTS} events among ${N} tasks (${RECURRING} recurring): ` +
  `median ${l.wall.toFixed(2)} ms wall, ${l.cpu.toFixed(2)} ms CPU, of ${RUNS} runs ` +
  `(wall min ${l.min.toFixed(2)}, max ${l.max.toFixed(2)}; ${l.plan.own.length} own, ${l.plan.pinned.length} fixed, ${l.plan.count} placed, ${l.plan.unplaced.length} left over; budget ${BUDGET_MS} ms)`);
console.log(`auto-schedule: full run with undo snapshot and save: median ${f.wall.toFixed(2)} ms wall, ${f.cpu.toFixed(2)} ms CPU ` +
  `(wall min ${f.min.toFixed(2)}, max ${f.max.toFixed(2)})`);
if (l.cpu > BUDGET_MS) {
  console.error('auto-schedule: over one frame');
  process.exitCode = 1;
}

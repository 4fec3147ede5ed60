#!/usr/bin/env node
// The benchmarks' planner document (the stored form of the plan: { tasks, tags, notes }), made the
// same for the same options and seed, so every run measures the same data.
//   node bench/make-planner.js [--tasks 10000] [--recurring-every 20] [--days 60] [--notes 2000]
//                              [--today YYYY-MM-DD] [--seed 42]
// Tasks spread evenly over today ± days; every recurring-every-th task repeats (daily, weekly on
// Monday and Wednesday, monthly, in turn); two in three have a start time between 07:00 and 20:45;
// one in seven is done; one in nine has two subtasks; pages hold 200 to 2 000 characters of text.
import { pathToFileURL } from 'node:url';

/** A small seeded generator (mulberry32): the same seed gives the same numbers in [0, 1). */
function seeded(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const TAGS = [
  ['Work', '#5b8def'], ['Personal', '#8bc34a'], ['Health', '#e57373'], ['Urgent', '#ff9800'], ['Creative', '#9575cd'],
].map(([name, color], i) => ({ id: `tag-${i}`, name, color }));
const VERBS = ['review', 'write', 'call', 'plan', 'fix'];
const WORDS = 'plan focus note idea meeting draft review list goal habit'.split(' ');
const KINDS = ['daily', 'weekly', 'monthly'];
const pad = (n) => String(n).padStart(2, '0');

/**
 * @param {{ tasks?: number, recurringEvery?: number, days?: number, notes?: number, today?: string, seed?: number }} [o]
 * @returns {{ tasks: object[], tags: object[], notes: { pages: object[], folders: object[] } }}
 */
export function makePlanner({ tasks = 10000, recurringEvery = 20, days = 60, notes = 2000, today = new Date().toISOString().slice(0, 10), seed = 42 } = {}) {
  const rnd = seeded(seed);
  const dayAt = (offset) => {
    const d = new Date(`${today}T12:00:00Z`);
    d.setUTCDate(d.getUTCDate() + offset);
    return d.toISOString().slice(0, 10);
  };
  const stamp = new Date(`${today}T08:00:00Z`).toISOString();
  const list = [];
  for (let i = 0; i < tasks; i++) {
    const timed = i % 3 !== 0;
    const task = {
      id: `bench-${i}`,
      title: `Task ${i} ${VERBS[i % 5]}`,
      desc: i % 4 ? '' : `Notes for task ${i}`,
      date: dayAt((i % (2 * days + 1)) - days),
      startTime: timed ? `${pad(7 + Math.floor(rnd() * 14))}:${pad(Math.floor(rnd() * 4) * 15)}` : null,
      duration: [15, 25, 30, 45, 60, 90][i % 6],
      tags: i % 2 ? [TAGS[i % 5].id] : [],
      completed: i % 7 === 0,
      subtasks: i % 9 ? [] : [{ text: 'Step one', done: true }, { text: 'Step two', done: false }],
      createdAt: stamp,
      updatedAt: stamp,
    };
    if (i % recurringEvery === 0) {
      const type = KINDS[Math.floor(i / recurringEvery) % 3];
      Object.assign(task, { rec: { type, days: type === 'weekly' ? [1, 3] : [] }, completedDates: [], skipDates: [], completed: false });
    }
    list.push(task);
  }
  const pages = [];
  for (let i = 0; i < notes; i++) {
    const length = 200 + Math.floor(rnd() * 1800);
    let content = '';
    while (content.length < length) content += WORDS[Math.floor(rnd() * WORDS.length)] + (rnd() < 0.1 ? '.\n' : ' ');
    pages.push({
      id: `note-${i}`, folderId: null, title: `Note ${i}`, content, type: 'text', tags: i % 3 ? [] : [TAGS[i % 5].id],
      pinned: i % 50 === 0, createdAt: stamp, updatedAt: stamp,
    });
  }
  return { tasks: list, tags: TAGS.map((t) => ({ ...t })), notes: { pages, folders: [] } };
}

/** The same document as JSON text, as the store keeps it. */
export const plannerText = (options) => JSON.stringify(makePlanner(options));

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const arg = (name, fallback) => {
    const i = process.argv.indexOf(`--${name}`);
    return i > 0 ? process.argv[i + 1] : fallback;
  };
  const num = (name, fallback) => Number(arg(name, fallback));
  process.stdout.write(plannerText({
    tasks: num('tasks', 10000), recurringEvery: num('recurring-every', 20), days: num('days', 60), notes: num('notes', 2000),
    today: arg('today', undefined), seed: num('seed', 42),
  }));
}

// Global search while typing, in Chromium: 10 000 tasks (500 recurring) and 2 000 note pages,
// a query typed key by key into the search box. Each keystroke ranks every task and page and draws
// the rows; the bench prints the longest main-thread task while typing (CPU time from a trace) and
// the median of the keystroke tasks, beside the goal of one 16 ms frame.
//
//   node bench/search.js      (CHROMIUM_PATH selects the browser; default /usr/bin/chromium)
/* global openGlobalSearch */
import { startServer } from '../scripts/dev-server.js';
import { benchBrowser, mainTasks, openSeeded, traced } from './trace.js';

const TASKS = 10_000;
const RECURRING = 500;
const PAGES = 2_000;
const QUERY = 'plan the review';
const BUDGET_MS = 16;

const pad = (n) => String(n).padStart(2, '0');
const day = (i) => {
  const d = new Date(Date.UTC(2026, 0, 1 + (i % 120)));
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
};
const WORDS = ['review', 'plan', 'write', 'call', 'meeting', 'draft', 'budget', 'design', 'ship', 'garden', 'invoice', 'sprint'];
const word = (i) => WORDS[i % WORDS.length];
const STAMP = '2026-01-01T00:00:00.000Z';

const tasks = Array.from({ length: TASKS }, (_, i) => ({
  id: `t${i}`, title: `${word(i)} ${word(i * 7 + 3)} item ${i}`, date: day(i), startTime: '09:00', duration: 30,
  tags: [i % 3 ? 'tg-work' : 'tg-personal'], completed: i % 4 === 0, notes: i % 5 ? '' : `Notes about ${word(i + 1)} and ${word(i + 2)}`,
  createdAt: STAMP, updatedAt: STAMP,
  ...(i < RECURRING ? { rec: { type: 'weekly', days: [1, 3] } } : {}),
}));
const pages = Array.from({ length: PAGES }, (_, i) => ({
  id: `p${i}`, title: `${word(i + 5)} notes ${i}`, folderId: null, tags: [], createdAt: STAMP, updatedAt: STAMP,
  content: i % 2
    ? `<h2>${word(i)}</h2>` + Array.from({ length: 12 }, (_, k) => `<div>Line ${k}: the ${word(i + k)} of the ${word(i * 3 + k)} goes on.</div>`).join('')
    : Array.from({ length: 12 }, (_, k) => `- [ ] ${word(i + k)} ${word(k)} step ${k}`).join('\n'),
}));
const tags = [{ id: 'tg-work', name: 'Work', color: '#4a78c2' }, { id: 'tg-personal', name: 'Personal', color: '#5a9a50' }];

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await startServer({ port: 0 });
const browser = await benchBrowser();
let over = false;
try {
  const { page, context } = await openSeeded(browser, server.url + '/', {
    kelt_onboarded: '1', kelt_v2: JSON.stringify({ tasks, tags, notes: { folders: [], pages } }),
  });
  await page.evaluate(() => openGlobalSearch());
  await page.waitForFunction(() => document.activeElement?.id === 'gs-input');
  await page.evaluate(() => new Promise((r) => setTimeout(r, 500)));

  const { events } = await traced(page, async () => {
    await page.evaluate(() => performance.mark('typing'));
    for (const ch of QUERY) {
      await page.keyboard.type(ch);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 20))));
    }
  });
  const mark = events.find((e) => e.name === 'typing');
  const main = mainTasks(events, 'typing').filter((t) => t.ts >= mark.ts).map((t) => t.cpu);
  const keyTasks = main.filter((ms) => ms > 1); // the input tasks; idle ticks are well under a millisecond
  const worst = Math.max(...main);
  console.log(`search: typing "${QUERY}" over ${TASKS} tasks and ${PAGES} pages: per keystroke CPU median ${median(keyTasks).toFixed(1)} ms, ` +
    `longest main-thread task ${worst.toFixed(1)} ms (goal: every keystroke within one ${BUDGET_MS} ms frame — ${worst <= BUDGET_MS ? 'met' : 'not met'})`);
  if (worst > BUDGET_MS) over = true;
  await context.close();
} finally {
  await browser.close();
  await server.close();
}
if (over) process.exitCode = 1;

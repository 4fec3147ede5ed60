// Opening a 50 000-character note page (plain and HTML content) and typing into it, in Chromium.
// Each open runs `openNote` in a task of its own and forces the style and layout it causes; each
// keystroke is a real key press. Prints, per content form, the open time and the longest main-thread
// task while typing (CPU time read from a trace), beside the goal of one 16 ms frame.
//
//   node bench/notes-editor.js [runs]      (CHROMIUM_PATH selects the browser; default /usr/bin/chromium)
/* global openNote, switchMode */
import { startServer } from '../scripts/dev-server.js';
import { benchBrowser, mainTasks, openSeeded, traced, markedTaskTimes } from './trace.js';

const RUNS = Number(process.argv[2] || 15);
const KEYS = 40;
const BUDGET_MS = 16;
const SIZE = 50_000;

/** Plain content with the renderer's line forms, about SIZE characters. */
function plainPage() {
  const lines = ['# Big page', '> [!tip] A long page for timing.'];
  for (let i = 0; lines.join('\n').length < SIZE; i++) {
    lines.push(i % 5 === 0 ? `## Section ${i}` : i % 5 === 1 ? `- [${i % 2 ? 'x' : ' '}] item **${i}** with *some* text` : i % 5 === 2 ? `- bullet ${i} and \`code\`` : `Paragraph ${i}: the quick brown fox jumps over the lazy dog, [[Link ${i}]] and {c:#4080d8}colour{/c}.`);
  }
  return lines.join('\n').slice(0, SIZE);
}

/** Editor HTML of about SIZE characters. */
function htmlPage() {
  const parts = ['<h1>Big page</h1>'];
  for (let i = 0; parts.join('').length < SIZE; i++) {
    parts.push(i % 4 === 0 ? `<h2>Section ${i}</h2>` : i % 4 === 1
      ? `<div class="note-chk" data-done="${i % 2 ? 'true' : 'false'}"><input type="checkbox" contenteditable="false"${i % 2 ? ' checked=""' : ''}><span class="note-chk-text">item ${i}</span></div>`
      : `<div>Paragraph ${i}: the <b>quick</b> brown <i>fox</i> <span style="color: rgb(64, 128, 216);">jumps</span> over the lazy dog.</div>`);
  }
  return parts.join('');
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await startServer({ port: 0 });
const browser = await benchBrowser();
let over = false;
try {
  const pages = [
    { id: 'plain', title: 'Plain', content: plainPage(), createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-02T00:00:00.000Z' },
    { id: 'html', title: 'HTML', content: htmlPage(), createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' },
    { id: 'small', title: 'Small', content: 'x', createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' },
  ];
  const { page, context } = await openSeeded(browser, server.url + '/', {
    kelt_onboarded: '1', kelt_v2: JSON.stringify({ tasks: [], notes: { folders: [], pages } }),
  });
  await page.evaluate(() => switchMode('notes'));

  for (const { id } of pages.slice(0, 2)) {
    const chars = pages.find((p) => p.id === id).content.length;
    // Opening: each run opens the small page, then the big one in a task of its own with layout forced.
    const { events: openEvents } = await traced(page, () => page.evaluate(async ({ id: big, runs }) => {
      const task = (fn) => new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(fn()), 30)));
      for (let i = 0; i < runs + 2; i++) {
        await task(() => openNote('small'));
        await task(() => {
          if (i >= 2) performance.mark(`open-${i}`);
          openNote(big);
          void document.documentElement.getBoundingClientRect().height;
        });
      }
    }, { id, runs: RUNS }));
    const opens = markedTaskTimes(openEvents, 'open-').cpu;
    // Typing: real key presses at the end of the page; every main-thread task while typing is traced.
    await page.evaluate(() => new Promise((r) => setTimeout(r, 800)));
    await page.click('#note-content-input');
    await page.evaluate(() => {
      const ed = document.getElementById('note-content-input');
      const sel = getSelection();
      sel.selectAllChildren(ed);
      sel.collapseToEnd();
    });
    const { events } = await traced(page, async () => {
      await page.evaluate(() => performance.mark('typing'));
      for (let i = 0; i < KEYS; i++) {
        await page.keyboard.type(i % 8 === 7 ? ' ' : 'a');
        await page.waitForTimeout(30);
      }
      // Past the save and checkpoint delays, so their tasks are measured too.
      await page.waitForTimeout(900);
    });
    const tasks = mainTasks(events, 'typing');
    if (process.env.NOTES_BENCH_DEBUG) {
      for (const t of tasks.filter((x) => x.cpu > 12)) {
        const inner = events.filter((e) => e.ph === 'X' && e.ts >= t.ts && e.ts <= t.ts + t.wall * 1000 && e.dur > 2000 && !/RunTask/.test(e.name))
          .map((e) => `${e.name}${e.args?.data?.type ? ':' + e.args.data.type : ''}${e.args?.data?.functionName ? ':' + e.args.data.functionName : ''}=${(e.dur / 1000).toFixed(1)}`);
        console.log('  long task', t.cpu.toFixed(1), inner.slice(0, 12).join(' '));
      }
    }
    const worst = Math.max(...tasks.map((t) => t.cpu));
    const long = tasks.filter((t) => t.cpu > BUDGET_MS).length;
    console.log(`notes-editor: open a ${chars}-character ${id} page, style and layout included, ${opens.length} runs: CPU ` +
      `median ${median(opens).toFixed(1)} ms, worst ${Math.max(...opens).toFixed(1)} ms (goal ${BUDGET_MS} ms)`);
    console.log(`notes-editor: ${KEYS} keystrokes into it and the save after them: longest main-thread task ${worst.toFixed(1)} ms CPU, ` +
      `${long} of ${tasks.length} tasks over ${BUDGET_MS} ms (goal: every task under ${BUDGET_MS} ms)`);
    if (median(opens) > BUDGET_MS || worst > BUDGET_MS) over = true;
  }
  await context.close();
} finally {
  await browser.close();
  await server.close();
}
if (over) {
  console.error('notes-editor: over the one-frame goal');
  process.exitCode = 1;
}

// Auto-schedule from the day view in Chromium, on Wednesday 4 March 2026 (New York): the hard-day
// warning, the outcome toasts, one undo step for the whole layout, and how the laid-out day looks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { openPlanner, task } from './editor-fixture.js';
import { shootAll, storedTasks } from './tools-fixture.js';

const b = useBrowser();
const HARD_DAY = 'Heads up: 80%+ of your day is hard tasks';
const NOTHING = 'No tasks to schedule';

const hard = (id, startTime) => task({ id, title: `Deep work ${id}`, difficulty: 'hard', duration: 60, startTime });
const event = (id, startTime, duration) => task({ id, title: `Meeting ${id}`, gcalSource: 'primary', startTime, duration });

/** Toasts, with any message of the personality's auto-schedule pool read as "pool". */
const outcome = (page) => page.evaluate(() => {
  const pool = Object.values(PERS_CONTEXTS.autoSchedule).flat();
  return globalThis.__toastsSeen.map((t) => (pool.includes(t) ? 'pool' : t));
});
const starts = async (page) => Object.fromEntries((await storedTasks(page)).map((t) => [t.id, t.startTime]));

// [behaviour, tasks, control clicked, toasts, starts after]
const CASES = [
  ['three 60-minute hard tasks warn before the layout', [hard('a', '13:00'), hard('b', '15:00'), hard('c', '16:00')],
    '.day-auto-btn', [HARD_DAY, 'pool'], { a: '09:00', b: '10:00', c: '11:00' }],
  ['two hard tasks never warn', [hard('a', '13:00'), hard('b', '15:00')],
    '.q-chip-auto', ['pool'], { a: '09:00', b: '10:00' }],
  ['a day of calendar events only has nothing to schedule', [event('standup', '09:00', 30)],
    '.day-auto-btn', [NOTHING], { standup: '09:00' }],
];

test('the button warns about a hard day, lays the day out and reports it; one Undo restores every start', async () => {
  for (const [name, tasks, control, want, after] of CASES) {
    const { page, errors } = await openPlanner(b, { tasks, cfg: { startView: 'day' } });
    const before = await starts(page);
    await page.click(`#main-content ${control}`);
    assert.deepEqual(await outcome(page), want, name);
    assert.deepEqual(await starts(page), after, `${name}: stored`);

    const placed = !want.includes(NOTHING);
    if (placed) await page.keyboard.press('Control+z');
    assert.equal(await page.evaluate(() => popUndo()), false, `${name}: one undo step, none when nothing moved`);
    assert.deepEqual(await starts(page), before, `${name}: every start back`);
    assert.deepEqual(errors, [], name);
  }
});

test('the laid-out day draws heavy work first, around a meeting that stays put', async () => {
  const tasks = [
    task({ id: 'mail', title: 'Inbox zero', difficulty: 'easy', duration: 30, startTime: '16:00', tags: ['tg-personal'] }),
    task({ id: 'tax', title: 'Quarterly <b>tax</b> forms', difficulty: 'dreaded', duration: 45, tags: ['tg-urgent'] }),
    event('sync', '10:00', 60),
    task({ id: 'spec', title: 'Write the API spec', difficulty: 'hard', duration: 90, tags: ['tg-work'] }),
    task({ id: 'deck', title: 'Review the pitch deck', difficulty: 'medium', duration: 45, tags: ['tg-creative'] }),
    task({ id: 'call', title: 'Call the plumber', duration: 20 }),
  ];
  const { page, errors } = await openPlanner(b, { tasks, cfg: { startView: 'day' } });
  await page.click('#main-content .day-auto-btn');
  assert.deepEqual(await starts(page), { mail: '13:35', tax: '09:00', sync: '10:00', spec: '11:00', deck: '12:30', call: '13:15' });
  const drawn = await page.evaluate(() => [...document.querySelectorAll('#main-content .tblock[data-id]')]
    .map((el) => [el.dataset.id, Math.round(parseFloat(el.style.top) / H_PX * 60 + H_START * 60)]));
  assert.deepEqual(Object.fromEntries(drawn), { tax: 540, sync: 600, spec: 660, deck: 750, call: 795, mail: 815 });
  assert.equal(await page.locator('.tblock[data-id="tax"]').getByText('Quarterly <b>tax</b> forms').count(), 1, 'the title shows as text');
  await shootAll(page, 'schedule/day', async () => {});
  assert.deepEqual(errors, []);
});

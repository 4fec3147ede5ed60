// Quick add in Chromium: the bar (geometry, preview, Enter, Escape, outside click) and the task it adds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { CLOCK, openTools, settled, shootAll, storedTasks, toasts } from './tools-fixture.js';

const b = useBrowser();

/** The open bar's geometry and texts once its entrance has finished, or null when it is closed. */
const bar = async (page) => (await settled(page), page.evaluate(() => {
  const el = document.getElementById('quick-add');
  if (!el || el.hidden) return null;
  const r = el.getBoundingClientRect();
  const input = document.getElementById('qa-input');
  return {
    top: r.top, width: r.width, centre: r.left + r.width / 2, placeholder: input.placeholder, value: input.value,
    focused: document.activeElement === input, hint: el.querySelector('.qa-hint').textContent,
    preview: document.getElementById('qa-preview').textContent,
  };
}));

test('the backtick opens the bar 70 px from the top, centred and 480 px wide; the preview follows the text; Enter adds', async () => {
  const { page, errors } = await openTools(b);
  await page.keyboard.press('`');
  const opened = await bar(page);
  assert.deepEqual(opened, {
    top: 70, width: 480, centre: 600, placeholder: 'e.g. "standup tomorrow 9am 30min" or just a title', value: '', focused: true,
    hint: 'Esc to close', preview: '',
  });
  await page.keyboard.type('standup tomorrow 9am 30min');
  await page.clock.runFor(20);
  assert.equal((await bar(page)).preview, '→ "standup" on 2026-04-16 at 09:00, 30min');
  await page.keyboard.press('Enter');
  assert.equal(await bar(page), null, 'Enter closes the bar');
  const [t] = await storedTasks(page);
  assert.deepEqual(
    { title: t.title, desc: t.desc, date: t.date, startTime: t.startTime, duration: t.duration, tags: t.tags, completed: t.completed, rec: t.rec, subtasks: t.subtasks, actualMinutes: t.actualMinutes },
    { title: 'standup', desc: '', date: '2026-04-16', startTime: '09:00', duration: 30, tags: [], completed: false, rec: { type: 'none', days: [], end: null }, subtasks: [], actualMinutes: null },
  );
  const age = Date.parse(t.createdAt) - Date.parse(CLOCK);
  assert.ok(age >= 0 && age < 10 * 60_000, `created now (${t.createdAt})`);
  assert.deepEqual(await toasts(page), ['Added: standup']);
  assert.deepEqual(await page.evaluate(() => popUndo() && S.tasks.filter((t) => !t._deleted)), [], 'the addition can be undone');
  assert.deepEqual(errors, []);
});

test('without a length the task takes the default duration and waits unscheduled in the viewed day\'s queue', async () => {
  const { page } = await openTools(b, { cfg: { defaultDuration: 45 } });
  await page.evaluate(() => goToWeekDay('2026-04-20'));
  await page.keyboard.press('`');
  await page.keyboard.type('Call <b>mom</b>');
  await page.clock.runFor(20);
  assert.equal((await bar(page)).preview, '→ "Call <b>mom</b>" on 2026-04-20');
  await page.keyboard.press('Enter');
  const [t] = await storedTasks(page);
  assert.deepEqual([t.title, t.date, t.startTime, t.duration], ['Call <b>mom</b>', '2026-04-20', null, 45]);
  const item = await page.$eval(`.q-list .qi[data-id="${t.id}"]`, (el) => ({ text: el.querySelector('.qi-title-text').textContent, b: el.querySelectorAll('.qi-title-text b').length }));
  assert.deepEqual(item, { text: 'Call <b>mom</b>', b: 0 });
  assert.equal(await page.$$eval('.day-col .tblock', (els) => els.length), 0, 'no time: not on the timeline');
});

test('Escape, a click outside and an empty Enter close the bar without adding; it reopens empty and never over a dialog', async () => {
  const { page, errors } = await openTools(b);
  const closers = [
    ['Escape', () => page.keyboard.press('Escape')],
    // The empty header between "Today" and "Search".
    ['a click outside', () => page.mouse.click(830, 27)],
  ];
  for (const [what, close] of closers) {
    await page.keyboard.press('`');
    await page.keyboard.type('gym wednesday');
    await close();
    assert.equal(await bar(page), null, what);
  }
  // A click inside leaves it open; reopening starts empty.
  await page.keyboard.press('`');
  assert.equal((await bar(page)).value, '', 'reopened empty');
  await page.click('.qa-hint');
  await page.click('.qa-icon');
  assert.notEqual(await bar(page), null, 'a click inside keeps the bar');
  await page.focus('#qa-input');
  await page.keyboard.type('   ');
  await page.keyboard.press('Enter');
  assert.equal(await bar(page), null, 'blank text closes');
  assert.deepEqual(await storedTasks(page), []);
  assert.deepEqual(await toasts(page), []);

  await page.evaluate(() => openTaskModal(null));
  await page.waitForSelector('#task-overlay.open');
  await page.evaluate(() => openQuickAdd());
  assert.equal(await bar(page), null, 'not over the editor');
  assert.deepEqual(errors, []);
});

test('screenshots: the bar with its preview', async () => {
  const { page } = await openTools(b);
  await shootAll(page, 'quickadd-bar', async () => {
    await page.evaluate(() => closeQuickAdd());
    await page.keyboard.press('`');
    await page.keyboard.type('standup tomorrow 9am 30min');
    await page.clock.runFor(20);
  });
  assert.equal((await bar(page)).preview, '→ "standup" on 2026-04-16 at 09:00, 30min');
});

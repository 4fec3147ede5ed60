// The recurring-move popup in Chromium: its look, its three choices, and that cancelling changes nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { shot } from './shots.js';

const b = useBrowser();

// A weekly Tuesday 9:00 series that started on Tuesday 2026-03-03.
const SERIES = {
  id: 'series', title: 'Standup <b>team</b>', date: '2026-03-03', startTime: '09:00', duration: 45, tags: ['tg-work'],
  rec: { type: 'weekly', days: [2], end: null }, completedDates: ['2026-03-03'], skipDates: [],
  subtasks: [{ id: 's1', text: 'notes', done: true }], updatedAt: '2020-01-01T00:00:00.000Z',
};

/**
 * Opens the page with the series in the state and recording stand-ins for render and toast, so the
 * test sees what the popup shows; the write itself is read back from storage and undo.
 */
async function openWithSeries(opts = {}) {
  const env = await b.open({ clock: '2026-03-10T08:00:00', ...opts });
  const { page } = env;
  await page.evaluate((series) => {
    globalThis.S ??= { tasks: [] };
    globalThis.S.tasks = [structuredClone(series)];
    const calls = (globalThis.__calls = []);
    globalThis.render = () => calls.push(['render']);
    globalThis.toast = (text, kind) => calls.push(['toast', text, kind]);
  }, SERIES);
  return env;
}

const state = (page) => page.evaluate(() => ({ tasks: globalThis.S.tasks, calls: globalThis.__calls }));
const withoutStamp = ({ updatedAt: _u, ...t }) => t;

/** What was stored, and what one undo brings back. */
const storedAndUndone = (page) => page.evaluate(() => {
  const stored = JSON.parse(localStorage.getItem('kelt_v2')).tasks;
  popUndo();
  // An undo restamps what it puts back (so a merge keeps it) and marks a task it takes away deleted.
  return { stored, undone: S.tasks.filter((t) => !t._deleted).map(({ updatedAt: _u, ...t }) => t) };
});
const dragTuesdayToThursday = (page) =>
  page.evaluate(() => globalThis._showRecurDragPopup(globalThis.S.tasks[0], '2026-03-10', '2026-03-12', '14:00'));
const popupGone = (page) => page.waitForSelector('#recur-popup', { state: 'detached', timeout: 2000 });

test('the popup names the task, its rule and the new weekday, as a frosted card over a blurred backdrop', async () => {
  const { page, errors } = await openWithSeries();
  await page.evaluate(() => { document.body.style.background = 'var(--bg-0, #080a08)'; });
  await dragTuesdayToThursday(page);
  const pop = page.locator('#recur-popup');
  await pop.waitFor();
  assert.equal(await pop.locator('.recur-popup-title').textContent(), 'Move recurring event');
  assert.equal(await pop.locator('.recur-popup-sub').textContent(), 'Standup <b>team</b> (Weekly)');
  assert.deepEqual(await pop.locator('button').allTextContents(), ['Just this Thursday', 'All future occurrences', 'Cancel']);
  assert.equal(await page.evaluate(() => document.activeElement?.dataset.act), 'one', 'the first choice has the focus');

  const look = await page.evaluate(() => {
    const back = document.getElementById('recur-popup');
    const card = back.querySelector('.recur-popup');
    const cs = getComputedStyle(card);
    const bs = getComputedStyle(back);
    return {
      width: card.getBoundingClientRect().width, radius: cs.borderTopLeftRadius, cardFilter: cs.backdropFilter,
      backFilter: bs.backdropFilter, fade: bs.transitionDuration, position: bs.position,
    };
  });
  assert.ok(look.width <= 340, `card width ${look.width}`);
  assert.equal(look.radius, '50px');
  assert.match(look.cardFilter, /blur/);
  assert.match(look.backFilter, /blur/);
  assert.equal(look.fade, '0.2s');
  assert.equal(look.position, 'fixed');

  await page.clock.runFor(500);
  await shot(page, 'recur-popup-dark-1200');
  await page.setViewportSize({ width: 900, height: 600 });
  await shot(page, 'recur-popup-dark-900');
  // Light mode as the theme writes it: the class and the fixed light surfaces and text.
  await page.evaluate(() => {
    const root = document.documentElement;
    root.classList.add('light-mode');
    document.body.classList.add('light-mode');
    const light = { '--bg-0': '#f7f5f1', '--bg-2': '#ffffff', '--bg-4': '#eae7e0', '--text-1': '#1a1916',
      '--text-2': '#5c5852', '--text-3': '#8a867e', '--border-md': 'rgba(50,45,35,0.12)', '--c-recurring': '#8e24aa' };
    for (const [k, v] of Object.entries(light)) root.style.setProperty(k, v);
  });
  await shot(page, 'recur-popup-light-900');
  assert.deepEqual(errors.filter((e) => /recur/i.test(e.stack ?? '')), []);
});

test('"Just this Thursday" skips Tuesday and appends a one-off copy on Thursday at 14:00', async () => {
  const { page } = await openWithSeries();
  await dragTuesdayToThursday(page);
  await page.click('#recur-popup [data-act="one"]');
  await popupGone(page);
  const { tasks, calls } = await state(page);
  assert.equal(tasks.length, 2);
  const [series, copy] = tasks;
  assert.deepEqual(series.skipDates, ['2026-03-10']);
  assert.ok(series.updatedAt > SERIES.updatedAt, 'the skip in the series is stamped');
  assert.deepEqual(series.rec, SERIES.rec);
  assert.match(copy.id, /^\d+_[0-9a-z]{6}$/);
  assert.equal(copy.date, '2026-03-12');
  assert.equal(copy.startTime, '14:00');
  assert.deepEqual(copy.rec, { type: 'none' });
  assert.equal(copy.completed, false);
  assert.equal(copy.completedDates, undefined);
  assert.equal(copy.skipDates, undefined);
  assert.deepEqual(copy.subtasks, SERIES.subtasks);
  assert.deepEqual(calls, [
    ['render'],
    ['toast', 'Moved this occurrence to Thu, Mar 12', 'info'],
  ]);
  const shown = await page.evaluate(() => ({
    tue: globalThis.getTasksForDate('2026-03-10').map((t) => t.id),
    thu: globalThis.getTasksForDate('2026-03-12').map((t) => t.startTime),
    nextTue: globalThis.getTasksForDate('2026-03-17').map((t) => t.id),
  }));
  assert.deepEqual(shown, { tue: [], thu: ['14:00'], nextTue: ['series'] });
  const { stored, undone } = await storedAndUndone(page);
  assert.deepEqual(stored.map((t) => t.id), ['series', copy.id], 'both records are stored');
  assert.deepEqual(undone, [withoutStamp(SERIES)], 'one undo takes the copy away and the skip back');
});

test('"All future occurrences" moves the series to Thursdays at 14:00 from that Thursday', async () => {
  const { page } = await openWithSeries();
  await dragTuesdayToThursday(page);
  await page.click('#recur-popup [data-act="all"]');
  await popupGone(page);
  const { tasks, calls } = await state(page);
  assert.equal(tasks.length, 1);
  const [series] = tasks;
  assert.deepEqual(series.rec.days, [4]);
  assert.equal(series.startTime, '14:00');
  assert.equal(series.date, '2026-03-12');
  assert.notEqual(series.updatedAt, SERIES.updatedAt);
  assert.deepEqual(calls, [['render'], ['toast', 'Updated all occurrences', 'info']]);
  const { stored, undone } = await storedAndUndone(page);
  assert.deepEqual(stored, tasks, 'the move is stored');
  assert.deepEqual(undone, [withoutStamp(SERIES)], 'one undo brings the series back as it was');
});

test('the move buttons keep the start time and name the new date\'s weekday', async () => {
  const { page } = await openWithSeries();
  await page.evaluate(() => globalThis._showRecurMovePopup(globalThis.S.tasks[0], 'series', '2026-03-10', '2026-03-11', 1));
  assert.equal(await page.locator('#recur-popup [data-act="one"]').textContent(), 'Just this Wednesday');
  await page.click('#recur-popup [data-act="one"]');
  await popupGone(page);
  const { tasks, calls } = await state(page);
  assert.equal(tasks[1].date, '2026-03-11');
  assert.equal(tasks[1].startTime, '09:00');
  assert.deepEqual(calls.at(-1), ['toast', 'Moved this occurrence to Wed, Mar 11', 'info']);
});

test('Cancel, a click on the backdrop and Escape close the popup, re-render and change nothing', async () => {
  const { page } = await openWithSeries();
  const ways = {
    cancel: () => page.click('#recur-popup [data-act="cancel"]'),
    backdrop: () => page.mouse.click(20, 20),
    escape: () => page.keyboard.press('Escape'),
  };
  for (const [name, close] of Object.entries(ways)) {
    await page.evaluate(() => { globalThis.__calls.length = 0; });
    await dragTuesdayToThursday(page);
    await page.locator('#recur-popup.show').waitFor();
    await close();
    await popupGone(page);
    const { tasks, calls } = await state(page);
    assert.deepEqual(tasks, [SERIES], name);
    assert.deepEqual(calls, [['render']], name);
  }
});

test('a click inside the card does not close it, and a new popup replaces an open one', async () => {
  const { page } = await openWithSeries();
  await dragTuesdayToThursday(page);
  await page.click('#recur-popup .recur-popup-title');
  await page.clock.runFor(1000); // past the closing fade
  assert.equal(await page.locator('#recur-popup').count(), 1);
  await page.evaluate(() => globalThis._showRecurMovePopup(globalThis.S.tasks[0], 'series', '2026-03-10', '2026-03-17', 7));
  assert.equal(await page.locator('#recur-popup').count(), 1);
  assert.equal(await page.locator('#recur-popup [data-act="one"]').textContent(), 'Just this Tuesday');
  await page.click('#recur-popup [data-act="all"]');
  await popupGone(page);
  const { tasks } = await state(page);
  assert.deepEqual(tasks[0].rec.days, [2]);
  assert.equal(tasks[0].date, '2026-03-17');
  assert.equal(tasks[0].startTime, '09:00');
});

test('a task deleted while the popup is open is left alone', async () => {
  const { page } = await openWithSeries();
  await dragTuesdayToThursday(page);
  await page.evaluate(() => { globalThis.S.tasks = []; });
  await page.click('#recur-popup [data-act="one"]');
  await popupGone(page);
  const { tasks, calls } = await state(page);
  assert.deepEqual(tasks, []);
  assert.deepEqual(calls, [['render']]);
});

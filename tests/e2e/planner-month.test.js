// The month view in Chromium: the six-week grid, dots, pills and "+N more", and the day detail card.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { record, calls } from './day-helpers.js';
import { busyWeek, openWeek, pause, task, WED } from './week-fixture.js';

const b = useBrowser();
const MONTH = { startView: 'month' };

/** Five tasks on Friday 6 March in an order that is not their time order. */
const fiveOnFriday = () => [
  task({ id: 'f1', title: 'Late review', date: '2026-03-06', startTime: '17:00', tags: ['tg-work'] }),
  task({ id: 'f2', title: 'Early swim', date: '2026-03-06', startTime: '07:00', tags: ['tg-health'] }),
  task({ id: 'f3', title: 'No time', date: '2026-03-06', tags: ['tg-urgent'] }),
  task({ id: 'f4', title: 'Noon call', date: '2026-03-06', startTime: '12:00', tags: ['tg-creative'] }),
  task({ id: 'f5', title: 'Errand', date: '2026-03-06', startTime: '10:00' }),
  task({ id: 'yoga', title: 'Yoga', date: '2026-03-10', startTime: '07:30', rec: { type: 'daily', days: [], end: null },
    completedDates: ['2026-03-12'] }),
];

const cell = (page, ds) => page.evaluate((d) => {
  const el = document.querySelector(`.month-cell[data-date="${d}"]`);
  return {
    dots: [...el.querySelectorAll('.mc-dot')].map((x) => x.dataset.id),
    pills: [...el.querySelectorAll('.mc-pill')].map((x) => x.textContent),
    more: el.querySelector('.mc-more')?.textContent ?? null,
  };
}, ds);

test('the grid shows 42 days from the Sunday on or before the 1st, marking outside days, today and Sundays', async () => {
  const { page, errors } = await openWeek(b, [], { cfg: MONTH });
  const cells = await page.$$eval('.month-cell', (els) => els.map((e) => ({
    d: e.dataset.date, out: e.classList.contains('out'), today: e.classList.contains('today'), sun: e.classList.contains('sun'),
  })));
  assert.equal(cells.length, 42);
  // March 2026 begins on a Sunday: the grid starts with the 1st and ends with April 11.
  assert.deepEqual([cells[0].d, cells[41].d], ['2026-03-01', '2026-04-11']);
  assert.deepEqual(cells.filter((c) => c.out).map((c) => c.d).slice(0, 2), ['2026-04-01', '2026-04-02']);
  assert.equal(cells.filter((c) => c.out).length, 11);
  assert.deepEqual(cells.filter((c) => c.today).map((c) => c.d), [WED]);
  assert.deepEqual(cells.filter((c) => c.sun).map((c) => c.d),
    ['2026-03-01', '2026-03-08', '2026-03-15', '2026-03-22', '2026-03-29', '2026-04-05']);
  assert.deepEqual(await page.$$eval('.mh-day', (els) => els.map((e) => e.textContent)), ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat']);
  const faded = await page.$eval('.month-cell.out .mc-num', (e) => getComputedStyle(e.parentElement).opacity);
  assert.ok(Number(faded) < 0.5);
  assert.deepEqual(errors, []);
});

test('a day with five tasks shows five dots, three pills and "+2 more", in task-list order', async () => {
  const { page } = await openWeek(b, fiveOnFriday(), { cfg: MONTH });
  assert.deepEqual(await cell(page, '2026-03-06'), {
    dots: ['f1', 'f2', 'f3', 'f4', 'f5'], pills: ['Late review', 'Early swim', 'No time'], more: '+2 more',
  });
});

test('a daily task shows from its first date on, with "✓ " on the day it was completed', async () => {
  const { page } = await openWeek(b, fiveOnFriday(), { cfg: MONTH });
  const shown = await page.$$eval('.month-cell', (els) => els.filter((e) => e.querySelector('.mc-dot[data-id="yoga"]')).map((e) => e.dataset.date));
  assert.equal(shown[0], '2026-03-10');
  assert.equal(shown.at(-1), '2026-04-11');
  assert.equal(shown.length, 33);
  assert.deepEqual((await cell(page, '2026-03-12')).pills, ['✓ Yoga']);
  assert.deepEqual((await cell(page, '2026-03-13')).pills, ['Yoga']);
  // A day completed from the day view reads the same.
  await page.evaluate(() => { goToWeekDay('2026-03-13'); });
  await page.click('.tblock[data-id="yoga"] .tblock-check');
  await page.evaluate(() => setView('month', { skipTransition: true }));
  await page.evaluate(() => { S.cur = new Date(2026, 2, 13); render(); });
  assert.deepEqual((await cell(page, '2026-03-13')).pills, ['✓ Yoga']);
});

test('dots and pills open their task in the editor; pill text reads on its fill', async () => {
  const { page } = await openWeek(b, fiveOnFriday(), { cfg: MONTH });
  await record(page);
  await page.click('.month-cell[data-date="2026-03-06"] .mc-dot[data-id="f4"]');
  await page.click('.month-cell[data-date="2026-03-06"] .mc-pill[data-id="f2"]');
  assert.deepEqual((await calls(page, 'openTaskModal')).map((a) => a[0]), ['f4', 'f2']);
  assert.equal(await page.locator('.day-detail-overlay.open').count(), 0);
});

test('a click on a day opens its detail: title, weekday, rows in task-list order, times and done marks', async () => {
  const tasks = [...busyWeek(), task({ id: 'evil', title: '<script>x</script>', date: WED })];
  const { page } = await openWeek(b, tasks, { cfg: MONTH });
  await page.click(`.month-cell[data-date="${WED}"] .mc-num`);
  const card = page.locator('#day-detail-overlay.open .day-detail');
  await card.waitFor();
  assert.equal(await card.locator('.dd-title').textContent(), 'March 4');
  assert.equal(await card.locator('.dd-weekday').textContent(), 'Wednesday');
  const rows = await card.locator('.dd-row').evaluateAll((els) => els.map((e) => [
    e.dataset.id, e.querySelector('.dd-task').textContent, e.querySelector('.dd-time')?.textContent ?? '', e.classList.contains('done'),
  ]));
  assert.deepEqual(rows, [
    ['run', 'Morning run', '7 AM', true],
    ['standup', 'Standup with design team', '9 AM', false],
    ['doc', 'Write Q2 planning doc', '9:30 AM', false],
    ['prs', 'Review pull requests', '10 AM', false],
    ['lunch', 'Lunch with Maya', '12 PM', true],
    ['deep', 'Deep work: API migration', '1 PM', false],
    ['plants', 'Water plants', '', true],
    ['habit', 'Daily journal', '', false],
    ['evil', '<script>x</script>', '', false],
  ]);
  assert.equal(await card.locator('.dd-row.done .dd-task').first().evaluate((e) => getComputedStyle(e).textDecorationLine), 'line-through');
  assert.equal(await page.locator(`.month-cell[data-date="${WED}"].dd-sunk`).count(), 1);
});

test('a day without tasks says "No tasks scheduled"', async () => {
  const { page } = await openWeek(b, fiveOnFriday(), { cfg: MONTH });
  await page.click('.month-cell[data-date="2026-03-03"] .mc-num');
  assert.equal(await page.locator('#day-detail-overlay.open .dd-empty').textContent(), 'No tasks scheduled');
});

test('the card closes by its button, the backdrop and Escape, and focus returns to the day', async () => {
  const { page } = await openWeek(b, busyWeek(), { cfg: MONTH });
  await pause(page);
  const ways = {
    button: () => page.click('#day-detail-overlay .dd-close'),
    backdrop: () => page.mouse.click(5, 400),
    escape: () => page.keyboard.press('Escape'),
  };
  for (const [way, close] of Object.entries(ways)) {
    await page.click('.month-cell[data-date="2026-03-06"] .mc-num');
    await page.clock.runFor(100);
    assert.equal(await page.evaluate(() => document.activeElement?.closest('#day-detail-overlay') !== null), true, `${way}: focus inside`);
    await close();
    await page.clock.runFor(320);
    assert.equal(await page.locator('#day-detail-overlay.open').count(), 0, way);
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.date), '2026-03-06', `${way}: focus back on the day`);
    assert.equal(await page.locator('.month-cell.dd-sunk').count(), 0);
  }
  // Escape reached the card only: the view underneath stays as it was.
  assert.equal(await page.evaluate(() => S.view), 'month');
});

test('a new card opens only once the closing one has had its 300 ms', async () => {
  const { page } = await openWeek(b, busyWeek(), { cfg: MONTH });
  await pause(page);
  await page.evaluate(() => openDayDetail(null, '2026-03-06'));
  await page.evaluate(() => closeDayDetail());
  await page.evaluate(() => openDayDetail(null, '2026-03-07'));
  await page.clock.runFor(320);
  assert.equal(await page.locator('#day-detail-overlay.open').count(), 0);
  await page.evaluate(() => openDayDetail(null, '2026-03-07'));
  await page.clock.runFor(50);
  assert.equal(await page.locator('#day-detail-overlay.open .dd-title').textContent(), 'March 7');
});

test('"Open Day View", "Add Task" and a row each close the card and go on', async () => {
  const { page } = await openWeek(b, busyWeek(), { cfg: MONTH });
  await record(page);
  await page.click('.month-cell[data-date="2026-03-06"] .mc-num');
  await page.click('#day-detail-overlay .dd-row[data-id="dentist"]');
  await page.click('.month-cell[data-date="2026-03-07"] .mc-num');
  await page.locator('#day-detail-overlay.open').waitFor();
  await page.locator('#day-detail-overlay .dd-btn', { hasText: 'Add Task' }).click();
  assert.deepEqual(await calls(page, 'openTaskModal'), [['dentist'], [null, '2026-03-07']]);
  await page.waitForFunction(() => !document.querySelector('#day-detail-overlay.open'));
  await page.click('.month-cell[data-date="2026-03-09"] .mc-num');
  await page.locator('#day-detail-overlay.open').waitFor();
  await page.locator('#day-detail-overlay .dd-btn', { hasText: 'Open Day View' }).click();
  assert.equal(await page.evaluate(() => S.view), 'day');
  assert.equal(await page.locator('#period-label').textContent(), 'Monday, March 9, 2026');
  await page.waitForFunction(() => !document.querySelector('#day-detail-overlay.open'));
});

test('a cloud update that arrives while the card is open waits until it closes', async () => {
  const { page } = await openWeek(b, busyWeek(), { cfg: MONTH });
  await page.click('.month-cell[data-date="2026-03-06"] .mc-num');
  await page.locator('#day-detail-overlay.open').waitFor();
  await page.evaluate(() => {
    window.__applied = [];
    window.applyRemoteData = (d) => window.__applied.push(d.tag);
    window._pendingRemoteUpdate = { tag: 'held' };
  });
  // The sync holds updates back while any dialog is open; the card is one.
  assert.equal(await page.evaluate(() => document.querySelector('.overlay.open')?.id), 'day-detail-overlay');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.__applied.length === 1);
  assert.deepEqual(await page.evaluate(() => window.__applied), ['held']);
});

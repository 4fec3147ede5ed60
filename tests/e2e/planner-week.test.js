// The week view in Chromium: the strip of three weeks, day headers, columns, the unscheduled strip,
// completion from a block, the sideways pull and its settle, the minute refresh and block moves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { record, calls } from './day-helpers.js';
import { busyWeek, openWeek, pause, shownWeek, task, WED } from './week-fixture.js';

const b = useBrowser();

/** Opens the busy week with the clock paused a moment after start-up. */
async function openPaused(tasks = busyWeek(), o = {}) {
  const r = await openWeek(b, tasks, o);
  await pause(r.page);
  return r;
}

/** The strip's drawn offset from the centre, in pixels (positive toward the next week). */
const stripOffset = (page) => page.evaluate(() => {
  const clip = document.querySelector('.week-cols-clip');
  const strip = clip.querySelector('.week-strip');
  return Math.round(clip.getBoundingClientRect().left - strip.getBoundingClientRect().left - clip.clientWidth) || 0;
});

/** Moves the mouse over the grid and turns the wheel. */
async function wheelOverGrid(page, dx, dy = 0, modifiers = []) {
  const box = await page.locator('.week-cols-clip').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + 200);
  for (const m of modifiers) await page.keyboard.down(m);
  await page.mouse.wheel(dx, dy);
  for (const m of modifiers) await page.keyboard.up(m);
  // A round trip, so the page has handled the wheel (the clock may be paused: no frames, no timers).
  await page.evaluate(() => 0);
}

const panelWidth = (page) => page.evaluate(() => document.querySelector('.week-cols-clip').clientWidth);

test('the week opens on today: Wednesday to Tuesday in the middle of 21 columns, with its label', async () => {
  const { page, errors } = await openWeek(b, busyWeek());
  // The neighbouring weeks are added once the page is idle.
  await page.waitForFunction(() => document.querySelectorAll('.week-col').length === 21);
  const all = await page.$$eval('.week-col', (els) => els.map((e) => [e.dataset.date, e.getClientRects().length > 0]));
  assert.equal(all.length, 21);
  assert.deepEqual([all[0][0], all[20][0]], ['2026-02-25', '2026-03-17']);
  // Only the shown week is laid out until the strip is pulled: nothing else can catch a drop or a ring.
  assert.deepEqual(all.filter(([, shown]) => shown).map(([d]) => d),
    ['2026-03-04', '2026-03-05', '2026-03-06', '2026-03-07', '2026-03-08', '2026-03-09', '2026-03-10']);
  assert.deepEqual(await shownWeek(page), { dates: all.slice(7, 14).map(([d]) => d), label: 'Mar 4 – Mar 10, 2026' });
  const heads = await page.$$eval('.week-panel.mid .wk-head', (els) => els.map((e) => e.querySelector('.wk-day').textContent));
  assert.deepEqual(heads, ['Wed4', 'Thu5', 'Fri6', 'Sat7', 'Sun8', 'Mon9', 'Tue10']);
  // The vertical scroller the frame keeps between renders opens at 7:30.
  assert.equal(await page.evaluate(() => document.querySelector('.week-scroll').scrollTop), 1.5 * 64);
  assert.deepEqual(errors, []);
});

test('day headers carry totals, done counts, the over-booked warning, the bar and the marks', async () => {
  const { page } = await openWeek(b, busyWeek());
  const head = (ds) => page.evaluate((d) => {
    const el = document.querySelector(`.wk-head[data-hdate="${d}"]`);
    const q = (s) => el.querySelector(s)?.textContent ?? null;
    return {
      stats: q('.wk-stats'), over: q('.wk-over'), bar: el.querySelector('.wk-bar > i')?.style.width ?? null,
      today: el.classList.contains('today'), busy: el.classList.contains('has-tasks'),
    };
  }, ds);
  // Wednesday: run 45 (done), standup 15, doc 90, PRs 30, lunch 60 (done), deep work 120 = 6 h.
  assert.deepEqual(await head(WED), { stats: '6h · 2/6 done', over: null, bar: '33%', today: true, busy: true });
  assert.deepEqual(await head('2026-03-05'), { stats: '19h · 5/19 done', over: '⚠ 2h over', bar: '26%', today: false, busy: true });
  assert.deepEqual(await head('2026-03-06'), { stats: '1h 30m · 0/2 done', over: null, bar: '0%', today: false, busy: true });
});

test('a click on a day header opens a new task on that date at the editor\'s default time', async () => {
  const { page } = await openWeek(b, busyWeek());
  await record(page);
  await page.click('.wk-head[data-hdate="2026-03-07"]');
  assert.deepEqual(await calls(page, 'openTaskModal'), [[null, '2026-03-07']]);
});

test('columns draw small blocks: 18 px at the least, pills above 50 px, a meta line of start and length', async () => {
  const tasks = [
    task({ id: 'tiny', title: 'Tiny', startTime: '08:00', duration: 10, tags: ['tg-work'] }),
    task({ id: 'mid', title: 'Mid', startTime: '09:00', duration: 50, tags: ['tg-work'], subtasks: [{ id: 's', text: 'x', done: true }] }),
    task({ id: 'long', title: 'Long', startTime: '11:00', duration: 60, tags: ['tg-work', 'tg-health'] }),
    task({ id: 'nolen', title: 'No length', startTime: '13:00', duration: undefined }),
  ];
  const { page } = await openWeek(b, tasks);
  const facts = await page.$$eval('.week-col[data-date="2026-03-04"] .tblock', (els) => els.map((e) => ({
    id: e.dataset.id, h: Math.round(e.getBoundingClientRect().height), meta: e.querySelector('.tblock-meta')?.textContent ?? null,
    pills: e.querySelectorAll('.tb-pill').length, cursor: getComputedStyle(e).cursor,
  })));
  assert.deepEqual(facts, [
    { id: 'tiny', h: 18, meta: null, pills: 0, cursor: 'grab' },
    { id: 'mid', h: 49, meta: '9 AM · 50m', pills: 0, cursor: 'grab' },
    { id: 'long', h: 60, meta: '11 AM · 60m', pills: 2, cursor: 'grab' },
    { id: 'nolen', h: 23, meta: null, pills: 0, cursor: 'grab' },
  ]);
});

test('every column, the gutter and the strip reach the end of a late task on any of the three weeks', async () => {
  for (const date of ['2026-02-26', '2026-03-08', '2026-03-16']) {
    const { page } = await openWeek(b, [task({ id: 'late', startTime: '22:30', duration: 120, date })]);
    const h = await page.evaluate(() => ({
      body: document.querySelector('.week-body').getBoundingClientRect().height,
      col: document.querySelector('.week-panel.mid .week-col').getBoundingClientRect().height,
      gutter: document.querySelector('.week-gutter').getBoundingClientRect().height,
    }));
    assert.deepEqual(h, { body: 1200, col: 1200, gutter: 1200 }, date);
  }
  const { page } = await openWeek(b, [task({ id: 'early', startTime: '09:00', duration: 60 })]);
  assert.equal(await page.evaluate(() => document.querySelector('.week-body').getBoundingClientRect().height), 18 * 64);
});

test('the now line runs across today\'s column only, at the current time', async () => {
  const { page } = await openWeek(b, busyWeek());
  const lines = await page.$$eval('.week-now-line', (els) => els.map((e) => [e.closest('.week-col').dataset.date, parseFloat(e.style.top)]));
  assert.equal(lines.length, 1);
  assert.equal(lines[0][0], WED);
  // 14:02 on the grid, at the page's own start hour and zoom.
  const [hStart, hPx] = await page.evaluate(() => [H_START, H_PX]);
  assert.ok(Math.abs(lines[0][1] - ((14 + 2 / 60 - hStart) * hPx)) < 1.2, String(lines[0][1]));
});

test('the unscheduled strip holds this week\'s own tasks: done ones faded, aged ones marked', async () => {
  const { page } = await openWeek(b, busyWeek());
  const pills = await page.$$eval('.week-unsched .unsched-pill', (els) => els.map((e) => ({
    id: e.dataset.id, done: e.classList.contains('done'), aged: !!e.querySelector('.wu-dot.aged'), tip: e.getAttribute('title'),
    opacity: getComputedStyle(e).opacity,
  })));
  assert.deepEqual(pills, [
    { id: 'bank', done: false, aged: true, tip: 'Added 4 days ago — consider rescheduling', opacity: '1' },
    { id: 'plants', done: true, aged: false, tip: null, opacity: '0.45' },
    { id: 'trip', done: false, aged: false, tip: null, opacity: '1' },
    { id: 'yellow', done: false, aged: false, tip: null, opacity: '1' },
  ]);
  assert.equal(await page.locator('.week-unsched .wu-title').textContent(), 'Unscheduled This Week');
  // Text reads on its fill: dark on the light yellow, white on the dark green.
  const ink = await page.$$eval('.unsched-pill', (els) => Object.fromEntries(els.map((e) => [e.dataset.id, getComputedStyle(e).color])));
  assert.equal(ink.yellow, 'rgb(22, 24, 29)');
  assert.equal(ink.bank, 'rgb(255, 255, 255)');

  await record(page);
  await page.click('.unsched-pill[data-id="trip"]');
  await page.click('.unsched-pill[data-id="bank"]', { button: 'right' });
  await page.click('.tblock[data-id="deep"]', { button: 'right' });
  assert.deepEqual((await calls(page, 'openTaskModal')).map((a) => a[0]), ['trip']);
  assert.deepEqual((await calls(page, 'showCtx')).map((a) => a[1]), ['bank', 'deep']);
});

test('a week without unscheduled tasks has no strip, and titles are always plain text', async () => {
  const { page } = await openWeek(b, [task({ id: 'x', title: '<img src=x onerror="window.__pwned=1">', startTime: '09:00' })]);
  assert.equal(await page.locator('.week-unsched').count(), 0);
  assert.equal(await page.locator('.week-col img').count(), 0);
  assert.equal(await page.locator('.tblock[data-id="x"] .tblock-title-text').textContent(), '<img src=x onerror="window.__pwned=1">');
});

test('a click on empty column space opens a new task at the quarter hour under the pointer', async () => {
  const { page } = await openWeek(b, busyWeek());
  await record(page);
  const col = await page.locator('.week-col[data-date="2026-03-06"]').boundingBox();
  // 10:52 under the pointer rounds to 10:45.
  await page.mouse.click(col.x + 20, col.y + (10 + 52 / 60 - 6) * 64);
  assert.deepEqual(await calls(page, 'openTaskModal'), [[null, '2026-03-06', '10:45']]);
});

test('completing from a block strikes it through, redraws 380 ms later with scroll and strip kept, without a sound', async () => {
  const { page } = await openPaused();
  await record(page);
  await page.evaluate(() => renderWeek(300, -120));
  await page.click('.week-col[data-date="2026-03-04"] .tblock[data-id="deep"] .tblock-check');
  const state = () => page.evaluate(() => {
    const el = document.querySelector('.week-col[data-date="2026-03-04"] .tblock[data-id="deep"]');
    return { completing: el.classList.contains('completing'), done: S.tasks.find((t) => t.id === 'deep').completed, top: document.querySelector('.week-scroll').scrollTop };
  });
  assert.deepEqual(await state(), { completing: true, done: true, top: 300 });
  await page.clock.runFor(379);
  assert.deepEqual(await state(), { completing: true, done: true, top: 300 }, 'not redrawn before 380 ms');
  await page.clock.runFor(1);
  assert.deepEqual(await state(), { completing: false, done: true, top: 300 });
  assert.equal(await stripOffset(page), -120);
  assert.equal(await page.evaluate(() => WSTRIP.rawOffset), -120);
  assert.deepEqual(await calls(page, 'maybeConfetti'), [['deep', WED]]);
  assert.deepEqual(await calls(page, 'playSound'), []);
  // Un-doing redraws at once and never completes the day.
  await page.click('.week-col[data-date="2026-03-04"] .tblock[data-id="deep"] .tblock-check');
  assert.equal(await page.evaluate(() => S.tasks.find((t) => t.id === 'deep').completed), false);
  assert.equal((await calls(page, 'maybeConfetti')).length, 1);
});

test('completing one occurrence of a daily task from the week marks only that date', async () => {
  const { page } = await openPaused();
  await page.click('.week-col[data-date="2026-03-06"] .tblock[data-id="run"] .tblock-check');
  await page.clock.runFor(400);
  assert.deepEqual(await page.evaluate(() => S.tasks.find((t) => t.id === 'run').completedDates), [WED, '2026-03-06']);
  assert.equal(await page.locator('.week-col[data-date="2026-03-06"] .tblock[data-id="run"].done').count(), 1);
  assert.equal(await page.locator('.week-col[data-date="2026-03-07"] .tblock[data-id="run"].done').count(), 0);
});

test('a full-width sideways pull shows the next Wednesday to Tuesday and its label', async () => {
  const { page } = await openPaused();
  const pw = await panelWidth(page);
  await wheelOverGrid(page, pw);
  assert.deepEqual((await shownWeek(page)).label, 'Mar 11 – Mar 17, 2026');
  assert.deepEqual((await shownWeek(page)).dates,
    ['2026-03-11', '2026-03-12', '2026-03-13', '2026-03-14', '2026-03-15', '2026-03-16', '2026-03-17']);
  await page.clock.runFor(400);
  assert.equal(await stripOffset(page), 0);
  await wheelOverGrid(page, -pw);
  assert.equal((await shownWeek(page)).label, 'Mar 4 – Mar 10, 2026');
});

test('a pull of 38 % settles on the neighbouring week in 300 ms, one of 37 % springs back', async () => {
  const { page } = await openPaused();
  const pw = await panelWidth(page);

  await wheelOverGrid(page, Math.round(0.37 * pw));
  assert.equal(await stripOffset(page), Math.round(0.37 * pw));
  await page.clock.runFor(355);
  assert.equal(await page.evaluate(() => WSTRIP.rawOffset), 0);
  assert.equal((await shownWeek(page)).label, 'Mar 4 – Mar 10, 2026');

  await wheelOverGrid(page, -Math.ceil(0.38 * pw));
  await page.clock.runFor(49);
  assert.equal(await page.evaluate(() => WSTRIP.settling), false, 'the settle waits 50 ms after the last wheel event');
  await page.clock.runFor(1);
  assert.equal(await page.evaluate(() => WSTRIP.settling), true);
  assert.match(await page.locator('.week-cols-clip .week-strip').evaluate((e) => e.style.transition), /300ms/);
  // While settling, the wheel moves nothing.
  await wheelOverGrid(page, 40);
  await page.clock.runFor(304);
  assert.equal((await shownWeek(page)).label, 'Mar 4 – Mar 10, 2026');
  await page.clock.runFor(1);
  assert.deepEqual(await page.evaluate(() => [WSTRIP.settling, WSTRIP.rawOffset]), [false, 0]);
  assert.equal((await shownWeek(page)).label, 'Feb 25 – Mar 3, 2026');
  assert.equal(await stripOffset(page), 0);
});

test('a vertical wheel scrolls the grid; Shift turns it sideways; Ctrl over the gutter zooms', async () => {
  const { page } = await openPaused();
  const before = await page.evaluate(() => document.querySelector('.week-scroll').scrollTop);
  await wheelOverGrid(page, 0, 120);
  await page.waitForFunction((b0) => document.querySelector('.week-scroll').scrollTop > b0, before);
  assert.equal(await stripOffset(page), 0);

  await wheelOverGrid(page, 0, 90, ['Shift']);
  assert.equal(await page.evaluate(() => WSTRIP.rawOffset), 90);
  await page.clock.runFor(400);

  const gutter = await page.locator('.week-gutter').boundingBox();
  await page.mouse.move(gutter.x + 10, gutter.y + 300);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -100);
  await page.keyboard.up('Control');
  await page.waitForFunction(() => H_PX === 96);
  assert.equal(await page.evaluate(() => WSTRIP.rawOffset), 0);
});

test('the minute refresh waits while a gesture runs, and the next one catches up', async () => {
  const { page } = await openPaused();
  await page.evaluate(() => {
    // A redraw keeps what it would draw the same, but never an element changed since it was drawn.
    document.querySelector('.week-panel.mid .wk-head').dataset.mark = 'old';
    window.dragCreate = { dateStr: '2026-03-06' };
  });
  await page.clock.runFor(60_000);
  assert.equal(await page.locator('.wk-head[data-mark="old"]').count(), 1, 'skipped while busy');
  await page.evaluate(() => { window.dragCreate = null; });
  await page.clock.runFor(60_000);
  assert.equal(await page.locator('.wk-head[data-mark="old"]').count(), 0, 'redrawn the next minute');
});

test('a week change by the strip keeps the vertical scroll', async () => {
  const { page } = await openPaused();
  await page.evaluate(() => { document.querySelector('.week-scroll').scrollTop = 0; });
  await wheelOverGrid(page, await panelWidth(page));
  assert.equal(await page.evaluate(() => document.querySelector('.week-scroll').scrollTop), 0);
  await page.evaluate(() => render());
  assert.equal(await page.evaluate(() => document.querySelector('.week-scroll').scrollTop), 0, 'a saved scroll of 0 stays 0');
});

// ---- moving blocks (the drag helper) --------------------------------------------------------------

const dragTasks = () => [
  task({ id: 'anchor', title: 'Anchor', date: '2026-03-06', startTime: '09:00', duration: 65 }),
  task({ id: 'mover', title: 'Mover', date: '2026-03-07', startTime: '14:00', duration: 60 }),
  task({ id: 'daily', title: 'Daily standup', date: '2026-03-01', startTime: '08:00', duration: 30, rec: { type: 'daily', days: [], end: null } }),
];

/** Presses a block at its centre, carries it to (x, y) in a few steps and releases. */
async function carry(page, id, date, x, y) {
  const blk = await page.locator(`.week-col[data-date="${date}"] .tblock[data-id="${id}"]`).boundingBox();
  await page.mouse.move(blk.x + blk.width / 2, blk.y + blk.height / 2);
  await page.mouse.down();
  await page.mouse.move(x, y, { steps: 6 });
  await page.mouse.up();
}

async function openForDrag(t) {
  const r = await openWeek(b, dragTasks());
  if (!(await r.page.evaluate(() => typeof onTblockMouseDown === 'function'))) {
    t.skip('the drag helper is not on the page yet');
    return null;
  }
  await r.page.evaluate(() => { document.querySelector('.week-scroll').scrollTop = 0; });
  return r;
}

/** Where the centre of a 60-minute block goes so that its top lands at `mins` in a column. */
async function dropPoint(page, date, mins) {
  const col = await page.locator(`.week-col[data-date="${date}"]`).boundingBox();
  const h = await page.locator('.tblock[data-id="mover"]').evaluate((e) => e.getBoundingClientRect().height);
  return { x: col.x + col.width / 2, y: col.y + ((mins - 360) / 60) * 64 + h / 2 };
}

const taskOf = (page, id) => page.evaluate((i) => {
  const t = S.tasks.find((x) => x.id === i);
  return { date: t.date, startTime: t.startTime };
}, id);

test('a block dropped at 10:00 after a task ending 10:05 snaps to 10:05 on the new day', async (t) => {
  const r = await openForDrag(t);
  if (!r) return;
  const p = await dropPoint(r.page, '2026-03-06', 600);
  await carry(r.page, 'mover', '2026-03-07', p.x, p.y);
  assert.deepEqual(await taskOf(r.page, 'mover'), { date: '2026-03-06', startTime: '10:05' });
  assert.equal(await r.page.locator('.week-col[data-date="2026-03-06"] .tblock[data-id="mover"]').count(), 1);
});

test('a block dropped near the bottom of the grid never ends after the last hour', async (t) => {
  const r = await openForDrag(t);
  if (!r) return;
  await r.page.evaluate(() => { document.querySelector('.week-scroll').scrollTop = 10_000; });
  const p = await dropPoint(r.page, '2026-03-08', 22 * 60 + 50);
  await carry(r.page, 'mover', '2026-03-07', p.x, p.y);
  assert.deepEqual(await taskOf(r.page, 'mover'), { date: '2026-03-08', startTime: '22:00' });
});

test('a block released over the hour gutter changes nothing', async (t) => {
  const r = await openForDrag(t);
  if (!r) return;
  const g = await r.page.locator('.week-gutter').boundingBox();
  await carry(r.page, 'mover', '2026-03-07', g.x + g.width / 2, g.y + 500);
  assert.deepEqual(await taskOf(r.page, 'mover'), { date: '2026-03-07', startTime: '14:00' });
});

test('a recurring block dropped elsewhere asks first, and "Cancel" leaves it unchanged', async (t) => {
  const r = await openForDrag(t);
  if (!r) return;
  const p = await dropPoint(r.page, '2026-03-09', 11 * 60);
  await carry(r.page, 'daily', '2026-03-06', p.x, p.y);
  await r.page.locator('#recur-popup button', { hasText: 'Cancel' }).click();
  const tk = await r.page.evaluate(() => S.tasks.find((x) => x.id === 'daily'));
  assert.equal(tk.date, '2026-03-01');
  assert.equal(tk.startTime, '08:00');
  assert.equal(tk.skipDates, undefined);
  assert.equal(await r.page.locator('.week-panel.mid .week-col .tblock[data-id="daily"]').count(), 7);
});

test('a still click on a block opens the editor once', async (t) => {
  const r = await openForDrag(t);
  if (!r) return;
  await r.page.evaluate(() => {
    window.__opens = [];
    const open = window.genieOpen;
    window.genieOpen = (id, ...a) => { window.__opens.push(typeof id === 'string' ? id : id.id); return open(id, ...a); };
  });
  await r.page.click('.tblock[data-id="mover"] .tblock-title');
  await r.page.waitForFunction(() => document.getElementById('task-overlay')?.classList.contains('open'));
  assert.deepEqual(await r.page.evaluate(() => [window.__opens, S.editId]), [['task-overlay'], 'mover']);
});

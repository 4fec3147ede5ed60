// The Recap dialog and the evening card in Chromium (New York), with the page's clock standing
// still. The Recap is seen on Thursday 17 December 2026; the evening card on Monday the 14th.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { shootAll } from './tools-fixture.js';
import { MON, isOpen, openProgress, streak, task } from './progress-fixture.js';

const b = useBrowser();
const THU = '2026-12-17';
const THU_CLOCK = '2026-12-17T14:00:00-05:00';

const at = (date, startTime, duration, fields = {}) => task({ id: `${date}-${startTime}`, date, startTime, duration, ...fields });
/** A week of mixed work (Monday to today, Thursday) and two earlier days of the month. */
const MONTH = [
  at('2026-12-02', '09:00', 60, { tags: ['tg-work'], completed: true }),
  at('2026-12-08', '10:00', 30, { tags: ['tg-health'], completed: true }),
  at(MON, '09:00', 60, { tags: ['tg-work'], completed: true, actualMinutes: 75 }),
  at(MON, '11:00', 30, { tags: ['tg-health'], completed: true }),
  at('2026-12-15', '09:00', 90, { tags: ['tg-work', 'tg-health'], completed: true }),
  at('2026-12-15', '14:00', 45),
  at('2026-12-15', '08:00', 30, { gcalSource: true, gcalId: 'gcal_x', title: 'Dentist' }),
  at('2026-12-16', '10:00', 120, { tags: ['tg-odd'], completed: true }),
  at('2026-12-16', '13:00', 30, { tags: ['tg-gone'] }),
  at(THU, '09:00', 25, { tags: ['tg-work'], completed: true }),
  at(THU, '15:00', 50),
  task({ id: 'unscheduled', date: THU, duration: 200 }),
];
const RATINGS = { [MON]: 4, '2026-12-02': 5 };
const STREAK = streak({ lastDate: THU, count: 3, completedDays: [MON, '2026-12-16', THU] });

const openRecapOn = async (o = {}) => {
  const env = await openProgress(b, { tasks: MONTH, ratings: RATINGS, streakRec: STREAK, clock: THU_CLOCK, ...o });
  await env.page.evaluate(() => openRecap());
  await env.page.clock.runFor(700);
  return env;
};

/** What the Recap shows, as text and a few measures. */
const recapView = (page) => page.evaluate(() => {
  const ov = document.getElementById('recap-overlay');
  const txt = (sel) => [...ov.querySelectorAll(sel)].map((e) => e.textContent);
  return {
    title: ov.querySelector('.rc-title').textContent,
    tabs: txt('.rc-tabs button'),
    active: ov.querySelector('.rc-tabs button.active')?.textContent,
    rate: txt('.rc-rate, .rc-complete, .rc-focused, .rc-counts'),
    stats: [...ov.querySelectorAll('.rc-stat')].map((c) => `${c.querySelector('.rc-stat-label').textContent} ${c.querySelector('.rc-stat-value').textContent}`),
    sections: txt('.rc-h'),
    bars: [...ov.querySelectorAll('.rc-col')].map((c) => [
      c.querySelector('.rc-col-label').textContent, parseFloat(c.querySelector('.rc-bar').style.height).toFixed(1),
      c.querySelector('.rc-bar-done').style.height, c.classList.contains('rc-today')]),
    tags: [...ov.querySelectorAll('.rc-tag')].map((r) => [r.querySelector('.rc-tag-name').textContent,
      getComputedStyle(r.querySelector('.rc-tag-dot')).backgroundColor, r.querySelector('.rc-tag-mins').textContent]),
    markup: ov.querySelectorAll('.rc-body img, .rc-body b').length,
    empty: txt('.rc-empty p'),
  };
});

test('the week: ring, figures, four or five stat cards, the daily bars and the time by tag with names as plain text', async () => {
  const { page, errors } = await openRecapOn();
  const v = await recapView(page);
  assert.deepEqual([v.title, v.tabs, v.active], ['Recap', ['This Week', 'This Month'], 'This Week']);
  assert.deepEqual(v.rate, ['56%', 'COMPLETE', '8h focused', '9 tasks scheduled · 5 done · 4 active days']);
  assert.deepEqual(v.stats, ['Tasks 9', 'Done 5', 'Avg/Day 2h', 'Streak 2d', 'Accuracy 80%']);
  assert.deepEqual(v.sections, ['Daily Distribution', 'By Tag']);
  assert.deepEqual(v.bars, [
    ['M', '54.5', '100%', false], ['T', '100.0', '55%', false], ['W', '90.9', '80%', false], ['T', '45.5', '33%', true],
    ['F', '1.0', '0%', false], ['S', '1.0', '0%', false], ['S', '1.0', '0%', false],
  ]);
  const grey = 'rgb(102, 102, 102)';
  assert.deepEqual(v.tags, [
    ['Work', 'rgb(46, 111, 208)', '2h 55m'],
    ['Untagged', grey, '2h 5m'],
    ['Health', 'rgb(60, 154, 95)', '2h'],
    ['<img src=x onerror="window.__pwned=1">Side <b>gig</b>', grey, '2h'],
    ['Unknown', grey, '30m'],
  ]);
  assert.equal(v.markup, 0, 'a tag name never becomes markup');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);

  // Without logged actual minutes the accuracy card goes.
  await page.evaluate(() => {
    for (const t of S.tasks) t.actualMinutes = null;
    setRecapPeriod('week');
  });
  assert.deepEqual((await recapView(page)).stats, ['Tasks 9', 'Done 5', 'Avg/Day 2h', 'Streak 2d']);
  assert.deepEqual(errors, []);
});

test('the month: a Monday-first heatmap with tints, tooltips, today and the days to come; the body slides to its new height', async () => {
  const { page, errors } = await openRecapOn();
  const before = await page.$eval('#rc-body', (e) => e.offsetHeight);
  await page.click('#recap-overlay [data-period="month"]');
  const sliding = await page.$eval('#rc-body', (e) => [parseFloat(e.style.height), e.style.transition.startsWith('height')]);
  assert.ok(sliding[1] && sliding[0] > 0 && sliding[0] !== before, `the body's height moves from ${before} to the month's (${sliding})`);
  await page.clock.runFor(400);
  assert.deepEqual(await page.$eval('#rc-body', (e) => [e.style.height, e.offsetHeight]), ['', sliding[0]], 'and then stays at its natural height');

  const v = await recapView(page);
  assert.equal(v.active, 'This Month');
  assert.deepEqual(v.rate, ['64%', 'COMPLETE', '9h 30m focused', '11 tasks scheduled · 7 done · 6 active days']);
  assert.deepEqual(v.stats, ['Tasks 11', 'Done 7', 'Avg/Day 1h 35m', 'Streak 2d', 'Accuracy 80%']);
  assert.deepEqual(v.sections, ['Monthly Heatmap', 'By Tag']);
  const heat = await page.evaluate(() => {
    const grid = document.querySelector('#recap-overlay .rc-heat');
    const cells = [...grid.querySelectorAll('.rc-heat-cell')];
    const day = (n) => cells[n - 1];
    return {
      head: [...grid.querySelectorAll('.rc-heat-head')].map((e) => e.textContent).join(''),
      blanks: grid.querySelectorAll('.rc-heat-blank').length,
      firstAfterBlanks: grid.children[8].textContent,
      cells: cells.length,
      tints: [2, 8, 10, 14, 15].map((n) => day(n).style.getPropertyValue('--op')),
      tips: [2, 10, 14].map((n) => day(n).title),
      today: cells.filter((c) => c.classList.contains('rc-today')).map((c) => c.textContent),
      future: cells.filter((c) => c.classList.contains('rc-future')).length,
      delay: day(11).style.animationDelay,
    };
  });
  assert.deepEqual(heat, {
    head: 'MTWTFSS', blanks: 1, firstAfterBlanks: '1', cells: 31,
    tints: ['0.16', '0.08', '', '0.25', '0.45'],
    tips: ['1h · 1 task · 5★', '0m · 0 tasks', '1h 30m · 2 tasks · 4★'],
    today: ['17'], future: 14, delay: '0.15s',
  });
  await page.click('#recap-overlay .rc-x');
  await page.clock.runFor(400);
  await page.evaluate(() => openRecap());
  await page.clock.runFor(400);
  assert.equal((await recapView(page)).active, 'This Week', 'opening again starts on the week');
  assert.deepEqual(errors, []);
});

test('an empty period says so, for the week and for the month', async () => {
  const { page, errors } = await openRecapOn({ tasks: [task({ id: 'loose', date: THU })] });
  const lines = [];
  for (const p of ['week', 'month']) {
    await page.evaluate((x) => setRecapPeriod(x), p);
    const v = await recapView(page);
    lines.push([v.empty, v.stats.length, v.sections.length]);
  }
  assert.deepEqual(lines, [
    [['No scheduled tasks this week yet.', 'Start planning your day and your recap will build itself.'], 0, 0],
    [['No scheduled tasks this month yet.', 'Start planning your day and your recap will build itself.'], 0, 0],
  ]);
  assert.deepEqual(errors, []);
});

const EVENING = [
  task({ id: 'standup', title: 'Standup', date: '2026-12-01', startTime: '08:30', duration: 15, rec: { type: 'daily', days: [], end: null } }),
  task({ id: 'report', title: 'Write the report', startTime: '10:00', duration: 60, completed: true }),
  task({ id: 'review', title: 'Review the budget', startTime: '16:00', duration: 45 }),
];
const card = (page) => page.evaluate(() => {
  const el = document.getElementById('evening-card');
  return el && !el.classList.contains('ev-leaving')
    ? [...el.querySelectorAll('.ev-ring-pct, .ev-title, .ev-sub, button')].map((e) => e.textContent) : null;
});
const pageNow = (page) => page.evaluate(() => Date.now());

test('the evening card: not before six, then once a day, again the next evening; a completion asks again half a second later', async () => {
  const { page, errors } = await openProgress(b, { tasks: EVENING, clock: '2026-12-14T17:58:00-05:00' });
  await page.clock.runFor(new Date('2026-12-14T17:59:59-05:00').getTime() - (await pageNow(page)));
  assert.equal(await page.evaluate(() => checkDailyRecapToast()), false, '17:59:59: not yet');
  assert.equal(await card(page), null);
  await page.clock.runFor(1000);

  await page.click('.qi[data-id="review"] .qi-check');
  await page.clock.runFor(260 + 499);
  assert.equal(await card(page), null, 'not before 500 ms after the completion');
  await page.clock.runFor(1);
  assert.deepEqual(await card(page), ['67', 'Halfway there', '2 of 3 tasks completed', 'View', '×']);
  assert.equal(await page.evaluate(() => localStorage.getItem('kelt_recap_toast_date')), MON);
  assert.equal(await page.evaluate(() => checkDailyRecapToast()), false, 'once a day');
  await page.clock.runFor(600);
  await shootAll(page, 'progress/evening', async () => {});
  await page.clock.runFor(12_000 - 600 - 1);
  assert.notEqual(await card(page), null, 'still there just before 12 s');
  await page.clock.runFor(1);
  assert.equal(await card(page), null, 'gone after 12 s');

  // The next two evenings, the page never reloaded: "View" opens the Recap, × only hides.
  for (const [day, button, want] of [['15', 'view', 'Keep going!'], ['16', 'x', 'Keep going!']]) {
    await page.clock.setSystemTime(new Date(`2026-12-${day}T18:00:00-05:00`));
    assert.equal(await page.evaluate(() => checkDailyRecapToast()), true, `the ${day}th`);
    assert.deepEqual(await card(page), ['0', want, '0 of 1 tasks completed', 'View', '×']);
    await page.click(`#evening-card .ev-${button}`);
    await page.clock.runFor(700);
    assert.equal(await card(page), null);
    assert.equal(await isOpen(page, 'recap-overlay'), button === 'view', `${button}: the Recap`);
    if (button === 'view') {
      await page.click('#recap-overlay .rc-x');
      await page.clock.runFor(400);
    }
  }
  assert.deepEqual(errors, []);
});

test('screens: the Recap\'s week and month with data, light and dark, large and small', async () => {
  const { page, errors } = await openRecapOn();
  await shootAll(page, 'progress/recap-week', async () => {});
  await page.click('#recap-overlay [data-period="month"]');
  await page.clock.runFor(400);
  await shootAll(page, 'progress/recap-month', async () => {});
  assert.deepEqual(errors, []);
});

// The day view in Chromium: the grid, the blocks, the queue, its filters and expansion, clicks on
// the timeline, zoom and the failure paths.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { DAY, realisticDay, task } from './day-fixture.js';
import { blockFacts, calls, openDay, queueIds } from './day-helpers.js';
import { cssColour } from './css-colour.js';
import { _tagChipFill } from '../../www/planner/day-logic.js';

const b = useBrowser();

describe('an empty day', () => {
  test('shows the ring at 0 %, "—" as total, 0 tasks and 0 done, and the empty-queue card', async () => {
    const { page, errors } = await openDay(b, []);
    await page.waitForFunction(() => document.querySelector('.q-ring-bar')?.getAttribute('stroke-dashoffset') === '214');
    const got = await page.evaluate(() => ({
      title: document.querySelector('.day-title').textContent,
      sub: document.querySelector('.day-sub').textContent,
      pct: document.querySelector('.q-ring-pct').textContent,
      stats: [...document.querySelectorAll('.q-stat')].map((s) => [...s.children].map((c) => c.textContent).join(' ')),
      empty: document.querySelector('.q-empty')?.innerText.split('\n').filter(Boolean),
      blocks: document.querySelectorAll('.tblock').length,
    }));
    assert.equal(got.title, 'Wednesday, March 4');
    assert.equal(got.sub, 'Today · 0 tasks · 0 done');
    assert.equal(got.pct, '0%');
    assert.deepEqual(got.stats, ['— Total', '0 Tasks', '0 Done']);
    assert.deepEqual(got.empty, ['✦', 'Your day is open.', 'Add a task to get started.', '+ Add Task']);
    assert.equal(got.blocks, 0);
    await page.click('.q-empty-add');
    assert.deepEqual(await calls(page, 'openAddTaskModal'), [[]]);
    assert.deepEqual(errors, []);
  });
});

describe('a realistic day', () => {
  test('the header, the totals and the ring describe every task of the date', async () => {
    const { page, errors } = await openDay(b, realisticDay());
    await page.waitForFunction(() => document.querySelector('.q-ring-bar')?.getAttribute('stroke-dashoffset') === '152');
    const got = await page.evaluate(() => ({
      sub: document.querySelector('.day-sub').textContent,
      total: document.querySelector('[data-stat="total"]').textContent,
      pct: document.querySelector('.q-ring-pct').textContent,
      date: document.querySelector('.day-col').dataset.date,
    }));
    // 14 tasks, 4 done (the daily run, the standup, lunch, plants); 29 % → round(213.63 × 0.71) = 152.
    assert.equal(got.sub, 'Today · 14 tasks · 4 done');
    assert.equal(got.total, '9h 20m');
    assert.equal(got.pct, '29%');
    assert.equal(got.date, DAY);
    assert.deepEqual(errors, []);
  });

  test('hour labels are always in 12-hour form, one row per hour, the first one blank', async () => {
    const { page } = await openDay(b, [], { cfg: { timeFormat: '24h', dayStart: 0, dayEnd: 13 } });
    const labels = await page.$$eval('.day-hour', (els) => els.map((e) => e.textContent));
    assert.equal(labels.length, 14);
    assert.deepEqual(labels.slice(0, 3), ['', '1 AM', '2 AM']);
    assert.deepEqual(labels.slice(11), ['11 AM', '12 PM', '1 PM']);
    const h = await page.$eval('.day-col', (c) => c.getBoundingClientRect().height);
    assert.ok(h >= 14 * 64, `column height ${h}`);
  });

  test('blocks sit at their time with their length; a short block drops the meta line and the pills', async () => {
    const { page } = await openDay(b, realisticDay());
    const logo = await blockFacts(page, 'logo');
    assert.equal(logo.top, (16.5 - 6) * 64);
    assert.equal(Math.round(logo.height), 60);
    assert.equal(logo.meta, '4:30 PM · 60m');
    assert.deepEqual(logo.pills, ['Creative']);

    const email = await blockFacts(page, 'email');
    assert.equal(Math.round(email.height), 24);
    assert.equal(email.meta, null);
    assert.deepEqual(email.pills, []);

    const read = await blockFacts(page, 'read');
    assert.equal(read.top, 15 * 64);
    assert.equal(Math.round(read.height), 24, 'no duration: 25 minutes, under the minimum');

    const doc = await blockFacts(page, 'doc');
    assert.equal(doc.meta, '9:30 AM · 90m · 1/3');
    assert.deepEqual(doc.pills, ['Work', 'Creative']);

    const standup = await blockFacts(page, 'standup');
    assert.ok(standup.done);
    const run = await blockFacts(page, 'run');
    assert.equal(run.title, '↻ Morning run');
    assert.equal(run.meta, '7 AM · 45m');
    assert.equal(standup.meta, null, 'a 15-minute block has no room for its meta line');
    const unscheduled = await page.$$eval('.tblock', (els) => els.filter((e) => ['bank', 'trip', 'plants'].includes(e.dataset.id)).length);
    assert.equal(unscheduled, 0);
  });

  test('two tasks at the same start lie at the same place and the later one in the list is on top', async () => {
    const { page } = await openDay(b, realisticDay());
    const [deep, email] = [await blockFacts(page, 'deep'), await blockFacts(page, 'email')];
    assert.equal(deep.top, email.top);
    const onTop = await page.evaluate(() => {
      const el = [...document.querySelectorAll('.tblock')].find((x) => x.dataset.id === 'email');
      el.scrollIntoView({ block: 'center' });
      const r = el.getBoundingClientRect();
      return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2).closest('.tblock')?.dataset.id;
    });
    assert.equal(onTop, 'email');
  });

  test('the queue lists scheduled tasks by time, then unscheduled, done ones last, with badges in order', async () => {
    const { page } = await openDay(b, realisticDay());
    assert.deepEqual(await queueIds(page), ['doc', 'prs', 'deep', 'email', 'dentist', 'logo', 'guitar', 'read', 'bank', 'trip',
      'run', 'standup', 'lunch', 'plants']);
    const meta = async (id) => page.$eval(`.qi[data-id="${id}"] .qi-meta`, (e) => [...e.children].map((c) => c.textContent));
    assert.deepEqual(await meta('deep'), ['1 PM · 120m', 'Due Today', 'Dreaded', '×3']);
    assert.deepEqual(await meta('dentist'), ['3:30 PM · 45m', 'Due Today', 'Google Cal']);
    assert.deepEqual(await meta('guitar'), ['6 PM · 30m'], 'a recurring task is not due on a later occurrence');
    assert.deepEqual(await meta('trip'), ['Unscheduled · 30m', 'Easy', '×7']);
    assert.deepEqual(await meta('lunch'), ['12 PM · 60m', 'Apple Cal']);
    assert.deepEqual(await meta('read'), ['9 PM · 25m', 'Due Today'], 'no duration reads as the 25 minutes it is drawn');
    const colors = await page.evaluate(() => ['qb-move-amber', 'qb-move-orange', 'qb-move-red']
      .map((k) => document.querySelector(`.${k}`)).map((e) => e && getComputedStyle(e).color));
    assert.equal(new Set(colors).size, 3, `move badges differ: ${colors}`);
    const guitar = await page.$eval('.qi[data-id="guitar"] .qi-title', (e) => e.textContent);
    assert.equal(guitar, '↻Guitar practice');
    const pills = await page.$$eval('.qi[data-id="dentist"] .tag-pill', (els) => els.map((e) => e.textContent));
    assert.deepEqual(pills, ['🏃Health']);
  });

  test('the timeline opens scrolled to 8 AM and keeps the user\'s scroll across renders', async () => {
    const { page } = await openDay(b, realisticDay());
    const top = () => page.$eval('.day-tl-scroll', (e) => e.scrollTop);
    assert.equal(await top(), 2 * 64);
    await page.$eval('.day-tl-scroll', (e) => { e.scrollTop = 300; });
    await page.evaluate(() => render());
    await page.clock.runFor(500); // past the frames and timers a redraw may take to place its scroll
    assert.equal(await top(), 300);
  });
});

describe('the now line', () => {
  const cases = [
    { name: 'at 14:02 today it lies 8 h 2 min below 6 AM', clock: '2026-03-04T14:02:00-05:00', top: 8 * 64 + (2 / 60) * 64 },
    { name: 'before the first hour there is none', clock: '2026-03-04T05:40:00-05:00', top: null },
    { name: 'after the last hour there is none', clock: '2026-03-04T23:20:00-05:00', top: null },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { page } = await openDay(b, [], { clock: c.clock });
      const top = await page.evaluate(() => {
        const el = document.querySelector('.day-now-line');
        return el ? parseFloat(el.style.top) : null;
      });
      if (c.top === null) assert.equal(top, null);
      else assert.ok(Math.abs(top - c.top) < 0.6, `top ${top}`);
    });
  }

  test('another date shows no now line', async () => {
    const { page } = await openDay(b, []);
    await page.evaluate(() => { S.cur = addDays(S.cur, 1); render(); });
    assert.equal(await page.$('.day-now-line'), null);
    assert.match(await page.$eval('.day-sub', (e) => e.textContent), /^2026 · 0 tasks · 0 done$/);
  });
});

describe('zoom', () => {
  test('a step to 96 px per hour rescales labels, blocks and the now line; at 96 a further step does nothing', async () => {
    const { page } = await openDay(b, realisticDay());
    await page.evaluate(() => zoomTimeline(1));
    const got = await page.evaluate(() => ({
      hpx: H_PX,
      row: document.querySelector('.day-hour').getBoundingClientRect().height,
      now: parseFloat(document.querySelector('.day-now-line').style.top),
    }));
    assert.equal(got.hpx, 96);
    assert.equal(got.row, 96);
    assert.ok(Math.abs(got.now - (8 + 2 / 60) * 96) < 1);
    const logo = await blockFacts(page, 'logo');
    assert.equal(logo.top, 10.5 * 96);
    assert.equal(Math.round(logo.height), 92);
    assert.deepEqual(await calls(page, 'playSound'), [['nav']]);

    await page.evaluate(() => zoomTimeline(1));
    assert.equal(await page.evaluate(() => H_PX), 96);
    assert.deepEqual(await calls(page, 'playSound'), [['nav']], 'no sound at the end of the range');
  });

  test('Ctrl + wheel over the hour gutter zooms: up is in, down is out', async () => {
    const { page } = await openDay(b, []);
    const box = await page.$eval('.day-gutter', (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + 200 };
    });
    await page.mouse.move(box.x, box.y);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -100);
    await page.waitForFunction(() => H_PX === 96);
    await page.mouse.wheel(0, 100);
    await page.mouse.wheel(0, 100);
    await page.keyboard.up('Control');
    await page.waitForFunction(() => H_PX === 48);
    assert.equal(await page.$eval('.day-hour', (e) => e.getBoundingClientRect().height), 48);
  });
});

describe('filters and expansion', () => {
  test('tag row: opens with a sound, filters by a tag, stays open across a filter change, "All" clears', async () => {
    const { page } = await openDay(b, realisticDay());
    await page.click('.q-chip-tags');
    await page.waitForFunction(() => document.querySelector('.q-tagrow').getBoundingClientRect().height > 20);
    assert.deepEqual(await calls(page, 'playSound'), [['open']]);
    const fill = await page.$eval('.q-tag-chip[data-tag="tg-urgent"]', (e) => getComputedStyle(e).backgroundColor);
    const urgent = await page.evaluate(() => S.tags.find((t) => t.id === 'tg-urgent').color);
    assert.equal(fill, await cssColour(page, _tagChipFill(urgent)), 'the chip is filled with its tag colour, darkened');
    await page.click('.q-tag-chip[data-tag="tg-urgent"]');
    assert.deepEqual(await queueIds(page), ['prs', 'email']);
    assert.ok(await page.$eval('.q-chip-tags', (e) => e.classList.contains('active')));
    await page.click('.q-chip[data-filter="remaining"]');
    assert.ok(await page.$eval('.q-tagrow', (e) => e.classList.contains('open') && e.getBoundingClientRect().height > 20));
    await page.click('.q-tag-all');
    assert.equal((await queueIds(page)).length, 10, 'remaining, every tag');
    await page.click('.q-chip-tags');
    assert.deepEqual((await calls(page, 'playSound')).at(-1), ['close']);
  });

  test('one item opens at a time; its details show the description, subtasks, rule and two buttons', async () => {
    const { page } = await openDay(b, realisticDay());
    await page.click('.qi[data-id="doc"] .qi-title');
    await page.waitForFunction(() => document.querySelector('.qi[data-id="doc"] .qi-detail').style.height === 'auto');
    const detail = await page.$eval('.qi[data-id="doc"] .qi-detail', (e) => e.innerText);
    assert.match(detail, /Outline goals/);
    assert.match(detail, /Goals[\s\S]*Budget[\s\S]*Hiring/);
    assert.deepEqual(await calls(page, 'playSound'), [['open']]);

    await page.click('.qi[data-id="guitar"] .qi-title');
    await page.waitForFunction(() => document.querySelector('.qi[data-id="doc"] .qi-detail').hidden);
    assert.match(await page.$eval('.qi[data-id="guitar"] .qi-recur', (e) => e.textContent), /^↻ weekly · Mo, We, Fr$/);
    await page.click('.qi[data-id="guitar"] .qi-dbtn-focus');
    assert.deepEqual(await calls(page, 'enterFocusMode'), [['guitar']]);
    assert.equal(await page.evaluate(() => S.pomo.taskId), 'guitar');
    await page.click('.qi[data-id="guitar"] .qi-dbtn:not(.qi-dbtn-focus)');
    assert.deepEqual(await calls(page, 'openTaskModal'), [['guitar']]);

    await page.evaluate(() => render());
    assert.equal(await page.$$eval('.qi.expanded', (els) => els.length), 0, 'a render closes every item');
  });

  test('a subtask flips in place: no re-render, saved at once, no change stamp', async () => {
    const { page } = await openDay(b, realisticDay());
    await page.click('.qi[data-id="doc"] .qi-title');
    await page.evaluate(() => { window.__item = document.querySelector('.qi[data-id="doc"]'); });
    await page.click('.qi[data-id="doc"] .qi-sub[data-idx="1"]');
    const got = await page.evaluate(() => ({
      same: window.__item === document.querySelector('.qi[data-id="doc"]') && window.__item.classList.contains('expanded'),
      row: document.querySelector('.qi[data-id="doc"] .qi-sub[data-idx="1"]').className,
      box: document.querySelector('.qi[data-id="doc"] .qi-sub[data-idx="1"] .qi-sub-box').textContent,
      stored: JSON.parse(localStorage.getItem('kelt_v2')).tasks.find((t) => t.id === 'doc'),
    }));
    assert.ok(got.same);
    assert.match(got.row, /\bdone\b/);
    assert.equal(got.box, '✓');
    assert.equal(got.stored.subtasks[1].done, true);
    assert.ok(got.stored.updatedAt > '2026-03-01T09:00:00.000Z', 'a ticked subtask is stamped');
    assert.deepEqual((await calls(page, 'playSound')).at(-1), ['check']);
  });
});

describe('clicks on the timeline and its blocks', () => {
  const cases = [
    { name: 'a click at 9:05 opens a new task at 9:00', mins: 9 * 60 + 5, want: '09:00' },
    { name: 'a click at 9:10 opens a new task at 9:15', mins: 9 * 60 + 10, want: '09:15' },
    { name: 'a click in the last hour row is held at the end of the day', mins: 23 * 60 + 40, want: '23:00' },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { page } = await openDay(b, []);
      const pt = await page.$eval('.day-col', (col, m) => {
        const sc = col.closest('.day-tl-scroll');
        sc.scrollTop = ((m - H_START * 60) / 60) * H_PX - 200;
        const r = col.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + ((m - H_START * 60) / 60) * H_PX };
      }, c.mins);
      // The ripple removes itself when its animation ends: record that it came.
      await page.evaluate(() => new MutationObserver((recs) => {
        if (recs.some((r) => [...r.addedNodes].some((n) => n.classList?.contains('day-ripple')))) globalThis.__rippled = true;
      }).observe(document.body, { childList: true, subtree: true }));
      await page.mouse.click(pt.x, pt.y);
      assert.deepEqual(await calls(page, 'openTaskModal'), [[null, DAY, c.want]]);
      assert.ok(await page.evaluate(() => globalThis.__rippled === true), 'a ripple marks the click');
    });
  }

  test('a click on a block opens it in the editor; a right click opens the context menu', async () => {
    const { page } = await openDay(b, realisticDay());
    await page.click('.tblock[data-id="logo"] .tblock-title');
    await page.click('.tblock[data-id="logo"] .tblock-title', { button: 'right' });
    const got = (await calls(page)).filter((x) => x[0] !== 'playSound');
    assert.deepEqual(got.map((x) => [x[0], x.at(-1)]), [['openTaskModal', 'logo'], ['showCtx', 'logo']]);
    assert.match(got[1][1], /Event$/, 'the context menu gets the mouse event');
  });

  test('the auto-schedule buttons call the scheduler', async () => {
    const { page } = await openDay(b, realisticDay());
    await page.click('.day-auto-btn');
    await page.click('.q-chip-auto');
    assert.equal((await calls(page, 'triggerSmartSchedule')).length, 2);
  });
});

describe('failures', () => {
  test('a block that cannot be drawn is left off and logged; the others are drawn', async () => {
    const tasks = [task({ id: 'bad', title: 'Broken', startTime: 'soon' }), task({ id: 'ok', title: 'Fine', startTime: '09:00' })];
    const { page, errors, logs } = await openDay(b, tasks);
    assert.deepEqual(await page.$$eval('.tblock', (els) => els.map((e) => e.dataset.id)), ['ok']);
    assert.ok(logs.some((l) => l.startsWith('error: [Day] block of task bad')), logs.join('\n'));
    assert.deepEqual(await queueIds(page), ['ok', 'bad']);
    assert.deepEqual(errors, []);
  });

  test('a queue item that cannot be drawn becomes an error card with its title and id', async () => {
    const { page, errors } = await openDay(b, [task({ id: 'ok', title: 'Fine' }), task({ id: 'odd', title: 'Odd <b>one</b>' })]);
    await page.evaluate(() => {
      const t = S.tasks.find((x) => x.id === 'odd');
      Object.defineProperty(t, 'difficulty', { get() { throw new Error('cannot read <difficulty>'); } });
      render();
    });
    const card = await page.$eval('.qi-error', (e) => e.innerText);
    assert.equal(card, 'Error: cannot read <difficulty>\nOdd <b>one</b> · odd');
    assert.deepEqual(await queueIds(page), ['ok']);
    assert.deepEqual(errors, []);
  });

  test('a view that cannot be built falls back to the minimal queue', async () => {
    const { page, errors } = await openDay(b, [task({ id: 'a' }), task({ id: 'b' })]);
    await page.evaluate(() => {
      Object.defineProperty(S.tasks[0], 'duration', { get() { throw new Error('boom'); } });
      render();
    });
    const text = await page.$eval('.day-minimal', (e) => e.innerText.split('\n').filter(Boolean));
    assert.deepEqual(text, ['✦', 'Wednesday, March 4', '2 tasks']);
    assert.deepEqual(errors, []);
  });

  test('toggles for a task that no longer exists do nothing', async () => {
    const { page, errors } = await openDay(b, realisticDay());
    await page.evaluate(() => { toggleQueueDone('nope'); toggleDayTblockDone('nope'); toggleQiSubtask('nope', 0); });
    assert.deepEqual(await calls(page), []);
    assert.deepEqual(errors, []);
  });
});

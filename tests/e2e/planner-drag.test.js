// Changing tasks on the timeline with the pointer, in Chromium: resizing a block by its bottom
// edge, drawing out a span to create a task, cancelling either, the long press that moves a task
// to another day, the keyboard, and carrying a block between any two columns that carry a date.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { forgetToasts, toasts as shownToasts, useBrowser } from './harness.js';
import { DAY, realisticDay } from './day-fixture.js';
import { calls, openDay } from './day-helpers.js';

const b = useBrowser();

const at = (h, m = 0) => h * 60 + m;

/** Opens the day view; toasts() lists the messages shown from then on. */
async function open(tasks, o) {
  const env = await openDay(b, tasks, o);
  await forgetToasts(env.page);
  return env;
}

const toasts = async (page) => (await shownToasts(page, { withKind: true })).map(([, msg]) => msg);
const taskOf = (page, id) => page.evaluate((i) => structuredClone(S.tasks.find((t) => t.id === i)), id);

/** A point on the day column (or another element) at a time of day, in screen pixels. */
function pointAt(page, mins, sel = '.day-col') {
  return page.evaluate(({ m, s }) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + ((m - H_START * 60) / 60) * H_PX };
  }, { m: mins, s: sel });
}

/** The middle of a task's block, or of its bottom handle. */
function blockPoint(page, id, part = 'middle') {
  return page.evaluate(({ i, p }) => {
    const el = [...document.querySelectorAll('.tblock[data-id]')].find((x) => x.dataset.id === i);
    el.scrollIntoView({ block: 'nearest' });
    const r = (p === 'handle' ? el.querySelector('.tblock-resize') : el).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, { i: id, p: part });
}

/** The editor as the person sees it, or null while it is closed. */
function editorState(page) {
  return page.evaluate(() => {
    const ov = document.getElementById('task-overlay');
    if (!ov?.classList.contains('open')) return null;
    return {
      heading: document.getElementById('task-modal-title').textContent,
      date: document.getElementById('task-date').value,
      time: document.getElementById('task-time').value,
      dur: document.getElementById('task-dur-btn').textContent,
    };
  });
}

async function press(page, p) {
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
}

async function moveBy(page, p, dy, steps = 8) {
  await page.mouse.move(p.x, p.y + dy, { steps });
}

// ---- resizing --------------------------------------------------------------------------------

describe('resizing a block by its bottom edge', () => {
  const cases = [
    { name: 'an hour further down makes a 60-minute block 120 minutes and rewrites its meta line', id: 'lunch', dy: 64,
      want: 120, live: { height: 128, meta: '12 PM · 120m' } },
    { name: 'dragged far up a 30-minute block keeps 15', id: 'prs', dy: -200, want: 15, live: { height: 16 } },
    { name: 'a 15-minute block nudged by two pixels keeps 15 and nothing is written', id: 'standup', dy: 2, want: 15,
      live: { height: 16 } },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { page, errors } = await open(realisticDay());
      const before = await taskOf(page, c.id);
      const h = await blockPoint(page, c.id, 'handle');
      await press(page, h);
      await moveBy(page, h, c.dy);
      const live = await page.evaluate((i) => {
        const el = document.querySelector(`.day-col .tblock[data-id="${i}"]`);
        return { height: parseFloat(el.style.height), meta: el.querySelector('.tblock-meta')?.textContent, resizing: globalThis.resizing };
      }, c.id);
      assert.equal(live.height, c.live.height);
      if (c.live.meta) assert.equal(live.meta, c.live.meta);
      assert.deepEqual(live.resizing, { taskId: c.id, dateStr: DAY, newDur: c.want });
      await page.mouse.up();

      const after = await taskOf(page, c.id);
      assert.equal(after.duration, c.want);
      assert.equal(after.startTime, before.startTime, 'the start never moves');
      assert.equal(after.updatedAt > before.updatedAt, c.want !== before.duration, 'a resize that changes the length stamps the task');
      const changed = c.want !== before.duration;
      assert.deepEqual(await toasts(page), changed ? [`Resized to ${c.want}m`] : []);
      assert.deepEqual(await calls(page, 'openTaskModal'), [], 'the release is no click');
      assert.equal(await editorState(page), null);
      assert.equal(await page.evaluate(() => globalThis.resizing), null);

      await page.keyboard.press('Control+z');
      assert.equal((await taskOf(page, c.id)).duration, before.duration);
      if (!changed) assert.deepEqual(await toasts(page), [], 'nothing was written, so nothing is undone');
      assert.deepEqual(errors, []);
    });
  }
});

// ---- drag-to-create ----------------------------------------------------------------------------

describe('drawing out a new task on empty timeline', () => {
  test('from 9:05 to 10:40 shows an outline and opens the editor once, at 9:00 for 1h 30m', async () => {
    const { page, errors } = await open([]);
    const p = await pointAt(page, at(9, 5));
    const q = await pointAt(page, at(10, 40));
    await press(page, p);
    await moveBy(page, p, q.y - p.y, 10);
    const ghost = await page.$eval('.day-col .drag-create-ghost', (g) => ({
      top: parseFloat(g.style.top), height: parseFloat(g.style.height), label: g.textContent,
    }));
    assert.deepEqual(ghost, { top: 3 * 64, height: 96, label: '9 AM – 10:30 AM' });
    await page.mouse.up();

    assert.deepEqual(await editorState(page), { heading: 'New Task', date: DAY, time: '09:00', dur: '1h 30m' });
    assert.equal(await page.$('.drag-create-ghost'), null);
    assert.equal(await page.$('.day-ripple'), null, 'the release does not also click the timeline');
    assert.deepEqual(await calls(page, 'openTaskModal'), []);
    assert.equal(await page.evaluate(() => S.tasks.length), 0, 'drawing out writes nothing');
    assert.deepEqual(errors, []);
  });

  test('drawn upward past the top of the grid it starts at the first hour and ends where it was pressed', async () => {
    const { page } = await open([]);
    await page.$eval('.day-tl-scroll', (s) => { s.scrollTop = 0; });
    const p = await pointAt(page, at(7));
    const top = await page.$eval('.day-tl-scroll', (s) => s.getBoundingClientRect().top);
    await press(page, p);
    await page.mouse.move(p.x, top - 30, { steps: 10 });
    await page.mouse.up();
    assert.deepEqual(await editorState(page), { heading: 'New Task', date: DAY, time: '06:00', dur: '1h' });
  });

  test('a press moved 20 px or less stays a click: the ripple and the editor at the quarter hour', async () => {
    const { page } = await open([]);
    const p = await pointAt(page, at(9, 5));
    await press(page, p);
    await moveBy(page, p, 15, 3);
    assert.equal(await page.$('.drag-create-ghost'), null);
    await page.mouse.up();
    assert.deepEqual(await calls(page, 'openTaskModal'), [[null, DAY, '09:15']]);
  });

  test('a press on a block dragged over empty timeline creates nothing and opens nothing', async () => {
    const { page, errors } = await open(realisticDay());
    const p = await blockPoint(page, 'prs');
    await press(page, p);
    await moveBy(page, p, 140, 10);
    assert.equal(await page.$('.drag-create-ghost'), null);
    await page.mouse.up();
    assert.deepEqual(await calls(page, 'openTaskModal'), []);
    assert.equal(await editorState(page), null);
    assert.equal(await page.evaluate(() => S.tasks.length), realisticDay().length);
    assert.deepEqual(errors, []);
  });

  test('a view that hands a press on a block or its handle to drag-to-create starts nothing', async () => {
    const { page } = await open(realisticDay());
    const started = await page.evaluate(() => ['.tblock-title', '.tblock-resize'].map((sel) => {
      const target = document.querySelector(`.day-col .tblock[data-id="prs"] ${sel}`);
      startDragCreate({ button: 0, target, clientY: 300 }, '2026-03-04');
      const dc = globalThis.dragCreate;
      document.dispatchEvent(new MouseEvent('mouseup', { button: 0 }));
      return dc;
    }));
    assert.deepEqual(started, [null, null]);
  });
});

// ---- cancelling ---------------------------------------------------------------------------------

describe('a gesture that is cancelled changes nothing', () => {
  const start = {
    async create(page) {
      const p = await pointAt(page, at(8, 5));
      await press(page, p);
      await moveBy(page, p, 90);
      assert.ok(await page.$('.drag-create-ghost'));
      return p;
    },
    async resize(page) {
      const p = await blockPoint(page, 'prs', 'handle');
      await press(page, p);
      await moveBy(page, p, 90);
      assert.equal(await page.$eval('.day-col .tblock[data-id="prs"]', (el) => el.style.height), '128px');
      return p;
    },
  };
  const cancel = {
    Escape: (page) => page.keyboard.press('Escape'),
    'the window losing focus': (page) => page.evaluate(() => window.dispatchEvent(new Event('blur'))),
    'a move with no button held': (page) => page.evaluate(() => {
      document.querySelector('.day-col').dispatchEvent(new MouseEvent('mousemove', { bubbles: true, buttons: 0, clientX: 500, clientY: 500 }));
    }),
  };
  for (const kind of Object.keys(start)) {
    for (const [how, run] of Object.entries(cancel)) {
      test(`${kind}, cancelled by ${how}`, async () => {
        const { page, errors } = await open(realisticDay());
        const before = await page.evaluate(() => JSON.stringify(S.tasks));
        const p = await start[kind](page);
        await run(page);
        assert.equal(await page.$('.drag-create-ghost'), null, 'the outline is gone');
        assert.equal(await page.$eval('.day-col .tblock[data-id="prs"]', (el) => el.style.height), '28px', 'the block is drawn as before');
        assert.equal(await page.$('.resize-tag'), null);
        // Further moves do nothing; a release still held after Escape clicks nothing.
        await moveBy(page, p, 200);
        if (how === 'Escape') await page.mouse.up();
        assert.equal(await page.$('.drag-create-ghost'), null);
        assert.equal(await page.evaluate(() => JSON.stringify(S.tasks)), before);
        assert.deepEqual(await toasts(page), []);
        assert.deepEqual(await calls(page, 'openTaskModal'), []);
        assert.equal(await editorState(page), null);
        assert.equal(await page.evaluate(() => globalThis.resizing ?? globalThis.dragCreate), null);
        assert.deepEqual(errors, []);
      });
    }
  }
});

// ---- long press on touch screens ----------------------------------------------------------------

/** Touches with the touch-screen emulation of the browser; the page's clock is paused. */
async function touchScreen(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  await page.clock.pauseAt(new Date('2026-03-04T14:05:00-05:00'));
  const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y }] : [] });
  return {
    start: (p) => touch('touchStart', p),
    move: (p) => touch('touchMove', p),
    end: () => touch('touchEnd'),
  };
}

async function longPress(page, id) {
  const touch = await touchScreen(page);
  const p = await blockPoint(page, id);
  await page.evaluate(() => addEventListener('touchend', (e) => { window.__touchEndCancelled = e.defaultPrevented; }));
  await touch.start(p);
  await page.clock.runFor(560);
  // A click that reaches the block while the press is held is the press's own.
  await page.evaluate((i) => document.querySelector(`.day-col .tblock[data-id="${i}"] .tblock-title`).click(), id);
  await touch.end();
  await page.clock.runFor(500);
  return touch;
}

const sheet = (page) => page.evaluate(() => {
  const ov = document.getElementById('move-day-overlay');
  if (!ov?.classList.contains('open')) return null;
  return {
    title: ov.querySelector('.md-title').textContent, task: ov.querySelector('.md-task').textContent,
    label: ov.querySelector('.md-label').textContent, date: ov.querySelector('input').value,
    buttons: [...ov.querySelectorAll('button')].map((x) => x.textContent),
  };
});

describe('a long press on a block moves its task to another day', () => {
  test('a one-off task moves to the chosen date at its time, undoably and without a stamp', async () => {
    const { page, errors } = await open(realisticDay());
    const before = await taskOf(page, 'prs');
    await longPress(page, 'prs');
    assert.deepEqual(await sheet(page), {
      title: 'Move to day', task: 'Review pull requests', label: 'Choose a date', date: DAY, buttons: ['Cancel', 'Move'],
    });
    assert.deepEqual(await calls(page, 'openTaskModal'), [], 'the press is no tap');
    assert.equal(await editorState(page), null);
    assert.equal(await page.evaluate(() => window.__touchEndCancelled), true, 'so the browser makes no click of it');

    await page.fill('#move-day-input', '2026-03-06');
    await page.click('#move-day-overlay [data-act="move"]');
    const after = await taskOf(page, 'prs');
    assert.deepEqual([after.date, after.startTime, after.updatedAt > before.updatedAt], ['2026-03-06', '10:00', true]);
    assert.deepEqual(await toasts(page), ['Moved to Fri, Mar 6']);
    assert.equal(await page.$('.day-col .tblock[data-id="prs"]'), null, 'it left the shown day');

    await page.keyboard.press('Control+z');
    assert.equal((await taskOf(page, 'prs')).date, DAY);
    assert.deepEqual(errors, []);
  });

  test('a recurring task starts from the pressed occurrence and hands over to the recurring choice; Cancel keeps it', async () => {
    const { page, errors } = await open(realisticDay());
    const before = await taskOf(page, 'guitar');
    await longPress(page, 'guitar');
    assert.equal((await sheet(page)).date, DAY, 'the occurrence, not the first date of the series');
    await page.fill('#move-day-input', '2026-03-05');
    await page.click('#move-day-overlay [data-act="move"]');
    const popup = page.locator('#recur-popup');
    await popup.waitFor();
    assert.deepEqual(await popup.locator('button').allTextContents(), ['Just this Thursday', 'All future occurrences', 'Cancel']);
    await popup.locator('[data-act="cancel"]').click();
    await page.clock.runFor(300);
    assert.deepEqual(await taskOf(page, 'guitar'), before);
    assert.deepEqual(await toasts(page), []);
    assert.deepEqual(errors, []);
  });

  test('"Move" without a date does nothing', async () => {
    const { page } = await open(realisticDay());
    const before = await page.evaluate(() => JSON.stringify(S.tasks));
    await longPress(page, 'prs');
    await page.fill('#move-day-input', '');
    await page.click('#move-day-overlay [data-act="move"]');
    assert.notEqual(await sheet(page), null, 'the sheet stays open');
    assert.equal(await page.evaluate(() => JSON.stringify(S.tasks)), before);
  });

  // The browser holds back touch moves inside its own slop region, so the moves are sent to the page directly.
  const holds = [
    { name: 'a touch released after 500 ms is a tap: the editor opens, no sheet', hold: 500, dx: 0, sheet: false, tap: true },
    { name: 'a touch that moves 11 px before 550 ms is no long press', hold: 600, dx: 11, sheet: false },
    { name: 'a touch that moves 10 px is still a long press', hold: 600, dx: 10, sheet: true },
  ];
  for (const c of holds) {
    test(c.name, async () => {
      const { page } = await open(realisticDay());
      const touch = await touchScreen(page);
      const p = await blockPoint(page, 'prs');
      await touch.start(p);
      await page.clock.runFor(100);
      if (c.dx) {
        await page.evaluate(({ x, y }) => {
          const t = new Touch({ identifier: 7, target: document.body, clientX: x, clientY: y });
          document.dispatchEvent(new TouchEvent('touchmove', { touches: [t], changedTouches: [t], bubbles: true }));
        }, { x: p.x + c.dx, y: p.y });
      }
      await page.clock.runFor(c.hold - 100);
      await touch.end();
      await page.clock.runFor(500);
      assert.equal(!!(await sheet(page)), c.sheet);
      if (c.tap) await page.waitForFunction(() => window.__calls.some((x) => x[0] === 'openTaskModal'));
    });
  }
});

// ---- the keyboard ---------------------------------------------------------------------------------

describe('the keyboard on the ringed block', () => {
  test('Alt+Shift+↓ and ↑ change the length by 15 minutes, never under 15, and the ring follows', async () => {
    const { page, errors } = await open(realisticDay());
    await page.evaluate(() => setKbFocus('prs'));
    const steps = [['Alt+Shift+ArrowDown', 45], ['Alt+Shift+ArrowUp', 30], ['Alt+Shift+ArrowUp', 15], ['Alt+Shift+ArrowUp', 15]];
    for (const [key, want] of steps) {
      await page.keyboard.press(key);
      assert.equal((await taskOf(page, 'prs')).duration, want, key);
      assert.ok(await page.$('.day-col .tblock[data-id="prs"].kb-focus'), 'the ring is on the block');
    }
    await page.clock.runFor(4000); // two toasts show at a time; the third waits for the first to leave
    assert.deepEqual(await toasts(page), ['Resized to 45m', 'Resized to 30m', 'Resized to 15m']);
    await page.keyboard.press('Alt+ArrowDown');
    assert.equal((await taskOf(page, 'prs')).startTime, '10:00', 'the day view never moves a block');
    assert.deepEqual(errors, []);
  });
});

// ---- carrying a block between columns that carry a date ----------------------------------------------

/** Two plain timeline columns side by side, the first holding the block of `prs` at 10:00. */
function twoColumns(page) {
  return page.evaluate(() => {
    const mc = document.getElementById('main-content');
    const h = (H_END - H_START + 1) * H_PX;
    mc.innerHTML = `<div class="probe-scroll" style="display:flex;gap:8px;height:600px;overflow:auto">
      <div class="probe-col" data-date="2026-03-04" style="position:relative;flex:none;width:220px;height:${h}px">
        <div class="tblock" data-id="prs" style="top:${4 * H_PX}px;height:28px">Review pull requests
          <div class="tblock-resize" data-act="resize"></div></div>
      </div>
      <div class="probe-col" data-date="2026-03-05" style="position:relative;flex:none;width:220px;height:${h}px"></div>
    </div>`;
    mc.querySelector('.probe-scroll').scrollTop = 3 * H_PX;
    mc.querySelector('.tblock').addEventListener('mousedown', (e) => onTblockMouseDown(e, 'prs'));
  });
}

describe('carrying a block to another column', () => {
  test('it lands on the other column\'s date at the quarter hour under its top, shown by an outline first', async () => {
    const { page, errors } = await open(realisticDay());
    await twoColumns(page);
    const from = await blockPoint(page, 'prs');
    // The block is carried by its centre (14 px below its top): put its top at 11:04 on Thursday.
    const to = await pointAt(page, at(11, 4), '.probe-col[data-date="2026-03-05"]');
    await press(page, from);
    await page.mouse.move(to.x, to.y + 14, { steps: 12 });
    const live = await page.evaluate(() => ({
      dragging: globalThis._tblockDragging, id: globalThis.drag.id,
      dimmed: document.querySelector('.tblock[data-id="prs"]').classList.contains('drag-src'),
      copy: !!document.querySelector('.tblock-float'),
      hint: (() => {
        const hint = document.querySelector('.drop-hint');
        return hint && { date: hint.parentElement.dataset.date, transform: hint.style.transform, title: hint.textContent };
      })(),
    }));
    const [hStart, hPx] = await page.evaluate(() => [H_START, H_PX]);
    assert.deepEqual(live, {
      dragging: true, id: 'prs', dimmed: true, copy: true,
      hint: { date: '2026-03-05', transform: `translateY(${(11 - hStart) * hPx}px)`, title: 'Review pull requests' },
    });
    await page.mouse.up();
    const t = await taskOf(page, 'prs');
    assert.deepEqual([t.date, t.startTime, t.updatedAt > '2026-03-01T09:00:00.000Z', t.moveCount], ['2026-03-05', '11:00', true, undefined]);
    assert.deepEqual(await toasts(page), ['Moved to Thu, Mar 5 at 11 AM']);
    assert.equal(await page.$('.tblock-float, .drop-hint'), null);
    await page.waitForFunction(() => !globalThis._tblockDragging);
    await page.keyboard.press('Control+z');
    assert.equal((await taskOf(page, 'prs')).date, DAY);
    assert.deepEqual(errors, []);
  });

  test('released outside every column it changes nothing; a press released in place opens the editor once', async () => {
    const { page } = await open(realisticDay());
    const before = await page.evaluate(() => JSON.stringify(S.tasks));
    await twoColumns(page);
    const from = await blockPoint(page, 'prs');
    await press(page, from);
    await page.mouse.move(1100, from.y, { steps: 10 });
    assert.equal(await page.$('.drop-hint'), null);
    await page.mouse.up();
    assert.equal(await page.evaluate(() => JSON.stringify(S.tasks)), before);
    assert.deepEqual(await toasts(page), []);

    await page.mouse.click(from.x, from.y);
    assert.deepEqual((await editorState(page))?.heading, 'Edit Task');
  });

  test('Alt+↓ in the week view moves the ringed block 15 minutes later', async () => {
    const { page } = await open(realisticDay());
    await twoColumns(page);
    await page.evaluate(() => {
      S.view = 'week';
      document.querySelector('.tblock[data-id="prs"]').classList.add('kb-focus');
    });
    await page.keyboard.press('Alt+ArrowDown');
    assert.equal((await taskOf(page, 'prs')).startTime, '10:15');
    assert.deepEqual(await toasts(page), ['Moved to Wed, Mar 4 at 10:15 AM']);
  });
});

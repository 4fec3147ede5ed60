// The carry-over prompt and "This task keeps moving" in Chromium, on Wednesday 4 March 2026
// (New York): yesterday is Tuesday 3 March.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { openPlanner, task, toasts, TODAY } from './editor-fixture.js';
import { pauseClock, shootAll } from './tools-fixture.js';

const b = useBrowser();
const YESTERDAY = '2026-03-03';
const TOMORROW = '2026-03-05';
const OLD = '2026-03-01T09:00:00.000Z';

/** A task left undone yesterday at `startTime` (09:00 unless given). */
const left = (fields) => task({ date: YESTERDAY, startTime: '09:00', ...fields });

const MIXED = [
  left({ id: 'hard', title: 'Quarterly tax forms', difficulty: 'hard', moveCount: 7, tags: ['tg-urgent'] }),
  left({ id: 'plain', title: 'Reply to <b>Dana</b> about the venue & the catering menu for the spring offsite dinner', startTime: '10:30' }),
  left({ id: 'series', title: 'Standup', startTime: '08:00', date: '2026-02-20', rec: { type: 'daily', days: [], end: null } }),
  left({ id: 'easy', title: 'Water the plants', difficulty: 'easy', tags: ['tg-personal'] }),
  left({ id: 'loose', title: 'Someday maybe', startTime: null }),
  left({ id: 'dread', title: 'Call the landlord', difficulty: 'dreaded', moveCount: 5, tags: ['tg-work'], startTime: '11:00' }),
  left({ id: 'med', title: 'Draft the newsletter', difficulty: 'medium', moveCount: 3, tags: ['tg-creative'], startTime: '13:00' }),
];

/** Opens the planner and waits for the prompt; from then on time moves only by `clock.runFor`. */
async function openPrompt(tasks, opts = {}) {
  const env = await openPlanner(b, { tasks, cfg: { startView: 'day' }, ...opts });
  await env.page.waitForSelector('#resched-overlay.open');
  await pauseClock(env.page);
  await env.page.clock.runFor(600);
  return env;
}

const rowIds = (page) => page.$$eval('#resched-overlay .rs-row', (els) => els.map((el) => el.dataset.id));
const promptOpen = (page) => page.evaluate(() => !!document.querySelector('#resched-overlay.open'));
const stored = (page, id) => page.evaluate((i) => JSON.parse(localStorage.getItem('kelt_v2')).tasks.find((t) => t.id === i), id);
const lastDay = (page) => page.evaluate(() => localStorage.getItem('kelt_resched_last'));

async function act(page, id, which) {
  await page.click(`#resched-overlay .rs-row[data-id="${id}"] .rs-${which}`);
  await page.clock.runFor(250);
}

/** Reloads (time standing still) and lets the start-up's delayed prompt check run. */
async function restart(page) {
  await page.reload();
  await page.waitForFunction(() => window.__bootTrace?.includes('booted'), null, { polling: 50 });
  await page.clock.runFor(2000);
}

test('the prompt offers yesterday’s leftovers easy first, hard last, each row with dot, one-line title and badges', async () => {
  const { page, errors } = await openPrompt(MIXED);
  const view = await page.evaluate(() => {
    const ov = document.getElementById('resched-overlay');
    const probe = document.createElement('span');
    probe.style.color = 'var(--accent)';
    document.body.append(probe);
    const accent = getComputedStyle(probe).color;
    probe.remove();
    const list = ov.querySelector('.rs-list');
    return {
      title: ov.querySelector('.rs-title').textContent,
      close: ov.querySelector('.rs-x').textContent,
      subInPool: Object.values(PERS_CONTEXTS.reschedule).flat().includes(ov.querySelector('.rs-sub').textContent),
      foot: [...ov.querySelectorAll('.rs-foot button')].map((x) => x.textContent),
      listCap: getComputedStyle(list).maxHeight === `${innerHeight / 2}px` && getComputedStyle(list).overflowY === 'auto',
      rows: [...ov.querySelectorAll('.rs-row')].map((r) => {
        const name = r.querySelector('.rs-name');
        const dot = getComputedStyle(r.querySelector('.rs-dot')).backgroundColor;
        return {
          id: r.dataset.id,
          name: name.textContent,
          markup: name.querySelectorAll('b').length,
          cut: name.scrollWidth > name.clientWidth && getComputedStyle(name).textOverflow === 'ellipsis',
          dot: dot === accent ? 'accent' : dot,
          badges: [...r.querySelectorAll('.qi-badge')].map((x) => `${x.textContent}|${x.className.replace('qi-badge ', '')}`),
          buttons: [...r.querySelectorAll('button')].map((x) => x.textContent),
          skipDimmed: Number(getComputedStyle(r.querySelector('.rs-skip')).opacity) < 1,
        };
      }),
    };
  });
  assert.equal(view.title, 'Reschedule Tasks');
  assert.equal(view.close, '×');
  assert.ok(view.subInPool, 'the subtitle comes from the reschedule pool');
  assert.deepEqual(view.foot, ['Skip All', 'Move All to Today']);
  assert.ok(view.listCap, 'the list scrolls at half the window height');
  const row = (id, name, dot, badges, cut = false) => ({ id, name, markup: 0, cut, dot, badges, buttons: ['Move', 'Skip'], skipDimmed: true });
  assert.deepEqual(view.rows, [
    row('easy', 'Water the plants', 'rgb(77, 107, 71)', ['Easy|qb-diff-easy']),
    row('plain', MIXED[1].title, 'accent', [], true),
    row('dread', 'Call the landlord', 'rgb(46, 77, 122)', ['Dreaded|qb-diff-dreaded', 'Moved 5x|qb-move-orange']),
    row('med', 'Draft the newsletter', 'rgb(42, 96, 112)', ['Medium|qb-diff-medium', 'Moved 3x|qb-move-amber']),
    row('hard', 'Quarterly tax forms', 'rgb(122, 50, 50)', ['Hard|qb-diff-hard', 'Moved 7x|qb-move-red']),
  ]);
  assert.deepEqual(errors, []);
});

test('a move keeps its start on today’s timeline, is saved at once and undone alone; Escape only hides, × records the day', async () => {
  const { page, errors } = await openPrompt([left({ id: 'a', title: 'Write the brief' }), left({ id: 'b', startTime: '10:30' }), left({ id: 'c', startTime: '15:00' })]);
  await act(page, 'a', 'move');
  assert.deepEqual(await rowIds(page), ['b', 'c'], 'the moved row has left');
  const block = await page.evaluate(() => {
    const el = document.querySelector('#main-content .tblock[data-id="a"]');
    return el && { top: parseFloat(el.style.top), want: (9 - H_START) * H_PX };
  });
  assert.ok(block && block.top === block.want, `on today's timeline at 9:00 (${JSON.stringify(block)})`);
  const a = await stored(page, 'a');
  assert.deepEqual([a.date, a.startTime, a.moveCount, a.updatedAt > OLD], [TODAY, '09:00', 1, true], 'stored at once and stamped');

  await act(page, 'b', 'move');
  await page.keyboard.press('Control+z');
  assert.deepEqual(await page.evaluate(() => S.tasks.map((t) => [t.id, t.date, t.moveCount ?? 0])),
    [['a', TODAY, 1], ['b', YESTERDAY, 0], ['c', YESTERDAY, 0]], 'one Undo takes back one move');

  await page.keyboard.press('Escape');
  await page.clock.runFor(400);
  assert.equal(await promptOpen(page), false);
  assert.equal(await lastDay(page), null, 'Escape records nothing');

  await restart(page);
  assert.equal(await promptOpen(page), true, 'offered again after Escape');
  assert.deepEqual(await rowIds(page), ['b', 'c'], 'the move survived the reload; the undone one is offered again');

  await page.click('#resched-overlay .rs-x');
  await page.clock.runFor(400);
  assert.equal(await page.$('#resched-overlay'), null, 'removed after fading out');
  assert.equal(await lastDay(page), TODAY);
  await restart(page);
  assert.equal(await promptOpen(page), false, 'not offered again that day');
  assert.deepEqual(errors, []);
});

test('"Move All to Today" counts the moved tasks and asks no resolution; a vanished row does nothing; an empty day is recorded', async () => {
  for (const n of [1, 2]) {
    const tasks = [left({ id: 't1', moveCount: 2 }), left({ id: 't2' })].slice(0, n).concat(left({ id: 'gone' }));
    const { page, errors } = await openPrompt(tasks);
    await page.evaluate(() => {
      S.tasks = S.tasks.filter((t) => t.id !== 'gone');
    });
    await act(page, 'gone', 'move');
    assert.ok(!(await rowIds(page)).includes('gone'), 'the row is removed');
    assert.deepEqual(await toasts(page), [], 'without a toast');
    await page.click('#resched-overlay .md-move');
    await page.clock.runFor(1000);
    assert.deepEqual(await toasts(page), [n === 1 ? '1 task moved to today' : '2 tasks moved to today']);
    assert.equal(await page.$('#resched-overlay'), null, 'the prompt has closed');
    assert.equal(await page.evaluate(() => !!document.querySelector('#resolve-overlay.open')), false, 'no resolution even at 3 moves');
    assert.equal((await stored(page, 't1')).moveCount, 3);
    assert.equal(await lastDay(page), TODAY);
    assert.deepEqual(errors, []);
  }

  const { page } = await openPlanner(b, { tasks: [left({ id: 'done', completed: true }), task({ id: 'today', startTime: '09:00' })] });
  await page.waitForFunction(() => localStorage.getItem('kelt_resched_last') === '2026-03-04');
  assert.equal(await page.$('#resched-overlay'), null, 'nothing shown');
});

test('the third move asks "This task keeps moving"; each choice does what it says', async () => {
  const CHOICES = [
    ['Reschedule', 'Move to a specific day and commit'],
    ['Make recurring', 'Set it as a daily or weekly habit'],
    ['Send to Someday', 'Park it — no date, no pressure'],
    ['Archive', "Remove it — it's not happening"],
  ];
  const tasks = [left({ id: 'x', title: 'Fix the <i>gate</i>', moveCount: 2, noteId: 'p1' }), left({ id: 'y', startTime: '16:00' })];
  const pages = [{ id: 'p1', title: 'Gate notes', linkedTaskId: 'x' }];
  const CHECKS = {
    recurring: async (page, t) => {
      assert.deepEqual([t.rec, t.moveCount, t.date, t.updatedAt !== OLD], [{ type: 'daily', days: [], end: null }, 0, TODAY, true]);
      assert.equal(await page.$('.qi[data-id="x"] [class*="qb-move-"]'), null, 'no move badge');
      assert.ok(await page.evaluate((d) => getTasksForDate(d).some((t) => t.id === 'x'), TOMORROW), 'repeats daily');
      return 'Set as daily recurring';
    },
    someday: async (page, t) => {
      assert.deepEqual([t.date, t.startTime, t.someday, t.moveCount, t.updatedAt > OLD], [null, null, true, 0, true]);
      return 'Sent to Someday';
    },
    archive: async (page, t) => {
      assert.equal(t._deleted, true);
      assert.equal(await page.$('#main-content [data-id="x"]'), null, 'gone from the day');
      assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('kelt_v2')).notes.pages[0].linkedTaskId), null, 'back link cleared');
      return 'Task archived';
    },
    reschedule: async (page, t) => {
      assert.equal(t.moveCount, 3, 'the count stays');
      await page.clock.runFor(500);
      const top = await page.evaluate(() => {
        const r = document.querySelector('#task-overlay .modal').getBoundingClientRect();
        return !!document.elementFromPoint(r.left + r.width / 2, r.top + 40)?.closest('#task-overlay');
      });
      assert.ok(top, 'the editor is above the prompt');
      assert.equal(await page.inputValue('#task-title'), 'Fix the <i>gate</i>');
      await page.keyboard.press('Escape');
      await page.clock.runFor(400);
      assert.equal(await promptOpen(page), true, 'the prompt is still there');
      await act(page, 'y', 'move');
      assert.equal((await stored(page, 'y')).date, TODAY, 'and usable');
      return null;
    },
  };
  for (const action of ['recurring', 'someday', 'archive', 'reschedule']) {
    const { page, errors } = await openPrompt(tasks, { pages });
    await act(page, 'x', 'move');
    await page.clock.runFor(100);
    assert.equal(await page.evaluate(() => !!document.querySelector('#resolve-overlay.open')), false, 'not before 400 ms');
    await page.clock.runFor(650);
    const dialog = await page.evaluate(() => {
      const ov = document.getElementById('resolve-overlay');
      const m = ov.querySelector('.modal').getBoundingClientRect();
      return {
        open: ov.classList.contains('open'),
        onTop: !!document.elementFromPoint(m.left + m.width / 2, m.top + m.height / 2)?.closest('#resolve-overlay'),
        title: ov.querySelector('.rs-title').textContent,
        subInPool: Object.values(PERS_CONTEXTS.overreschedule).flat().includes(ov.querySelector('.rs-sub').textContent),
        task: ov.querySelector('.rs-task').textContent,
        icons: ov.querySelectorAll('.rs-choice svg').length,
        choices: [...ov.querySelectorAll('.rs-choice')].map((c) => [c.querySelector('.rs-choice-title').textContent, c.querySelector('.rs-choice-desc').textContent]),
      };
    });
    assert.deepEqual(dialog, { open: true, onTop: true, title: 'This task keeps moving', subInPool: true, task: 'Fix the <i>gate</i>', icons: 4, choices: CHOICES });
    await page.click(`#resolve-overlay .rs-choice-${action}`);
    await page.clock.runFor(100);
    const want = await CHECKS[action](page, await stored(page, 'x'));
    if (want) assert.equal((await toasts(page)).at(-1), want, action);
    assert.deepEqual(errors, [], action);
  }
});

test('the resolution dialog closes without changes by ×, backdrop, or when its task has vanished', async () => {
  const { page, errors } = await openPrompt([left({ id: 'x', moveCount: 5 }), left({ id: 'y' })]);
  const isOpen = () => page.evaluate(() => !!document.querySelector('#resolve-overlay.open'));
  for (const close of ['×', 'backdrop', 'vanished']) {
    await page.evaluate(() => showTaskResolution('x'));
    await page.clock.runFor(600);
    if (close === '×') await page.click('#resolve-overlay .rs-x');
    else if (close === 'backdrop') await page.mouse.click(5, 5);
    else {
      await page.evaluate(() => {
        S.tasks = S.tasks.filter((t) => t.id !== 'x');
      });
      await page.click('#resolve-overlay .rs-choice-someday');
    }
    await page.clock.runFor(400);
    assert.equal(await isOpen(), false, close);
  }
  assert.deepEqual(await toasts(page), []);
  assert.equal((await stored(page, 'x')).moveCount, 5);
  assert.equal(await promptOpen(page), true, 'the prompt beneath stays');
  assert.deepEqual(errors, []);
});

test('a planner left open over midnight offers the day’s leftovers once, after any open dialog has closed', async () => {
  const env = await openPlanner(b, { tasks: [task({ id: 'late', title: 'Finish slides', startTime: '10:00' })], clock: '2026-03-04T23:59:00-05:00' });
  const { page, errors } = env;
  await pauseClock(page);
  assert.equal(await lastDay(page), TODAY, 'nothing from the day before: recorded');
  await page.evaluate(() => {
    globalThis.__prompts = 0;
    new MutationObserver((recs) => {
      for (const r of recs) for (const n of r.addedNodes) if (n.id === 'resched-overlay') globalThis.__prompts++;
    }).observe(document.body, { childList: true });
    openTaskModal(null);
  });
  await page.clock.runFor(2 * 60_000);
  assert.equal(await page.evaluate(() => __prompts), 0, 'held while the editor is open');
  await page.evaluate(() => closeModal('task-overlay'));
  await page.clock.runFor(4000);
  assert.equal(await promptOpen(page), true, 'shown after midnight without a reload');
  assert.deepEqual(await rowIds(page), ['late']);
  await page.click('#resched-overlay .rs-x');
  await page.clock.runFor(5 * 60_000);
  assert.equal(await page.evaluate(() => __prompts), 1, 'once');
  assert.equal(await lastDay(page), TOMORROW);
  assert.deepEqual(errors, []);
});

test('screenshots: the prompt with rows at 3, 5 and 7 moves and every difficulty, and the resolution dialog', async () => {
  const { page, errors } = await openPrompt(MIXED);
  await shootAll(page, 'resched/prompt', async () => {});
  await page.evaluate(() => showTaskResolution('dread'));
  await page.clock.runFor(600);
  await shootAll(page, 'resched/resolution', async () => {});
  assert.deepEqual(errors, []);
});

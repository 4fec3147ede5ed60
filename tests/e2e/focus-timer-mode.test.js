// Focus mode on Playwright's fake clock: which task it binds to, its sessions and ring, subtasks,
// leaving it, sounds, particles, and the keyboard while it is open.
/* global S, enterFocusMode, openFocusMode, startFocusOnTask, skipFocusSession, exitFocusMode */
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { forgetToasts, toasts as shownToasts, useBrowser } from './harness.js';

const b = useBrowser({ sources: true });
const CLOCK = '2026-03-04T09:00:00-05:00';
const TODAY = '2026-03-04';

const task = (id, o = {}) => ({ id, title: `Task ${id}`, date: TODAY, createdAt: '2026-03-01T00:00:00.000Z', ...o });

/**
 * Long runs of the fake clock would otherwise draw every animation frame of the particle field
 * (tens of thousands of frames for a 90-minute session); the field has tests of its own.
 */
const stillFrames = (page) => page.evaluate(() => { window.requestAnimationFrame = () => 0; });

async function openFocus(tasks, opts = {}) {
  const storage = { kelt_onboarded: '1', kelt_v2: JSON.stringify({ tasks }) };
  if (opts.cfg) storage.kelt_cfg = JSON.stringify(opts.cfg);
  const r = await b.open({ clock: CLOCK, ...opts, storage });
  await r.page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  await r.page.clock.pauseAt((await r.page.evaluate(() => Date.now())) + 1000);
  await r.page.clock.runFor(1000);
  await forgetToasts(r.page);
  return r;
}

const view = (page) => page.evaluate(() => {
  const ov = document.getElementById('focus-overlay');
  return {
    open: !!ov && !ov.hidden && ov.classList.contains('open'),
    title: document.getElementById('focus-title')?.textContent,
    time: document.getElementById('focus-time')?.textContent,
    label: document.getElementById('focus-session')?.textContent,
    offset: document.getElementById('focus-ring-prog')?.getAttribute('stroke-dashoffset'),
    filled: document.querySelectorAll('#focus-dots .focus-dot.filled').length,
    dots: document.querySelectorAll('#focus-dots .focus-dot').length,
    isBreak: !!ov?.classList.contains('focus-break'),
    paused: !!document.getElementById('focus-ring-wrap')?.classList.contains('paused'),
    main: document.getElementById('focus-main-btn')?.getAttribute('aria-label'),
    scrollLocked: document.documentElement.classList.contains('focus-mode-open'),
  };
});
const toasts = async (page) => (await shownToasts(page, { withKind: true })).map(([, msg]) => msg);
const min = (m) => m * 60 * 1000;

describe('entering focus mode', () => {
  test('a 90-minute task: 90:00, then a short break, then a focus session of the configured length', async () => {
    const { page, errors } = await openFocus([task('a', { duration: 90, startTime: '10:00' })]);
    await stillFrames(page);
    await page.evaluate(() => startFocusOnTask('a'));
    let v = await view(page);
    assert.equal(v.open, true);
    assert.equal(v.title, 'Task a');
    assert.equal(v.time, '90:00');
    assert.equal(v.label, 'Focus');
    assert.equal(v.offset, '929.91', 'the ring starts empty');
    assert.equal(v.main, 'Pause focus timer');
    assert.equal(v.scrollLocked, true);

    await page.clock.runFor(min(45));
    assert.equal((await view(page)).offset, '464.95');
    await page.clock.runFor(min(45));
    v = await view(page);
    assert.deepEqual([v.label, v.time, v.offset, v.isBreak, v.filled], ['Short Break', '05:00', '929.91', true, 1]);
    await page.clock.runFor(min(5));
    v = await view(page);
    assert.deepEqual([v.label, v.time, v.offset, v.isBreak, v.filled], ['Focus', '25:00', '929.91', false, 1]);
    assert.deepEqual(errors, []);
  });

  test('a task without a duration starts at the configured focus length', async () => {
    const { page } = await openFocus([task('a')], { cfg: { pomo: { work: 35 } } });
    await page.evaluate(() => startFocusOnTask('a'));
    assert.equal((await view(page)).time, '35:00');
  });

  test('a 10-minute break fills its ring from empty to full over the ten minutes', async () => {
    const { page } = await openFocus([task('a', { duration: 30 })], { cfg: { pomo: { short: 10 } } });
    await stillFrames(page);
    await page.evaluate(() => { startFocusOnTask('a'); skipFocusSession(); });
    const offsets = [(await view(page)).offset];
    for (const secs of [150, 150, 299]) {
      await page.clock.runFor(secs * 1000);
      offsets.push((await view(page)).offset);
    }
    assert.deepEqual(offsets, ['929.91', '697.43', '464.95', '1.55']);
    await page.clock.runFor(1000);
    assert.equal((await view(page)).label, 'Focus');
  });

  test('with longBreakEvery 1 each focus session is followed by a long break', async () => {
    const { page } = await openFocus([task('a', { duration: 30 })], { cfg: { longBreakEvery: 1 } });
    await page.evaluate(() => startFocusOnTask('a'));
    const seen = [];
    for (let i = 0; i < 4; i++) {
      await page.evaluate(() => skipFocusSession());
      const v = await view(page);
      seen.push(`${v.label} ${v.time} ${v.dots}`);
    }
    assert.deepEqual(seen, ['Long Break 15:00 1', 'Focus 25:00 1', 'Long Break 15:00 1', 'Focus 25:00 1']);
  });

  test('pausing stops the countdown and shows the play icon and the paused ring; the session kind is kept across skips', async () => {
    const { page } = await openFocus([task('a', { duration: 20 })]);
    await page.evaluate(() => startFocusOnTask('a'));
    await page.click('#focus-main-btn');
    await page.clock.runFor(5000);
    let v = await view(page);
    assert.deepEqual([v.time, v.paused, v.main], ['20:00', true, 'Resume focus timer']);
    await page.click('#focus-skip');
    v = await view(page);
    assert.deepEqual([v.label, v.time, v.paused], ['Short Break', '05:00', true]);
    await page.click('#focus-main-btn');
    await page.clock.runFor(3000);
    assert.equal((await view(page)).time, '04:57');
  });

  test('without an id the shown day’s first scheduled open task wins, else its first open one', async () => {
    const { page } = await openFocus([
      task('queue'), task('done', { startTime: '08:00', completed: true }), task('timed', { startTime: '11:00' }),
      task('elsewhere', { date: '2026-03-05', startTime: '07:00' }),
    ]);
    await page.evaluate(() => enterFocusMode());
    assert.equal((await view(page)).title, 'Task timed');
    await page.evaluate(() => { exitFocusMode(); S.tasks.find((t) => t.id === 'timed').completed = true; enterFocusMode(); });
    assert.equal((await view(page)).title, 'Task queue');
  });

  test('the Focus buttons open today’s first task that is neither completed nor deleted', async () => {
    const { page } = await openFocus([task('x', { completed: true }), task('y', { _deleted: true }), task('z', { duration: 15 })]);
    await page.click('#sb-focus-btn');
    assert.equal((await view(page)).title, 'Task z');
    await page.evaluate(() => exitFocusMode());
    await page.click('#view-toggle [data-view="focus"]');
    assert.equal((await view(page)).time, '15:00');
  });

  test('with only completed or deleted tasks today the Focus button says so', async () => {
    const { page } = await openFocus([task('x', { completed: true }), task('y', { _deleted: true }), task('z', { date: '2026-03-05' })]);
    await page.evaluate(() => openFocusMode());
    assert.deepEqual(await toasts(page), ['No incomplete tasks for today — add one first!']);
    assert.equal((await view(page)).open, false);
  });

  test('F on a viewed day whose tasks are all done says "No task to focus on"', async () => {
    const { page } = await openFocus([task('x', { completed: true, startTime: '10:00' }), task('r', { rec: { type: 'daily' }, completedDates: [TODAY] })]);
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press('f');
    assert.deepEqual(await toasts(page), ['No task to focus on']);
    assert.equal((await view(page)).open, false);
  });

  test('an unknown id passed to startFocusOnTask is ignored', async () => {
    const { page } = await openFocus([task('a')]);
    await page.evaluate(() => startFocusOnTask('nope'));
    assert.equal((await view(page)).open, false);
    assert.deepEqual(await toasts(page), []);
  });

  test('the task title and subtasks are shown as plain text', async () => {
    const { page } = await openFocus([task('a', { title: '<img src=x onerror="window.__x=1">Plan', subtasks: [{ id: 's', text: '<b>bold</b>', done: false }] })]);
    await page.evaluate(() => startFocusOnTask('a'));
    assert.equal((await view(page)).title, '<img src=x onerror="window.__x=1">Plan');
    assert.equal(await page.$eval('#focus-subtasks .focus-sub-text', (e) => e.textContent), '<b>bold</b>');
    assert.equal(await page.evaluate(() => window.__x), undefined);
  });
});

describe('subtasks and leaving', () => {
  test('clicking a subtask row ticks it, plays "check" and saves; the rows follow the task', async () => {
    const { page } = await openFocus([task('a', { subtasks: [{ id: 's1', text: 'One', done: false }, { id: 's2', text: 'Two', done: true }] })]);
    await page.evaluate(() => startFocusOnTask('a'));
    const sounds = await page.evaluate(() => {
      window.__snd = [];
      const real = window.playSound;
      window.playSound = (n) => { window.__snd.push(n); return real(n); };
    });
    void sounds;
    await page.click('#focus-subtasks .focus-sub[data-i="0"]');
    const state = await page.evaluate(() => ({
      rows: [...document.querySelectorAll('#focus-subtasks .focus-sub')].map((r) => `${r.textContent.trim()}:${r.classList.contains('done')}`),
      stored: JSON.parse(localStorage.getItem('kelt_v2')).tasks[0].subtasks.map((s) => s.done),
      snd: window.__snd,
    }));
    assert.deepEqual(state.rows, ['✓One:true', '✓Two:true']);
    assert.deepEqual(state.stored, [true, true]);
    assert.deepEqual(state.snd, ['check']);
  });

  test('the ✓ button leaves focus mode and leaves the task incomplete', async () => {
    const { page } = await openFocus([task('a', { duration: 25 })]);
    await page.evaluate(() => { S.pomo.left = 777; startFocusOnTask('a'); });
    await page.click('#focus-done');
    const v = await view(page);
    assert.equal(v.open, false);
    assert.equal(v.scrollLocked, false);
    const after = await page.evaluate(() => ({ completed: S.tasks[0].completed, focusId: window._focusTask?.id, left: S.pomo.left, running: S.pomo.running }));
    assert.deepEqual(after, { completed: undefined, focusId: 'a', left: 777, running: false });
    await page.clock.runFor(5000);
    assert.equal((await view(page)).time, '25:00', 'the focus tick stopped');
  });

  test('entering starts the ambient sound and "open"; leaving fades it, plays "close" and stops the particles', async () => {
    const { page } = await openFocus([task('a')], { cfg: { ambient: 'rain' } });
    await page.evaluate(() => {
      window.__calls = [];
      for (const n of ['playSound', 'startAmbient', 'stopAmbient']) {
        const real = window[n];
        window[n] = (...a) => { window.__calls.push([n, ...a].join(':')); return real(...a); };
      }
      startFocusOnTask('a');
    });
    const particles = () => page.evaluate(async () => (await import('/focus/particles.js')).particlesRunning());
    assert.equal(await particles(), false);
    await page.clock.runFor(500);
    assert.equal(await particles(), true, 'the particles start 500 ms after entering');
    await page.keyboard.press('Escape');
    assert.equal((await view(page)).open, false);
    assert.equal(await particles(), false);
    assert.deepEqual(await page.evaluate(() => window.__calls), ['playSound:open', 'startAmbient:rain', 'stopAmbient', 'playSound:close']);
  });

  test('with no ambient sound chosen none is started', async () => {
    const { page } = await openFocus([task('a')]);
    const calls = await page.evaluate(() => {
      const log = [];
      window.startAmbient = (k) => log.push(k);
      startFocusOnTask('a');
      return log;
    });
    assert.deepEqual(calls, []);
  });

  test('entering again starts over from the task length with a count of 0', async () => {
    const { page } = await openFocus([task('a', { duration: 30 }), task('b', { duration: 10 })]);
    await page.evaluate(() => { startFocusOnTask('a'); skipFocusSession(); skipFocusSession(); });
    await page.evaluate(() => startFocusOnTask('b'));
    let v = await view(page);
    assert.deepEqual([v.title, v.time, v.label, v.filled], ['Task b', '10:00', 'Focus', 0]);
    await page.clock.runFor(3000);
    assert.equal((await view(page)).time, '09:57', 'one focus tick, not two');
    await page.evaluate(() => { exitFocusMode(); startFocusOnTask('a'); });
    v = await view(page);
    assert.deepEqual([v.time, v.filled], ['30:00', 0]);
  });
});

describe('the keyboard while focus mode is open', () => {
  test('Space toggles the sidebar timer, not the focus countdown', async () => {
    const { page } = await openFocus([task('a', { duration: 25 })]);
    await page.evaluate(() => startFocusOnTask('a'));
    await page.keyboard.press('Space');
    const s = await page.evaluate(() => ({ pomo: S.pomo.running }));
    assert.equal(s.pomo, true);
    await page.clock.runFor(2000);
    const v = await view(page);
    assert.equal(v.time, '24:58', 'the focus countdown keeps running');
    assert.equal(await page.evaluate(() => S.pomo.left), 1498);
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => S.pomo.running), false);
  });

  test('Tab stays inside the overlay, and leaving gives focus back to the button that opened it', async () => {
    const { page } = await openFocus([task('a')]);
    await page.focus('#sb-focus-btn');
    await page.keyboard.press('Enter');
    assert.equal((await view(page)).open, true);
    const seen = [];
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press('Tab');
      seen.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(seen, ['focus-close', 'focus-skip', 'focus-main-btn', 'focus-done', 'focus-close']);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'sb-focus-btn');
  });
});

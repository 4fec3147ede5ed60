// Opening the task editor: default times, the fields of an edited task, the hint and the keyboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { TODAY, FUTURE, task, openPlanner, openEditor } from './editor-fixture.js';

const b = useBrowser();

const form = (page) => page.evaluate(() => ({
  heading: document.getElementById('task-modal-title').textContent,
  title: document.getElementById('task-title').value,
  date: document.getElementById('task-date').value,
  time: document.getElementById('task-time').value,
  timeBtn: document.getElementById('task-time-btn').textContent,
  duration: document.getElementById('task-duration').value,
  durBtn: document.getElementById('task-dur-btn').textContent,
  hint: document.getElementById('task-dur-hint').hidden ? '' : document.getElementById('task-dur-hint').textContent,
  actions: !document.getElementById('task-edit-actions').hidden,
}));

test('a new task gets the next free slot: 9:00 on an empty future day, 14:05 today at 14:02, 10:00 after a 9–10 task', async () => {
  const { page, errors } = await openPlanner(b, {
    tasks: [task({ id: 'busy', date: '2026-03-12', startTime: '09:00', duration: 60 })],
  });
  const cases = [[FUTURE, '09:00', '9 AM'], [TODAY, '14:05', '2:05 PM'], ['2026-03-12', '10:00', '10 AM']];
  for (const [date, time, shown] of cases) {
    await openEditor(page, null, date);
    const f = await form(page);
    assert.equal(f.heading, 'New Task');
    assert.equal(f.date, date);
    assert.equal(f.time, time, date);
    assert.equal(f.timeBtn, shown);
    assert.equal(f.duration, '30');
    assert.equal(f.durBtn, '30 min');
    assert.equal(f.actions, false, 'Delete and the move buttons are hidden for a new task');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('task-overlay').classList.contains('open'));
  }
  assert.deepEqual(errors, []);
});

test('a given time wins over the free slot, and the viewed date is the default date', async () => {
  const { page } = await openPlanner(b, { cfg: { defaultDuration: 45 } });
  await page.evaluate((d) => { globalThis.S.cur = new Date(`${d}T12:00:00`); }, FUTURE);
  await openEditor(page, null, undefined, '16:30');
  const f = await form(page);
  assert.equal(f.date, FUTURE);
  assert.equal(f.time, '16:30');
  assert.equal(f.durBtn, '45 min');
});

test('editing fills every field from the task and shows the actual-time hint', async () => {
  const { page } = await openPlanner(b, {
    tasks: [
      task({ id: 'e', title: 'Write report', desc: 'Q1', startTime: '10:00', duration: 90, tags: ['tg-urgent', 'tg-work'],
        rec: { type: 'weekly', days: [1, 3], end: null }, difficulty: 'hard',
        subtasks: [{ id: '1_st', text: 'Outline', done: true }] }),
      task({ id: 'p1', title: 'write REPORT', completed: true, actualMinutes: 40 }),
      task({ id: 'p2', title: 'Write report', completed: true, actualMinutes: 51 }),
    ],
  });
  await openEditor(page, 'e');
  const f = await form(page);
  assert.equal(f.heading, 'Edit Task');
  assert.equal(f.title, 'Write report');
  assert.equal(f.durBtn, '1h 30m');
  assert.equal(f.timeBtn, '10 AM');
  assert.equal(f.actions, true);
  assert.equal(f.hint, 'Avg actual: 46min across 2 logged sessions');
  const ui = await page.evaluate(() => ({
    tags: [...globalThis.S.selTags],
    on: Array.from(document.querySelectorAll('.tm-chip.on')).map((c) => c.dataset.tag),
    recur: document.querySelector('#task-recur-seg .active').dataset.recur,
    wds: Array.from(document.querySelectorAll('.tm-wd.active')).map((b) => b.dataset.wd),
    wdsShown: !document.getElementById('task-wds').hidden,
    diff: document.querySelector('#task-diff-seg .active').dataset.diff,
    subtasks: Array.from(document.querySelectorAll('.tm-st')).map((r) => [r.textContent.replace('×', ''), r.querySelector('input').checked]),
    tinted: document.querySelector('.task-modal').classList.contains('tinted'),
  }));
  assert.deepEqual(ui, {
    tags: ['tg-urgent', 'tg-work'], on: ['tg-work', 'tg-urgent'], recur: 'weekly', wds: ['1', '3'], wdsShown: true, diff: 'hard',
    subtasks: [['Outline', true]], tinted: true,
  });
});

test('an unknown id opens nothing, and an element in place of the date is taken as the origin', async () => {
  const { page, errors } = await openPlanner(b);
  await page.evaluate(() => globalThis.openTaskModal('nope'));
  await page.clock.runFor(1000); // well past the opening animation
  assert.equal(await page.locator('#task-overlay.open').count(), 0);
  await page.evaluate(() => globalThis.openTaskModal(null, document.getElementById('add-btn')));
  await page.waitForSelector('#task-overlay.open');
  assert.equal(await page.inputValue('#task-date'), TODAY);
  assert.deepEqual(errors, []);
});

test('on a wide window the title has focus; Tab walks the fields in order and Escape closes', async () => {
  const { page } = await openPlanner(b);
  await page.click('#add-btn');
  await page.waitForSelector('#task-overlay.open');
  await page.waitForFunction(() => document.activeElement.id === 'task-title');
  // The date field's own parts (month, day, year) take Tab stops of their own: they count once.
  const order = [];
  for (let i = 0; i < 12 && order.length < 5; i++) {
    await page.keyboard.press('Tab');
    const id = await page.evaluate(() => document.activeElement.id || document.activeElement.className);
    if (order.at(-1) !== id) order.push(id);
  }
  assert.deepEqual(order, ['task-desc', 'task-date', 'task-time-btn', 'task-dur-btn', 'tm-chip']);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('task-overlay').classList.contains('open'));
});

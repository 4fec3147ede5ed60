// Saving from the task editor: the automatic start time, tags, recurrence, dates, someday, delete and move.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { FUTURE, task, openPlanner, openEditor, storedTask, toasts, closed } from './editor-fixture.js';

const b = useBrowser();

const allStored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('kelt_v2')).tasks);
const setForm = (page, f) => page.evaluate((v) => {
  for (const [id, val] of Object.entries(v)) document.getElementById(id).value = val;
}, f);

test('an empty title is refused with a shake and a toast, and nothing is stored', async () => {
  const { page } = await openPlanner(b);
  await openEditor(page, null, FUTURE);
  await page.fill('#task-title', '   ');
  // The shake class goes again when its animation ends: record that it came at all.
  await page.evaluate(() => {
    const title = document.getElementById('task-title');
    new MutationObserver(() => { if (title.classList.contains('tm-shake')) globalThis.__shook = true; })
      .observe(title, { attributes: true, attributeFilter: ['class'] });
  });
  await page.click('#task-save-btn');
  assert.ok(await page.evaluate(() => globalThis.__shook === true), 'the title shakes');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'task-title');
  assert.ok((await toasts(page)).some((t) => t.includes('Please enter a task title')));
  await page.click('#task-someday-btn');
  assert.ok((await toasts(page)).some((t) => t.includes('Enter a task title')));
  assert.ok(await page.locator('#task-overlay.open').count());
  assert.deepEqual(await page.evaluate(() => globalThis.S.tasks), []);
});

test('Enter in the title saves a new task with every field, stamped, and undo takes it back', async () => {
  const { page, errors } = await openPlanner(b, { pages: [{ id: 'n1', title: 'Plan notes', linkedTaskId: null }] });
  await openEditor(page, null, FUTURE, '11:00');
  await page.fill('#task-title', '  Deep work  ');
  await page.fill('#task-desc', ' focus ');
  await page.evaluate(() => { globalThis.toggleChip('tg-urgent'); globalThis.toggleChip('tg-work'); });
  await page.click('[data-diff="medium"]');
  await page.fill('#subtask-input', 'First step');
  await page.press('#subtask-input', 'Enter');
  await page.evaluate(() => globalThis.selectNoteForTask('n1'));
  await page.focus('#task-title');
  await page.clock.pauseAt(new Date('2026-03-04T14:30:00-05:00'));
  await page.keyboard.press('Enter');
  // Stored at once; the button pulses, disabled, for 215 ms and then the dialog closes.
  assert.equal(await page.evaluate(() => document.getElementById('task-save-btn').disabled), true);
  assert.equal((await allStored(page)).length, 1);
  await page.keyboard.press('Enter');
  await page.clock.runFor(214);
  assert.ok(await page.locator('#task-overlay.open').count(), 'still open at 214 ms');
  await page.clock.runFor(2);
  await page.clock.resume();
  await closed(page);
  assert.equal((await allStored(page)).length, 1, 'a second Enter during the pulse adds nothing');
  const [t] = await allStored(page);
  assert.equal(t.title, 'Deep work');
  assert.equal(t.desc, 'focus');
  assert.equal(t.date, FUTURE);
  assert.equal(t.startTime, '11:00');
  assert.equal(t.duration, 30);
  assert.deepEqual(t.tags, ['tg-urgent', 'tg-work'], 'tags keep the order in which they were chosen: Urgent gives the colour');
  assert.deepEqual(t.rec, { type: 'none', days: [], end: null });
  assert.equal(t.difficulty, 'medium');
  assert.equal(t.subtasks.length, 1);
  assert.match(t.subtasks[0].id, /^\d+_st$/);
  assert.equal(t.subtasks[0].text, 'First step');
  assert.equal(t.noteId, 'n1');
  assert.equal(t.completed, false);
  assert.equal(t.actualMinutes, null);
  assert.ok(t.createdAt && t.createdAt === t.updatedAt);
  assert.equal('someday' in t, false);
  const page1 = await page.evaluate(() => JSON.parse(localStorage.getItem('kelt_v2')).notes.pages[0]);
  assert.equal(page1.linkedTaskId, t.id, 'the note points back at the task');
  assert.ok((await toasts(page)).some((x) => x.includes('Task added!')));
  await page.keyboard.press('Control+z');
  assert.deepEqual(await page.evaluate(() => globalThis.S.tasks.filter((x) => !x._deleted)), [], 'undone (kept only as a deletion mark)');
  assert.deepEqual(errors, []);
});

test('a dated save without a time is placed after the booked work day; with no room it stays unscheduled', async () => {
  const booked = [
    task({ id: 'a', date: FUTURE, startTime: '09:00', duration: 240 }),
    task({ id: 'b', date: FUTURE, startTime: '13:00', duration: 240 }),
    task({ id: 'c', date: '2026-03-12', startTime: '09:00', duration: 240 }),
    task({ id: 'd', date: '2026-03-12', startTime: '13:00', duration: 570 }),
    task({ id: 'x', date: FUTURE, title: 'Edited one', startTime: '10:00', duration: 60 }),
  ];
  const { page } = await openPlanner(b, { tasks: booked });
  await openEditor(page, 'x');
  await page.evaluate(() => globalThis.dialClearTime());
  await page.click('#task-save-btn');
  await closed(page);
  assert.equal((await storedTask(page, 'x')).startTime, '17:00');
  assert.ok((await toasts(page)).some((t) => t.includes('Scheduled at 5 PM')));

  await openEditor(page, 'x');
  await setForm(page, { 'task-date': '2026-03-12', 'task-time': '' });
  await page.click('#task-save-btn');
  await closed(page);
  const x = await storedTask(page, 'x');
  assert.equal(x.date, '2026-03-12');
  assert.equal(x.startTime, null, 'no slot before the timeline end: saved unscheduled');
});

test('editing a recurring task keeps its completions and skips and clears the end date', async () => {
  const { page } = await openPlanner(b, {
    tasks: [task({ id: 'r', title: 'Standup', date: '2026-03-02', startTime: '09:00', rec: { type: 'daily', days: [], end: '2026-04-01' },
      completedDates: ['2026-03-02'], skipDates: ['2026-03-03'], moveCount: 2, actualMinutes: 12 })],
  });
  await openEditor(page, 'r');
  await page.fill('#task-title', 'Daily standup');
  await page.click('#task-save-btn');
  await closed(page);
  const r = await storedTask(page, 'r');
  assert.equal(r.title, 'Daily standup');
  assert.deepEqual(r.completedDates, ['2026-03-02']);
  assert.deepEqual(r.skipDates, ['2026-03-03']);
  assert.deepEqual(r.rec, { type: 'daily', days: [], end: null });
  assert.equal(r.moveCount, 2);
  assert.equal(r.actualMinutes, 12);
  assert.ok(r.updatedAt > '2026-03-01T09:00:00.000Z');
  assert.ok((await toasts(page)).some((t) => t.includes('Task updated!')));
});

test('a weekly rule with no weekday is saved and shows the task on its own date only', async () => {
  const { page } = await openPlanner(b, { tasks: [task({ id: 'w', startTime: '08:00' })] });
  await openEditor(page, 'w');
  await page.click('[data-recur="weekly"]');
  assert.equal(await page.isVisible('#task-wds'), true);
  await page.click('#task-save-btn');
  await closed(page);
  assert.deepEqual((await storedTask(page, 'w')).rec, { type: 'weekly', days: [], end: null });
  const shown = await page.evaluate(() => ['2026-03-04', '2026-03-11', '2026-03-05']
    .map((d) => globalThis.getTasksForDate(d).some((t) => t.id === 'w')));
  assert.deepEqual(shown, [true, false, false]);
});

test('weekdays are written in click order and only for a weekly rule', async () => {
  const { page } = await openPlanner(b, { tasks: [task({ id: 'w', startTime: '08:00' })] });
  await openEditor(page, 'w');
  await page.click('[data-recur="weekly"]');
  await page.click('.tm-wd[data-wd="5"]');
  await page.click('.tm-wd[data-wd="1"]');
  await page.click('[data-recur="monthly"]');
  assert.equal(await page.isVisible('#task-wds'), false);
  await page.click('[data-recur="weekly"]');
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('.tm-wd.active')).map((b) => b.dataset.wd)), ['1', '5']);
  await page.click('#task-save-btn');
  await closed(page);
  assert.deepEqual((await storedTask(page, 'w')).rec.days, [5, 1]);
});

test('clearing the date saves the task with no date and no time, on no day and not in the someday list', async () => {
  const { page } = await openPlanner(b, { tasks: [task({ id: 'c', startTime: '10:00' })] });
  await openEditor(page, 'c');
  await page.fill('#task-date', '');
  await page.click('#task-save-btn');
  await closed(page);
  const c = await storedTask(page, 'c');
  assert.equal(c.date, null);
  assert.equal(c.startTime, null);
  assert.equal('someday' in c, false);
  assert.equal(await page.evaluate(() => globalThis.getTasksForDate('2026-03-04').length), 0);
});

test('"Someday" parks the task without a date, keeping its rule, and stamps it', async () => {
  const { page } = await openPlanner(b, {
    tasks: [task({ id: 's', startTime: '10:00', duration: 50, moveCount: 3, rec: { type: 'daily', days: [], end: null }, difficulty: 'easy' })],
  });
  await openEditor(page, 's');
  await page.click('[data-diff="none"]');
  await page.click('#task-someday-btn');
  await closed(page);
  const s = await storedTask(page, 's');
  assert.equal(s.someday, true);
  assert.equal(s.date, null);
  assert.equal(s.startTime, null);
  assert.equal(s.duration, 50);
  assert.equal(s.moveCount, 0);
  assert.equal('difficulty' in s, false);
  assert.equal(s.rec.type, 'daily');
  assert.ok(s.updatedAt > '2026-03-01T09:00:00.000Z');
  assert.ok((await toasts(page)).some((t) => t.includes('Saved to Someday')));

  // Saved again without a date it stays in the someday list; with a date it leaves it.
  await openEditor(page, 's');
  await page.click('#task-save-btn');
  await closed(page);
  assert.equal((await storedTask(page, 's')).someday, true);
  await openEditor(page, 's');
  await page.fill('#task-date', FUTURE);
  await page.click('#task-save-btn');
  await closed(page);
  assert.equal('someday' in (await storedTask(page, 's')), false);
});

test('Delete asks again for 3 seconds, then returns to "Delete" without deleting', async () => {
  const { page } = await openPlanner(b, { tasks: [task({ id: 'd', startTime: '10:00' })] });
  await openEditor(page, 'd');
  await page.clock.pauseAt(new Date('2026-03-04T14:30:00-05:00'));
  await page.click('#task-del-btn');
  assert.equal(await page.textContent('#task-del-btn'), 'Confirm Delete?');
  await page.clock.runFor(2900);
  assert.equal(await page.textContent('#task-del-btn'), 'Confirm Delete?');
  await page.clock.runFor(200);
  assert.equal(await page.textContent('#task-del-btn'), 'Delete');
  assert.equal(await page.locator('#task-del-btn.confirm').count(), 0);
  assert.equal((await storedTask(page, 'd'))._deleted, undefined);
  await page.clock.resume();
  // Closing the dialog also disarms it.
  await page.click('#task-del-btn');
  await page.keyboard.press('Escape');
  await closed(page);
  await openEditor(page, 'd');
  assert.equal(await page.textContent('#task-del-btn'), 'Delete');
});

test('a second press within 3 seconds soft-deletes the task and clears the note back link', async () => {
  const { page } = await openPlanner(b, {
    tasks: [task({ id: 'd', startTime: '10:00', noteId: 'n1' })],
    pages: [{ id: 'n1', title: 'Linked', linkedTaskId: 'd' }],
  });
  await openEditor(page, 'd');
  // Page time stands still between the presses, however slowly a loaded machine makes the clicks
  // (paused a little ahead: page time runs on while the pause is being set).
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 2000));
  await page.click('#task-del-btn');
  await page.click('#task-del-btn');
  await page.clock.resume();
  await closed(page);
  const d = await storedTask(page, 'd');
  assert.equal(d._deleted, true);
  assert.ok(d.updatedAt > '2026-03-01T09:00:00.000Z');
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('kelt_v2')).notes.pages[0].linkedTaskId), null);
  assert.equal(await page.evaluate(() => globalThis.getTasksForDate('2026-03-04').length), 0);
  assert.ok((await toasts(page)).some((t) => t.includes('Task deleted')));
  await page.evaluate(() => globalThis.openTaskModal('d'));
  await page.clock.runFor(1000); // well past the opening animation
  assert.equal(await page.locator('#task-overlay.open').count(), 0, 'a deleted task no longer opens');
});

test('the move buttons act on the stored task; an undated task counts from today; a series asks first', async () => {
  const { page } = await openPlanner(b, {
    tasks: [
      task({ id: 'm', startTime: '10:00' }),
      task({ id: 'sd', date: null, someday: true }),
      task({ id: 'r', title: 'Gym', date: '2026-03-02', startTime: '07:00', rec: { type: 'daily', days: [], end: null } }),
    ],
  });
  await openEditor(page, 'm');
  await page.fill('#task-title', 'unsaved change');
  await page.click('#task-tomorrow-btn');
  await closed(page);
  let m = await storedTask(page, 'm');
  assert.deepEqual([m.title, m.date, m.startTime, m.updatedAt > '2026-03-01T09:00:00.000Z'], ['m', '2026-03-05', '10:00', true]);
  assert.ok((await toasts(page)).some((t) => t.includes('Moved to tomorrow')));

  await openEditor(page, 'm');
  await page.click('#task-nextweek-btn');
  await closed(page);
  m = await storedTask(page, 'm');
  assert.equal(m.date, '2026-03-12');

  await openEditor(page, 'sd');
  await page.click('#task-tomorrow-btn');
  await closed(page);
  const sd = await storedTask(page, 'sd');
  assert.equal(sd.date, '2026-03-05');
  assert.equal('someday' in sd, false);

  await openEditor(page, 'r');
  await page.click('#task-nextweek-btn');
  await closed(page);
  await page.waitForSelector('#recur-popup');
  assert.match(await page.textContent('#recur-popup'), /Move recurring event/);
  assert.match(await page.textContent('#recur-popup'), /Just this Monday/);
  assert.equal((await storedTask(page, 'r')).date, '2026-03-02', 'nothing moves before a choice');
});

test('a task deleted elsewhere while the dialog is open is not written back', async () => {
  const { page } = await openPlanner(b, { tasks: [task({ id: 'g', startTime: '10:00' })] });
  await openEditor(page, 'g');
  await page.evaluate(() => { globalThis.S.tasks = []; });
  await page.fill('#task-title', 'ghost');
  await page.click('#task-save-btn');
  await closed(page);
  assert.deepEqual(await page.evaluate(() => globalThis.S.tasks), []);
});

// The task context menu in Chromium: the sheet, what each action does to the occurrence it was
// opened on (after the sheet's 540 ms slide-out), and the keyboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { TODAY, STAMP, openTools, pauseClock, shootAll, seed, storedTasks, task, toasts } from './tools-fixture.js';

const b = useBrowser();

const THU = '2026-04-16';
const PAGES = [{ id: 'n1', title: 'Draft notes', content: '', linkedTaskId: 'noted' }];
const TASKS = [
  task({ id: 'one', title: 'Write report', startTime: '09:00', duration: 30, tags: ['tg-urgent', 'tg-work'] }),
  task({ id: 'daily', title: 'Standup', date: '2026-04-13', startTime: '11:00', duration: 15, rec: { type: 'daily', days: [], end: null } }),
  task({ id: 'noted', title: 'Review <b>draft</b>', startTime: '14:00', noteId: 'n1' }),
  task({ id: 'nodur', title: 'Stretch', startTime: '16:00' }),
  seed({ id: 'seedy', title: 'Learn the cello' }),
  // Thursday keeps a task open after the standup is ticked, so ticking it never completes the day.
  task({ id: 'later', title: 'Dentist', date: '2026-04-16', startTime: '17:00' }),
];
delete TASKS[3].duration;

const sheetOpen = (page) => page.waitForSelector('#ctx-sheet.open');

/** Shows the day view on `date` and right-clicks the block of `id`. */
async function rightClickBlock(page, id, date = TODAY) {
  await page.evaluate((d) => goToWeekDay(d), date);
  await page.click(`.day-col .tblock[data-id="${id}"]`, { button: 'right' });
  await sheetOpen(page);
}

/** Back to the fixture: tasks, notes, an empty undo stack and no toasts on screen or seen. */
async function reset(page) {
  await page.clock.runFor(3600);
  await page.evaluate(({ tasks, pages }) => {
    S.tasks = structuredClone(tasks);
    S.notes.pages = structuredClone(pages);
    _clearUndo();
    save();
    render();
    globalThis.__toastsSeen.length = 0;
  }, { tasks: TASKS, pages: PAGES });
}

/** Chooses an item and lets the sheet's slide-out finish, so the action has run. */
async function choose(page, act) {
  await page.click(`#ctx-sheet .ctx-item[data-act="${act}"]`);
  await page.clock.runFor(600);
}

const live = (page, id) => page.evaluate((i) => S.tasks.find((t) => t.id === i), id);

test('right-click opens the sheet on the occurrence: title, items in order, skip only for a recurring task', async () => {
  const { page, errors } = await openTools(b, { tasks: TASKS, pages: PAGES });
  const opened = await page.evaluate(() => {
    const el = document.querySelector('.day-col .tblock[data-id="noted"]');
    const prevented = !el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 400, clientY: 300 }));
    return { prevented, bloom: el.classList.contains('ctx-bloom') };
  });
  assert.deepEqual(opened, { prevented: true, bloom: true }, "the browser's own menu is suppressed and the card blooms");
  await sheetOpen(page);
  const sheet = await page.evaluate(() => ({
    title: document.getElementById('ctx-title').textContent,
    markup: document.querySelectorAll('#ctx-title b').length,
    rows: [...document.querySelector('#ctx-sheet .ctx-items').children].map((el) => (el.classList.contains('ctx-sep') ? '—' : `${el.hidden ? '(hidden) ' : ''}${el.textContent}`)),
    ctx: [S.ctxId, S.ctxDate],
    focused: document.activeElement.dataset.act,
  }));
  assert.equal(sheet.title, 'Review <b>draft</b>');
  assert.equal(sheet.markup, 0, 'the title is text, not markup');
  assert.deepEqual(sheet.rows, ['Edit Task', 'Toggle Complete', 'Focus with Timer', '—', 'Log Actual Time', '—', 'Move to Tomorrow',
    'Move to Next Week', '—', '(hidden) Skip This Occurrence', 'Delete']);
  assert.deepEqual(sheet.ctx, ['noted', TODAY]);
  assert.equal(sheet.focused, 'edit');

  // Backdrop closes it; the state is kept until the slide-out is over.
  await page.mouse.click(600, 60);
  assert.equal(await page.$eval('#ctx-sheet', (s) => s.classList.contains('open')), false);
  await page.clock.runFor(600);
  assert.deepEqual(await page.evaluate(() => [S.ctxId, S.ctxDate, document.getElementById('ctx-sheet').hidden]), [null, null, true]);

  // Thursday's occurrence of a daily task started on Monday: the column's date, and the skip item.
  await rightClickBlock(page, 'daily', THU);
  assert.deepEqual(await page.evaluate(() => [S.ctxId, S.ctxDate]), ['daily', THU]);
  assert.equal(await page.$eval('.ctx-item[data-act="skip"]', (el) => el.hidden), false);
  await page.keyboard.press('Escape');
  await page.clock.runFor(600);
  assert.equal(await page.$eval('#ctx-sheet', (s) => s.hidden), true);

  // Queue items open it too, with the queue's date; a seed has no date at all.
  await page.evaluate(() => goToWeekDay('2026-04-15'));
  await page.click('.q-list .qi[data-id="one"]', { button: 'right' });
  await sheetOpen(page);
  assert.deepEqual(await page.evaluate(() => [S.ctxId, S.ctxDate]), ['one', TODAY]);
  await page.keyboard.press('Escape');
  await page.evaluate(() => setDesktopSomeday());
  await page.clock.runFor(600);
  await page.click('.sd-item[data-id="seedy"]', { button: 'right' });
  await sheetOpen(page);
  assert.deepEqual(await page.evaluate(() => [S.ctxId, S.ctxDate]), ['seedy', null]);
  assert.deepEqual(errors, []);
});

// [what, task, date of the occurrence, action, prompt answer (undefined: no prompt; null: cancel),
//  toast, the task afterwards (a check), whether an undo brings the fixture back]
const CASES = [
  ['toggle completes only that occurrence', 'daily', THU, 'toggle', undefined, ['✓ Marked complete'], (t) => {
    assert.deepEqual(t.completedDates, [THU]);
    assert.notEqual(t.updatedAt, STAMP);
  }, true],
  ['toggle on a one-off flips completed', 'one', TODAY, 'toggle', undefined, ['✓ Marked complete'], (t) => assert.equal(t.completed, true), true],
  ['skip hides that occurrence, stamped', 'daily', THU, 'skip', undefined, ['Occurrence skipped'], (t) => {
    assert.deepEqual(t.skipDates, [THU]);
    assert.notEqual(t.updatedAt, STAMP);
  }, true],
  ['tomorrow moves the date and keeps the time, stamped', 'one', TODAY, 'tomorrow', undefined, ['Moved to tomorrow'], (t) => {
    assert.deepEqual([t.date, t.startTime, t.updatedAt !== STAMP], [THU, '09:00', true]);
  }, true],
  ['next week adds seven days', 'one', TODAY, 'nextweek', undefined, ['Moved to next week'], (t) => assert.equal(t.date, '2026-04-22'), true],
  ['delete soft-deletes, stamps and unlinks the note', 'noted', TODAY, 'delete', undefined, ['Task deleted'], (t, notes) => {
    assert.equal(t._deleted, true);
    assert.notEqual(t.updatedAt, STAMP);
    assert.equal(notes[0].linkedTaskId, null);
  }, true],
  ['40 logged for 30 planned', 'one', TODAY, 'logtime', '40', ['Logged: 40min (+10min over)'], (t) => assert.equal(t.actualMinutes, 40), true],
  ['30 logged for 30 planned', 'one', TODAY, 'logtime', '30', ['Logged: 30min (Spot on! ✓)'], (t) => assert.equal(t.actualMinutes, 30), true],
  ['an answer that begins with a number', 'one', TODAY, 'logtime', '20 minutes', ['Logged: 20min (10min under)'], (t) => assert.equal(t.actualMinutes, 20), true],
  ['no duration offers 30 and judges against it', 'nodur', TODAY, 'logtime', '45', ['Logged: 45min (+15min over)'], (t) => assert.equal(t.actualMinutes, 45), true],
  ['letters are no time', 'one', TODAY, 'logtime', 'abc', ['Invalid time'], (t) => assert.equal(t.actualMinutes, null), false],
  ['zero is no time', 'one', TODAY, 'logtime', '0', ['Invalid time'], (t) => assert.equal(t.actualMinutes, null), false],
  ['a negative answer is no time', 'one', TODAY, 'logtime', '-5', ['Invalid time'], (t) => assert.equal(t.actualMinutes, null), false],
  ['cancel does nothing', 'one', TODAY, 'logtime', null, [], (t) => assert.equal(t.actualMinutes, null), false],
];

test('each action acts on the remembered task and occurrence, then confirms, and can be undone', async () => {
  const { page, errors } = await openTools(b, { tasks: TASKS, pages: PAGES });
  for (const [what, id, date, act, answer, wantToasts, check, undoable] of CASES) {
    await reset(page);
    await rightClickBlock(page, id, date);
    let asked = null;
    if (answer !== undefined) {
      page.once('dialog', async (d) => {
        asked = [d.type(), d.message(), d.defaultValue()];
        if (answer === null) await d.dismiss();
        else await d.accept(answer);
      });
    }
    await choose(page, act);
    if (answer !== undefined) {
      const t = TASKS.find((x) => x.id === id);
      assert.deepEqual(asked, ['prompt', `How long did "${t.title}" actually take? (minutes)`, String(t.duration || 30)], what);
    }
    const stored = (await storedTasks(page)).find((t) => t.id === id);
    const notes = await page.evaluate(() => JSON.parse(localStorage.getItem('kelt_v2')).notes.pages);
    check(stored, notes);
    assert.deepEqual(await toasts(page), wantToasts, what);
    // An undo restamps what it puts back (so a merge keeps it) and marks a task it takes away deleted.
    const undone = await page.evaluate(() => popUndo() && S.tasks.filter((t) => !t._deleted).map(({ updatedAt: _u, ...t }) => t));
    if (undoable) assert.deepEqual(undone, TASKS.map(({ updatedAt: _u, ...t }) => JSON.parse(JSON.stringify(t))), `${what}: undo`);
    else assert.equal(undone, false, `${what}: nothing to undo`);
  }
  assert.deepEqual(errors, []);
});

test('the action waits for the slide-out; a task gone meanwhile is left alone', async () => {
  const { page } = await openTools(b, { tasks: TASKS, pages: PAGES });
  await rightClickBlock(page, 'one');
  await pauseClock(page);
  await page.click('.ctx-item[data-act="tomorrow"]');
  await page.clock.runFor(500);
  assert.equal((await live(page, 'one')).date, TODAY, 'nothing moves while the sheet slides out');
  await page.clock.runFor(60);
  assert.equal((await live(page, 'one')).date, THU);
  await page.clock.resume();

  await reset(page);
  await rightClickBlock(page, 'one');
  await pauseClock(page);
  await page.click('.ctx-item[data-act="toggle"]');
  await page.evaluate(() => {
    S.tasks.find((t) => t.id === 'one')._deleted = true;
  });
  await page.clock.runFor(600);
  assert.equal((await live(page, 'one')).completed, false);
  assert.deepEqual(await toasts(page), []);
});

test('Move to Tomorrow on Thursday of a daily task offers "Just this Friday"', async () => {
  const { page, errors } = await openTools(b, { tasks: TASKS, pages: PAGES });
  await rightClickBlock(page, 'daily', THU);
  await choose(page, 'tomorrow');
  await page.waitForSelector('#recur-popup.show');
  assert.equal(await page.textContent('#recur-popup [data-act="one"]'), 'Just this Friday');
  await page.click('#recur-popup [data-act="one"]');
  const tasks = await storedTasks(page);
  assert.deepEqual(tasks.find((t) => t.id === 'daily').skipDates, [THU]);
  const copy = tasks.find((t) => t.title === 'Standup' && t.id !== 'daily');
  assert.deepEqual([copy.date, copy.startTime, copy.rec.type], ['2026-04-17', '11:00', 'none']);
  assert.deepEqual(errors, []);
});

test('a seed moved from the menu counts from today and leaves the someday list; edit and focus open their screens', async () => {
  const { page } = await openTools(b, { tasks: TASKS, pages: PAGES });
  await page.evaluate(() => setDesktopSomeday());
  await page.clock.runFor(600);
  await page.click('.sd-item[data-id="seedy"]', { button: 'right' });
  await sheetOpen(page);
  await choose(page, 'tomorrow');
  const s = (await storedTasks(page)).find((t) => t.id === 'seedy');
  assert.equal(s.date, THU);
  assert.equal('someday' in s, false);
  assert.equal(await page.$$eval('.sd-item', (els) => els.length), 0);

  await rightClickBlock(page, 'one');
  await choose(page, 'edit');
  await page.waitForSelector('#task-overlay.open');
  assert.equal(await page.inputValue('#task-title'), 'Write report');
  await page.evaluate(() => closeModal('task-overlay'));
  await page.clock.runFor(400);

  await rightClickBlock(page, 'one');
  await choose(page, 'timer');
  assert.equal(await page.evaluate(() => S.pomo.taskId), 'one');
});

test('keyboard: the Menu key and Shift+F10 open the sheet on the ringed block; arrows walk it; page keys wait', async () => {
  const { page } = await openTools(b, { tasks: TASKS, pages: PAGES });
  await page.keyboard.press('j');
  const ringed = await page.$eval('.tblock.kb-focus', (el) => el.dataset.id);
  await page.keyboard.press('ContextMenu');
  await sheetOpen(page);
  assert.equal(await page.evaluate(() => S.ctxId), ringed);
  const focused = () => page.evaluate(() => document.activeElement.dataset.act);
  assert.equal(await focused(), 'edit');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(), 'toggle');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.equal(await focused(), 'delete', 'the walk wraps, past the hidden skip item');
  await page.keyboard.press('n');
  assert.equal(await page.$('#task-overlay.open'), null, 'N does not open the editor under the menu');
  await page.keyboard.press('Escape');
  await page.clock.runFor(600);
  assert.equal(await page.$eval('#ctx-sheet', (s) => s.hidden), true);

  await page.keyboard.press('Shift+F10');
  await sheetOpen(page);
  for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowDown');
  assert.equal(await focused(), 'tomorrow');
  await page.keyboard.press('Enter');
  await page.clock.runFor(600);
  assert.equal((await live(page, ringed)).date, THU);
});

test('screenshots: the sheet of a recurring task', async () => {
  const { page } = await openTools(b, { tasks: TASKS, pages: PAGES });
  await shootAll(page, 'ctx-sheet', async () => {
    await page.keyboard.press('Escape');
    await page.clock.runFor(600);
    await rightClickBlock(page, 'daily', THU);
    await page.mouse.move(600, 780);
  }, { texts: ['Edit Task', 'Toggle Complete', 'Move to Tomorrow', 'Skip This Occurrence', 'Delete'] });
});

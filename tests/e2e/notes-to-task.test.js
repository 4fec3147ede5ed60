// Tasks made from a page: a selected phrase with its date and time, and a checklist's open items.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { notePage, openNotes, openPage, storedPages, toasts } from './notes-fixture.js';
import { closed } from './editor-fixture.js';

const b = useBrowser();
const storedTasks = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('kelt_v2')).tasks);

const PHRASES = ['Call Sam tomorrow at 3', 'lunch 12:30', '5/12 14:30', 'Write the report'];

test('a selected phrase opens the task editor with its date, time and title, linked to the page', async () => {
  const content = PHRASES.map((p) => `<div>${p}</div>`).join('');
  const { page, errors } = await openNotes(b, { pages: [notePage('n', { title: 'Ideas', content })], open: 'n' });
  const cases = [
    // [line, title, date, time, toast]
    [0, 'Call Sam', '2026-03-05', '15:00', 'Thu, Mar 5 · 3:00 PM'],
    [1, 'lunch', '2026-03-04', '12:30', '12:30 PM'],
    [2, '5/12 14:30', '2026-05-12', '14:30', 'Tue, May 12 · 2:30 PM'],
    [3, 'Write the report', '2026-03-04', null, null],
  ];
  for (const [line, title, date, time, toast] of cases) {
    const before = (await toasts(page)).length;
    await page.evaluate((i) => {
      const r = document.createRange();
      r.selectNodeContents(document.querySelectorAll('#note-content-input > div')[i]);
      getSelection().removeAllRanges();
      getSelection().addRange(r);
    }, line);
    await page.click('.notes-fmt-bar [aria-label="Add selection as task"]');
    await page.waitForSelector('#task-overlay.open');
    const form = await page.evaluate(() => ({
      title: document.getElementById('task-title').value, date: document.getElementById('task-date').value,
      time: document.getElementById('task-time').value, note: S.editLinkedNote, sel: getSelection().toString(),
    }));
    assert.deepEqual(form, { title, date, time: time ?? form.time, note: 'n', sel: '' }, PHRASES[line]);
    assert.deepEqual((await toasts(page)).slice(before), toast ? [toast] : [], `toast of ${PHRASES[line]}`);
    if (line > 0) {
      await page.evaluate(() => closeModal('task-overlay'));
      await page.clock.runFor(500);
      await closed(page);
      await page.clock.runFor(4000);
    }
    if (line === 0) {
      await page.clock.runFor(500);
      await page.click('#task-save-btn');
      await page.clock.runFor(1000);
      await closed(page);
      const [task] = await storedTasks(page);
      assert.deepEqual([task.title, task.date, task.startTime, task.noteId], ['Call Sam', '2026-03-05', '15:00', 'n']);
      assert.equal((await storedPages(page))[0].linkedTaskId, task.id, 'the page links back to its task');
      await page.clock.runFor(4000);
    }
  }
  assert.deepEqual(errors, []);
});

test('"Send to planner" makes a task today at 09:00 for each unticked item, HTML checkbox lines included', async () => {
  const html = [
    '<div>- [ ] Bread</div>',
    '<div class="note-chk" data-done="false"><input type="checkbox" contenteditable="false"><span class="note-chk-text">Milk</span></div>',
    '<div class="note-chk" data-done="true"><input type="checkbox" contenteditable="false" checked=""><span class="note-chk-text">Eggs</span></div>',
    '<div class="note-chk" data-done="false"><input type="checkbox" contenteditable="false"><span class="note-chk-text">\u200B</span></div>',
  ].join('');
  const pages = [
    notePage('h', { type: 'checklist', content: html }, 3),
    notePage('p', { type: 'checklist', content: '- [ ] Coffee\n- [x] Tea\n- [ ]   \n-[ ] no\n  - [ ] indented\n' }, 2),
    notePage('done', { type: 'checklist', content: '- [x] All\n- [x] done' }, 1),
  ];
  const { page, errors } = await openNotes(b, { pages, open: 'h' });
  const cases = [
    // [page, default duration, new tasks as [title, duration], toast]
    ['h', 45, [['Bread', 45], ['Milk', 45]], '2 items added to Planner'],
    ['p', undefined, [['Coffee', 30]], '1 item added to Planner'],
    ['done', 45, [], 'No unchecked items to add'],
  ];
  for (const [id, dur, made, toast] of cases) {
    await page.evaluate((d) => {
      CFG.defaultDuration = d;
    }, dur);
    await openPage(page, id);
    const before = (await storedTasks(page)).length;
    const shown = (await toasts(page)).length;
    await page.click('.ne-checklist button:has-text("Send to planner")');
    const added = (await storedTasks(page)).slice(before);
    assert.deepEqual(added.map((t) => [t.title, t.duration]), made, id);
    for (const t of added) {
      assert.deepEqual([t.desc, t.date, t.startTime, t.tags, t.rec?.type ?? 'none', t.completed], ['', '2026-03-04', '09:00', [], 'none', false], `${id}: ${t.title}`);
    }
    await page.clock.runFor(4000);
    assert.deepEqual((await toasts(page)).slice(shown), [toast], id);
  }
  assert.deepEqual(errors, []);
});

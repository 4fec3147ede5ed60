// The editor's tag chips and tint, subtasks and the linked-note picker.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { task, openPlanner, openEditor, storedTask, toasts, closed } from './editor-fixture.js';

const b = useBrowser();

test('chips follow the tag list; a click appends the tag and the first chosen colour tints the dialog', async () => {
  const { page, errors } = await openPlanner(b, { tasks: [task({ id: 't', startTime: '10:00' })] });
  await openEditor(page, 't');
  const tint = () => page.evaluate(() => {
    const m = document.querySelector('.task-modal');
    return { on: m.classList.contains('tinted'), c: m.style.getPropertyValue('--tm-tint'), glow: document.querySelector('.tm-glow').style.background };
  });
  assert.deepEqual(await page.$$eval('.tm-chip', (cs) => cs.map((c) => c.textContent)), ['Work', 'Personal', 'Health', 'Urgent', 'Creative']);
  assert.equal((await tint()).on, false);
  await page.click('.tm-chip[data-tag="tg-urgent"]');
  await page.click('.tm-chip[data-tag="tg-work"]');
  assert.deepEqual(await page.evaluate(() => globalThis.S.selTags), ['tg-urgent', 'tg-work']);
  const t1 = await tint();
  assert.equal(t1.on, true);
  assert.equal(t1.c, '#7a3232');
  await page.waitForFunction(() => (document.querySelector('.tm-glow').style.background.match(/radial-gradient/g) || []).length >= 2);
  const t2 = await tint();
  assert.equal((t2.glow.match(/radial-gradient/g) || []).length, 2, 'one glow per chosen colour');
  // The glow keeps moving: a later frame draws it elsewhere.
  await page.waitForFunction((g) => document.querySelector('.tm-glow').style.background !== g, t2.glow);
  const chip = await page.evaluate(() => {
    const c = document.querySelector('.tm-chip[data-tag="tg-urgent"]');
    return { pressed: c.getAttribute('aria-pressed'), bg: c.style.getPropertyValue('--chip-bg'), bd: c.style.getPropertyValue('--chip-bd') };
  });
  assert.deepEqual(chip, { pressed: 'true', bg: 'rgba(122,50,50,0.15)', bd: 'rgba(122,50,50,0.3)' });
  await page.click('.tm-chip[data-tag="tg-urgent"]');
  assert.equal((await tint()).c, '#2e4d7a', 'removing the first tag hands the tint to the next one');
  await page.click('.tm-chip[data-tag="tg-work"]');
  assert.equal((await tint()).on, false);
  // Without a tag manager on the page the "+" button does nothing at all.
  await page.click('.tm-chip-add');
  assert.deepEqual(errors, []);
});

test('subtasks: Enter adds, empty text is ignored, ticks and removals reach the task only on save', async () => {
  const { page } = await openPlanner(b, {
    tasks: [task({ id: 's', startTime: '10:00', subtasks: [{ id: '1_st', text: 'Keep', done: false }, { id: '2_st', text: 'Drop', done: false }] })],
  });
  await openEditor(page, 's');
  await page.fill('#subtask-input', '   ');
  await page.press('#subtask-input', 'Enter');
  await page.fill('#subtask-input', 'New <b>one</b>');
  await page.press('#subtask-input', 'Enter');
  assert.equal(await page.inputValue('#subtask-input'), '');
  await page.click('.tm-st:nth-child(1) .tm-st-check');
  await page.clock.pauseAt(new Date('2026-03-04T14:30:00-05:00'));
  await page.click('.tm-st:nth-child(2) .tm-st-x');
  assert.ok(await page.locator('.tm-st.leaving').count(), 'the row plays its exit first');
  await page.clock.runFor(250);
  await page.clock.resume();
  await page.waitForFunction(() => document.querySelectorAll('.tm-st').length === 2);
  assert.deepEqual(await page.$$eval('.tm-st-text', (ns) => ns.map((n) => n.textContent)), ['Keep', 'New <b>one</b>']);
  assert.equal(await page.locator('.tm-st b').count(), 0, 'subtask text is shown as plain text');
  assert.deepEqual((await storedTask(page, 's')).subtasks.map((x) => x.text), ['Keep', 'Drop'], 'nothing stored before saving');
  await page.click('#task-save-btn');
  await closed(page);
  const saved = (await storedTask(page, 's')).subtasks;
  assert.deepEqual(saved.map((x) => [x.text, x.done]), [['Keep', true], ['New <b>one</b>', false]]);
});

test('closing without saving drops every change', async () => {
  const { page } = await openPlanner(b, { tasks: [task({ id: 'c', title: 'Same', startTime: '10:00' })] });
  await openEditor(page, 'c');
  await page.fill('#task-title', 'Changed');
  await page.click('.tm-chip[data-tag="tg-work"]');
  await page.click('#task-cancel-btn');
  await closed(page);
  const c = await storedTask(page, 'c');
  assert.equal(c.title, 'Same');
  assert.deepEqual(c.tags, []);
});

test('the note picker: a toast without notes, search by title, outside press closes, choosing links', async () => {
  const pages = [
    { id: 'n1', title: 'Roadmap <i>2026</i>' }, { id: 'n2', title: '' }, { id: 'n3', title: 'Recipes' },
    { id: 'old', title: 'Old page', linkedTaskId: 'l' },
  ];
  const { page } = await openPlanner(b, { tasks: [task({ id: 'l', startTime: '10:00', noteId: 'old' })], pages });
  await openEditor(page, 'l');
  assert.match(await page.textContent('#task-note-row'), /Old page/);
  await page.click('.tm-note-x');
  await page.click('#task-note-link-btn');
  await page.waitForFunction(() => document.activeElement.id === 'task-note-search', null, { timeout: 5000 }).catch(() => {});
  assert.equal(await page.evaluate(() => document.activeElement.id), 'task-note-search');
  assert.deepEqual(await page.$$eval('.tm-note-opt', (ns) => ns.map((n) => n.textContent)), ['Roadmap <i>2026</i>', 'Untitled', 'Recipes', 'Old page']);
  await page.fill('#task-note-search', 'RE');
  assert.deepEqual(await page.$$eval('.tm-note-opt', (ns) => ns.map((n) => n.textContent)), ['Recipes']);
  await page.fill('#task-note-search', 'zzz');
  assert.equal(await page.textContent('#task-note-list'), 'No notes match');
  await page.click('#task-modal-title');
  assert.equal(await page.isVisible('#task-note-picker'), false);
  await page.click('#task-note-link-btn');
  await page.fill('#task-note-search', 'road');
  await page.click('.tm-note-opt');
  assert.equal(await page.isVisible('#task-note-picker'), false);
  assert.match(await page.textContent('.tm-note-title'), /Roadmap <i>2026<\/i>/);
  await page.click('#task-save-btn');
  await closed(page);
  const doc = await page.evaluate(() => JSON.parse(localStorage.getItem('kelt_v2')));
  assert.equal(doc.tasks[0].noteId, 'n1');
  assert.equal(doc.notes.pages.find((p) => p.id === 'n1').linkedTaskId, 'l');
  assert.equal(doc.notes.pages.find((p) => p.id === 'old').linkedTaskId, null, 'the old note loses its back link');
});

test('without any note page, "Link a note…" only says so', async () => {
  const { page } = await openPlanner(b, { tasks: [task({ id: 'l', startTime: '10:00' })] });
  await openEditor(page, 'l');
  await page.click('#task-note-link-btn');
  assert.equal(await page.isVisible('#task-note-picker'), false);
  assert.ok((await toasts(page)).some((t) => t.includes('No notes yet — create a note first')));
});

test('"Open" on a linked note closes the editor without saving and asks for the notes mode 300 ms later', async () => {
  const { page } = await openPlanner(b, { tasks: [task({ id: 'j', title: 'Kept', startTime: '10:00', noteId: 'n1' })], pages: [{ id: 'n1', title: 'Spec' }] });
  await page.evaluate(() => {
    globalThis.__calls = [];
    globalThis.openNote = (id) => globalThis.__calls.push(['openNote', id]);
  });
  await openEditor(page, 'j');
  await page.fill('#task-title', 'Not saved');
  await page.click('.tm-note-open');
  await closed(page);
  await page.waitForFunction(() => globalThis.__calls.length > 0);
  assert.deepEqual(await page.evaluate(() => globalThis.__calls), [['openNote', 'n1']]);
  assert.equal((await storedTask(page, 'j')).title, 'Kept');
});

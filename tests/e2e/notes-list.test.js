// The notebook: list order, folders, search, and deleting a page with its five-second undo.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { notePage, openNotes, openPage, rowIds, storedPages, toasts } from './notes-fixture.js';

const b = useBrowser();

test('pinned pages lead in every sort order, and pinning the open page moves it to the top of "Last edited"', async () => {
  const pages = [
    notePage('b', { title: 'beta', pinned: true }, 2),
    notePage('a', { title: 'Alpha' }, 5),
    notePage('c', { title: 'gamma', pinned: true }, 3),
    notePage('d', { title: 'delta' }, 1),
  ];
  pages[0].createdAt = '2026-03-01T00:00:00.000Z';
  pages[2].createdAt = '2026-02-01T00:00:00.000Z';
  const { page, errors } = await openNotes(b, { pages });
  const cases = [['Last edited', ['c', 'b', 'a', 'd']], ['Date created', ['b', 'c', 'a', 'd']], ['Title A–Z', ['b', 'c', 'a', 'd']]];
  for (const [label, want] of cases) {
    await page.click('#notes-sort-btn');
    await page.click(`.notes-pop-item:has-text("${label}")`);
    assert.deepEqual(await rowIds(page), want, label);
    await page.click('#notes-sort-btn');
    assert.deepEqual(await page.$$eval('.notes-pop-item.on', (els) => els.map((e) => e.textContent)), [`${label}✓`]);
    await page.keyboard.press('Escape');
  }
  await page.click('#notes-sort-btn');
  await page.click('.notes-pop-item:has-text("Last edited")');
  await openPage(page, 'd');
  await page.click('#note-editor .ne-pin');
  assert.deepEqual(await rowIds(page), ['d', 'c', 'b', 'a'], 'pinned and stamped by the editor flush');
  await page.click('#note-editor .ne-pin');
  await openPage(page, 'a');
  await page.clock.runFor(1000); // a later moment than the unpinning above
  await page.click('#note-page-color-btn');
  await page.click('.notes-pop-item[title="Rose"]');
  assert.deepEqual(await rowIds(page), ['c', 'b', 'a', 'd'], 'recolouring also moves it up');
  assert.equal((await storedPages(page)).find((p) => p.id === 'a').color, '#d84078');
  assert.deepEqual(errors, []);
});

test('deleting a folder keeps its pages, unfiled, and selects All Notes; new pages go to the chosen folder', async () => {
  const folders = [{ id: 'f1', name: 'Work <b>stuff</b>', color: '#4080d8' }, { id: 'f2', name: 'Home', color: '#e85c38' }];
  const pages = [notePage('p1', { folderId: 'f1' }, 3), notePage('p2', { folderId: 'f1' }, 2), notePage('p3', { folderId: 'f2' }, 1)];
  const { page, errors } = await openNotes(b, { pages, folders });
  assert.equal(await page.textContent('#notes-list-title'), 'Notes');
  await page.click('.sbf-row[data-folder="f1"] .sbf-open');
  assert.equal(await page.textContent('#notes-list-title'), 'Work <b>stuff</b>');
  assert.deepEqual(await rowIds(page), ['p1', 'p2']);
  await page.click('#notes-new-btn');
  const made = await page.evaluate(() => S.notes.pages[0]);
  assert.equal(made.folderId, 'f1', 'a page made inside a folder is filed there');
  await page.click('.sbf-row[data-folder="f1"] .sbf-edit');
  await page.click('.notes-folder-del');
  await page.waitForSelector('#notes-confirm-overlay.open');
  assert.equal(await page.textContent('.notes-confirm-text'), 'Delete this folder? Notes will be moved to All Notes.');
  await page.click('#notes-confirm-overlay .notes-btn-danger');
  await page.clock.runFor(400);
  const stored = await storedPages(page);
  assert.deepEqual(stored.map((p) => [p.id, p.folderId ?? null]), [[made.id, null], ['p1', null], ['p2', null], ['p3', 'f2']]);
  assert.deepEqual(await page.evaluate(() => [S.activeFolderId, S.notes.folders.map((f) => f.id)]), ['', ['f2']]);
  assert.equal(await page.textContent('#notes-list-title'), 'All Notes');
  assert.equal(await page.textContent('.sbf-row[data-folder=""] .sbf-count'), '4');
  await page.click('#notes-new-btn');
  assert.equal(await page.evaluate(() => S.notes.pages[0].folderId), null, 'a page made in All Notes is unfiled');
  assert.deepEqual(errors, []);
});

test('search finds text in titles and in stored markup, and says when nothing matches', async () => {
  const pages = [notePage('h', { title: 'Plan', content: '<div class="p-large">Big <b>words</b></div>' }, 2), notePage('t', { title: 'Trip notes', content: 'pack' }, 1)];
  const { page } = await openNotes(b, { pages });
  const cases = [['p-large', ['h']], ['TRIP', ['t']], ['<b>', ['h']], ['pack', ['t']], ['  ', ['h', 't']]];
  for (const [q, want] of cases) {
    await page.fill('#notes-search', q);
    assert.deepEqual(await rowIds(page), want, q);
  }
  await page.fill('#notes-search', 'nothing like this');
  assert.equal(await page.textContent('#notes-list .nl-empty'), 'No notes match your search.');
});

test('a deleted page is kept marked and hidden; a second delete makes the first final; Undo restores it at its index', async () => {
  const pages = ['a', 'b', 'c', 'd'].map((id, i) => notePage(id, { title: id === 'c' ? 'A rather long title of the third page' : id }, 4 - i));
  const { page, errors } = await openNotes(b, { pages, open: 'b' });
  await page.click('#note-editor .ne-del');
  await page.waitForSelector('#notes-confirm-overlay.open');
  assert.equal(await page.textContent('.notes-confirm-text'), '"b" will be permanently removed.');
  await page.click('#notes-confirm-overlay .notes-btn:not(.notes-btn-danger)');
  await page.clock.runFor(400);
  await page.waitForFunction(() => !document.querySelector('#notes-confirm-overlay.open'));
  await page.keyboard.press('Enter');
  assert.deepEqual(await rowIds(page), ['a', 'b', 'c', 'd'], 'Enter after cancelling deletes nothing');

  await page.click('#note-editor .ne-del');
  await page.waitForSelector('#notes-confirm-overlay.open');
  const deletedAt = await page.evaluate(() => new Date().toISOString());
  await page.keyboard.press('Enter');
  await page.clock.runFor(400);
  const afterFirst = await storedPages(page);
  assert.deepEqual(afterFirst.map((p) => p.id), ['a', 'b', 'c', 'd'], 'kept in the store');
  assert.equal(afterFirst[1]._deleted, true);
  const late = Date.parse(afterFirst[1].updatedAt) - Date.parse(deletedAt);
  assert.ok(late >= 0 && late <= 1, `stamped when deleted (or 1 ms after the editor's own stamp): ${late} ms`);
  assert.deepEqual(await rowIds(page), ['a', 'c', 'd']);
  assert.equal(await page.textContent('.sbf-row[data-folder=""] .sbf-count'), '3');
  assert.equal(await page.evaluate(() => S.activeNoteId), null);

  await page.evaluate(() => deleteNote('c'));
  assert.equal(await page.locator('.toast-has-action').count(), 1, 'the first undo toast is gone');
  await page.evaluate(() => newNote());
  await page.click('.toast-action');
  const stored = await storedPages(page);
  assert.deepEqual(stored.map((p) => [p.id.length > 2 ? 'new' : p.id, !!p._deleted]),
    [['new', false], ['a', false], ['c', false], ['b', true], ['d', false]], 'back at its old index 2; the first delete stays');
  assert.equal(await page.evaluate(() => S.activeNoteId), 'c');
  assert.deepEqual((await toasts(page)).slice(-3), ['“b” deletedUndo', '“A rather long title of t…” deletedUndo', 'Note restored']);

  await page.evaluate(() => deleteNote('a'));
  await page.clock.runFor(5000 + 300);
  assert.equal(await page.locator('.toast-has-action').count(), 0);
  await page.evaluate(() => _undoDeleteNote());
  assert.equal((await storedPages(page)).find((p) => p.id === 'a')._deleted, true, 'after five seconds Undo is gone');
  assert.deepEqual(errors, []);
});

// What the editor header does to a page besides editing it: filing it in another folder, copying
// it, and stepping forward again after an undo.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { notePage, openNotes, openPage, rowIds, storedPages } from './notes-fixture.js';

const b = useBrowser();
const FOLDERS = [{ id: 'work', name: 'Work', color: '#4080d8' }, { id: 'home', name: 'Home <i>sweet</i>', color: '#e85c38' }];
const stored = async (page, id) => (await storedPages(page)).find((p) => p.id === id);
const editorHtml = (page) => page.evaluate(() => document.getElementById('note-content-input').innerHTML);
const folderCount = (page, id) => page.textContent(`#sb-folder-list .sbf-row[data-folder="${id}"] .sbf-count`);

/** Types at the end of the open page's text without waiting for the save delay. */
async function typeAtEnd(page, text) {
  await page.click('#note-content-input');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

/** Picks `label` in the folder menu of the editor header. */
async function pickFolder(page, label) {
  await page.click('#note-folder-btn');
  await page.click(`.notes-pop-folders .notes-pop-item:has(.notes-pop-label:text-is("${label}"))`);
  await page.waitForSelector('.notes-pop-folders', { state: 'detached' });
}

test('moving the open page to another folder files it there, keeps unsaved typing and updates the lists', async () => {
  const { page, errors } = await openNotes(b, {
    pages: [notePage('a', { title: 'Trip', content: '<div>pack</div>', folderId: 'work' }, 2), notePage('b', { folderId: 'work' }, 1)],
    folders: FOLDERS,
  });
  await page.evaluate(() => openNotesFolder('work'));
  await openPage(page, 'a');
  const before = (await stored(page, 'a')).updatedAt;
  assert.equal(await page.textContent('#note-folder-btn .ne-folder-name'), 'Work');
  await typeAtEnd(page, ' socks');

  // Every folder is offered, the current one ticked, names shown as text.
  await page.click('#note-folder-btn');
  const menu = await page.$$eval('.notes-pop-folders .notes-pop-item', (els) => els.map((el) => [el.querySelector('.notes-pop-label').textContent, el.getAttribute('aria-checked')]));
  assert.deepEqual(menu, [['No folder', 'false'], ['Work', 'true'], ['Home <i>sweet</i>', 'false']]);
  assert.equal(await page.locator('.notes-pop-folders i').count(), 0, 'a folder name is never markup');
  await page.click('#note-folder-btn');

  await pickFolder(page, 'Home <i>sweet</i>');
  const a = await stored(page, 'a');
  assert.equal(a.folderId, 'home');
  assert.match(a.content, /pack socks/, 'the typing is written before the move');
  assert.match(await editorHtml(page), /pack socks/, 'and the editor still shows it');
  assert.ok(a.updatedAt > before, 'the move stamps the page');
  assert.equal((await stored(page, 'b')).folderId, 'work', 'the other page stays');
  assert.equal(await page.textContent('#note-folder-btn .ne-folder-name'), 'Home <i>sweet</i>');
  assert.deepEqual(await rowIds(page), ['b'], 'the Work list no longer holds it');
  assert.deepEqual([await folderCount(page, 'work'), await folderCount(page, 'home')], ['1', '1']);

  await pickFolder(page, 'No folder');
  assert.equal((await stored(page, 'a')).folderId, null);
  assert.deepEqual([await folderCount(page, 'work'), await folderCount(page, 'home'), await folderCount(page, '')], ['1', '0', '2']);
  await page.evaluate(() => location.reload());
  await page.waitForFunction(() => typeof S === 'object' && Array.isArray(S.notes?.pages) && S.notes.pages.length === 2);
  assert.equal(await page.evaluate(() => S.notes.pages.find((p) => p.id === 'a').folderId), null, 'a restart sees the move');
  assert.deepEqual(errors, []);
});

test('Duplicate copies the page with what was just typed, unpinned and titled as a copy, first in the list, and opens it', async () => {
  const original = notePage('a', {
    title: 'Plan', content: '<div>one</div>', folderId: 'work', tags: ['tg-work'], pinned: true, color: '#d84078', type: 'text',
  }, 2);
  const { page, errors } = await openNotes(b, { pages: [notePage('z', {}, 3), original], folders: FOLDERS, open: 'a' });
  await typeAtEnd(page, ' two');
  const now = await page.evaluate(() => new Date().toISOString());
  await page.click('#note-editor .ne-icon-btn[aria-label="Duplicate note"]');

  const pages = await storedPages(page);
  assert.equal(pages.length, 3);
  const copy = pages[0];
  assert.ok(!['a', 'z'].includes(copy.id) && copy.id, 'a fresh id');
  const a = pages.find((p) => p.id === 'a');
  assert.match(a.content, /one two/, 'the original got the typing');
  const { id, title, pinned, createdAt, updatedAt } = copy;
  const OWN = ['id', 'title', 'pinned', 'createdAt', 'updatedAt'];
  const rest = (p) => Object.fromEntries(Object.entries(p).filter(([k]) => !OWN.includes(k)));
  assert.deepEqual(rest(copy), rest(a), 'everything else is copied: content, folder, tags, colour, type');
  assert.deepEqual([title, pinned], ['Plan (copy)', false]);
  assert.ok(createdAt === updatedAt && createdAt >= now.slice(0, 16), `made now: ${createdAt}`);
  assert.deepEqual([a.title, a.pinned], ['Plan', true], 'the original keeps its title and pin');
  assert.equal(await page.getAttribute('#note-editor', 'data-id'), id, 'the copy is open');
  assert.equal(await page.inputValue('#note-title-input'), 'Plan (copy)');
  assert.ok((await rowIds(page)).includes(id));

  // The copy is a page of its own: changing it leaves the original alone.
  await page.evaluate((id) => {
    const p = S.notes.pages.find((x) => x.id === id);
    p.tags.push('tg-more');
  }, id);
  assert.deepEqual(await page.evaluate(() => S.notes.pages.find((x) => x.id === 'a').tags), ['tg-work']);
  await page.fill('#note-title-input', 'Plan B');
  await openPage(page, 'a');
  assert.deepEqual([(await stored(page, id)).title, (await stored(page, 'a')).title], ['Plan B', 'Plan']);
  assert.deepEqual(errors, []);
});

test('Redo after Undo brings the text back and saves it; new typing after an undo leaves nothing to redo', async () => {
  const { page, errors } = await openNotes(b, { pages: [notePage('r', { content: '<div>start</div>' })], open: 'r' });
  await page.clock.runFor(100);
  await typeAtEnd(page, ' one');
  await page.clock.runFor(400);
  await typeAtEnd(page, ' two');
  await page.clock.runFor(400);

  const steps = [
    ['#note-undo-btn', '<div>start one</div>'],
    ['#note-undo-btn', '<div>start</div>'],
    ['#note-redo-btn', '<div>start one</div>'],
    ['#note-redo-btn', '<div>start one two</div>'],
    ['#note-redo-btn', '<div>start one two</div>'],
    ['#note-undo-btn', '<div>start one</div>'],
  ];
  for (const [btn, want] of steps) {
    await page.click(btn);
    assert.equal(await editorHtml(page), want, `${btn} → ${want}`);
  }
  await page.clock.runFor(700);
  assert.equal((await stored(page, 'r')).content, '<div>start one</div>', 'the step is saved like typing');

  await page.click('#note-redo-btn');
  await page.clock.runFor(700);
  assert.equal((await stored(page, 'r')).content, '<div>start one two</div>', 'a redo is saved like typing');

  await page.click('#note-undo-btn');
  await typeAtEnd(page, ' three');
  await page.clock.runFor(400);
  await page.click('#note-redo-btn');
  assert.equal(await editorHtml(page), '<div>start one three</div>', 'typing after an undo starts a new line of history');
  await page.keyboard.press('Control+y');
  assert.equal(await editorHtml(page), '<div>start one three</div>');
  assert.deepEqual(errors, []);
});

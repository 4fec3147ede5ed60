// Links between pages: suggestions after "[[" while typing, and links followed by title.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { notePage, openNotes, storedPages, toasts } from './notes-fixture.js';

const b = useBrowser();
const stored = async (page, id) => (await storedPages(page)).find((p) => p.id === id);
const offered = (page) => page.$$eval('.notes-link-suggest .notes-link-item', (els) => els.map((el) => el.dataset.id));
const PLANS = ['A', 'B', 'C', 'D', 'E', 'F', 'G'].map((x, i) => notePage(`p${x}`, { title: `Plan ${x}`, folderId: x === 'B' ? 'f1' : null }, i + 1));

test('"[[" offers up to six other live pages by title; choosing one writes the link and the caret goes on after it', async () => {
  const pages = [
    notePage('cur', { title: 'Current plan', content: '<div>see</div>' }),
    notePage('gone', { title: 'Plan deleted', _deleted: true }),
    notePage('blank', { title: '' }),
    ...PLANS,
  ];
  const { page, errors } = await openNotes(b, { pages, open: 'cur' });
  await page.click('#note-content-input');
  await page.keyboard.press('End');
  const steps = [
    // [keys, pages offered]
    [' [', []],
    ['[', ['pA', 'pB', 'pC', 'pD', 'pE', 'pF']],
    ['pl', ['pA', 'pB', 'pC', 'pD', 'pE', 'pF']],
    ['an ', ['pA', 'pB', 'pC', 'pD', 'pE', 'pF']],
    ['g', ['pG']],
    ['x', []],
    ['Backspace', ['pG']],
    ['Escape', []],
    ['Backspace', ['pA', 'pB', 'pC', 'pD', 'pE', 'pF']],
  ];
  for (const [keys, want] of steps) {
    if (keys === 'Backspace' || keys === 'Escape') await page.keyboard.press(keys);
    else await page.keyboard.type(keys);
    assert.deepEqual(await offered(page), want, `after ${keys}`);
  }
  assert.deepEqual(await page.$$eval('.notes-link-item', (els) => els.map((el) => el.textContent)), ['Plan A', 'Plan B', 'Plan C', 'Plan D', 'Plan E', 'Plan F']);

  await page.click('.notes-link-item[data-id="pB"]');
  assert.deepEqual(await offered(page), [], 'the list closes');
  await page.keyboard.type(' next');
  const spaced = (s) => s.replace(/\u00A0|&nbsp;/g, ' ');
  assert.equal(spaced(await page.textContent('#note-content-input')), 'see [[Plan B]] next');
  await page.clock.runFor(700);
  assert.equal(spaced((await stored(page, 'cur')).content), '<div>see [[Plan B]] next</div>');
  assert.deepEqual(errors, []);
});

test('the read view of an HTML page follows "[[Title]]" links without changing what is stored', async () => {
  const content = '<div>see [[plan b]] and [[Nope]]</div><div class="note-chk" data-done="false"><input type="checkbox" contenteditable="false"><span class="note-chk-text">task</span></div>';
  const pages = [notePage('cur', { title: 'Current', content }), notePage('gone', { title: 'Plan deleted', _deleted: true }), ...PLANS];
  const { page, errors } = await openNotes(b, { pages, open: 'cur' });
  await page.click('#note-editor .ne-read');
  assert.deepEqual(await page.$$eval('#note-render-view .note-link', (els) => els.map((el) => el.textContent)), ['plan b', 'Nope']);

  await page.click('#note-render-view input[type="checkbox"]');
  const ticked = (await stored(page, 'cur')).content;
  assert.equal(ticked, content.replace('data-done="false"><input type="checkbox" contenteditable="false">', 'data-done="true"><input type="checkbox" contenteditable="false" checked="">'), 'the links stay text in storage');

  await page.click('#note-render-view .note-link:has-text("Nope")');
  await page.click('#note-render-view .note-link:has-text("plan b")');
  assert.deepEqual(await page.evaluate(() => [S.activeNoteId, S._noteViewRead, S.activeFolderId]), ['pB', false, 'f1'], 'opened in the edit view, in its folder');
  assert.equal(await page.getAttribute('#note-editor', 'data-id'), 'pB');

  await page.evaluate(() => switchMode('planner'));
  await page.evaluate(() => openNoteByTitle('PLAN A'));
  assert.deepEqual(await page.evaluate(() => [S.mode, S.activeNoteId, S.activeFolderId]), ['notes', 'pA', null]);
  await page.evaluate(() => openNoteByTitle('Plan deleted'));
  assert.equal(await page.evaluate(() => S.activeNoteId), 'pA', 'a deleted page is never opened');
  assert.deepEqual((await toasts(page)).filter((t) => t.includes('not found')), ['Note "Nope" not found', 'Note "Plan deleted" not found']);
  assert.deepEqual(errors, []);
});

// The notes editor: nothing typed is lost, its own undo history, checkbox lines and the format bar.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { notePage, openNotes, openPage, storedPages } from './notes-fixture.js';

const b = useBrowser();
const editorHtml = (page) => page.evaluate(() => document.getElementById('note-content-input').innerHTML);
const stored = async (page, id) => (await storedPages(page)).find((p) => p.id === id);

test('typing and opening another page within the save delay keeps the typing in the first page', async () => {
  const { page, errors } = await openNotes(b, { pages: [notePage('a', { content: 'first' }, 2), notePage('b', { content: 'second' }, 1)], open: 'a' });
  await page.fill('#note-title-input', 'Renamed');
  await page.click('#note-content-input');
  await page.keyboard.press('End');
  await page.keyboard.type(' and more');
  assert.equal(await page.textContent('#note-save-ind'), 'Saving…');
  await openPage(page, 'b');
  const a = await stored(page, 'a');
  assert.equal(a.title, 'Renamed');
  assert.match(a.content, /first and more/);
  assert.equal((await stored(page, 'b')).content, 'second', 'the second page is untouched');
  assert.equal(await page.textContent('.nl-row[data-id="a"] .nl-title-text'), 'Renamed');
  await page.clock.runFor(700);
  assert.equal((await stored(page, 'b')).content, 'second', 'no late save lands on the page now open');
  assert.deepEqual(errors, []);
});

test('a pending save is written when the window is hidden or the page unloads', async () => {
  const cases = [
    ['hidden', () => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    }],
    ['pagehide', () => dispatchEvent(new Event('pagehide'))],
  ];
  for (const [what, hide] of cases) {
    const { page } = await openNotes(b, { pages: [notePage('a', { content: 'start' })], open: 'a' });
    await page.click('#note-content-input');
    await page.keyboard.press('End');
    await page.keyboard.type(` ${what}`);
    assert.equal((await stored(page, 'a')).content, 'start', `${what}: nothing written yet`);
    await page.evaluate(hide);
    assert.match((await stored(page, 'a')).content, new RegExp(`start ${what}`), what);
  }
});

test('the editor undo: nothing recorded does nothing, steps back and forth, leaves the read view, keeps 60 snapshots', async () => {
  const { page, errors } = await openNotes(b, { pages: [notePage('u', { content: '<div>start</div>' })], open: 'u' });
  await page.clock.runFor(100);
  await page.click('#note-content-input');
  await page.keyboard.press('Control+z');
  assert.equal(await editorHtml(page), '<div>start</div>', 'nothing recorded: nothing happens');

  await page.keyboard.press('End');
  await page.keyboard.type(' one');
  await page.clock.runFor(400);
  await page.keyboard.type(' two');
  await page.keyboard.press('Control+z');
  assert.equal(await editorHtml(page), '<div>start one</div>', 'the pending checkpoint is taken first');
  await page.keyboard.press('Control+Shift+z');
  assert.equal(await editorHtml(page), '<div>start one two</div>');
  await page.keyboard.press('Control+y');
  assert.equal(await editorHtml(page), '<div>start one two</div>', 'nothing to redo');

  await page.click('#note-editor .ne-read');
  assert.equal(await page.evaluate(() => S._noteViewRead), true);
  await page.click('#note-undo-btn');
  assert.deepEqual(await page.evaluate(() => [S._noteViewRead, !!document.querySelector('.notes-fmt-bar')]), [false, true], 'back in the edit view');
  assert.equal(await editorHtml(page), '<div>start one</div>');

  const stack = await page.evaluate(() => {
    const ed = document.getElementById('note-content-input');
    for (let i = 1; i <= 61; i++) {
      ed.innerHTML = `<div>s${i}</div>`;
      noteUndoCheckpoint();
    }
    return { n: _noteUndoStack.length, oldest: _noteUndoStack[0], newest: _noteUndoStack.at(-1) };
  });
  assert.deepEqual(stack, { n: 60, oldest: '<div>s2</div>', newest: '<div>s61</div>' });
  await openPage(page, 'u');
  assert.deepEqual(await page.evaluate(() => [_noteUndoStack.length, _noteRedoStack.length]), [0, 0], 'opening a page empties the history');
  assert.deepEqual(errors, []);
});

test('a ticked checkbox line stays ticked after the page is reopened; Enter adds lines and ends the list on an empty one', async () => {
  const { page, errors } = await openNotes(b, { pages: [notePage('c', { type: 'checklist' }, 2), notePage('d', {}, 1)], open: 'c' });
  assert.equal(await page.getAttribute('#note-content-input', 'data-placeholder'), '- [ ] Item one\n- [ ] Item two');
  await page.click('#note-content-input');
  await page.click('.notes-fmt-bar [aria-label="Checkbox"]');
  await page.keyboard.type('buy milk');
  await page.keyboard.press('Enter');
  await page.keyboard.type('eggs');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.type('after');
  await page.click('#note-content-input .note-chk input >> nth=0');
  assert.equal(await page.textContent('#note-check-count'), '1/2 checked', await page.evaluate(() => document.getElementById('note-content-input').innerHTML));
  await openPage(page, 'd');
  await openPage(page, 'c');
  const lines = await page.$$eval('#note-content-input > *', (els) => els.map((el) => [el.className, el.dataset.done ?? null, el.querySelector('input')?.checked ?? null, el.textContent.replace(/\u200B/g, '')]));
  assert.deepEqual(lines, [['note-chk', 'true', true, 'buy milk'], ['note-chk', 'false', false, 'eggs'], ['', null, null, 'after']]);
  assert.equal(await page.textContent('.nl-row[data-id="c"] .nl-preview'), '1/2 done');
  assert.deepEqual(errors, []);
});

test('the format bar and keys write the tabled markup', async () => {
  const cases = [
    ['Ctrl+B', (p) => p.keyboard.press('Control+b'), /<b>word<\/b>/],
    ['Ctrl+I', (p) => p.keyboard.press('Control+i'), /<i>word<\/i>/],
    ['Ctrl+D', (p) => p.keyboard.press('Control+d'), /<strike>word<\/strike>/],
    ['Ctrl+E', (p) => p.keyboard.press('Control+e'), /<code>word<\/code>/],
    ['highlight', (p) => p.click('.notes-fmt-bar [aria-label="Highlight"]'), /<span style="background-color: rgba\(255, 230, 80, 0.35\);">word<\/span>/],
    ['text colour', async (p) => {
      await p.click('#note-color-btn');
      await p.click('.notes-pop-item:has-text("Blue")');
    }, /<span style="color: rgb\(64, 128, 216\);">word<\/span>/],
    ['large heading', async (p) => {
      await p.click('#note-style-btn');
      await p.click('.notes-pop-item:has-text("Large heading")');
    }, /^<h1>word<\/h1>$/],
    ['small text', async (p) => {
      await p.click('#note-style-btn');
      await p.click('.notes-pop-item:has-text("Small text")');
    }, /^<div class="p-small">word<\/div>$/],
    ['bullet list', (p) => p.click('.notes-fmt-bar [aria-label="Bullet list"]'), /<ul><li>word<\/li><\/ul>/],
  ];
  const { page, errors } = await openNotes(b, { pages: [notePage('f', { content: '<div>word</div>' })], open: 'f' });
  for (const [what, act, want] of cases) {
    await page.evaluate(() => {
      const ed = document.getElementById('note-content-input');
      ed.innerHTML = '<div>word</div>';
      ed.focus();
      getSelection().selectAllChildren(ed.firstChild);
    });
    await act(page);
    assert.match(await editorHtml(page), want, what);
  }
  await page.clock.runFor(700);
  assert.match((await stored(page, 'f')).content, /<ul><li>word<\/li><\/ul>/, 'saved after the delay');
  // Pasting drops formatting.
  await page.evaluate(() => {
    const ed = document.getElementById('note-content-input');
    ed.innerHTML = '<div>x</div>';
    ed.focus();
    getSelection().selectAllChildren(ed.firstChild);
    const data = new DataTransfer();
    data.setData('text/html', '<b onclick="window.__hit=1">bold</b>');
    data.setData('text/plain', 'bold');
    ed.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  assert.equal(await editorHtml(page), '<div>bold</div>');
  assert.deepEqual(errors, []);
});

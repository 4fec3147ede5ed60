// Keyboard shortcuts: rebinding and its storage, the order of the document key handler, and the
// focus ring over time blocks.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { booted, useBrowser } from './harness.js';

const b = useBrowser();

/** Replaces page functions by recorders (the key handler looks them up by name on every key). */
function spy(page, names) {
  return page.evaluate((list) => {
    globalThis.__calls = [];
    for (const n of list) globalThis[n] = (...args) => { __calls.push([n, ...args.filter((a) => typeof a !== 'object')]); };
  }, names);
}
const calls = (page) => page.evaluate(() => __calls);

async function rebind(page, id, key) {
  await page.keyboard.press('?');
  await page.waitForSelector('#help-overlay.open #help-shortcuts:not([hidden])');
  await page.click(`[data-key-id="${id}"] .sc-edit`);
  assert.equal(await page.locator(`[data-key-id="${id}"] .key-cap`).textContent(), 'press a key…');
  await page.keyboard.press(key);
}

async function closeHelp(page) {
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('#help-overlay.open'));
}

describe('keyboard shortcuts', () => {
  test('"New Task" rebound to Q: Q opens the editor, N does nothing, and Q still does after a restart', async () => {
    const { page, errors } = await b.open();
    await booted(page);
    await rebind(page, 'newTask', 'q');
    assert.equal(await page.locator('[data-key-id="newTask"] .key-cap').textContent(), 'Q');
    assert.match(await page.locator('#toast-box').innerText(), /"New Task" → Q/);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('kelt_keys')));
    assert.deepEqual(Object.keys(stored), ['newTask', 'goToday', 'viewDay', 'viewWeek', 'viewMonth', 'toggleTimer', 'showHelp']);
    assert.deepEqual(stored.newTask, { key: 'q', display: 'Q' });
    assert.deepEqual(stored.toggleTimer, { key: ' ', display: 'Space' });
    await closeHelp(page);

    await page.reload();
    await booted(page);
    await spy(page, ['openAddTaskModal']);
    await page.keyboard.press('n');
    assert.deepEqual(await calls(page), []);
    await page.keyboard.press('q');
    await page.keyboard.press('Q');
    assert.deepEqual(await calls(page), [['openAddTaskModal'], ['openAddTaskModal']]);
    assert.deepEqual(errors, []);
  });

  test('a binding on F hides the fixed focus-mode key', async () => {
    const { page } = await b.open();
    await booted(page);
    await spy(page, ['enterFocusMode', 'setView']);
    await page.keyboard.press('f');
    assert.deepEqual(await calls(page), [['enterFocusMode']]);
    await rebind(page, 'viewWeek', 'f');
    await closeHelp(page);
    await page.evaluate(() => { __calls = []; });
    await page.keyboard.press('f');
    assert.deepEqual(await calls(page), [['setView', 'week']]);
  });

  test('"t" typed in the task title field does not jump to today; outside a field it does', async () => {
    const { page } = await b.open();
    await booted(page);
    await page.evaluate(() => {
      globalThis.__today = 0;
      const real = globalThis.goToday;
      globalThis.goToday = (...a) => { __today++; return real(...a); };
    });
    await page.keyboard.press('t');
    assert.equal(await page.evaluate(() => __today), 1);
    await page.keyboard.press('n');
    await page.waitForSelector('#task-overlay.open #task-title');
    await page.focus('#task-title');
    await page.keyboard.type('tt');
    assert.equal(await page.locator('#task-title').inputValue(), 'tt');
    assert.equal(await page.evaluate(() => __today), 1);
    // The same for a text field outside any dialog.
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.overlay.open'));
    await page.evaluate(() => {
      const i = document.createElement('input');
      i.id = 'probe';
      document.getElementById('main-content').append(i);
    });
    await page.focus('#probe');
    await page.keyboard.type('t');
    assert.equal(await page.evaluate(() => __today), 1);
  });

  test('while a rebind waits: Escape keeps the old key, modifiers alone are ignored, Space and named keys display as such', async () => {
    const { page } = await b.open();
    await booted(page);
    await rebind(page, 'goToday', 'Escape');
    assert.equal(await page.locator('[data-key-id="goToday"] .key-cap').textContent(), 'T');
    assert.equal(await page.locator('#help-overlay.open').count(), 1, 'Escape ended the rebind, not the dialog');

    await page.click('[data-key-id="goToday"] .sc-edit');
    await page.keyboard.press('Shift');
    await page.keyboard.press('Control');
    assert.equal(await page.locator('[data-key-id="goToday"] .key-cap').textContent(), 'press a key…');
    await page.keyboard.press('ArrowUp');
    assert.equal(await page.locator('[data-key-id="goToday"] .key-cap').textContent(), 'ArrowUp');

    await page.click('[data-key-id="showHelp"] .sc-edit');
    // Pressing ✎ on another row drops the first wait.
    await page.click('[data-key-id="newTask"] .sc-edit');
    assert.equal(await page.locator('.key-cap.waiting').count(), 1);
    await page.keyboard.press(' ');
    assert.equal(await page.locator('[data-key-id="newTask"] .key-cap').textContent(), 'Space');
    assert.equal(await page.locator('[data-key-id="showHelp"] .key-cap').textContent(), '?');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('kelt_keys')));
    assert.deepEqual([stored.goToday, stored.newTask], [{ key: 'ArrowUp', display: 'ArrowUp' }, { key: ' ', display: 'Space' }]);
  });

  test('unreadable stored bindings leave the defaults in force', async () => {
    const { page } = await b.open({ storage: { kelt_keys: '{not json' } });
    await booted(page);
    assert.deepEqual(await page.evaluate(() => Object.values(KEYS).map((k) => k.key)), ['n', 't', 'd', 'w', 'm', ' ', '?']);
  });

  test('the handler order: timer and help keys in both modes, planner keys only in the planner', async () => {
    const { page } = await b.open();
    await booted(page);
    await spy(page, ['toggleTimer', 'openShortcuts', 'openAddTaskModal', 'navigate', 'popUndo', 'openQuickAdd', 'closeCtx']);
    await page.keyboard.press(' ');
    await page.keyboard.press('/');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Control+z');
    await page.keyboard.press('`');
    await page.evaluate(() => switchMode('notes'));
    await page.keyboard.press(' ');
    await page.keyboard.press('?');
    await page.keyboard.press('n');
    await page.keyboard.press('ArrowRight');
    assert.deepEqual(await calls(page), [
      ['toggleTimer'], ['openShortcuts'], ['navigate', 1], ['navigate', -1], ['popUndo'], ['openQuickAdd'],
      ['toggleTimer'], ['openShortcuts'],
    ]);
  });

  test('Ctrl+Z in a text field keeps the field’s own undo; Ctrl+K and other modified keys are not shortcuts', async () => {
    const { page } = await b.open();
    await booted(page);
    await spy(page, ['popUndo', 'kbNavPrev', 'openAddTaskModal']);
    await page.keyboard.press('Control+k');
    await page.keyboard.press('Control+n');
    await page.evaluate(() => {
      const i = document.createElement('input');
      i.id = 'probe';
      document.getElementById('main-content').append(i);
    });
    await page.focus('#probe');
    await page.keyboard.press('Control+z');
    assert.deepEqual(await calls(page), []);
  });

  test('J and K move the focus ring over the drawn blocks and stop at the ends; E opens the ringed block', async () => {
    const { page } = await b.open();
    await booted(page);
    await page.evaluate(() => {
      const mc = document.getElementById('main-content');
      mc.replaceChildren(...['a', 'b', 'c'].map((id) => Object.assign(document.createElement('div'), { className: 'tblock', textContent: id })));
      for (const el of mc.children) el.dataset.id = el.textContent;
    });
    await spy(page, ['openTaskModal']);
    const ring = () => page.evaluate(() => [...document.querySelectorAll('.tblock.kb-focus')].map((x) => x.dataset.id));
    await page.keyboard.press('k');
    assert.deepEqual(await ring(), ['c']);
    await page.keyboard.press('k');
    await page.keyboard.press('k');
    await page.keyboard.press('k');
    assert.deepEqual(await ring(), ['a']);
    await page.keyboard.press('j');
    assert.deepEqual(await ring(), ['b']);
    await page.keyboard.press('e');
    assert.deepEqual(await calls(page), [['openTaskModal', 'b']]);
    await page.evaluate(() => setKbFocus('c'));
    assert.deepEqual(await ring(), ['c']);
    await page.evaluate(() => document.querySelectorAll('.kb-focus').forEach((x) => x.classList.remove('kb-focus')));
    await page.keyboard.press('j');
    assert.deepEqual(await ring(), ['a']);
  });
});

// Global search: Ctrl+K from anywhere, ranked sections with escaped highlights, tag queries, and
// opening a task in the editor or a note in the notebook from the keyboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { openPlanner, task } from './editor-fixture.js';
import { notePage } from './notes-fixture.js';
import { pauseClock } from './tools-fixture.js';

const b = useBrowser();

const HOSTILE = '<img src=x onerror="window.__pwned=1">Plan';
const TAGS = [
  { id: 'hw', name: 'Homework', color: '#7a3232' },
  { id: 'w', name: 'Work', color: '#2e4d7a' },
  { id: 'pl', name: 'planning', color: '#4d6b47' },
];
const FOLDERS = [{ id: 'f-work', name: 'Work notes', color: '#4080d8' }];

/** The planner with the search's test data, its clock paused. */
async function openSearchable({ tasks = [], pages = [] } = {}) {
  const env = await openPlanner(b, { tasks, pages });
  await env.page.evaluate(({ tags, folders }) => {
    S.tags = tags;
    S.notes.folders = folders;
    save();
    render();
  }, { tags: TAGS, folders: FOLDERS });
  await pauseClock(env.page);
  return env;
}

/** Types into the search box and returns what the result area shows. */
async function search(page, text) {
  await page.fill('#gs-input', text);
  return page.evaluate(() => {
    const box = document.getElementById('gs-results');
    return {
      text: box.textContent,
      sections: [...box.querySelectorAll('.gs-section-head')].map((h) => h.textContent),
      rows: [...box.querySelectorAll('.gs-row')].map((r) => `${r.dataset.kind}:${r.dataset.id}`),
      marks: [...box.querySelectorAll('mark.gs-hl')].map((m) => m.textContent),
    };
  });
}

const isOpen = (page) => page.evaluate(() => {
  const ov = document.getElementById('gs-overlay');
  return !!ov && !ov.hidden && !ov.classList.contains('closing');
});

test('Ctrl+K opens the search from inside a text field, with the hint and the cursor in the box; Ctrl+K and Escape close it', async () => {
  const { page, errors } = await openSearchable({ tasks: [task({ id: 't1', title: 'Plan launch' })] });
  await page.evaluate(() => switchMode('notes'));
  await page.click('#notes-search');
  await page.keyboard.type('abc');
  await page.keyboard.press('Control+k');
  assert.equal(await isOpen(page), true);
  assert.equal(await page.inputValue('#notes-search'), 'abc', 'the key does not type into the field');
  assert.equal(await page.textContent('#gs-results'), 'Type to search tasks and notes — try #tag to filter by tag');
  assert.equal(await page.textContent('#gs-results .gs-accent'), '#tag');
  assert.equal(await page.getAttribute('#gs-input', 'placeholder'), 'Search tasks and notes…');
  assert.deepEqual(await page.$$eval('.gs-foot .gs-key', (els) => els.map((e) => e.textContent)), ['↑↓ navigate', '↵ open', 'Esc close']);
  await page.clock.runFor(100);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'gs-input');

  await page.keyboard.type('plan');
  assert.equal(await page.isVisible('#gs-clear'), true, 'the clear button shows while the box holds text');
  const focusAfterTab = async () => {
    await page.keyboard.press('Tab');
    return page.evaluate(() => document.activeElement.id);
  };
  assert.deepEqual([await focusAfterTab(), await focusAfterTab()], ['gs-clear', 'gs-input'], 'Tab stays in the panel');
  await page.click('#gs-clear');
  assert.equal(await page.inputValue('#gs-input'), '');
  assert.equal(await page.isVisible('#gs-clear'), false);
  assert.match(await page.textContent('#gs-results'), /^Type to search/);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'gs-input', 'the cursor stays in the box');

  await page.keyboard.press('Control+k');
  assert.equal(await isOpen(page), false, 'Ctrl+K inside the box closes it');
  await page.clock.runFor(300);
  assert.equal(await page.isHidden('#gs-overlay'), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'notes-search', 'the field gets the focus back');

  await page.keyboard.press('Control+k');
  await page.clock.runFor(100);
  await page.keyboard.type('plan');
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page), false);
  await page.keyboard.press('Control+k');
  assert.equal(await page.inputValue('#gs-input'), '', 'every opening starts empty');
  await page.click('#gs-overlay', { position: { x: 5, y: 5 } });
  assert.equal(await isOpen(page), false, 'a click on the backdrop closes it');
  assert.equal(await page.evaluate(() => S.mode), 'notes');
  assert.deepEqual(errors, []);
});

test('typing ranks tasks and notes into sections with escaped, highlighted matches; "#" filters by tag', async () => {
  const tasks = [
    task({ id: 'hostile', title: HOSTILE, notes: '<b>plan</b> from the import', tags: ['hw'] }),
    task({ id: 'tagged', title: 'Plan', tags: ['pl', 'w', 'hw'], date: '2026-03-20', completed: true }),
    task({ id: 'gone', title: 'Plan', _deleted: true }),
    task({ id: 'someday', title: 'plan a+b trip', date: null, someday: true, desc: 'typed in the editor' }),
  ];
  const pages = [notePage('note', { title: 'Plan', content: '<div>the a+b <i>plan</i></div>', folderId: 'f-work', tags: ['w'] })];
  const { page, errors } = await openSearchable({ tasks, pages });
  await page.click('#global-search-btn');
  await page.clock.runFor(100);

  const plan = await search(page, 'plan');
  assert.deepEqual(plan.sections, ['Tasks', 'Notes']);
  assert.deepEqual(plan.rows, ['task:tagged', 'task:hostile', 'task:someday', 'note:note'], 'the deleted task is never listed');
  const rows = await page.$$eval('.gs-row', (els) => els.map((r) => ({
    check: r.querySelector('.gs-check')?.textContent ?? null,
    title: r.querySelector('.gs-title').textContent,
    badges: [...r.querySelectorAll('.gs-badge')].map((x) => x.textContent),
    snip: r.querySelector('.gs-snip')?.textContent ?? null,
    meta: r.querySelector('.gs-meta').textContent,
  })));
  assert.deepEqual(rows, [
    { check: '✓', title: 'Plan', badges: ['planning', 'Work'], snip: null, meta: 'Mar 20' },
    { check: '○', title: HOSTILE, badges: ['Homework'], snip: '<b>plan</b> from the import', meta: 'Mar 4' },
    { check: '○', title: 'plan a+b trip', badges: [], snip: 'typed in the editor', meta: '' },
    { check: null, title: 'Plan', badges: ['Work'], snip: 'the a+b plan', meta: 'Work notes' },
  ]);
  assert.deepEqual(plan.marks, ['Plan', 'Plan', 'plan', 'plan', 'Plan', 'plan']);
  assert.equal(await page.$$eval('#gs-results img, #gs-results b', (els) => els.length), 0, 'outside text never becomes markup');
  assert.equal(await page.evaluate(() => globalThis.__pwned), undefined);

  const literal = await search(page, 'A+B');
  assert.deepEqual(literal.rows, ['task:someday', 'note:note']);
  assert.deepEqual(literal.marks, ['a+b', 'a+b']);

  const cases = [
    ['#wo', ['task:tagged', 'note:note'], 'Tagged#Work'],
    ['#work', ['task:tagged', 'note:note'], 'Tagged#Work'],
    ['#home', ['task:hostile', 'task:tagged'], 'Tagged#Homework'],
  ];
  for (const [q, want, head] of cases) {
    const r = await search(page, q);
    assert.deepEqual(r.rows, want, q);
    assert.equal(await page.textContent('.gs-tagged'), head, q);
  }
  await page.evaluate(() => {
    S.tags.push({ id: 'empty', name: 'Errands', color: '#123456' });
  });
  assert.equal((await search(page, '#errands')).text, 'No items tagged #Errands');
  assert.equal(await page.textContent('.gs-empty .gs-accent'), '#Errands');
  assert.equal((await search(page, '#')).text, 'No results found.');
  assert.equal((await search(page, 'zebra')).text, 'No results found.');
  assert.deepEqual(errors, []);
});

test('arrows and Enter open a task in the editor on its date, and a note in the notebook inside its folder', async () => {
  // n1 (title and text, 3) outranks the eight titled tasks (2); "low" (notes only, 1) ranks last.
  const tasks = Array.from({ length: 8 }, (_, i) => task({ id: `t${i}`, title: `Review ${i}`, date: '2026-03-18' }));
  tasks.push(task({ id: 'low', title: 'Other', notes: 'review notes', date: '2026-03-25' }));
  const pages = [notePage('n1', { title: 'Review', content: 'the review' }), notePage('n2', { title: 'Review old', folderId: 'f-work' })];
  const { page, errors } = await openSearchable({ tasks, pages });
  await page.evaluate(() => switchMode('notes'));
  await page.keyboard.press('Control+k');
  await page.clock.runFor(100);
  await search(page, 'review');
  assert.deepEqual(await page.$$eval('.gs-row', (r) => r.map((x) => x.dataset.id)), ['t0', 't1', 't2', 't3', 't4', 't5', 'n1', 'n2'],
    'of nine matching tasks only the first six show');
  assert.equal(await page.evaluate(() => document.querySelector('.gs-row.sel')), null, 'nothing selected after typing');
  await page.keyboard.press('Enter');
  assert.equal(await isOpen(page), true, 'Enter without a selection does nothing');

  await page.keyboard.press('ArrowDown');
  assert.equal(await page.getAttribute('.gs-row.sel', 'data-id'), 't0', 'the first row is the first task, whatever ranks first');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.getAttribute('.gs-row.sel', 'data-id'), 't0', 'Up stops at the first row');
  for (let i = 0; i < 20; i++) await page.keyboard.press('ArrowDown');
  assert.equal(await page.getAttribute('.gs-row.sel', 'data-id'), 'n2', 'Down stops at the last shown row');
  await page.keyboard.press('Enter');
  assert.equal(await isOpen(page), false);
  await page.clock.runFor(400);
  assert.deepEqual(await page.evaluate(() => [S.mode, S.activeNoteId, S.activeFolderId]), ['notes', 'n2', 'f-work']);
  assert.equal(await page.getAttribute('#note-editor', 'data-id'), 'n2');
  assert.equal(await page.textContent('#notes-list-title'), 'Work notes');

  await page.keyboard.press('Control+k');
  await page.clock.runFor(100);
  await search(page, 'review');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.getAttribute('.gs-row.sel', 'data-id'), 't1');
  await page.keyboard.press('Enter');
  await page.clock.runFor(400);
  await page.waitForSelector('#task-overlay.open');
  assert.deepEqual(await page.evaluate(() => [S.mode, fmtDate(S.cur), S.editId]), ['planner', '2026-03-18', 't1']);
  assert.equal(await page.inputValue('#task-title'), 'Review 1');
  assert.deepEqual(errors, []);
});

test('a click on a row opens it; a hit removed meanwhile opens nothing', async () => {
  const { page, errors } = await openSearchable({ tasks: [task({ id: 'a', title: 'Alpha' }), task({ id: 'b', title: 'Alpha two' })] });
  await page.keyboard.press('Control+k');
  await page.clock.runFor(100);
  await search(page, 'alpha');
  await page.evaluate(() => {
    S.tasks.find((t) => t.id === 'a')._deleted = true;
  });
  await page.click('.gs-row[data-id="a"]');
  await page.clock.runFor(400);
  assert.equal(await page.evaluate(() => document.getElementById('task-overlay')?.classList.contains('open') ?? false), false);
  await page.keyboard.press('Control+k');
  await page.clock.runFor(100);
  await search(page, 'alpha');
  await page.click('.gs-row[data-id="b"]');
  await page.clock.runFor(400);
  await page.waitForSelector('#task-overlay.open');
  assert.equal(await page.evaluate(() => S.editId), 'b');
  assert.deepEqual(errors, []);
});

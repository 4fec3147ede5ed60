import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  listPages, pagePreview, checkCounts, folderName, makePage, duplicatePage, setLineTick, restoreIndex, wordCount,
  readLabel, liveReadLabel, nextFolderColor, NOTE_COLORS, PAGE_COLORS, folderCounts, htmlToText,
} from '../../www/notes/notes-logic.js';
import { pushCheckpoint, step, NOTE_UNDO_MAX } from '../../www/notes/undo-logic.js';

const page = (id, f = {}) => ({ id, title: id, content: '', createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z', ...f });
const ids = (xs) => xs.map((p) => p.id);

test('pinned pages come first, each group in the order of the sort key', () => {
  const pages = [
    page('b', { title: 'beta', createdAt: '2026-01-03', updatedAt: '2026-01-05' }),
    page('A', { title: 'Alpha', createdAt: '2026-01-01', updatedAt: '2026-01-09', pinned: true }),
    page('c', { title: 'gamma', createdAt: '2026-01-04', updatedAt: '2026-01-02', pinned: true }),
    page('d', { title: undefined, createdAt: '2026-01-02', updatedAt: '2026-01-08' }),
  ];
  const cases = [['updated', ['A', 'c', 'd', 'b']], ['created', ['c', 'A', 'b', 'd']], ['title', ['A', 'c', 'd', 'b']]];
  for (const [sortBy, want] of cases) assert.deepEqual(ids(listPages(pages, { sortBy })), want, sortBy);
  assert.deepEqual(ids(pages), ['b', 'A', 'c', 'd'], 'the notebook keeps its own order');
});

test('the list filters by folder and by search over title and stored content, and never shows deleted pages', () => {
  const pages = [
    page('p1', { folderId: 'f1', title: 'Groceries', content: 'milk' }),
    page('p2', { folderId: null, title: 'Ideas', content: '<div class="p-large">Plan</div>' }),
    page('p3', { folderId: '', title: 'Old', content: 'groceries list' }),
    page('p4', { folderId: 'f1', title: 'Gone', content: 'milk', _deleted: true }),
    page('p5', { title: 'Trip' }),
  ];
  const cases = [
    [{ folderId: null }, ['p1', 'p2', 'p3', 'p5']],
    [{ folderId: '' }, ['p1', 'p2', 'p3', 'p5']],
    [{ folderId: 'f1' }, ['p1']],
    [{ folderId: 'nope' }, []],
    [{ search: 'GROCER' }, ['p1', 'p3']],
    [{ search: 'p-large' }, ['p2']],
    [{ search: '   ' }, ['p1', 'p2', 'p3', 'p5']],
    [{ folderId: 'f1', search: 'milk' }, ['p1']],
  ];
  for (const [opts, want] of cases) assert.deepEqual(ids(listPages(pages, opts)).sort(), want, JSON.stringify(opts));
  assert.deepEqual(folderCounts(pages), { all: 4, per: new Map([['f1', 1]]) });
});

test('previews show the first line of text, or the checklist count', () => {
  const long = 'x'.repeat(90);
  const cases = [
    ['empty', page('a'), 'Empty note'],
    ['blank lines are skipped', page('a', { content: '\n  \n  hello \nworld' }), 'hello'],
    ['HTML reduced to its text', page('a', { content: '<div><br></div><h1>Top &amp; more</h1><div>b</div>' }), 'Top & more'],
    ['cut to 80 characters', page('a', { content: long }), 'x'.repeat(80) + '…'],
    ['a checklist', page('a', { type: 'checklist', content: '- [x] a\n- [ ] b\n- [x] c\nnote' }), '2/3 done'],
    ['an empty checklist', page('a', { type: 'checklist', content: 'nothing' }), 'Empty checklist'],
    ['a checklist made HTML by the editor', page('a', { type: 'checklist',
      content: '<div class="notes-check-item done"><input type="checkbox" data-line="0" checked><span>a</span></div>'
        + '<div class="note-chk" data-done="false"><input type="checkbox" contenteditable="false"><span class="note-chk-text">b</span></div>' }), '1/2 done'],
  ];
  for (const [what, p, want] of cases) assert.equal(pagePreview(p), want, what);
  assert.deepEqual(checkCounts('- [x] a\n- [ ]\n- b'), { done: 1, total: 2 });
  assert.equal(htmlToText('a<br>b&lt;c&#62;&#x41;'), 'a\nb<c>A');
});

test('counts, reading times and folder names', () => {
  assert.equal(wordCount('<b>one</b>two <i>three</i>'), 3);
  assert.equal(wordCount(''), 0);
  const reads = [[0, '1 min read'], [200, '1 min read'], [201, '2 min read']];
  for (const [w, want] of reads) assert.equal(readLabel(w), want, String(w));
  const live = [['', '0s read'], ['a b c d', '2s read'], [Array(206).fill('w').join(' '), '59s read'], [Array(210).fill('w').join(' '), '1 min read']];
  for (const [t, want] of live) assert.equal(liveReadLabel(t), want);
  const folders = [{ id: 'f1', name: 'Work' }];
  const names = [[null, 'Notes'], ['', 'All Notes'], ['f1', 'Work'], ['gone', 'Notes']];
  for (const [id, want] of names) assert.equal(folderName(folders, id), want, String(id));
  const n = NOTE_COLORS.length;
  assert.deepEqual([0, n - 1, n, n + 1].map(nextFolderColor), [NOTE_COLORS[0], NOTE_COLORS[n - 1], NOTE_COLORS[0], NOTE_COLORS[1]], 'the colours go round');
  assert.equal(PAGE_COLORS.length, 10);
});

test('new and copied pages take the fields their rules give', () => {
  const now = '2026-03-04T19:02:00.000Z';
  assert.deepEqual(makePage({ id: 'n', activeFolderId: '', now }), {
    id: 'n', folderId: null, title: '', content: '', type: 'text', tags: [], pinned: false, color: null, createdAt: now, updatedAt: now,
  });
  assert.equal(makePage({ id: 'n', activeFolderId: 'f1', now, type: 'checklist' }).folderId, 'f1');
  assert.equal(makePage({ id: 'n', activeFolderId: null, now }).folderId, null);
  const src = page('s', { title: '', folderId: 'f1', tags: ['t'], pinned: true, color: '#4080d8', emoji: 'bulb', content: 'x' });
  const copy = duplicatePage(src, { id: 'c', now });
  assert.deepEqual(copy, { ...src, id: 'c', title: 'Untitled (copy)', pinned: false, createdAt: now, updatedAt: now });
  copy.tags.push('u');
  assert.deepEqual(src.tags, ['t'], 'a deep copy');
});

test('a read-view tick rewrites its own line; restored pages go back to their index or the end', () => {
  const content = 'a\n- [ ] b - [ ] c\n- [x] d';
  assert.equal(setLineTick(content, 1, true), 'a\n- [x] b - [ ] c\n- [x] d');
  assert.equal(setLineTick(content, 2, false), 'a\n- [ ] b - [ ] c\n- [ ] d');
  assert.equal(setLineTick(content, 3, true), null);
  assert.deepEqual([[5, 2], [1, 2], [0, 0]].map(([len, i]) => restoreIndex(len, i)), [2, 1, 0]);
});

test('the editor history skips repeats, keeps 60 snapshots and steps both ways', () => {
  const h = { undo: [], redo: [] };
  assert.equal(step(h, 'x'), null, 'nothing recorded: nothing happens');
  for (let i = 0; i <= NOTE_UNDO_MAX; i++) pushCheckpoint(h, `s${i}`);
  assert.equal(pushCheckpoint(h, 's60'), false);
  assert.equal(h.undo.length, 60);
  assert.equal(h.undo[0], 's1', 'the 61st snapshot dropped the oldest');
  assert.equal(step(h, 's60'), 's59', 'equal entries are skipped');
  assert.deepEqual(h.redo, ['s60']);
  assert.equal(step(h, 's59', true), 's60');
  pushCheckpoint(h, 'new');
  assert.deepEqual(h.redo, [], 'a push empties the redo stack');
});

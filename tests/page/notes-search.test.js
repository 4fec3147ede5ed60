import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  rankSearch, findFilterTag, shownRows, highlight, highlightQuery, stepSelection, snippet, shortTaskDate, taskSnippetSource,
  pageFolderName, itemTags, pageText,
} from '../../www/notes/search-logic.js';

const TAGS = [
  { id: 'hw', name: 'Homework', color: '#7a3232' },
  { id: 'w', name: 'Work', color: '#2e4d7a' },
  { id: 'pl', name: 'planning', color: '#4d6b47' },
];
const task = (id, f = {}) => ({ id, title: id, date: '2026-03-04', tags: [], ...f });
const page = (id, f = {}) => ({ id, title: id, content: '', tags: [], ...f });
const found = (r) => r.hits.map((h) => `${h.kind}:${h.item.id}:${h.score}`);

test('text queries score titles, bodies and tag names, and rank by score with tasks before pages on ties', () => {
  const data = {
    tags: TAGS,
    tasks: [
      task('t-title', { title: 'Plan the week' }),
      task('t-tagged', { title: 'Standup', tags: ['pl'] }),
      task('t-all', { title: 'Plan', notes: 'plan from the import', tags: ['pl'] }),
      task('t-none', { title: 'Groceries', notes: 'milk' }),
      task('t-someday', { title: 'plan a trip', date: null, someday: true }),
      task('t-done', { title: 'PLAN done', completed: true }),
    ],
    pages: [page('n-title', { title: 'Plan' }), page('n-body', { title: 'Diary', content: '<div>a <b>plan</b></div>' }), page('n-tag', { title: 'x', tags: ['pl'] })],
  };
  const cases = [
    ['plan', ['task:t-all:5', 'task:t-title:2', 'task:t-tagged:2', 'task:t-someday:2', 'task:t-done:2', 'note:n-title:2', 'note:n-tag:2', 'note:n-body:1']],
    ['  PLAN  ', ['task:t-all:5', 'task:t-title:2', 'task:t-tagged:2', 'task:t-someday:2', 'task:t-done:2', 'note:n-title:2', 'note:n-tag:2', 'note:n-body:1']],
    ['milk', ['task:t-none:1']],
    ['div', []],
    ['nothing like it', []],
  ];
  for (const [q, want] of cases) assert.deepEqual(found(rankSearch(q, data)), want, q);
});

test('a task titled Plan with the tag planning outranks a page titled Plan', () => {
  const r = rankSearch('plan', { tags: TAGS, pages: [page('n', { title: 'Plan' })], tasks: [task('t', { title: 'Plan', tags: ['pl'] })] });
  assert.deepEqual(found(r), ['task:t:4', 'note:n:2']);
});

test('the description counts with the imported notes, once, and the snippet prefers the notes', () => {
  const cases = [
    [{ desc: 'call the bank' }, 'bank', 1, 'call the bank'],
    [{ notes: 'bank details', desc: 'call the bank' }, 'bank', 1, 'bank details'],
    [{ notes: 'bank details' }, 'bank', 1, 'bank details'],
    [{ desc: 'something else', title: 'bank' }, 'bank', 2, 'something else'],
    [{ notes: '', desc: '' }, 'bank', 0, ''],
  ];
  for (const [fields, q, score, shown] of cases) {
    const t = task('t', { title: 'x', ...fields });
    const hit = rankSearch(q, { tasks: [t] }).hits[0];
    assert.equal(hit?.score ?? 0, score, JSON.stringify(fields));
    assert.equal(taskSnippetSource(t), shown);
  }
});

test('deleted tasks and deleted pages are never found, in text or tag mode', () => {
  const data = {
    tags: TAGS,
    tasks: [task('gone', { title: 'Work out', tags: ['w'], _deleted: true }), task('here', { title: 'Work out', tags: ['w'] })],
    pages: [page('gone-page', { title: 'Work log', tags: ['w'], _deleted: true }), page('page', { title: 'Work log', tags: ['w'] })],
  };
  assert.deepEqual(found(rankSearch('work', data)), ['task:here:4', 'note:page:4']);
  assert.deepEqual(found(rankSearch('#work', data)), ['task:here:3', 'note:page:3']);
});

test('a "#" query picks the tag by exact name, then by prefix, then by substring, and scores only items carrying it', () => {
  // Every item carrying the picked tag scores the same, whatever its title says; nothing else scores.
  const W = ['task:tw:3', 'note:pw:3'];
  const cases = [
    ['#wo', TAGS, 'w', W],
    ['#work', TAGS, 'w', W],
    ['#WORK ', TAGS, 'w', W],
    ['#work', [{ id: 'w2', name: 'Working' }, { id: 'w', name: 'work' }], 'w', W],
    ['#ome', TAGS, 'hw', ['task:thw:3']],
    ['#  plan', TAGS, 'pl', []],
    ['#zzz', TAGS, null, []],
    ['#', TAGS, null, []],
  ];
  const data = { tasks: [task('tw', { tags: ['w'] }), task('thw', { title: 'work', tags: ['hw'] })], pages: [page('pw', { tags: ['w'] })] };
  for (const [q, tags, want, hits] of cases) {
    const r = rankSearch(q, { ...data, tags });
    assert.equal(r.tag?.id ?? null, want, q);
    assert.equal(r.tagMode, true);
    assert.deepEqual(found(r), hits, q);
  }
  assert.equal(findFilterTag(TAGS, ''), null);
});

test('empty or blank text gives the hint state, not results', () => {
  for (const q of ['', '   ', null, undefined]) {
    const r = rankSearch(q, { tasks: [task('a')], pages: [page('b')] });
    assert.equal(r.empty, true, String(q));
    assert.deepEqual(r.hits, []);
  }
});

test('at most six rows per section are shown, tasks first; that is the keyboard order', () => {
  const tasks = Array.from({ length: 8 }, (_, i) => task(`t${i}`, { title: `note ${i}` }));
  const pages = [page('p0', { title: 'note zero' }), page('p1', { title: 'Note', tags: ['x'] })];
  const r = rankSearch('note', { tasks, pages, tags: [{ id: 'x', name: 'notes' }] });
  assert.equal(r.hits[0].item.id, 'p1', 'the page ranks first');
  const rows = shownRows(r.hits);
  assert.deepEqual(rows.all.map((h) => h.item.id), ['t0', 't1', 't2', 't3', 't4', 't5', 'p1', 'p0']);
  assert.equal(rows.tasks.length, 6);
});

test('arrow selection starts at the first row and stops at both ends', () => {
  const cases = [[-1, 3, 1, 0], [-1, 3, -1, 0], [0, 3, 1, 1], [2, 3, 1, 2], [0, 3, -1, 0], [1, 3, -1, 0], [-1, 0, 1, -1]];
  for (const [cur, n, dir, want] of cases) assert.equal(stepSelection(cur, n, dir), want, `${cur} ${n} ${dir}`);
});

test('highlighting escapes first, then marks every case-insensitive literal occurrence without splitting an entity', () => {
  const M = (s) => `<mark class="gs-hl">${s}</mark>`;
  const cases = [
    ['Plan and plan', 'plan', `${M('Plan')} and ${M('plan')}`],
    ['x a+b y aab', 'a+b', `x ${M('a+b')} y aab`],
    ['<img src=x onerror=alert(1)>', 'img', `&lt;${M('img')} src=x onerror=alert(1)&gt;`],
    ['Tom & Jerry', 'amp', 'Tom &amp; Jerry'],
    ['a<b', 'lt', 'a&lt;b'],
    ['Tom & Jerry', '& j', `Tom ${M('&amp; J')}erry`],
    ['say "hi"', '"hi"', `say ${M('&quot;hi&quot;')}`],
    ["it's", "'", `it${M('&#39;')}s`],
    ['(a.b)*', '.b)*', `(a${M('.b)*')}`],
    ['nothing', '', 'nothing'],
    [null, 'x', ''],
  ];
  for (const [text, q, want] of cases) assert.equal(highlight(text, q), want, `${text} / ${q}`);
});

test('the highlight query is the trimmed text without a leading "#"', () => {
  const cases = [['  plan ', 'plan'], ['#work', 'work'], ['# wo', 'wo'], ['a#b', 'a#b'], ['', '']];
  for (const [text, want] of cases) assert.equal(highlightQuery(text), want, text);
});

test('row texts: snippets, dates read at noon, folder names and the first two known tags', () => {
  assert.equal(snippet('line one\n\n  line two'), 'line one line two');
  assert.equal(snippet('x'.repeat(100)).length, 80);
  const cases = [['2026-03-04', 'Mar 4'], ['2026-12-31', 'Dec 31'], [null, ''], ['someday', '']];
  for (const [date, want] of cases) assert.equal(shortTaskDate(date, 'en-US'), want, String(date));
  const folders = [{ id: 'f', name: 'Work' }];
  assert.equal(pageFolderName(page('p', { folderId: 'f' }), folders), 'Work');
  assert.equal(pageFolderName(page('p', { folderId: '' }), folders), '');
  assert.equal(pageFolderName(page('p', { folderId: 'gone' }), folders), '');
  assert.deepEqual(itemTags({ tags: ['nope', 'pl', 'w', 'hw'] }, TAGS).map((t) => t.id), ['pl', 'w']);
});

test('a page is searched and shown by the words a reader sees, not by its markup', () => {
  const cases = [
    ['## Launch plan\n- [ ] **Book** the `room`\n> [!tip] Keep it {c:#4080d8}short{/c}\n---\n* see [[Release notes]]',
      'Launch plan\nBook the room\nKeep it short\n\nsee Release notes'],
    ['<h2>Launch</h2><div>a &amp; <b>b</b></div>', '\nLaunch\n\na & b\n'],
    ['', ''],
  ];
  for (const [content, want] of cases) assert.equal(pageText({ content }), want, content);
  const r = rankSearch('div', { pages: [page('html', { content: '<div>x</div>' })] });
  assert.deepEqual(r.hits, [], 'markup of editor HTML is never found');
  assert.equal(rankSearch('book the room', { pages: [page('p', { content: '- [ ] **Book** the `room`' })] }).hits[0]?.score, 1);
});

// Notion import rules on answers in the shape the Notion API sends: titles, rows as tasks, blocks as
// note HTML (hostile text and link targets included), the source choice and the sync's summary.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  blocksToHtml, findNotionPage, notionConsentUrl, notionSyncSummary, notionTitle, parseNotionSources, planNotionRows,
  richPieceHtml, rowDate, rowTitle, splitSearchResults, toggleSourceId,
} from '../../www/integrations/notion-logic.js';
import { fmtDate } from '../../www/core/time.js';
import { zoneRunner } from './zones.js';
import { apiSample } from '../fixtures/api/read.js';

const sample = (name) => apiSample('notion', name);
const inZones = zoneRunner(['Pacific/Honolulu', 'Pacific/Kiritimati', 'UTC']);

test('titles come from the own title list, then properties.title, then the first non-empty title property', () => {
  const cases = [
    // [file, [[object kind, title], …] in the order returned]
    ['searchDatabaseAndPage', [['database', 'Reading list'], ['page', 'Weekly review']]],
    ['searchPagesWithNextCursor', [['page', 'Trip ideas (page 2 of the search)'], ['page', 'Trip ideas (page 1 of the search)']]],
    ['searchDatabases', [['database', 'Habit tracker'], ['database', 'Books'], ['database', 'Inline tasks']]],
    ['searchPagesTitledName', [['page', 'Oat milk'], ['page', 'Oat milk']]],
  ];
  for (const [file, expected] of cases) {
    assert.deepEqual(sample(file).results.map((r) => [r.object, notionTitle(r)]), expected, file);
  }
  assert.equal(notionTitle(sample('pageDatabaseRow')), 'Renew passport');
  assert.equal(notionTitle(sample('pageWithManyProperties')), 'Oat milk');

  const rt = (...texts) => texts.map((plain_text) => ({ plain_text }));
  const synthetic = [
    ['no title anywhere', { properties: { Done: { type: 'checkbox', checkbox: true } } }, '(Untitled)'],
    ['an empty own title falls through', { title: [], properties: { title: { type: 'title', title: rt('Inbox') } } }, 'Inbox'],
    ['a database schema (title: {}) is not text', { properties: { Name: { id: 'title', type: 'title', title: {} } } }, '(Untitled)'],
    ['properties.title before other title properties', { properties: { A: { type: 'title', title: rt('first') }, title: { type: 'title', title: rt('named') } } }, 'named'],
    ['the first non-empty title property', { properties: { A: { type: 'title', title: [] }, B: { type: 'title', title: rt('B', 'ee') } } }, 'Bee'],
    ['pieces without plain_text count as empty', { title: [{ text: { content: 'x' } }, { plain_text: 'y' }] }, 'y'],
    ['nothing at all', null, '(Untitled)'],
  ];
  for (const [what, obj, title] of synthetic) assert.equal(notionTitle(obj), title, what);
});

test('database rows become tasks: title from the first title property, date before "T" whatever the offset, else today', () => {
  const instant = new Date('2024-03-10T10:30:00Z');
  inZones((tz) => {
    const today = fmtDate(instant);
    assert.equal(today, { 'Pacific/Honolulu': '2024-03-10', 'Pacific/Kiritimati': '2024-03-11', UTC: '2024-03-10' }[tz], tz);
    const cases = [
      ['queryDateNullAndDateOnly', [['Call the plumber', today], ['Pay rent', '2025-03-14']]],
      ['queryDateRange', [['Conference trip', '2025-02-11'], ['Sort photos', today]]],
      ['queryDateTimeWithOffset', [['Flight to Tokyo', '2025-02-25']]],
      ['queryManyProperties', [['Oat milk', '2025-02-22']]],
    ];
    for (const [file, expected] of cases) {
      const rows = sample(file).results;
      const { added, updated } = planNotionRows(rows, [], today);
      assert.deepEqual(added.map((t) => [t.title, t.date]), expected, `${tz} ${file}`);
      assert.deepEqual(updated, []);
      for (const [i, t] of added.entries()) {
        assert.deepEqual({ ...t, title: '', date: '' }, {
          id: '', notionId: `notion_${rows[i].id}`, title: '', date: '', startTime: null, duration: 25,
          completed: false, tags: [], notes: '',
        });
      }
    }
  });
});

test('a re-import updates title and date of the matching task, keeps a date the row lost, and leaves deleted tasks alone', () => {
  const rows = sample('queryDateRange').results; // Conference trip 2025-02-11, Sort photos without a date
  const [def, ghi] = rows.map((r) => `notion_${r.id}`);
  const noTitle = { id: 'row-x', properties: { Name: { type: 'title', title: [] }, When: { type: 'date', date: { start: '2022-01-01' } } } };
  const cases = [
    ['unchanged rows change nothing', [{ id: 'a', notionId: def, title: 'Conference trip', date: '2025-02-11' }, { id: 'b', notionId: ghi, title: 'Sort photos', date: '2021-05-05' }],
      { added: [], updated: [] }],
    ['a new title and a new date are taken over', [{ id: 'a', notionId: def, title: 'Old', date: '2022-01-01' }, { id: 'b', notionId: ghi, title: 'Sort photos', date: '2021-05-05' }],
      { added: [], updated: [['a', { title: 'Conference trip', date: '2025-02-11' }]] }],
    ['a row without a date keeps the task\'s date', [{ id: 'a', notionId: def, title: 'Conference trip', date: '2025-02-11' }, { id: 'b', notionId: ghi, title: 'Renamed', date: '2021-05-05' }],
      { added: [], updated: [['b', { title: 'Sort photos' }]] }],
    ['a deleted match is neither changed, counted nor imported again', [{ id: 'a', notionId: def, title: 'Old', _deleted: true }],
      { added: ['Sort photos'], updated: [] }],
    ['other imports do not match', [{ id: 'g', gcalId: def, title: 'Conference trip' }], { added: ['Conference trip', 'Sort photos'], updated: [] }],
  ];
  for (const [what, tasks, expected] of cases) {
    const before = JSON.stringify(tasks);
    const plan = planNotionRows([...rows, noTitle], tasks, '2024-03-10');
    assert.deepEqual(plan.added.map((t) => t.title), expected.added, what);
    assert.deepEqual(plan.updated.map(({ task, ...change }) => [task.id, change]), expected.updated, what);
    assert.equal(JSON.stringify(tasks), before, `${what}: planning changes nothing`);
  }
  assert.equal(rowTitle(noTitle), '');
  assert.equal(rowDate(noTitle), '2022-01-01');
  assert.equal(rowDate({ properties: { D: { type: 'date', date: { start: 'soon' } } } }), null);
});

test('blocks become note HTML by type: headings, bare list items, to-dos, quotes, code, dividers and paragraphs', () => {
  assert.equal(blocksToHtml(sample('blocksHeadingAndLink').results),
    '<h2>Shopping notes</h2>\n<p><a href="https://example.org/oat-milk">Oat milk keeps for a week once opened; buy the small cartons.</a></p>');

  const all = sample('blocksOfEveryType').results;
  const html = blocksToHtml(all);
  const fragments = html.split('\n');
  const byType = (type) => fragments[all.filter((b) => blocksToHtml([b])).findIndex((b) => b.type === type)];
  const cases = [
    ['heading_1', /^<h1>.+<\/h1>$/],
    ['heading_2', /^<h2>.+<\/h2>$/],
    ['heading_3', /^<h3>.+<\/h3>$/],
    ['bulleted_list_item', /^<li>.+<\/li>$/],
    ['numbered_list_item', /^<li>.+<\/li>$/],
    ['to_do', /^<div>- \[[ x]\] .*<\/div>$/],
    ['quote', /^<blockquote>.*<\/blockquote>$/],
    ['code', /^<pre>.*<\/pre>$/],
    ['divider', /^<hr>$/],
    ['paragraph', /^<p>.+<\/p>$/],
  ];
  for (const [type, shape] of cases) {
    assert.ok(all.some((b) => b.type === type), `the answer has a ${type}`);
    assert.match(byType(type), shape, type);
  }
  assert.ok(!/<ul|<ol/.test(html), 'list items stand without a list element');
  assert.equal(fragments.length, all.filter((b) => blocksToHtml([b])).length, 'empty fragments are dropped');

  const todo = (checked, text) => ({ type: 'to_do', to_do: { checked, rich_text: [{ plain_text: text }] } });
  const table = [
    [[todo(true, 'Done')], '<div>- [x] Done</div>'],
    [[todo(false, 'Open')], '<div>- [ ] Open</div>'],
    [[{ type: 'unsupported', unsupported: {} }, { type: 'paragraph', paragraph: { rich_text: [] } }], ''],
    [[{ type: 'child_page', child_page: { title: 'Sub' } }], ''],
    [[{ type: 'callout', callout: { rich_text: [{ plain_text: 'Note' }] } }], '<p>Note</p>'],
    [[{ type: 'paragraph', paragraph: { rich_text: [
      { plain_text: 'b', annotations: { bold: true } },
      { plain_text: 'all', annotations: { bold: true, italic: true, strikethrough: true, code: true }, href: 'https://x.example/' },
    ] } }], '<p><strong>b</strong><a href="https://x.example/"><code><s><em><strong>all</strong></em></s></code></a></p>'],
  ];
  for (const [blocks, expected] of table) assert.equal(blocksToHtml(blocks), expected, JSON.stringify(blocks));

  const many = Array.from({ length: 130 }, (_, i) => ({ type: 'paragraph', paragraph: { rich_text: [{ plain_text: `p${i}` }] } }));
  assert.equal(blocksToHtml(many).split('\n').length, 100, 'only the first 100 blocks');
});

test('hostile rich text stays text, and a link survives only as an http, https or mailto address', () => {
  const piece = (plain_text, href) => ({ plain_text, href, annotations: {} });
  const cases = [
    ['tags in plain_text', piece('<script>alert(1)</script><img src=x onerror=alert(2)>'), '&lt;script&gt;alert(1)&lt;/script&gt;&lt;img src=x onerror=alert(2)&gt;'],
    ['quotes in plain_text', piece(`"'><b>`), '&quot;&#39;&gt;&lt;b&gt;'],
    ['javascript:', piece('x', 'javascript:alert(1)'), 'x'],
    ['JaVaScript:', piece('x', 'JaVaScript:alert(1)'), 'x'],
    ['java<TAB>script:', piece('x', 'java\tscript:alert(1)'), 'x'],
    ['a leading blank', piece('x', ' javascript:alert(1)'), 'x'],
    ['an encoded colon', piece('x', 'javascript&#58;alert(1)'), 'x'],
    ['data:', piece('x', 'data:text/html,<script>alert(1)</script>'), 'x'],
    ['vbscript:', piece('x', 'vbscript:msgbox(1)'), 'x'],
    ['a relative path', piece('x', '/etc/passwd'), 'x'],
    ['a quote-breaking https target', piece('x', 'https://ok.example/"onmouseover="alert(1)'), '<a href="https://ok.example/%22onmouseover=%22alert(1)">x</a>'],
    ['an https target with markup', piece('x', 'https://ok.example/?q=<script>'), '<a href="https://ok.example/?q=%3Cscript%3E">x</a>'],
    ['capitals', piece('x', 'HTTPS://OK.EXAMPLE/A'), '<a href="https://ok.example/A">x</a>'],
    ['mailto:', piece('mail', 'mailto:a@b.example'), '<a href="mailto:a@b.example">mail</a>'],
    ['a non-text href', piece('x', { toString: () => 'https://x' }), 'x'],
  ];
  for (const [what, p, html] of cases) assert.equal(richPieceHtml(p), html, what);
});

test('the source choice, the picker\'s split, the consent address and the sync summary', () => {
  const sources = [
    [null, { tasks: [], notes: [] }],
    ['not json', { tasks: [], notes: [] }],
    ['[1,2]', { tasks: [], notes: [] }],
    ['{"tasks":["a",1,""],"notes":"b"}', { tasks: ['a'], notes: [] }],
    ['{"tasks":["a"],"notes":["b","c"]}', { tasks: ['a'], notes: ['b', 'c'] }],
  ];
  for (const [text, parsed] of sources) assert.deepEqual(parseNotionSources(text), parsed, String(text));
  const base = { tasks: ['a'], notes: [] };
  assert.deepEqual(toggleSourceId(base, 'tasks', 'b', true), { tasks: ['a', 'b'], notes: [] });
  assert.deepEqual(toggleSourceId(base, 'tasks', 'a', true), { tasks: ['a'], notes: [] });
  assert.deepEqual(toggleSourceId(base, 'tasks', 'a', false), { tasks: [], notes: [] });
  assert.deepEqual(toggleSourceId(base, 'notes', 'n', true), { tasks: ['a'], notes: ['n'] });
  assert.deepEqual(base, { tasks: ['a'], notes: [] }, 'the stored choice is not changed in place');

  const split = splitSearchResults(sample('searchDatabaseAndPage').results);
  assert.deepEqual(split, {
    databases: [{ id: '7c2d9e1f-3a4b-4c5d-8e6f-1a2b3c4d5e6f', title: 'Reading list' }],
    pages: [{ id: '4b1e6c2d-8f3a-4d5b-9e7c-2a1f0b3c4d5e', title: 'Weekly review' }],
  });
  assert.deepEqual(splitSearchResults([{ object: 'user', id: 'u' }, { object: 'page' }]), { databases: [], pages: [] });

  assert.equal(notionConsentUrl({ apiBase: 'https://api.notion.com', clientId: 'id 1', redirectUri: 'https://k.test/auth/callback.html', state: 'abc' }),
    'https://api.notion.com/v1/oauth/authorize?client_id=id%201&response_type=code&owner=user&redirect_uri=https%3A%2F%2Fk.test%2Fauth%2Fcallback.html&state=abc');

  const summaries = [[0, 0, null], [1, 0, 'Notion: 1 new item'], [0, 1, 'Notion: 1 updated item'], [2, 0, 'Notion: 2 new items'], [1, 1, 'Notion: 1 new, 1 updated items'], [3, 2, 'Notion: 3 new, 2 updated items']];
  for (const [added, updated, text] of summaries) assert.equal(notionSyncSummary(added, updated), text, `${added}/${updated}`);

  const pages = [{ id: '1', notionId: 'notion_p', _deleted: true }, { id: '2', notionId: 'notion_p' }, { id: '3', notionId: 'notion_q' }];
  assert.equal(findNotionPage(pages, 'p').id, '2', 'a page marked deleted does not count');
  assert.equal(findNotionPage(pages.slice(0, 1), 'p'), null);
});

// The export converters walk a parsed tree; here the tree is built by hand in the shape DOMParser
// gives (upper-case names, text nodes, attributes), and the browser test covers the parsing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { exportFileName, htmlDocument, markdownFile, nodeToMarkdown, nodeToPlainText, plainTextFile } from '../../www/notes/export-logic.js';

const text = (s) => ({ nodeType: 3, nodeValue: s, childNodes: [] });
function el(tag, attrs, ...kids) {
  const a = attrs ?? {};
  return {
    nodeType: 1, nodeName: tag.toUpperCase(), childNodes: kids.map((k) => (typeof k === 'string' ? text(k) : k)),
    getAttribute: (n) => (n in a ? a[n] : null), hasAttribute: (n) => n in a,
  };
}
const body = (...kids) => el('body', null, ...kids);
const box = (checked) => el('input', checked ? { type: 'checkbox', checked: '' } : { type: 'checkbox' });
const checkLine = (checked, label) => el('div', { class: 'note-chk' }, box(checked), el('span', null, label));

test('a parsed content as Markdown and as plain text', () => {
  const cases = [
    // [what, tree, markdown, plain text]
    ['inline marks', body(el('div', null, 'A ', el('b', null, 'bold'), ', ', el('em', null, 'soft'), ', ', el('code', null, 'x=1'), ' and ', el('s', null, 'gone'))),
      'A **bold**, _soft_, `x=1` and ~~gone~~', 'A bold, soft, x=1 and gone'],
    ['strong, i, strike and del', body(el('strong', null, 'S'), el('i', null, 'I'), el('strike', null, 'K'), el('del', null, 'D')),
      '**S**_I_~~K~~~~D~~', 'SIKD'],
    ['headings and blocks', body(el('h1', null, 'Top'), el('h2', null, 'Mid'), el('h3', null, 'Low'), el('h4', null, 'Four'), el('p', null, 'para')),
      '# Top\n\n## Mid\n\n### Low\nFour\npara', 'Top\nMid\nLow\nFour\npara'],
    ['lists, line breaks and unknown elements', body(el('ul', null, el('li', null, 'one'), el('li', null, 'two')), el('div', null, 'a', el('br'), el('u', null, 'b'))),
      '- one\n- two\na\nb', 'one\ntwo\na\nb'],
    ['checkbox lines of the editor', body(checkLine(false, 'Milk'), checkLine(true, 'Eggs'), el('div', null, el('br'))),
      '- [ ] Milk\n- [x] Eggs', '[ ] Milk\n[x] Eggs'],
    ['checkbox items of rendered plain content', body(el('div', { class: 'notes-check-item done' }, box(true), el('span', null, 'Done')), el('input', { type: 'text' })),
      '- [x] Done', '[x] Done'],
    ['empty marks and the caret’s zero-width spaces', body(el('div', null, el('b', null, '\u200B'), 'word\u200B')), 'word', 'word'],
    ['plain content stays as it is', body(text('## Plan\n- [ ] call **Sam**\n')), '## Plan\n- [ ] call **Sam**', '## Plan\n- [ ] call **Sam**'],
  ];
  for (const [what, tree, md, plain] of cases) {
    assert.equal(nodeToMarkdown(tree), md, `markdown: ${what}`);
    assert.equal(nodeToPlainText(tree), plain, `plain: ${what}`);
  }
});

test('file names keep ASCII letters, digits, spaces, underscores and hyphens', () => {
  const cases = [
    ['Launch plan', 'md', 'Launch plan.md'],
    ['  Q3: plan/final (v2)!  ', 'txt', 'Q3 planfinal v2.txt'],
    ['snake_case-name', 'html', 'snake_case-name.html'],
    ['Überblick', 'md', 'berblick.md'],
    ['日本語のメモ', 'md', 'note.md'],
    ['', 'txt', 'Untitled.txt'],
    ['***', 'html', 'note.html'],
  ];
  for (const [title, ext, want] of cases) assert.equal(exportFileName(title, ext), want, title);
});

test('the files around the content: title first, "Untitled" when empty', () => {
  assert.equal(markdownFile('Plan', 'body'), '# Plan\n\nbody');
  assert.equal(markdownFile('', 'body'), '# Untitled\n\nbody');
  assert.equal(plainTextFile('Plan', 'body'), 'Plan\n\nbody');
});

test('the HTML document escapes the title, forbids scripts and has a printable variant', () => {
  const title = '<script>alert(1)</script> & "Q"';
  for (const print of [false, true]) {
    const doc = htmlDocument(title, '<div>safe</div>', { print });
    assert.equal(doc.match(/<script/gi), null, 'no script element, the title included');
    assert.match(doc, /<meta http-equiv="Content-Security-Policy" content="default-src 'none';[^"]*">/);
    assert.match(doc, /<title>&lt;script&gt;alert\(1\)&lt;\/script&gt; &amp; &quot;Q&quot;<\/title>/);
    assert.match(doc, /<h1>&lt;script&gt;/);
    assert.match(doc, /<meta charset="utf-8">/);
    assert.ok(doc.includes('<div>safe</div>'));
    assert.equal(/border-bottom:1px solid #eee/.test(doc), !print, 'the heading rule only on screen');
    assert.equal(/@media print/.test(doc), print, 'the print rule only in the printable copy');
  }
});

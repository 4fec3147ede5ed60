import { test } from 'node:test';
import assert from 'node:assert/strict';
import { renderMarkdown, escMd, _looksLikeHtml } from '../../www/notes/markdown.js';
import { isColourValue, cleanStyle, safeHref } from '../../www/core/safe-html.js';

const TAGS = new Set(['p', 'br', 'hr', 'h1', 'h2', 'h3', 'ul', 'li', 'blockquote', 'div', 'span', 'strong', 'em', 'code', 'input']);
const ATTRS = new Set(['class', 'style', 'type', 'checked', 'data-line', 'data-title', 'contenteditable']);

/** Every tag is the renderer's own with listed attributes, and no raw markup is left in the text. */
function assertOnlyOwnMarkup(html, what) {
  const rest = html.replace(/<(\/?)([a-zA-Z0-9]+)((?:\s+[a-z-]+(?:="[^"]*")?)*)\s*>/g, (_m, _close, tag, attrs) => {
    assert.ok(TAGS.has(tag), `${what}: element <${tag}> in ${html}`);
    for (const [, name, value = ''] of attrs.matchAll(/([a-z-]+)(?:="([^"]*)")?/g)) {
      assert.ok(ATTRS.has(name), `${what}: attribute ${name} in ${html}`);
      assert.ok(!/javascript:|url\(/i.test(value), `${what}: ${name}="${value}"`);
      if (name === 'style') assert.match(value, /^color:(#[0-9a-f]{3,8}|[a-z]+|rgba?\([\d., ]+\))$/i, what);
    }
    return '';
  });
  assert.ok(!/[<>"]/.test(rest), `${what}: raw markup left in ${JSON.stringify(rest)}`);
}

const HOSTILE = [
  ['a script element', '<script>window.__hit=1</script>'],
  ['an image with onerror', '<img src=x onerror="window.__hit=1">'],
  ['an svg with onload', '<svg onload="window.__hit=1"><circle/></svg>'],
  ['markup in a colour run', '{c:#e04040}<img src=x onerror=alert(1)>{/c}'],
  ['a colour run with a bad colour', '{c:red"onmouseover="x}boom{/c}'],
  ['markup in inline code', '`<script>alert(1)</script>`'],
  ['markup in bold', '**<b onclick="x()">b</b>**'],
  ['markup in italic', '*<i onmouseover=x>i</i>*'],
  ['a span colour holding a quote', '<span style="color:red" onclick="x()">t</span>'],
  ['a span colour breaking out of its quotes', '<span style="color:red;"x="1">t</span>'],
  ['a span colour with url(javascript:)', '<span style="color:url(javascript:alert(1))">t</span>'],
  ['a span colour with expression', '<span style="color:expression(alert(1))">t</span>'],
  ['a note link breaking out of its attribute', '[[x" onclick="window.__hit=1]]'],
  ['a note link holding markup', '[[<img src=x onerror=alert(1)>]]'],
  ['a javascript link in text', '[click](javascript:alert(1)) <a href="javascript:alert(1)">a</a>'],
  ['entities', '&lt;script&gt; &#60;img&#62; &amp;'],
];

test('hostile lines stay text in every block form: only the renderer\'s elements, no handlers, no script URLs', () => {
  const forms = [(s) => s, (s) => `# ${s}`, (s) => `- [ ] ${s}`, (s) => `- [x] ${s}`, (s) => `> ${s}`,
    (s) => `> [!danger] ${s}`, (s) => `- ${s}`, (s) => `* ${s}`];
  for (const [what, line] of HOSTILE) {
    assertOnlyOwnMarkup(escMd(line), `escMd: ${what}`);
    for (const form of forms) assertOnlyOwnMarkup(renderMarkdown(form(line)), `${form('…')}: ${what}`);
  }
  assertOnlyOwnMarkup(renderMarkdown(HOSTILE.map(([, l]) => l).join('\n')), 'all lines together');
});

test('a note link keeps its title in an escaped data-title; colour spans keep colour values only', () => {
  assert.equal(escMd('see [[Q&A]]'), 'see <span class="note-link" data-title="Q&amp;A">Q&amp;A</span>');
  assert.equal(escMd('[[x" onclick="y]]'), '<span class="note-link" data-title="x&quot; onclick=&quot;y">x&quot; onclick=&quot;y</span>');
  const cases = [
    ['a hex run', '{c:#E04040}red{/c}', '<span style="color:#E04040">red</span>'],
    ['a run is not formatted further', '{c:#abc}**b**{/c}', '<span style="color:#abc">**b**</span>'],
    ['the older span form', '<span style="color:#4080d8">blue</span>', '<span style="color:#4080d8">blue</span>'],
    ['the older span form with rgb()', '<span style="color: rgb(1, 2, 3);">x</span>', '<span style="color:rgb(1, 2, 3)">x</span>'],
    ['a span with url() stays text', '<span style="color:url(javascript:x)">t</span>',
      '&lt;span style=&quot;color:url(javascript:x)&quot;&gt;t&lt;/span&gt;'],
    ['a span with another attribute stays text', '<span style="color:red" id="a">t</span>',
      '&lt;span style=&quot;color:red&quot; id=&quot;a&quot;&gt;t&lt;/span&gt;'],
  ];
  for (const [what, input, want] of cases) assert.equal(escMd(input), want, what);
});

test('inline markup applies in a fixed order', () => {
  const cases = [
    ['code', 'a `b` c', 'a <code>b</code> c'],
    ['bold before italic', '**b** *i*', '<strong>b</strong> <em>i</em>'],
    ['bold holding a single asterisk is not bold', '**a*b**', '*<em>a</em>b**'],
    ['single asterisks inside code still make italics', '`a*b*c`', '<code>a<em>b</em>c</code>'],
    ['a backtick pair with nothing inside stays', 'a `` b', 'a `` b'],
    ['escaping comes before markup', '**<b>**', '<strong>&lt;b&gt;</strong>'],
    ['a link after bold', '[[**x**]]', '<span class="note-link" data-title="x"><strong>x</strong></span>'],
    ['a colour run comes back last', '{c:#fff}*a*{/c} *b*', '<span style="color:#fff">*a*</span> <em>b</em>'],
  ];
  for (const [what, input, want] of cases) assert.equal(escMd(input), want, what);
});

test('each line takes the first block rule that matches', () => {
  const cases = [
    ['empty content', '', '<p class="notes-empty">Empty note</p>'],
    ['an unticked item', '- [ ] milk', '<div class="notes-check-item"><input type="checkbox" data-line="0"><span class="notes-check-text">milk</span></div>'],
    ['a ticked item', 'x\n- [x] eggs', '<p>x</p><div class="notes-check-item done"><input type="checkbox" data-line="1" checked><span class="notes-check-text">eggs</span></div>'],
    ['an item mark at the end of a line is a bullet showing its brackets', '- [ ]', '<ul><li>[ ]</li></ul>'],
    ['a capital X is a bullet', '- [X] a', '<ul><li>[X] a</li></ul>'],
    ['headings', '# a\n## b\n### c', '<h1>a</h1><h2>b</h2><h3>c</h3>'],
    ['four hashes make a paragraph', '#### d', '<p>#### d</p>'],
    ['a hash right before text makes a paragraph', '#tag', '<p>#tag</p>'],
    ['a callout in any case', '> [!WARNING] careful', '<div class="notes-callout warning"><span class="notes-callout-icon" contenteditable="false"></span><div class="notes-callout-text">careful</div></div>'],
    ['a callout without a space', '> [!tip]go', '<div class="notes-callout tip"><span class="notes-callout-icon" contenteditable="false"></span><div class="notes-callout-text">go</div></div>'],
    ['an unknown callout is a quotation', '> [!note] x', '<blockquote>[!note] x</blockquote>'],
    ['a rule', '---', '<hr>'],
    ['a rule with more hyphens', '-----', '<hr>'],
    ['hyphens with a space are no rule', '--- ', '<p>--- </p>'],
    ['bullets form one list', '- a\n* b', '<ul><li>a</li><li>b</li></ul>'],
    ['any other line closes the list', '- a\ntext\n- b', '<ul><li>a</li></ul><p>text</p><ul><li>b</li></ul>'],
    ['a blank line is a break and closes the list', '- a\n   \nb', '<ul><li>a</li></ul><br><p>b</p>'],
    ['carriage returns are dropped', 'a\r\nb', '<p>a</p><p>b</p>'],
    ['no numbered lists', '1. one', '<p>1. one</p>'],
  ];
  for (const [what, input, want] of cases) assert.equal(renderMarkdown(input), want, what);
});

test('content is HTML when a "<" followed by a letter has a ">" after it', () => {
  const cases = [
    ['empty', '', false],
    ['plain text', 'just words', false],
    ['less-than followed by a space or a digit', 'a < b and 3<4 > 2', false],
    ['a bold tag', 'x <b>y</b>', true],
    ['a letter after "<" with no ">" after it', 'a > b <c', false],
    ['a closing bracket only before', '> quote <x', false],
    ['a div', '<div>a</div>', true],
    ['not text', null, false],
  ];
  for (const [what, input, want] of cases) assert.equal(_looksLikeHtml(input), want, what);
});

test('stored styles keep colour values and links keep web and mail addresses only', () => {
  const colours = [['#e04040', true], ['rgb(1, 2, 3)', true], ['rgba(255,230,80,0.35)', true], ['red', true],
    ['url(javascript:x)', false], ['expression(alert(1))', false], ['red;background:url(x)', false], ['"red"', false]];
  for (const [v, want] of colours) assert.equal(isColourValue(v), want, v);
  assert.equal(cleanStyle('color: red; background-color: rgba(255, 230, 80, 0.35); position: fixed; background: url(x)'),
    'color: red; background-color: rgba(255, 230, 80, 0.35)');
  assert.equal(cleanStyle('color: url(javascript:alert(1))'), '');
  const hrefs = [['https://example.com/a?b', 'https://example.com/a?b'], ['mailto:a@b.c', 'mailto:a@b.c'],
    ['javascript:alert(1)', null], [' JavaScript:alert(1)', null], ['data:text/html,x', null], ['//evil.com', null], ['http://', null]];
  for (const [v, want] of hrefs) assert.equal(safeHref(v), want, v);
});

// No note runs code: hostile HTML content is inert in the editor, the read view and the list's
// preview; the editor's own markup survives a load and a save; links open outside the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { notePage, openNotes, openPage, storedPages } from './notes-fixture.js';

const b = useBrowser();

const HOSTILE = [
  '<script>window.__hit="script"</script>',
  '<img src=x onerror="window.__hit=\'img\'">',
  '<svg onload="window.__hit=\'svg\'"><circle r="3"/></svg>',
  '<div onclick="window.__hit=\'div\'" onmouseover="window.__hit=\'over\'" style="position:fixed;inset:0;background:url(javascript:1)">cover</div>',
  '<a href="javascript:window.__hit=\'link\'">js link</a><a href="https://example.com/x" target="_self">web link</a>',
  '<iframe srcdoc="<script>parent.__hit=1</script>"></iframe><object data="x"></object><embed src="x">',
  '<span style="color:url(javascript:alert(1))">bad colour</span><span style="color:#E04040">ok colour</span>',
  '<input type="text" value="field" autofocus onfocus="window.__hit=\'focus\'"><input type="image" src=x onerror="window.__hit=1">',
  '<details open ontoggle="window.__hit=\'toggle\'"><summary>s</summary></details>',
  '<form action="javascript:alert(1)"><button formaction="javascript:alert(1)">b</button></form>',
  '<math><mtext><table><mglyph><style><img src=x onerror="window.__hit=\'mxss\'">',
  '<noscript><p title="</noscript><img src=x onerror=window.__hit=\'noscript\'>">',
  '<div class="overlay open note-chk" data-done="maybe" contenteditable="true" id="toast-box">classes</div>',
];
const EDITOR_MARKUP = '<h1>Top</h1><div class="p-large">Large <b>bold</b> <i>it</i> <strike>gone</strike> <code>c</code></div>'
  + '<div class="p-small">small</div><ul><li>one</li></ul><blockquote>q</blockquote><span style="color: rgb(224, 64, 64);">red</span>'
  + '<span style="background-color: rgba(255, 230, 80, 0.35);">lit</span>'
  + '<div class="note-chk" data-done="true"><input type="checkbox" contenteditable="false" checked=""><span class="note-chk-text">done</span></div>';

const ALLOWED = new Set(['B', 'STRONG', 'I', 'EM', 'S', 'STRIKE', 'DEL', 'U', 'CODE', 'H1', 'H2', 'H3', 'DIV', 'P', 'PRE', 'HR', 'UL', 'LI', 'BLOCKQUOTE', 'SPAN', 'BR', 'INPUT', 'A']);

/** What a surface holds outside the allow-list, and whether the sentinel fired. */
function inspect(page, sel) {
  return page.evaluate(([s, allowed]) => {
    const root = document.querySelector(s);
    const bad = [];
    for (const el of root.querySelectorAll('*')) {
      if (!allowed.includes(el.tagName)) bad.push(el.tagName);
      for (const a of el.attributes) {
        if (/^on/i.test(a.name) || /javascript:|url\(/i.test(a.value)) bad.push(`${el.tagName}[${a.name}=${a.value}]`);
        if (a.name === 'id' || a.name === 'srcdoc' || a.name === 'src') bad.push(`${el.tagName}[${a.name}]`);
        if (a.name === 'class' && /overlay|open/.test(a.value)) bad.push(`class ${a.value}`);
        if (a.name === 'contenteditable' && a.value !== 'false') bad.push('contenteditable');
      }
      if (el.tagName === 'INPUT' && el.type !== 'checkbox') bad.push('input ' + el.type);
    }
    return { hit: globalThis.__hit ?? null, bad, found: !!root };
  }, [sel, [...ALLOWED]]);
}

test('hostile HTML content stays inert in the editor, the read view and the list preview', async () => {
  const pages = HOSTILE.map((content, i) => notePage(`h${i}`, { title: `Hostile ${i}`, content }, 1));
  const { page, errors } = await openNotes(b, { pages });
  for (let i = 0; i < HOSTILE.length; i++) {
    await openPage(page, `h${i}`);
    await page.clock.runFor(100);
    assert.deepEqual(await inspect(page, '#note-content-input'), { hit: null, bad: [], found: true }, `editor ${i}`);
    await page.hover('#note-content-input');
    await page.evaluate(() => toggleNoteViewMode());
    assert.deepEqual(await inspect(page, '#note-render-view'), { hit: null, bad: [], found: true }, `read view ${i}`);
    const box = await page.locator('#note-body').boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + 120);
    await page.evaluate(() => toggleNoteViewMode());
  }
  assert.deepEqual(await inspect(page, '#notes-list'), { hit: null, bad: [], found: true }, 'list');
  assert.equal(await page.locator('.nl-row[data-id="h0"] .nl-preview').textContent(), 'Empty note', 'script text is no preview');
  assert.equal(await page.locator('.nl-row[data-id="h3"] .nl-preview').textContent(), 'cover');
  // Let any late handler or timer run before the verdict.
  await page.clock.runFor(2000);
  assert.equal(await page.evaluate(() => globalThis.__hit ?? null), null);
  assert.deepEqual(errors, []);
});

test('the editor\'s own markup survives a load and a save unchanged', async () => {
  const { page } = await openNotes(b, { pages: [notePage('m', { content: EDITOR_MARKUP })] });
  await openPage(page, 'm');
  assert.equal(await page.evaluate(() => document.getElementById('note-content-input').innerHTML), EDITOR_MARKUP);
  await page.evaluate(() => flushNoteSave());
  assert.equal((await storedPages(page))[0].content, EDITOR_MARKUP);
  await page.evaluate(() => toggleNoteViewMode());
  assert.equal(await page.evaluate(() => document.getElementById('note-render-view').innerHTML), EDITOR_MARKUP);
});

test('a plain page\'s hostile lines stay text, and its note links and web links work without script', async () => {
  // Plain content holds no "<" directly followed by a letter (that would make it HTML).
  const content = ['[[Q&A]] and [[x" onclick="window.__hit=1]]', '{c:#e04040}< img src=x onerror="window.__hit=2">{/c}',
    '**< svg onload=window.__hit=3>** `&lt;b&gt;` {c:red" onclick="x}t{/c}'].join('\n');
  const html = '<div>see <a href="https://example.com/page">the site</a> and <span class="note-link" data-title="Q&amp;A">Q&amp;A</span></div>';
  const { page, errors } = await openNotes(b, { pages: [notePage('plain', { content }, 2), notePage('html', { content: html }, 1)] });
  await page.evaluate(() => {
    globalThis.__opened = [];
    globalThis.__byTitle = [];
    globalThis.open = (u) => void globalThis.__opened.push(u);
    globalThis.openNoteByTitle = (t) => void globalThis.__byTitle.push(t);
  });
  await openPage(page, 'plain');
  await page.evaluate(() => toggleNoteViewMode());
  for (const sel of ['#note-render-view', '#notes-list']) assert.deepEqual(await inspect(page, sel), { hit: null, bad: [], found: true }, sel);
  await page.click('#note-render-view .note-link >> nth=0');
  await page.click('#note-render-view .note-link >> nth=1');
  // The page turns HTML at its first save; its links keep their titles.
  await page.evaluate(() => toggleNoteViewMode());
  await page.evaluate(() => flushNoteSave());
  await openPage(page, 'html');
  await page.click('#note-content-input .note-link');
  await page.click('#note-content-input a', { modifiers: ['Control'] });
  await page.evaluate(() => toggleNoteViewMode());
  await page.click('#note-render-view a');
  assert.deepEqual(await page.evaluate(() => globalThis.__byTitle), ['Q&A', 'x" onclick="window.__hit=1', 'Q&A']);
  assert.deepEqual(await page.evaluate(() => globalThis.__opened), ['https://example.com/page', 'https://example.com/page']);
  assert.equal(await page.evaluate(() => location.pathname), '/');
  await openPage(page, 'plain');
  await page.click('#note-content-input .note-link >> nth=0');
  assert.deepEqual((await page.evaluate(() => globalThis.__byTitle)).at(-1), 'Q&A', 'a link kept after the page turned HTML');
  assert.equal(await page.evaluate(() => globalThis.__hit ?? null), null);
  assert.deepEqual(errors, []);
});

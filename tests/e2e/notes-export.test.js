// Exporting a page: the sheet, the downloaded files and the printable copy.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { notePage, openNotes, toasts } from './notes-fixture.js';

const b = useBrowser();

const CHECKLIST = [
  '<h2>Plan</h2><div>Buy <b>milk</b> and <i>eggs</i></div>',
  '<div class="note-chk" data-done="true"><input type="checkbox" contenteditable="false" checked=""><span class="note-chk-text">Call Sam</span></div>',
  '<div class="note-chk" data-done="false"><input type="checkbox" contenteditable="false"><span class="note-chk-text">\u200BBook flights</span></div>',
  '<ul><li>one</li></ul>',
].join('');
const HOSTILE = '<div>hi<script>window.__ran = 1</script><img src="x" onerror="window.__ran = 2"><a href="javascript:alert(1)" onclick="x()">link</a><iframe srcdoc="<script>parent.__ran=3</script>"></iframe></div>';

/** Picks a format in the export sheet of the open page and returns the download's name and text. */
async function download(page, label) {
  await page.click('#note-editor [aria-label="Export note"]');
  await page.waitForSelector('#note-export-overlay.open');
  const [file] = await Promise.all([page.waitForEvent('download'), page.click(`.notes-export-opt:has-text("${label}")`)]);
  await page.clock.runFor(400);
  const chunks = [];
  for await (const c of await file.createReadStream()) chunks.push(c);
  return [file.suggestedFilename(), Buffer.concat(chunks).toString('utf8')];
}

test('the sheet downloads Markdown with checkbox lines and plain text, named after the title', async () => {
  const { page, errors } = await openNotes(b, { pages: [notePage('a', { title: 'Trip: Lisbon/Porto!', content: CHECKLIST })], open: 'a' });
  await page.click('#note-editor [aria-label="Export note"]');
  await page.waitForSelector('#note-export-overlay.open');
  assert.equal(await page.textContent('#notes-export-title'), 'Export Note');
  assert.deepEqual(await page.$$eval('.notes-export-label', (els) => els.map((el) => el.textContent)), ['Markdown (.md)', 'Plain Text (.txt)', 'HTML (.html)', 'PDF (.pdf)']);
  await page.click('#note-export-overlay .modal-x');
  await page.clock.runFor(400);

  const cases = [
    ['Markdown', 'Trip LisbonPorto.md', '# Trip: Lisbon/Porto!\n\n## Plan\n\nBuy **milk** and _eggs_\n- [x] Call Sam\n- [ ] Book flights\n- one'],
    ['Plain Text', 'Trip LisbonPorto.txt', 'Trip: Lisbon/Porto!\n\nPlan\nBuy milk and eggs\n[x] Call Sam\n[ ] Book flights\none'],
  ];
  for (const [label, name, text] of cases) {
    assert.deepEqual(await download(page, label), [name, text], label);
  }
  assert.deepEqual((await toasts(page)).filter((t) => t.startsWith('Exported')), ['Exported as Trip LisbonPorto.md', 'Exported as Trip LisbonPorto.txt']);
  assert.deepEqual(errors, []);
});

test('HTML and the printable copy carry sanitised content, an escaped title and a policy against scripts', async () => {
  const pages = [
    notePage('h', { title: '<script>alert(1)</script>', content: HOSTILE }, 2),
    notePage('p', { title: 'Plain', content: 'line one\n- [ ] item\n**bold** [[Plain]]' }, 1),
  ];
  const { page, errors } = await openNotes(b, { pages, open: 'h' });
  const [name, doc] = await download(page, 'HTML');
  assert.equal(name, 'scriptalert1script.html');
  assert.doesNotMatch(doc, /<script|onerror|onclick|javascript:|<iframe|<img/i);
  assert.match(doc, /<title>&lt;script&gt;alert\(1\)&lt;\/script&gt;<\/title>/);
  assert.match(doc, /<meta http-equiv="Content-Security-Policy" content="default-src 'none';/);
  assert.ok(doc.includes('<body>\n<h1>&lt;script&gt;alert(1)&lt;/script&gt;</h1>\n<div>hi<a>link</a></div>\n</body>'), doc);

  await page.click('.nl-row[data-id="p"]');
  await page.waitForSelector('#note-editor[data-id="p"]');
  const [, plain] = await download(page, 'HTML');
  assert.match(plain, /<p>line one<\/p><div class="notes-check-item"><input type="checkbox" data-line="1"><span class="notes-check-text">item<\/span><\/div><p><strong>bold<\/strong> <span class="note-link" data-title="Plain">Plain<\/span><\/p>/, 'plain content keeps its lines');

  await page.click('.nl-row[data-id="h"]');
  await page.waitForSelector('#note-editor[data-id="h"]');
  await page.click('#note-editor [aria-label="Export note"]');
  const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('.notes-export-opt:has-text("PDF")')]);
  await page.clock.runFor(400);
  const printed = await popup.evaluate(() => ({ html: document.documentElement.outerHTML, opener: window.opener, ran: window.__ran ?? null }));
  assert.deepEqual([printed.opener, printed.ran], [null, null], 'no way back to the planner, nothing ran');
  assert.doesNotMatch(printed.html, /<script|onerror|javascript:|<iframe/i);
  assert.match(printed.html, /Content-Security-Policy/);
  assert.match(printed.html, /@media print/);
  assert.equal(await page.evaluate(() => window.__ran ?? null), null);

  await page.evaluate(() => {
    window.open = () => null;
  });
  await page.evaluate(() => {
    openNoteExportMenu('h');
    exportNote('pdf');
    openNoteExportMenu('no-such-page');
  });
  await page.clock.runFor(10_000);
  const said = await toasts(page);
  assert.ok(said.includes('Please allow popups for PDF export'), said.join(' | '));
  assert.ok(said.includes('Note not found'), said.join(' | '));
  assert.deepEqual(errors, []);
});

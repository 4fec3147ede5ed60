// Page extras: planner tags on a page, the page icon, and pages made from templates.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { notePage, openNotes, openPage, storedPages } from './notes-fixture.js';

const b = useBrowser();
const stored = async (page, id) => (await storedPages(page)).find((p) => p.id === id);
const TAGS = [
  { id: 'tg-work', name: 'Work', color: '#2e4d7a', emoji: '💼' },
  { id: 'tg-odd', name: '<b>Odd</b>', color: 'not-a-colour' },
];
const setTags = (page, tags) => page.evaluate((t) => {
  S.tags = t;
  save();
}, tags);
/** An icon's markup as the page serialises it once drawn. */
const iconMarkup = (page, id, size) => page.evaluate(([i, n]) => {
  const box = document.createElement('div');
  box.innerHTML = _getNoteIconSvg(i, n);
  return box.innerHTML;
}, [id, size]);
const chips = (page) => page.$$eval('#note-tags-row .ne-tag-chip', (els) => els.map((el) => [el.dataset.tag, el.querySelector('.ne-tag-name').textContent]));
const menu = (page) => page.$$eval('.notes-pop-tags .notes-pop-item', (els) => els.map((el) => [el.textContent.replace('✓', '').trim(), el.getAttribute('aria-checked')]));

test('tags of a page: the picker stays open for several choices, a second choice removes, "×" removes, the caret stays', async () => {
  const { page, errors } = await openNotes(b, { pages: [notePage('a', { content: '<div>hello</div>', tags: ['tg-gone', 'tg-work'] })], open: 'a' });
  await setTags(page, TAGS);
  await page.evaluate(() => renderNotes());
  assert.deepEqual(await chips(page), [['tg-work', 'Work']], 'an id without a tag is skipped');
  assert.equal(await page.textContent('#note-tag-add'), 'Tag');
  assert.equal(await page.$eval('.ne-tag-chip', (el) => el.style.backgroundColor), 'rgb(46, 77, 122)');

  await page.click('#note-content-input');
  await page.keyboard.press('End');
  const before = (await stored(page, 'a')).updatedAt;
  await page.click('#note-tag-add');
  assert.deepEqual(await menu(page), [['💼Work', 'true'], ['<b>Odd</b>', 'false']], 'every planner tag, as text, the page’s marked');

  const steps = [
    ['Odd', ['tg-gone', 'tg-work', 'tg-odd'], [['tg-work', 'Work'], ['tg-odd', '<b>Odd</b>']]],
    ['Odd', ['tg-gone', 'tg-work'], [['tg-work', 'Work']]],
    ['Work', ['tg-gone'], []],
  ];
  for (const [name, want, shown] of steps) {
    await page.click(`.notes-pop-tags .notes-pop-item:has-text("${name}")`);
    assert.deepEqual((await stored(page, 'a')).tags, want, `after ${name}`);
    assert.deepEqual(await chips(page), shown, `chips after ${name}`);
    assert.equal(await page.locator('.notes-pop-tags').count(), 1, 'the picker opens again');
  }
  assert.equal(await page.$eval('.notes-pop-tags [data-tag="tg-odd"] .notes-pop-dot', (el) => el.style.backgroundColor), 'rgb(68, 68, 68)', 'no colour: #444');
  assert.ok((await stored(page, 'a')).updatedAt > before, 'the change stamps the page');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'note-content-input', 'the editor keeps the focus');

  await page.click('.notes-pop-tags .notes-pop-item:has-text("Work")');
  await page.click('.ne-tag-chip[data-tag="tg-work"] .ne-tag-x');
  assert.deepEqual((await stored(page, 'a')).tags, ['tg-gone']);
  assert.equal(await page.locator('.notes-pop-tags').count(), 0, '"×" leaves the picker closed');
  assert.equal(await page.textContent('#note-tag-add'), 'Add tag');

  await page.click('#note-tag-add');
  await page.mouse.click(600, 700);
  assert.equal(await page.locator('.notes-pop-tags').count(), 0, 'a press outside closes the picker');

  await setTags(page, []);
  await page.click('#note-tag-add');
  assert.equal(await page.textContent('.notes-pop-tags'), 'No tags yet. Create one in the planner.');
  assert.deepEqual(errors, []);
});

test('the page icon: a grid of twenty, the choice saved without a new edit stamp and shown in the editor and the list', async () => {
  const { page, errors } = await openNotes(b, { pages: [notePage('a', { title: 'Alpha' })], open: 'a' });
  const doc = await iconMarkup(page, 'doc');
  assert.equal(await page.innerHTML('#note-icon-btn'), doc, 'no icon: the document icon');
  assert.equal(await iconMarkup(page, 'no-such-icon'), doc, 'an unknown id: the document icon');
  assert.equal(await page.locator('.nl-row[data-id="a"] .nl-icon').count(), 0, 'the list shows no icon until one is chosen');

  await page.click('#note-icon-btn');
  const cells = await page.$$eval('.notes-icon-grid .notes-icon-cell', (els) => els.map((el) => el.dataset.icon));
  assert.deepEqual(cells, ['doc', 'edit', 'bulb', 'people', 'cal', 'rocket', 'book', 'mark', 'target', 'brain', 'chat', 'pin', 'bolt', 'star', 'party', 'search', 'tool', 'leaf', 'puzzle', 'heart']);
  assert.equal(await page.$eval('.notes-icon-grid', (el) => getComputedStyle(el).gridTemplateColumns), '36px 36px 36px 36px 36px');

  const before = await stored(page, 'a');
  await page.click('.notes-icon-cell[data-icon="rocket"]');
  const after = await stored(page, 'a');
  assert.deepEqual([after.emoji, after.updatedAt], ['rocket', before.updatedAt]);
  assert.equal(await page.locator('.notes-icon-grid').count(), 0, 'choosing closes the grid');
  assert.equal(await page.innerHTML('#note-icon-btn'), await iconMarkup(page, 'rocket'));
  assert.equal(await page.innerHTML('.nl-row[data-id="a"] .nl-icon'), await iconMarkup(page, 'rocket', 13));

  await page.click('#note-icon-btn');
  assert.equal(await page.getAttribute('.notes-icon-cell.on', 'data-icon'), 'rocket');
  await page.mouse.click(600, 700);
  assert.equal(await page.locator('.notes-icon-grid').count(), 0, 'a click outside closes the grid');
  assert.deepEqual(errors, []);
});

test('a template makes a page dated on the day it is chosen, filed in the open folder, first in the list', async () => {
  const { page, errors } = await openNotes(b, { pages: [notePage('old', { folderId: 'work' })], folders: [{ id: 'work', name: 'Work', color: '#4080d8' }] });
  await page.evaluate(() => openNotesFolder('work'));
  await page.click('#notes-template-btn');
  const items = await page.$$eval('.notes-tpl-item', (els) => els.map((el) => [el.querySelector('.notes-tpl-name').textContent, el.querySelector('.notes-tpl-desc').textContent]));
  assert.deepEqual(items, [
    ['Blank Note', 'Start from scratch'], ['Meeting Notes', 'Agenda, attendees, action items'], ['Daily Journal', 'Reflect on your day'],
    ['Project Brief', 'Goals, timeline, deliverables'], ['Weekly Review', 'Review wins and plan ahead'],
  ]);
  await page.click('#notes-template-btn');
  assert.equal(await page.locator('.notes-pop-templates').count(), 0, 'a second press closes the menu');

  // The planner was opened on 4 March; the template is chosen after midnight.
  await page.clock.setSystemTime(new Date('2026-03-05T00:20:00-05:00'));
  const cases = [
    [2, 'Daily Journal', '## Thursday, March 5\n\n**Grateful for:**\n- \n\n**Accomplished:**\n- \n\n**Tomorrow\'s focus:**\n- \n'],
    [1, 'Meeting Notes', '## Meeting: \n**Date:** 3/5/2026\n**Attendees:** \n\n---\n\n### Agenda\n- \n\n### Discussion\n\n\n### Action Items\n- [ ] \n- [ ] \n'],
    [4, 'Weekly Review', '## Week of March 5\n\n### Wins\n- \n\n### Challenges\n- \n\n### Next Week Focus\n- [ ] \n- [ ] \n'],
    [0, '', ''],
  ];
  for (const [index, title, content] of cases) {
    await page.click('#notes-template-btn');
    await page.click(`.notes-tpl-item[data-index="${index}"]`);
    const [first] = await storedPages(page);
    const { id, createdAt, updatedAt, ...rest } = first;
    assert.deepEqual(rest, { folderId: 'work', title, content, type: 'text', tags: [], pinned: false, color: null }, title || 'blank');
    assert.ok(id && createdAt === updatedAt && createdAt.startsWith('2026-03-05T05:'), `${title}: created now`);
    assert.equal(await page.getAttribute('#note-editor', 'data-id'), id, 'opened');
    assert.equal(await page.getAttribute('#notes-list .nl-row >> nth=0', 'data-id'), id, 'first in the list');
    await page.clock.runFor(100);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'note-title-input', 'the title takes the focus');
  }
  await openPage(page, 'old');
  assert.deepEqual(errors, []);
});

// Tags in Chromium: the sidebar list and its counts, the tag manager (add, rename, recolour,
// delete), and the colour picker's placement.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { openTools, pauseClock, shootAll, storedTags, storedTasks, task, toasts } from './tools-fixture.js';

const b = useBrowser();

const TAGS = [
  { id: 'tg-work', name: 'Work', color: '#2e4d7a' },
  { id: 'tg-run', name: 'Run <img src=x onerror="window.__pwned=1">', color: '#7a5c2a', emoji: '🏃' },
  { id: 'tg-urgent', name: 'Urgent', color: '#7a3232' },
];
const TASKS = [
  task({ id: 'a', title: 'Report', startTime: '09:00', tags: ['tg-urgent', 'tg-work'] }),
  task({ id: 'b', title: 'Jog', startTime: '11:00', tags: ['tg-run', 'tg-run'] }),
  task({ id: 'c', title: 'Deleted', tags: ['tg-work'], _deleted: true }),
  task({ id: 'd', title: 'Plain' }),
  task({ id: 'e', title: 'Seed', date: null, someday: true, tags: ['tg-work'] }),
];

const sidebar = (page) => page.$$eval('#tags-list .sb-tag-row', (rows) => rows.map((r) => [
  r.querySelector('.sb-tag-label').textContent, r.querySelector('.sb-tag-count').textContent,
  r.querySelector('.tag-del')?.textContent ?? '',
]));

async function openManager(page, from = '#add-tag-btn') {
  await page.click(from);
  await page.waitForSelector('#tag-overlay.open:not(.closing)');
  // The dialog grows out of its button; chips only sit still once that has finished.
  await page.waitForFunction(() => document.querySelector('#tag-overlay .modal').getAnimations({ subtree: true }).every((a) => a.playState !== 'running'));
}

test('the sidebar counts the live tasks per tag in one pass and shows names as text', async () => {
  const { page, errors } = await openTools(b, { tasks: TASKS, tags: TAGS });
  assert.deepEqual(await sidebar(page), [
    ['All Tasks', '4', ''], ['Work', '2', '✕'], ['🏃Run <img src=x onerror="window.__pwned=1">', '1', '✕'], ['Urgent', '1', '✕'],
  ]);
  assert.equal(await page.$$eval('#tags-list img', (els) => els.length), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  // Every render redraws the counts.
  await page.evaluate(() => {
    S.tasks.find((t) => t.id === 'd').tags = ['tg-urgent'];
    render();
  });
  assert.equal((await sidebar(page))[3][1], '2');
  await page.click('#tags-list .sb-tag-row[data-id="tg-work"] [data-act="edit"]');
  await page.waitForSelector('#tag-overlay.open');
  assert.deepEqual(errors, []);
});

test('adding a tag needs a name; the emoji keeps at most two visible characters; the colour comes from the picker', async () => {
  const { page, errors } = await openTools(b, { tasks: TASKS, tags: TAGS });
  await openManager(page);
  const swatches = await page.evaluate(() => getThemeSwatches());
  assert.equal(await page.$eval('#tag-new-color', (el) => el.style.getPropertyValue('--c')), swatches[0], 'the first theme colour');
  assert.deepEqual(await page.$$eval('#tag-overlay .tm-label', (els) => els.map((e) => e.textContent)), ['New Tag Name', 'Color', 'Emoji (optional)']);
  assert.equal(await page.getAttribute('#tag-new-name', 'placeholder'), 'e.g. Work, Fitness…');

  await page.fill('#tag-new-name', '   ');
  await page.click('.tag-add-btn');
  assert.deepEqual(await toasts(page), ['Enter a tag name']);
  assert.equal((await storedTags(page)).length, 3);

  // Skin tones, flags and families are one character each; nothing is cut in half.
  const emojiCases = [['👍🏽🎉x', '👍🏽🎉'], ['🇫🇷🇩🇪🇮🇹', '🇫🇷🇩🇪'], ['👨‍👩‍👧‍👦xy', '👨‍👩‍👧‍👦x'], ['abc', 'ab'], ['🌿', '🌿']];
  for (const [typed, kept] of emojiCases) {
    await page.fill('#tag-new-emoji', typed);
    assert.equal(await page.inputValue('#tag-new-emoji'), kept, typed);
  }
  await page.fill('#tag-new-emoji', '🧘🏻‍♀️🌿');
  await page.click('#tag-new-color');
  await page.waitForSelector('#tag-cp:not([hidden])');
  await page.click(`#tag-cp [data-color="${swatches[5]}"]`);
  assert.equal(await page.isHidden('#tag-cp'), true, 'choosing closes the picker');
  await page.fill('#tag-new-name', '  Yoga <b>flow</b>  ');
  await page.click('.tag-add-btn');
  const added = (await storedTags(page)).at(-1);
  assert.deepEqual({ ...added, id: typeof added.id }, { id: 'string', name: 'Yoga <b>flow</b>', color: swatches[5], emoji: '🧘🏻‍♀️🌿' });
  assert.deepEqual((await toasts(page)).at(-1), 'Tag "Yoga <b>flow</b>" added!');
  assert.deepEqual([await page.inputValue('#tag-new-name'), await page.inputValue('#tag-new-emoji')], ['', '']);
  assert.equal(await page.$eval('#tag-new-color', (el) => el.style.getPropertyValue('--c')), swatches[0], 'the chip is reset');
  assert.deepEqual((await sidebar(page)).at(-1), ['🧘🏻‍♀️🌿Yoga <b>flow</b>', '0', '✕']);
  assert.equal(await page.$$eval('#tag-mgmt-list .tag-row', (els) => els.length), 4);
  assert.deepEqual(errors, []);
});

test('a rename is saved when committed, trimmed; a blank one is refused and the old name returns', async () => {
  const { page } = await openTools(b, { tasks: TASKS, tags: TAGS });
  await openManager(page);
  const field = '#tag-mgmt-list .tag-name-input[data-id="tg-work"]';
  await page.fill(field, '  Deep work');
  assert.equal((await storedTags(page))[0].name, 'Work', 'nothing is saved while typing');
  await page.type(field, '  ');
  await page.press(field, 'Enter');
  assert.equal((await storedTags(page))[0].name, 'Deep work');
  assert.equal(await page.inputValue(field), 'Deep work');
  assert.equal((await sidebar(page))[1][0], 'Deep work');

  await page.fill(field, '   ');
  await page.click('#tag-modal-title');
  assert.equal((await storedTags(page))[0].name, 'Deep work');
  assert.equal(await page.inputValue(field), 'Deep work', 'the old name returns');
  assert.deepEqual(await toasts(page), ['Enter a tag name']);
});

test('recolouring changes every block of the tag at once; one picker at a time; a click outside closes it', async () => {
  const { page, errors } = await openTools(b, { tasks: TASKS, tags: TAGS });
  await openManager(page);
  const swatches = await page.evaluate(() => getThemeSwatches());
  const chip = (id) => `#tag-mgmt-list [data-cp="tag:${id}"]`;
  await page.click(chip('tg-urgent'));
  assert.deepEqual(await page.$$eval('#tag-cp .tag-cp-sw', (els) => [els.length, els.filter((e) => e.classList.contains('on')).length]), [16, 0]);
  await page.click('#tag-new-color');
  assert.equal(await page.getAttribute('#tag-cp', 'data-for'), 'new', 'opening one picker closes the other');
  await page.click('#tag-modal-title');
  assert.equal(await page.isHidden('#tag-cp'), true, 'a click outside closes it');

  await page.click(chip('tg-urgent'));
  await page.click(`#tag-cp [data-color="${swatches[3]}"]`);
  assert.equal((await storedTags(page)).find((t) => t.id === 'tg-urgent').color, swatches[3]);
  assert.equal(await page.$eval('.day-col .tblock[data-id="a"]', (el) => el.style.getPropertyValue('--c')), swatches[3], 'the block follows');
  await page.click(chip('tg-urgent'));
  assert.equal(await page.$eval('#tag-cp .tag-cp-sw.on', (el) => el.dataset.color), swatches[3], 'the current colour is marked');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('tag-overlay').classList.contains('open'));
  assert.equal(await page.isHidden('#tag-cp'), true, 'closing the dialog closes its picker');
  assert.deepEqual(errors, []);
});

test('delete asks "Sure?" for 3 s in the manager and the sidebar alike; a second press takes the tag off every task', async () => {
  const { page, errors } = await openTools(b, { tasks: TASKS, tags: TAGS });
  await openManager(page);
  await pauseClock(page);
  const delButtons = () => page.$$eval('.tag-del[data-id="tg-urgent"]', (els) => els.map((e) => e.textContent));
  await page.click('#tag-mgmt-list .tag-del[data-id="tg-urgent"]');
  assert.deepEqual(await delButtons(), ['Sure?', 'Sure?']);
  await page.evaluate(() => render());
  assert.deepEqual(await delButtons(), ['Sure?', 'Sure?'], 'a re-render keeps the question');
  await page.clock.runFor(3000);
  assert.deepEqual(await delButtons(), ['✕', '✕'], 'after 3 s it is disarmed');
  assert.equal((await storedTags(page)).length, 3);

  await page.click('#tag-mgmt-list .tag-del[data-id="tg-urgent"]');
  await page.clock.runFor(2900);
  await page.click('#tag-mgmt-list .tag-del[data-id="tg-urgent"]');
  assert.deepEqual((await storedTags(page)).map((t) => t.id), ['tg-work', 'tg-run']);
  const a = (await storedTasks(page)).find((t) => t.id === 'a');
  assert.deepEqual(a.tags, ['tg-work']);
  assert.equal(a.updatedAt, TASKS[0].updatedAt, 'untagging stamps nothing');
  assert.equal(await page.$eval('.day-col .tblock[data-id="a"]', (el) => el.style.getPropertyValue('--c')), '#2e4d7a', 'the next tag colours the task');
  assert.deepEqual(await page.$$eval('#tag-mgmt-list .tag-row', (els) => els.map((e) => e.dataset.id)), ['tg-work', 'tg-run']);
  assert.equal((await sidebar(page)).length, 3);
  assert.deepEqual(await toasts(page), ['Tag deleted']);

  // From the sidebar, the same two presses.
  await page.keyboard.press('Escape');
  await page.clock.runFor(400);
  await page.hover('#tags-list .sb-tag-row[data-id="tg-run"]');
  await page.click('#tags-list .tag-del[data-id="tg-run"]');
  assert.equal(await page.textContent('#tags-list .tag-del[data-id="tg-run"]'), 'Sure?');
  await page.click('#tags-list .tag-del[data-id="tg-run"]');
  assert.deepEqual((await storedTags(page)).map((t) => t.id), ['tg-work']);
  assert.deepEqual((await storedTasks(page)).find((t) => t.id === 'b').tags, []);

  await openManager(page);
  await page.click('#tag-mgmt-list .tag-del[data-id="tg-work"]');
  await page.click('#tag-mgmt-list .tag-del[data-id="tg-work"]');
  assert.equal(await page.textContent('#tag-mgmt-list'), 'No tags yet.');
  assert.deepEqual(await sidebar(page), [['All Tasks', '4', '']]);
  assert.deepEqual(errors, []);
});

test('the picker sits 6 px above its chip, right-aligned, and goes below it at the window\'s top edge', async () => {
  const { page } = await openTools(b, { tasks: TASKS, tags: TAGS, viewport: { width: 900, height: 600 } });
  await openManager(page);
  const place = async (sel) => {
    await page.click(sel);
    await page.waitForSelector('#tag-cp:not([hidden])');
    await page.waitForFunction(() => document.getElementById('tag-cp').getAnimations().every((a) => a.playState !== 'running'));
    return page.evaluate((s) => {
      const c = document.querySelector(s).getBoundingClientRect();
      const p = document.getElementById('tag-cp').getBoundingClientRect();
      return { chip: { top: c.top, bottom: c.bottom, right: c.right }, picker: { top: p.top, bottom: p.bottom, left: p.left, right: p.right, width: p.width } };
    }, sel);
  };
  // The new tag's chip, low in the dialog: above.
  const low = await place('#tag-new-color');
  assert.equal(low.picker.width, 150);
  assert.ok(Math.abs(low.picker.bottom - (low.chip.top - 6)) < 0.5, JSON.stringify(low));
  assert.ok(Math.abs(low.picker.right - low.chip.right) < 0.5, JSON.stringify(low));
  // The first row's chip scrolled to the window's top: there is no room above, so below.
  await page.evaluate(() => {
    const m = document.querySelector('#tag-overlay .modal');
    m.style.marginTop = '0';
    document.getElementById('tag-overlay').style.alignItems = 'flex-start';
    document.getElementById('tag-overlay').style.paddingTop = '10px';
  });
  const high = await place('#tag-mgmt-list [data-cp="tag:tg-work"]');
  assert.ok(high.chip.top - 6 - 150 < 8, `the chip is near the top: ${JSON.stringify(high)}`);
  assert.ok(Math.abs(high.picker.top - (high.chip.bottom + 6)) < 0.5, JSON.stringify(high));
  assert.ok(high.picker.left >= 8, 'at least 8 px from the left edge');
  await shootAll(page, 'tags-manager-picker', async () => {
    await page.evaluate(() => {
      document.getElementById('tag-overlay').style.alignItems = '';
      document.getElementById('tag-overlay').style.paddingTop = '';
    });
    if (await page.isVisible('#tag-cp')) await page.click('#tag-modal-title');
    await page.click('#tag-mgmt-list [data-cp="tag:tg-run"]');
  });
});

test('opened from the editor, the manager lies above it, Escape closes it first and the editor\'s chips follow', async () => {
  const { page, errors } = await openTools(b, { tasks: TASKS, tags: TAGS });
  await page.evaluate(() => openTaskModal('a'));
  await page.waitForSelector('#task-overlay.open');
  await page.click('#task-overlay .tm-chip-add');
  await page.waitForSelector('#tag-overlay.open:not(.closing)');
  const top = await page.evaluate(() => {
    const r = document.querySelector('#tag-overlay .modal').getBoundingClientRect();
    return document.elementFromPoint(r.left + r.width / 2, r.top + 20)?.closest('.overlay')?.id;
  });
  assert.equal(top, 'tag-overlay');
  await page.fill('#tag-new-name', 'Errands');
  await page.click('.tag-add-btn');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('tag-overlay').classList.contains('open'));
  assert.equal(await page.evaluate(() => document.getElementById('task-overlay').classList.contains('open')), true, 'the editor stays');
  assert.deepEqual(await page.$$eval('#task-tag-chips .tm-chip', (els) => els.map((e) => e.textContent)), ['Work', '🏃Run <img src=x onerror="window.__pwned=1">', 'Urgent', 'Errands']);
  assert.deepEqual(errors, []);
});

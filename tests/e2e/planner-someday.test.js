// The someday list in Chromium: the view, the new seed, Schedule, and the dialog with Drop.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { TODAY, openTools, pauseClock, seed, shootAll, storedTasks, task, toasts } from './tools-fixture.js';

const b = useBrowser();

const SEEDS = [
  seed({ id: 's1', title: 'Sketch <b>logo</b> ideas', desc: 'for the spring launch', difficulty: 'hard', tags: ['tg-work', 'tg-creative'] }),
  task({ id: 'dated', title: 'Dentist', startTime: '15:00' }),
  seed({ id: 'gone', title: 'Deleted seed', _deleted: true }),
  seed({ id: 's2', title: 'Learn the cello', tags: ['tg-personal'] }),
  seed({ id: 's3', title: 'Plan a trip to Lisbon', desc: 'Maybe in autumn', difficulty: 'easy', moveCount: 3 }),
];

async function showSomeday(page) {
  await page.evaluate(() => setDesktopSomeday());
  await page.waitForSelector('.sd-view');
}

const viewItems = (page) => page.$$eval('.sd-item', (els) => els.map((el) => ({
  id: el.dataset.id,
  title: el.querySelector('.sd-item-title').textContent,
  desc: el.querySelector('.sd-item-desc')?.textContent ?? null,
  badge: el.querySelector('.qi-badge')?.textContent ?? null,
  pills: [...el.querySelectorAll('.sd-pill')].map((p) => [p.textContent, getComputedStyle(p).color, getComputedStyle(p).backgroundColor]),
  dot: getComputedStyle(el.querySelector('.sd-dot')).backgroundColor,
  markup: el.querySelectorAll('.sd-item-title b').length,
})));

test('the view lists the live seeds in list order with dot, texts, difficulty and solid tag pills; empty, it invites one', async () => {
  const { page, errors } = await openTools(b, { tasks: SEEDS });
  await showSomeday(page);
  assert.equal(await page.textContent('.sd-title'), 'Someday');
  assert.equal(await page.textContent('.sd-view .sd-sub'), 'Seeds, not commitments. No dates, no pressure.');
  const WHITE = 'rgb(255, 255, 255)';
  assert.deepEqual(await viewItems(page), [
    { id: 's1', title: 'Sketch <b>logo</b> ideas', desc: 'for the spring launch', badge: 'Hard', markup: 0, dot: 'rgb(46, 77, 122)',
      pills: [['Work', WHITE, 'rgb(46, 77, 122)'], ['Creative', WHITE, 'rgb(42, 96, 112)']] },
    { id: 's2', title: 'Learn the cello', desc: null, badge: null, markup: 0, dot: 'rgb(77, 107, 71)', pills: [['Personal', WHITE, 'rgb(77, 107, 71)']] },
    { id: 's3', title: 'Plan a trip to Lisbon', desc: 'Maybe in autumn', badge: 'Easy', markup: 0, dot: await page.evaluate(() => {
      const probe = document.createElement('span');
      probe.style.color = 'var(--text-3)';
      document.body.append(probe);
      const c = getComputedStyle(probe).color;
      probe.remove();
      return c;
    }), pills: [] },
  ]);
  assert.equal(await page.textContent('.sd-add'), '+ Add a seed', 'the add button stays under a full list');

  // A click on an item opens it in the editor.
  await page.click('.sd-item[data-id="s2"] .sd-item-title');
  await page.waitForSelector('#task-overlay.open');
  assert.equal(await page.inputValue('#task-title'), 'Learn the cello');
  await page.evaluate(() => closeModal('task-overlay'));

  await page.evaluate(() => {
    S.tasks = S.tasks.filter((t) => !t.someday);
    render();
  });
  assert.deepEqual(await page.$eval('.sd-empty', (el) => [...el.children].map((c) => c.textContent)),
    ['☆', 'Nothing here yet', 'Tasks you’re not ready to commit to live here.']);
  assert.equal(await page.textContent('.sd-add'), '+ Add a seed');
  await page.click('.sd-add');
  await page.waitForSelector('#someday-add-overlay.open');
  assert.deepEqual(errors, []);
});

test('a new seed needs a title, starts empty every time and is planted at the end of the list', async () => {
  const { page, errors } = await openTools(b, { tasks: SEEDS });
  await showSomeday(page);
  await page.click('.sd-add');
  await page.waitForSelector('#someday-add-overlay.open');
  const form = () => page.evaluate(() => ({
    head: document.getElementById('sd-seed-head').textContent,
    title: [document.getElementById('sd-seed-title').value, document.getElementById('sd-seed-title').placeholder],
    notes: [document.getElementById('sd-seed-notes').value, document.getElementById('sd-seed-notes').placeholder],
    labels: [...document.querySelectorAll('#someday-add-overlay .tm-label')].map((l) => l.textContent),
    diff: [...document.querySelectorAll('#sd-seed-diff [data-diff]')].map((x) => `${x.textContent}${x.classList.contains('active') ? '*' : ''}`),
    buttons: [...document.querySelectorAll('#someday-add-overlay .sd-foot button')].map((x) => x.textContent),
  }));
  assert.deepEqual(await form(), {
    head: 'New Seed', title: ['', 'Task title'], notes: ['', 'Optional context...'],
    labels: ['What’s on your mind?', 'Notes', 'Difficulty'],
    diff: ['None*', 'Easy', 'Medium', 'Hard', 'Dreaded'], buttons: ['Cancel', 'Save Seed'],
  });
  await page.fill('#sd-seed-title', '   ');
  await page.click('#someday-add-overlay [data-act="save"]');
  assert.deepEqual(await toasts(page), ['Enter a title']);
  assert.equal((await storedTasks(page)).length, SEEDS.length);

  await page.fill('#sd-seed-title', '  Build a <i>kayak</i> ');
  await page.fill('#sd-seed-notes', 'one day');
  await page.click('#sd-seed-diff [data-diff="dreaded"]');
  await page.click('#someday-add-overlay [data-act="save"]');
  await page.waitForFunction(() => !document.getElementById('someday-add-overlay').classList.contains('open'));
  const added = (await storedTasks(page)).at(-1);
  const { id, createdAt, updatedAt, ...fields } = added;
  assert.ok(id && createdAt && updatedAt);
  assert.deepEqual(fields, {
    title: 'Build a <i>kayak</i>', desc: 'one day', date: null, startTime: null, duration: 25, tags: [], subtasks: [],
    difficulty: 'dreaded', someday: true, completed: false, moveCount: 0,
  });
  assert.deepEqual((await viewItems(page)).map((i) => i.title).at(-1), 'Build a <i>kayak</i>', 'the view is redrawn');
  assert.deepEqual((await toasts(page)).at(-1), 'Seed planted');

  await page.evaluate(() => openSomedayAddModal());
  await page.waitForSelector('#someday-add-overlay.open:not(.closing)');
  const again = await form();
  assert.deepEqual([again.title[0], again.notes[0], again.diff[0]], ['', '', 'None*'], 'every opening starts empty');
  assert.equal(await page.evaluate(() => popUndo() && S.tasks.filter((t) => !t._deleted).length), SEEDS.filter((t) => !t._deleted).length, 'planting can be undone');
  assert.deepEqual(errors, []);
});

test('Schedule moves a seed to today, opens it in the editor, and can be undone', async () => {
  const { page, errors } = await openTools(b, { tasks: SEEDS });
  await showSomeday(page);
  await page.click('.sd-item[data-id="s3"] .sd-schedule');
  await page.waitForSelector('#task-overlay.open');
  assert.equal(await page.inputValue('#task-title'), 'Plan a trip to Lisbon');
  const s3 = (await storedTasks(page)).find((t) => t.id === 's3');
  assert.deepEqual([s3.date, s3.moveCount, 'someday' in s3, s3.startTime, s3.updatedAt > SEEDS[4].updatedAt], [TODAY, 0, false, null, true]);
  assert.deepEqual(await toasts(page), ['Moved to today — set a time']);
  assert.deepEqual((await viewItems(page)).map((i) => i.id), ['s1', 's2']);
  await page.evaluate(() => closeModal('task-overlay'));
  assert.equal(await page.evaluate(() => popUndo() && S.tasks.find((t) => t.id === 's3').someday), true);
  assert.deepEqual(errors, []);
});

test('the dialog lists the seeds; Drop fades a row out and the last one closes it with "Someday list cleared"', async () => {
  const { page, errors } = await openTools(b, { tasks: SEEDS });
  await page.evaluate(() => openSomedayList());
  await page.waitForSelector('#someday-overlay.open');
  assert.equal(await page.textContent('#someday-overlay .sd-sub'), 'Seeds, not commitments. When one of these is ready, drag it into your day.');
  const rows = () => page.$$eval('#sd-dlist .sd-drow', (els) => els.map((el) => [el.dataset.id, el.querySelector('.sd-item-title').textContent,
    [...el.querySelectorAll('button')].map((x) => x.textContent).join('|')]));
  assert.deepEqual(await rows(), [['s1', 'Sketch <b>logo</b> ideas', 'Schedule|Drop'], ['s2', 'Learn the cello', 'Schedule|Drop'],
    ['s3', 'Plan a trip to Lisbon', 'Schedule|Drop']]);
  assert.deepEqual(await page.$$eval('#someday-overlay .sd-foot button', (els) => els.map((x) => x.textContent)), ['Close', '+ Add to Someday']);

  await pauseClock(page);
  for (const id of ['s1', 's2', 's3']) {
    await page.click(`#sd-dlist .sd-drow[data-id="${id}"] .sd-drop`);
    assert.equal(await page.$eval(`#sd-dlist .sd-drow[data-id="${id}"]`, (el) => el.classList.contains('sd-leaving')), true, `${id} fades`);
    await page.clock.runFor(220);
    assert.equal(await page.$(`#sd-dlist .sd-drow[data-id="${id}"]`), null, `${id} is removed`);
    const t = (await storedTasks(page)).find((x) => x.id === id);
    assert.equal(t._deleted, true);
  }
  assert.deepEqual(await toasts(page), ['Task dropped', 'Task dropped']);
  await page.clock.runFor(4000);
  assert.deepEqual((await toasts(page)).slice(2), ['Task dropped', 'Someday list cleared']);
  await page.clock.resume();
  await page.waitForFunction(() => !document.getElementById('someday-overlay').classList.contains('open'));
  assert.equal(await page.evaluate(() => popUndo() && S.tasks.find((t) => t.id === 's3')._deleted), undefined, 'a drop can be undone');

  // Reopened it shows the current list; Schedule closes it and opens the editor; the footer's add opens a new task.
  await page.evaluate(() => openSomedayList());
  await page.waitForSelector('#someday-overlay.open:not(.closing)');
  assert.deepEqual((await rows()).map((r) => r[0]), ['s3']);
  await page.click('#sd-dlist .sd-schedule');
  await page.waitForSelector('#task-overlay.open');
  await page.waitForFunction(() => !document.getElementById('someday-overlay').classList.contains('open'));
  await page.evaluate(() => closeModal('task-overlay'));
  await page.clock.runFor(400);
  await page.evaluate(() => openSomedayList());
  await page.waitForSelector('#someday-overlay.open:not(.closing)');
  assert.deepEqual(await page.$eval('#sd-dlist .sd-empty', (el) => [...el.children].map((c) => c.textContent)),
    ['☆', 'Nothing here yet.', 'Tasks you’re not ready to commit to live here.']);
  await page.click('#someday-overlay [data-act="new"]');
  await page.waitForSelector('#task-overlay.open');
  assert.deepEqual([await page.textContent('#task-modal-title'), await page.inputValue('#task-title')], ['New Task', '']);
  assert.deepEqual(errors, []);
});

test('screenshots: the list full and empty, and the new seed', async () => {
  const { page } = await openTools(b, { tasks: SEEDS });
  await showSomeday(page);
  await shootAll(page, 'someday-full', async () => {}, { texts: ['Someday', 'Sketch <b>logo</b> ideas', 'Learn the cello', 'Plan a trip to Lisbon', '+ Add a seed'] });
  await shootAll(page, 'someday-new-seed', async () => {
    await page.evaluate(() => closeModal('someday-add-overlay'));
    await page.clock.runFor(400);
    await page.evaluate(() => openSomedayAddModal());
    await page.fill('#sd-seed-title', 'Build a kayak');
    await page.click('#sd-seed-diff [data-diff="medium"]');
  }, { texts: ['New Seed', 'What’s on your mind?', 'Notes'] });
  await page.evaluate(() => closeModal('someday-add-overlay'));
  await page.clock.runFor(400);
  await page.evaluate(() => {
    S.tasks = [];
    render();
  });
  await shootAll(page, 'someday-empty', async () => {}, { texts: ['Nothing here yet', 'Tasks you’re not ready to commit to live here.', '+ Add a seed'] });
  await shootAll(page, 'someday-dialog', async () => {
    await page.evaluate((seeds) => {
      S.tasks = structuredClone(seeds);
      render();
      closeModal('someday-overlay');
    }, SEEDS);
    await page.clock.runFor(400);
    await page.evaluate(() => openSomedayList());
  }, { texts: ['Learn the cello', 'Plan a trip to Lisbon'] });
});

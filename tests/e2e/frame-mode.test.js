// Modes: planner, notes and settings, and returning to the planner without needless re-renders.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';

const b = useBrowser();

async function openPlanner() {
  const r = await b.open({ clock: '2026-03-04T14:02:00-05:00', storage: { kelt_onboarded: '1' } });
  await r.page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  return r;
}

// Marks the planner's current markup (a week header: a redraw keeps what it would draw the same,
// but never an element changed since it was drawn); a render replaces it.
const mark = (page) => page.evaluate(() => { document.querySelector('#main-content .wk-head').dataset.mark = 'old'; });
const stillMarked = (page) => page.evaluate(() => !!document.querySelector('#main-content [data-mark="old"]'));
// Page time past the mode switch's frames and timers (the page runs on Playwright's clock).
const settle = (page) => page.clock.runFor(200);

test('notes hides the planner controls and shows the notes sidebar and view', async () => {
  const { page, errors } = await openPlanner();
  await page.click('#modetab-notes');
  await settle(page);
  const seen = await page.evaluate(() => ({
    body: ['mode-planner', 'mode-notes', 'mode-settings'].filter((c) => document.body.classList.contains(c)),
    shown: ['.view-toggle', '.date-nav', '.add-btn'].filter((s) => document.querySelector(s).offsetParent !== null),
    sidebar: [document.getElementById('sb-planner-content').hidden, document.getElementById('sb-notes-content').hidden],
    views: ['main-content', 'notes-view', 'settings-view'].filter((id) => !document.getElementById(id).hidden),
    active: document.querySelector('#mode-toggle > .active').id,
  }));
  assert.deepEqual(seen, { body: ['mode-notes'], shown: [], sidebar: [true, false], views: ['notes-view'], active: 'modetab-notes' });
  await page.click('#modetab-planner');
  await settle(page);
  assert.deepEqual(await page.evaluate(() => ['main-content', 'notes-view', 'settings-view'].filter((id) => !document.getElementById(id).hidden)), ['main-content']);
  assert.equal(await page.locator('.date-nav').isVisible(), true);
  assert.deepEqual(errors, []);
});

test('switching notes → planner without a change keeps the planner; after a change it re-renders', async () => {
  const { page } = await openPlanner();
  await mark(page);
  await page.click('#modetab-notes');
  await page.click('#modetab-planner');
  await settle(page);
  assert.equal(await stillMarked(page), true, 'no change: the existing planner is shown again');

  await page.click('#modetab-notes');
  await page.evaluate(() => { S.notes.pages.push({ id: 'n1', title: 'Edited' }); save(); });
  assert.equal(await page.evaluate(() => _plannerDirty), true);
  await page.click('#modetab-planner');
  await settle(page);
  assert.equal(await stillMarked(page), false, 'a save outside the planner re-renders it');
  assert.equal(await page.evaluate(() => _plannerDirty), false);

  await mark(page);
  await page.click('#modetab-notes');
  await page.click('#modetab-planner');
  await settle(page);
  assert.equal(await stillMarked(page), true, 'the mark is cleared after the re-render');
});

test('choosing the mode already shown does nothing', async () => {
  const { page } = await openPlanner();
  await mark(page);
  await page.click('#modetab-planner');
  await settle(page);
  assert.equal(await stillMarked(page), true);
});

test('settings mode shows only the settings view and marks the body', async () => {
  const { page } = await openPlanner();
  await page.evaluate(() => switchMode('settings'));
  await settle(page);
  const seen = await page.evaluate(() => ({
    open: document.body.classList.contains('settings-open'),
    views: ['main-content', 'notes-view', 'settings-view'].filter((id) => !document.getElementById(id).hidden),
  }));
  assert.deepEqual(seen, { open: true, views: ['settings-view'] });
});

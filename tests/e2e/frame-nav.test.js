// The planner frame: period labels, view switching, navigation and zoom.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { ZOOM_LEVELS } from '../../www/core/timeline.js';

const b = useBrowser();
const ONBOARDED = { kelt_onboarded: '1' };
const cfg = (o) => ({ ...ONBOARDED, kelt_cfg: JSON.stringify(o) });

async function openAt(clock, storage = ONBOARDED, viewport) {
  const r = await b.open({ clock, storage, viewport });
  await r.page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  return r;
}
const label = (page) => page.locator('#period-label').textContent();

test('the period label reads in US English for each view', async () => {
  const cases = [
    { clock: '2026-03-04T14:02:00-05:00', view: 'day', want: 'Wednesday, March 4, 2026' },
    { clock: '2026-03-04T14:02:00-05:00', view: 'week', want: 'Mar 4 – Mar 10, 2026' },
    { clock: '2026-12-29T09:00:00-05:00', view: 'week', want: 'Dec 29 – Jan 4, 2027' },
    { clock: '2026-03-04T14:02:00-05:00', view: 'month', want: 'March 2026' },
    { clock: '2026-03-04T14:02:00-05:00', view: 'someday', want: 'March 2026' },
  ];
  for (const c of cases) {
    const { page, errors } = await openAt(c.clock);
    await page.evaluate((v) => (v === 'someday' ? setDesktopSomeday() : v === 'day' ? goToWeekDay(new Date()) : setView(v, { skipTransition: true })), c.view);
    // Changing views slides the old content out first; the label follows with the new view.
    await page.waitForFunction((w) => document.getElementById('period-label').textContent === w, c.want, { timeout: 3000 }).catch(() => {});
    assert.equal(await label(page), c.want, `${c.view} on ${c.clock}`);
    assert.deepEqual(errors, []);
  }
});

test('the start view setting decides the first view and its label', async () => {
  const { page } = await openAt('2026-03-04T14:02:00-05:00', cfg({ startView: 'day' }));
  assert.equal(await page.evaluate(() => S.view), 'day');
  assert.equal(await label(page), 'Wednesday, March 4, 2026');
  // No view button stands for the day view, so the switcher shows none as active.
  assert.equal(await page.locator('.view-toggle > button.active').count(), 0);
});

test('clicking Week while another month is shown brings the current week back', async () => {
  const { page } = await openAt('2026-03-04T14:02:00-05:00');
  for (let i = 0; i < 6; i++) await page.click('#nav-next');
  assert.equal(await label(page), 'Apr 15 – Apr 21, 2026');
  await page.click('.view-toggle button[data-view="week"]');
  assert.equal(await label(page), 'Mar 4 – Mar 10, 2026');
  assert.equal(await page.locator('.view-toggle > button.active').textContent(), 'Week');
});

test('each view moves by its own unit', async () => {
  const { page } = await openAt('2026-03-04T14:02:00-05:00');
  await page.evaluate(() => goToWeekDay('2026-03-04'));
  await page.click('#nav-prev');
  assert.equal(await label(page), 'Tuesday, March 3, 2026');
  await page.evaluate(() => setView('week', { skipTransition: true }));
  await page.click('#nav-prev');
  assert.equal(await label(page), 'Feb 25 – Mar 3, 2026');
});

test('moving forward in the month view from January 31 shows February, never March', async () => {
  const { page } = await openAt('2026-01-31T10:00:00-05:00', cfg({ startView: 'month' }));
  assert.equal(await label(page), 'January 2026');
  await page.click('#nav-next');
  assert.equal(await label(page), 'February 2026');
  await page.click('#nav-next');
  await page.click('#nav-prev');
  await page.click('#nav-prev');
  assert.equal(await label(page), 'January 2026');
});

test('a changed label slides in the direction of travel and settles after 280 ms', async () => {
  const { page } = await openAt('2026-03-04T14:02:00-05:00');
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
  await page.click('#nav-next');
  assert.match(await page.locator('#period-label').getAttribute('class'), /period-left/);
  await page.clock.runFor(280);
  assert.doesNotMatch(await page.locator('#period-label').getAttribute('class'), /period-(left|right)/);
  await page.click('#nav-prev');
  assert.match(await page.locator('#period-label').getAttribute('class'), /period-right/);
});

test('zoom steps through every zoom level in turn and does nothing at either end', async () => {
  const { page } = await openAt('2026-03-04T14:02:00-05:00');
  await page.evaluate(() => {
    window.__sounds = [];
    window.playSound = (n) => window.__sounds.push(n);
  });
  const step = (d) => page.evaluate((d) => {
    zoomTimeline(d);
    return [H_PX, getComputedStyle(document.documentElement).getPropertyValue('--h-px').trim(), window.__sounds.length];
  }, d);
  const at = (px, sounds) => [px, `${px}px`, sounds];
  const start = ZOOM_LEVELS.indexOf(await page.evaluate(() => H_PX));
  assert.ok(start >= 0, 'the page starts on a zoom level');
  let sounds = 0;
  for (let i = start - 1; i >= 0; i--) assert.deepEqual(await step(-1), at(ZOOM_LEVELS[i], ++sounds), `out to ${ZOOM_LEVELS[i]}`);
  assert.deepEqual(await step(-1), at(ZOOM_LEVELS[0], sounds), 'zooming out at the first level does nothing and plays nothing');
  for (let i = 1; i < ZOOM_LEVELS.length; i++) assert.deepEqual(await step(1), at(ZOOM_LEVELS[i], ++sounds), `in to ${ZOOM_LEVELS[i]}`);
  assert.deepEqual(await step(1), at(ZOOM_LEVELS.at(-1), sounds), 'zooming in at the last level does nothing');
  assert.ok(sounds >= 2, 'there was somewhere to zoom to');
  assert.deepEqual(await page.evaluate(() => window.__sounds), Array(sounds).fill('nav'));
});

test('the arrow keys in the someday view move the period and leave the someday list on screen', async () => {
  const { page } = await openAt('2026-03-04T14:02:00-05:00');
  await page.click('.view-toggle button[data-view="someday"]');
  await page.waitForSelector('#main-content .sd-view');
  await page.clock.runFor(500);
  // Whatever the someday view drew stays the very same content while the period moves.
  await page.evaluate(() => { document.getElementById('main-content').firstElementChild.dataset.mark = 'kept'; });
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  assert.equal(await label(page), 'May 2026');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await label(page), 'April 2026');
  assert.equal(await page.evaluate(() => S.view), 'someday');
  assert.equal(await page.locator('#main-content > [data-mark="kept"]').isVisible(), true);
});

test('a view that cannot draw yet shows a calm placeholder, never an empty area or an error', async () => {
  const { page, errors } = await openAt('2026-03-04T14:02:00-05:00', cfg({ startView: 'month' }));
  await page.evaluate(() => { window.renderMonth = undefined; render(); });
  await page.clock.runFor(200);
  assert.equal(await page.locator('#main-content .view-empty-title').textContent(), 'Month');
  await page.evaluate(() => { window.renderMonth = () => { throw new Error('boom'); }; render(); });
  assert.deepEqual(errors, []);
});

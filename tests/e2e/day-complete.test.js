// Completing tasks from the day view: the queue's check button (burst, strike, re-order, toast)
// and the timeline block's, recurring occurrences, the day-complete rule and reduced motion.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { toasts, useBrowser } from './harness.js';
import { DAY, realisticDay, task } from './day-fixture.js';
import { calls, openDay, queueIds } from './day-helpers.js';

const b = useBrowser();

const stored = (page, id) =>
  page.evaluate((tid) => JSON.parse(localStorage.getItem('kelt_v2')).tasks.find((t) => t.id === tid), id);

describe('completing from the queue', () => {
  test('a completion plays the check sound, saves, bursts, sinks the item with a toast and runs the day-complete rule', async () => {
    const { page, errors } = await openDay(b, realisticDay());
    await page.clock.pauseAt(new Date('2026-03-04T14:05:00-05:00'));
    await page.click('.qi[data-id="prs"] .qi-check');
    const during = await page.evaluate(() => ({
      dots: document.querySelectorAll('.q-burst-dot').length,
      completing: document.querySelector('.qi[data-id="prs"]').classList.contains('completing'),
    }));
    assert.equal(during.dots, 12);
    assert.ok(during.completing);
    assert.equal((await stored(page, 'prs')).completed, true, 'saved at once');
    await page.clock.runFor(300);
    assert.ok(await page.$eval('.qi[data-id="prs"]', (e) => e.classList.contains('done')));
    const ids = await queueIds(page);
    assert.deepEqual(ids.slice(-5), ['run', 'standup', 'prs', 'lunch', 'plants'], 'among the done ones, in time order');
    assert.deepEqual(await calls(page, 'maybeConfetti'), [['prs', DAY]]);
    assert.deepEqual((await calls(page, 'playSound'))[0], ['check']);
    assert.ok((await toasts(page)).some((t) => t.includes('✓ Marked complete')));
    assert.match(await page.$eval('.day-sub', (e) => e.textContent), /14 tasks · 5 done$/);
    await page.clock.runFor(1000);
    assert.equal(await page.$$eval('.q-burst', (els) => els.length), 0, 'the burst removes itself');
    assert.deepEqual(errors, []);
  });

  test('un-completing never runs the celebration rule and says "Marked incomplete"', async () => {
    const { page } = await openDay(b, realisticDay());
    await page.click('.qi[data-id="standup"] .qi-check');
    await page.waitForFunction(() => !document.querySelector('.qi[data-id="standup"]').classList.contains('done'));
    assert.equal(await page.$$eval('.q-burst-dot', (els) => els.length), 0);
    assert.deepEqual(await calls(page, 'maybeConfetti'), []);
    assert.ok((await toasts(page)).some((t) => t.includes('Marked incomplete')));
    assert.equal((await stored(page, 'standup')).completed, false);
  });

  test('marking the last open task done runs the day-complete rule once per completion', async () => {
    const tasks = [task({ id: 'a', startTime: '09:00', completed: true }), task({ id: 'b', startTime: '10:00' })];
    const { page } = await openDay(b, tasks);
    await page.click('.qi[data-id="b"] .qi-check');
    await page.waitForFunction(() => document.querySelector('.qi[data-id="b"]')?.classList.contains('done'));
    await page.click('.qi[data-id="b"] .qi-check');
    await page.waitForFunction(() => !document.querySelector('.qi[data-id="b"]')?.classList.contains('done'));
    await page.click('.qi[data-id="b"] .qi-check');
    await page.waitForFunction(() => document.querySelector('.qi[data-id="b"]')?.classList.contains('done'));
    assert.deepEqual(await calls(page, 'maybeConfetti'), [['b', DAY], ['b', DAY]]);
    assert.equal(await page.$eval('.q-ring-pct', (e) => e.textContent), '100%');
  });

  test('with "Remaining" chosen a completed task leaves the queue on the next render', async () => {
    const { page } = await openDay(b, realisticDay());
    await page.click('.q-chip[data-filter="remaining"]');
    assert.ok((await queueIds(page)).includes('logo'));
    await page.click('.qi[data-id="logo"] .qi-check');
    await page.waitForFunction(() => !document.querySelector('.qi[data-id="logo"]'));
    assert.equal((await queueIds(page)).length, 9);
  });

  test('completing a recurring task on one date leaves its other dates undone', async () => {
    const { page } = await openDay(b, realisticDay());
    await page.click('.qi[data-id="guitar"] .qi-check');
    await page.waitForFunction(() => document.querySelector('.qi[data-id="guitar"]')?.classList.contains('done'));
    const g = await stored(page, 'guitar');
    assert.deepEqual(g.completedDates, [DAY]);
    assert.notEqual(g.updatedAt, '2026-03-01T09:00:00.000Z', 'the toggle stamps the change');
    await page.evaluate(() => { S.cur = addDays(S.cur, 2); render(); });
    assert.equal(await page.$eval('.day-col', (e) => e.dataset.date), '2026-03-06');
    assert.equal(await page.$eval('.qi[data-id="guitar"]', (e) => e.classList.contains('done')), false);
    assert.equal(await page.$eval('.tblock[data-id="guitar"]', (e) => e.classList.contains('done')), false);
  });
});

describe('motion', () => {
  test('items that move are shifted back and slide to their new place over 0.28 s', async () => {
    const { page } = await openDay(b, realisticDay());
    await page.evaluate(() => {
      window.__shifts = [];
      new MutationObserver((ms) => {
        for (const m of ms) {
          if (m.target.classList?.contains('qi') && /translateY/.test(m.oldValue || '')) window.__shifts.push(m.target.dataset.id);
        }
      }).observe(document.getElementById('main-content'), { attributes: true, subtree: true, attributeFilter: ['style'], attributeOldValue: true });
    });
    await page.clock.pauseAt(new Date('2026-03-04T14:05:00-05:00'));
    await page.click('.qi[data-id="doc"] .qi-check');
    await page.clock.runFor(270);
    const shifted = await page.evaluate(() => window.__shifts);
    assert.ok(shifted.includes('doc') && shifted.includes('prs'), shifted.join());
    const transition = await page.evaluate(() => document.querySelector('.qi[data-id="prs"]').style.transition);
    assert.match(transition, /transform 0\.28s cubic-bezier\(0\.22, ?1, ?0\.36, ?1\)/);
  });

  test('with reduced motion the queue re-renders after 260 ms and nothing slides', async () => {
    const { page } = await openDay(b, realisticDay(), { reducedMotion: 'reduce' });
    await page.clock.pauseAt(new Date('2026-03-04T14:05:00-05:00'));
    await page.evaluate(() => {
      window.__shifts = 0;
      new MutationObserver((ms) => {
        for (const m of ms) if (m.target.classList?.contains('qi') && /translateY/.test(`${m.oldValue} ${m.target.style.transform}`)) window.__shifts++;
      }).observe(document.getElementById('main-content'), { attributes: true, subtree: true, attributeFilter: ['style'], attributeOldValue: true });
    });
    await page.click('.qi[data-id="doc"] .qi-check');
    await page.clock.runFor(250);
    assert.equal((await queueIds(page))[0], 'doc', 'not yet re-rendered');
    assert.deepEqual(await calls(page, 'maybeConfetti'), []);
    await page.clock.runFor(20);
    assert.notEqual((await queueIds(page))[0], 'doc');
    assert.deepEqual(await calls(page, 'maybeConfetti'), [['doc', DAY]]);
    await page.clock.runFor(400);
    assert.equal(await page.evaluate(() => window.__shifts), 0);
  });

  test('un-completing re-renders at once', async () => {
    const { page } = await openDay(b, realisticDay());
    await page.clock.pauseAt(new Date('2026-03-04T14:05:00-05:00'));
    await page.click('.qi[data-id="lunch"] .qi-check');
    await page.clock.runFor(1);
    assert.equal(await page.$eval('.qi[data-id="lunch"]', (e) => e.classList.contains('done')), false);
  });
});

describe('completing from a timeline block', () => {
  test('a block being completed strikes through, re-renders after 300 ms and runs the rule', async () => {
    const { page } = await openDay(b, realisticDay());
    await page.clock.pauseAt(new Date('2026-03-04T14:05:00-05:00'));
    await page.$eval('.day-tl-scroll', (e) => { e.scrollTop = 6 * 64; });
    await page.click('.tblock[data-id="dentist"] .tblock-check');
    assert.ok(await page.$eval('.tblock[data-id="dentist"]', (e) => e.classList.contains('completing')));
    assert.deepEqual(await calls(page, 'openTaskModal'), [], 'the check does not open the editor');
    await page.clock.runFor(290);
    assert.deepEqual(await calls(page, 'maybeConfetti'), []);
    await page.clock.runFor(20);
    assert.deepEqual(await calls(page, 'maybeConfetti'), [['dentist', DAY]]);
    const after = await page.$eval('.tblock[data-id="dentist"]', (e) => ({
      done: e.classList.contains('done'), completing: e.classList.contains('completing'),
      check: e.querySelector('.tblock-check').textContent, opacity: getComputedStyle(e).opacity,
    }));
    assert.deepEqual(after, { done: true, completing: false, check: '✓', opacity: '0.45' });
    assert.equal((await stored(page, 'dentist')).completed, true);
  });

  test('un-completing a block re-renders at once and never runs the rule', async () => {
    const { page } = await openDay(b, realisticDay());
    await page.$eval('.day-tl-scroll', (e) => { e.scrollTop = 5 * 64; });
    await page.click('.tblock[data-id="lunch"] .tblock-check');
    assert.equal(await page.$eval('.tblock[data-id="lunch"]', (e) => e.classList.contains('done')), false);
    assert.deepEqual(await calls(page, 'maybeConfetti'), []);
  });

  test('a done ghost block is drawn at 35 % opacity', async () => {
    const { page } = await openDay(b, realisticDay(), { cfg: { cardStyle: 'ghost' } });
    assert.equal(await page.$eval('.tblock[data-id="standup"]', (e) => getComputedStyle(e).opacity), '0.35');
  });
});

// The streak, the rating card and the grace card in Chromium, on Monday 14 December 2026 (New
// York) with the page's clock standing still. Friday 11 December was the last credited day; the
// weekend holds no scheduled own work.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { shot } from './shots.js';
import { settled, shootAll } from './tools-fixture.js';
import { GRACE_CARD, graceCardLine, graceCardTexts } from '../../www/progress/streak-logic.js';
import { MON, isOpen, openProgress, storedRatings, storedStreak, streak, task, toasts } from './progress-fixture.js';

const b = useBrowser();
const FRI = '2026-12-11';
const SHOW_MS = 420 * 16;
const QUEUE_DELAY_MS = 260;

/** Weekday work from 1 December on, plus today's own two tasks. */
const WORKWEEK = [
  task({ id: 'standup', title: 'Standup', date: '2026-12-01', startTime: '09:00', duration: 15, rec: { type: 'weekly', days: [1, 2, 3, 4, 5], end: null }, completedDates: [MON] }),
  task({ id: 'report', title: 'Write the report', startTime: '10:00', duration: 60 }),
  task({ id: 'loose', title: 'Someday-ish errand' }),
];
const FIVE_BY_FRIDAY = streak({ lastDate: FRI, count: 5, completedDays: ['2026-12-07', '2026-12-08', '2026-12-09', '2026-12-10', FRI] });

const check = (page, id) => page.click(`.qi[data-id="${id}"] .qi-check`);
const canvases = (page) => page.locator('canvas.fw-canvas').count();
const cardText = (page) => page.evaluate(() => {
  const ov = document.getElementById('rating-overlay');
  return ov && {
    title: ov.querySelector('.rt-title').textContent,
    date: ov.querySelector('.rt-date').textContent,
    quote: ov.querySelector('.rt-quote-text').textContent,
    by: ov.querySelector('.rt-quote-by').textContent,
    question: ov.querySelector('.rt-question').textContent,
    stars: ov.querySelectorAll('.rt-star').length,
    hint: ov.querySelector('.rt-hint').textContent,
  };
});
const litStars = (page) => page.$$eval('#rating-overlay .rt-star.rt-lit', (els) => els.length);

/** Notes when the fireworks' canvas leaves the page (in page time). */
const watchShowEnd = (page) => page.evaluate(() => {
  new MutationObserver((changes) => {
    if (changes.some((c) => [...c.removedNodes].some((n) => n.classList?.contains('fw-canvas')))) window.__showEnd = Date.now();
  }).observe(document.body, { childList: true });
});

/** Steps frame by frame until the fireworks have ended; returns page time since they did. */
async function runShow(page) {
  await page.clock.runFor(SHOW_MS - 200);
  for (let i = 0; i < 100 && (await canvases(page)) > 0; i++) await page.clock.runFor(16);
  assert.equal(await canvases(page), 0, 'the show ended');
  return page.evaluate(() => Date.now() - window.__showEnd);
}

test('the last task of a day sets off fireworks, cheers, credits today and then asks for a rating of that day', async () => {
  const { page, errors } = await openProgress(b, { tasks: WORKWEEK, streakRec: FIVE_BY_FRIDAY });
  assert.equal((await storedStreak(page)).count, 5, 'the Monday check keeps 5 over the free weekend');

  await watchShowEnd(page);
  await check(page, 'report');
  await page.clock.runFor(QUEUE_DELAY_MS + 119);
  assert.equal(await canvases(page), 0, 'not before 120 ms');
  await page.clock.runFor(1);
  assert.equal(await canvases(page), 1, 'the fireworks start');
  const allDone = await page.evaluate(() => PERS_CONTEXTS.allDone.pip);
  assert.ok((await toasts(page)).some((t) => allDone.includes(t)), 'a cheer from the allDone pool');
  const rec = await storedStreak(page);
  assert.deepEqual([rec.count, rec.lastDate, rec.completedDays.at(-1)], [6, MON, MON]);

  const since = await runShow(page);
  await page.clock.runFor(399 - since);
  assert.equal(await isOpen(page, 'rating-overlay'), false, 'the card waits 400 ms after the show');
  await page.clock.runFor(1);
  assert.equal(await isOpen(page, 'rating-overlay'), true);
  const card = await cardText(page);
  assert.deepEqual({ ...card, quote: !!card.quote, by: card.by.startsWith('— ') }, {
    title: 'You crushed it.', date: 'Monday, Dec 14', quote: true, by: true, question: 'How was today?', stars: 5,
    hint: 'Rate your productivity for the day',
  });
  assert.deepEqual(errors, []);
});

test('a rating lights its stars one after another, is stored for the card\'s day and the card fades away', async () => {
  const { page, errors } = await openProgress(b, { ratings: { '2026-12-10': 2 } });
  for (const [n, said] of [[4, 'Logged: 4 stars for today'], [1, 'Logged: 1 star for today']]) {
    await page.evaluate(() => checkDayRatingPrompt('2026-12-14'));
    await page.clock.runFor(700);
    await page.hover('#rating-overlay .rt-star[data-stars="3"]');
    await settled(page);
    const hovered = await page.$$eval('#rating-overlay .rt-star', (els) => els.map((e) => getComputedStyle(e).color));
    assert.equal(new Set(hovered.slice(0, 3)).size, 1, 'the hovered star and those before it light alike');
    assert.notEqual(hovered[3], hovered[2], 'the stars after it stay dim');

    await page.click(`#rating-overlay .rt-star[data-stars="${n}"]`);
    assert.deepEqual(await storedRatings(page), { '2026-12-10': 2, [MON]: n }, `${n}: stored for the day, the others kept`);
    const lit = [];
    for (let k = 0; k < n; k++) {
      await page.clock.runFor(k ? 80 : 0);
      lit.push(await litStars(page));
    }
    assert.deepEqual(lit, Array.from({ length: n }, (_, k) => k + 1), `${n}: lit one after another, 80 ms apart`);
    assert.equal((await toasts(page)).at(-1), said);
    await page.clock.runFor(1400 - (n - 1) * 80 - 1);
    assert.equal(await isOpen(page, 'rating-overlay'), true, `${n}: still there just before 1.4 s`);
    await page.clock.runFor(1);
    assert.equal(await isOpen(page, 'rating-overlay'), false, `${n}: fading out`);
    await page.clock.runFor(800);
  }
  assert.equal(await page.evaluate(() => submitRating(5)), false, 'no open card: ignored');
  await page.evaluate(() => checkDayRatingPrompt('2026-12-10'));
  await page.clock.runFor(600);
  assert.equal((await cardText(page)).date, 'Thursday, Dec 10');
  await page.click('#rating-overlay .rt-x');
  await page.clock.runFor(800);
  assert.equal(await isOpen(page, 'rating-overlay'), false);
  assert.deepEqual(await storedRatings(page), { '2026-12-10': 2, [MON]: 1 }, 'the × stores nothing');
  assert.deepEqual(errors, []);
});

test('with fireworks off the card comes 400 ms after the day is done; unchecking and rechecking brings it back, the streak once', async () => {
  const { page, errors } = await openProgress(b, { tasks: WORKWEEK, streakRec: FIVE_BY_FRIDAY, cfg: { confetti: false } });
  await check(page, 'report');
  await page.clock.runFor(QUEUE_DELAY_MS + 399);
  assert.equal(await isOpen(page, 'rating-overlay'), false);
  await page.clock.runFor(1);
  assert.equal(await isOpen(page, 'rating-overlay'), true);
  assert.equal(await canvases(page), 0, 'no fireworks');
  // A day completed while the card is open moves the card to it.
  await page.evaluate(() => checkDayRatingPrompt('2026-12-12'));
  assert.equal((await cardText(page)).date, 'Saturday, Dec 12');
  assert.equal(await page.locator('#rating-overlay').count(), 1, 'one card');
  await page.click('#rating-overlay .rt-x');
  await page.clock.runFor(800);

  await check(page, 'report');
  await page.clock.runFor(1000);
  assert.equal(await isOpen(page, 'rating-overlay'), false, 'un-done: no card');
  await check(page, 'report');
  await page.clock.runFor(QUEUE_DELAY_MS + 400);
  assert.equal(await isOpen(page, 'rating-overlay'), true, 'done again: the card again');
  assert.equal((await cardText(page)).date, 'Monday, Dec 14');
  const rec = await storedStreak(page);
  assert.deepEqual([rec.count, rec.completedDays.filter((d) => d === MON).length], [6, 1], 'credited once');
  assert.deepEqual(errors, []);
});

// Thursday and Friday were missed with a streak of 4 (last credited Wednesday).
const BROKEN = streak({ lastDate: '2026-12-09', count: 4, completedDays: ['2026-12-06', '2026-12-07', '2026-12-08', '2026-12-09'] });
// [chosen personality, the button pressed]; 'zed' is no personality, so the card speaks as the fallback.
const GRACE = [['zed', 'decline'], ['pip', 'use'], ['khaos', 'decline'], ['atlas', 'use'], ['aura', 'decline'], ['blair', 'use']];

test('a broken streak brings the grace card in the chosen voice two seconds after start; each button does its part', async () => {
  const { page, errors } = await openProgress(b, { tasks: WORKWEEK, streakRec: BROKEN, cfg: { personality: GRACE[0][0] } });
  for (const [i, [personality, answer]] of GRACE.entries()) {
    const { question, confirmation, signature } = graceCardTexts(personality);
    if (i) {
      // The same break again, in another voice.
      await page.evaluate(([p, rec]) => {
        CFG.personality = p;
        localStorage.setItem('kelt_streak', JSON.stringify(rec));
        checkAndUpdateStreak();
      }, [personality, BROKEN]);
    }
    await page.clock.runFor(i ? 1999 : 2100);
    if (i) {
      assert.equal(await isOpen(page, 'grace-overlay'), false, `${personality}: not before two seconds`);
      await page.clock.runFor(1);
    }
    assert.equal(await isOpen(page, 'grace-overlay'), true, `${personality}: offered`);
    const card = await page.evaluate(() => {
      const ov = document.getElementById('grace-overlay');
      return [...ov.querySelectorAll('.gc-icon, .gc-title, .gc-question, .gc-line, button, .gc-sign')]
        .map((e) => e.getAttribute('aria-label') || e.textContent);
    });
    assert.deepEqual(card, [GRACE_CARD.icon, GRACE_CARD.title, question, graceCardLine(1, BROKEN.count),
      GRACE_CARD.use, GRACE_CARD.decline, signature], personality);
    await page.evaluate(() => checkAndUpdateStreak());
    await page.clock.runFor(2100);
    assert.equal(await page.locator('#grace-overlay').count(), 1, `${personality}: one card at a time`);

    await page.click(answer === 'use' ? '#grace-overlay .gc-use' : '#grace-overlay .gc-decline');
    await page.clock.runFor(500);
    assert.equal(await isOpen(page, 'grace-overlay'), false, `${personality}: closed`);
    const rec = await storedStreak(page);
    if (answer === 'use') {
      assert.equal((await toasts(page)).at(-1), confirmation, personality);
      assert.deepEqual(rec, { ...BROKEN, lastDate: '2026-12-13', graceDates: ['2026-12-13'], graceMonth: '2026-12', graceDaysUsed: 1 }, personality);
    } else {
      assert.equal((await toasts(page)).at(-1), GRACE_CARD.declineToast, personality);
      assert.deepEqual(rec, BROKEN, `${personality}: nothing changed`);
    }
  }
  await check(page, 'report');
  await page.clock.runFor(500);
  assert.equal((await storedStreak(page)).count, 5, 'the grace day bridged the gap: completing today makes 5');
  assert.deepEqual(errors, []);
});

test('the check runs again when the date changes while the page stays open', async () => {
  // Tuesday 23:59 with Monday credited; Tuesday's standup stays undone, so Wednesday finds a break.
  const tasks = WORKWEEK.map((t) => (t.id === 'report' ? { ...t, completed: true } : t));
  const rec = streak({ ...BROKEN, lastDate: MON, completedDays: [MON] });
  const { page, errors } = await openProgress(b, { tasks, streakRec: rec, clock: '2026-12-15T23:59:00-05:00' });
  await page.clock.runFor(10_000);
  assert.equal(await isOpen(page, 'grace-overlay'), false, 'Tuesday: nothing to settle');
  await page.clock.runFor(60_000);
  await page.clock.runFor(2000);
  assert.equal(await isOpen(page, 'grace-overlay'), true, 'Wednesday: the grace card, without a restart');
  assert.deepEqual(errors, []);
});

test('crediting a day and rating it each ask for an immediate upload while signed in', async () => {
  const { page, errors } = await openProgress(b, {
    tasks: WORKWEEK,
    streakRec: FIVE_BY_FRIDAY,
    cfg: { confetti: false },
    prepare: (ctx) => ctx.addInitScript(() => { window._fbUser = { uid: 'u1' }; }),
  });
  // The upload stands in for the sync module's own, which the page has put in place by now.
  await page.evaluate(() => {
    window.__uploads = [];
    window.syncToCloud = (now) => window.__uploads.push({
      now: now === true, streak: localStorage.getItem('kelt_streak'), ratings: localStorage.getItem('kelt_ratings'),
    });
  });
  await check(page, 'report');
  await page.clock.runFor(QUEUE_DELAY_MS + 400);
  const afterCredit = await page.evaluate(() => window.__uploads);
  assert.ok(afterCredit.length >= 2, 'the completion and the credit');
  assert.deepEqual([afterCredit.at(-1).now, JSON.parse(afterCredit.at(-1).streak).count], [true, 6], 'the last upload carries the credit');

  await page.click('#rating-overlay .rt-star[data-stars="5"]');
  const last = await page.evaluate(() => window.__uploads.at(-1));
  assert.deepEqual([last.now, JSON.parse(last.ratings)], [true, { [MON]: 5 }]);
  assert.deepEqual(errors, []);
});

test('screens: the rating card and the grace card, light and dark, large and small', async () => {
  const { page, errors } = await openProgress(b, { tasks: WORKWEEK, streakRec: BROKEN, cfg: { personality: 'blair' } });
  await page.clock.runFor(2600);
  await shootAll(page, 'progress/grace', async () => {});
  await page.click('#grace-overlay .gc-decline');
  await page.clock.runFor(600);
  await page.evaluate(() => checkDayRatingPrompt('2026-12-14'));
  await page.clock.runFor(800);
  await shootAll(page, 'progress/rating', async () => {
    await page.hover('#rating-overlay .rt-star[data-stars="4"]');
  });
  assert.deepEqual(errors, []);
});

test('the streak widget: flame and count, the last seven days, the grace days left; warm from seven; the counter follows', async () => {
  const rec = streak({ lastDate: MON, count: 6, completedDays: ['2026-12-08', '2026-12-10', MON], graceDates: ['2026-12-12'] });
  const { page, errors } = await openProgress(b, { streakRec: rec });
  const widget = () => page.evaluate(() => {
    const w = document.querySelector('#probe .streak-widget');
    return {
      text: [...w.querySelectorAll('.sw-count, .sw-label, .sw-shield-n')].map((e) => e.textContent),
      days: [...w.querySelectorAll('.sw-day')].map((d) => d.className.replace('sw-day ', '')),
      hot: w.classList.contains('sw-hot'),
      shieldOn: w.querySelector('.sw-shield').classList.contains('sw-shield-on'),
    };
  });
  await page.evaluate(() => {
    const box = document.createElement('div');
    box.id = 'probe';
    box.style.cssText = 'position:fixed;left:40px;top:80px;width:220px;z-index:5000;padding:12px;background:var(--bg-1)';
    box.append(renderStreakWidget());
    document.body.append(box);
  });
  assert.deepEqual(await widget(), {
    text: ['6', 'day streak', '1'],
    days: ['sw-done', 'sw-none', 'sw-done', 'sw-none', 'sw-grace', 'sw-none', 'sw-done sw-today'],
    hot: false,
    shieldOn: true,
  });
  await page.evaluate(() => updateStreakDisplay(7));
  const after = await widget();
  assert.deepEqual([after.text[0], after.hot], ['7', true]);
  assert.ok(await page.$eval('#probe .sw-count', (e) => e.classList.contains('streak-bump')), 'a risen count bumps');
  await settled(page);
  await shot(page, 'progress/widget', { locator: page.locator('#probe') });
  assert.deepEqual(errors, []);
});

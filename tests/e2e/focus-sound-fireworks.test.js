// The day-complete fireworks and the check button's burst, on Playwright's fake clock (which also
/* global CFG, launchConfetti, getConfettiColors, applyTheme, toast, PERS_CONTEXTS, _checkBurst */
// drives animation frames, 16 ms apart), paused so that page time moves only when a test moves it. The rating card is observed through a recording stand-in.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { shot } from './shots.js';

const b = useBrowser();
const SHOW_MS = 420 * 16;

describe('fireworks', () => {
  let page;
  let errors;
  before(async () => {
    ({ page, errors } = await b.open({ clock: '2026-03-04T14:02:00' }));
    await page.waitForFunction(() => typeof globalThis.launchConfetti === 'function' && globalThis.CFG, null, { timeout: 60000 });
    // From here on page time moves only when a test moves it.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 5000);
  });

  /** Replaces the rating card with a recorder of its calls, and notes when a show's canvas goes. */
  const recordRatings = () => page.evaluate(() => {
    globalThis.__ratings = [];
    globalThis.checkDayRatingPrompt = (date) => globalThis.__ratings.push({ date, at: Date.now() });
    if (globalThis.__showEndWatch) return;
    globalThis.__showEndWatch = new MutationObserver((changes) => {
      if (changes.some((c) => [...c.removedNodes].some((n) => n.classList?.contains('fw-canvas')))) globalThis.__showEnd = Date.now();
    });
    globalThis.__showEndWatch.observe(document.body, { childList: true });
  });
  const ratings = () => page.evaluate(() => globalThis.__ratings.map((r) => r.date));
  const canvases = () => page.locator('canvas.fw-canvas').count();

  /** Steps frame by frame until the show's canvas is gone. */
  async function runUntilShowEnds() {
    for (let i = 0; i < 600 && (await canvases()) > 0; i++) await page.clock.runFor(16);
    assert.equal(await canvases(), 0, 'the show ended');
  }

  test('a show covers the window, lets clicks through, and runs 420 frames before the rating card', async () => {
    await recordRatings();
    const startedAt = await page.evaluate(() => { CFG.confetti = true; launchConfetti('2026-03-04'); return Date.now(); });
    await page.clock.runFor(1500);
    const box = await page.evaluate(() => {
      const c = document.querySelector('canvas.fw-canvas');
      const s = getComputedStyle(c);
      return { w: c.width, h: c.height, pos: s.position, pe: s.pointerEvents, z: Number(s.zIndex) };
    });
    assert.deepEqual(box, { w: 1200, h: 800, pos: 'fixed', pe: 'none', z: box.z });
    assert.ok(box.z > 10000);
    await shot(page, 'fireworks-1200');

    await page.clock.runFor(SHOW_MS - 1500 - 200);
    assert.equal(await canvases(), 1, 'still running shortly before frame 420');
    await runUntilShowEnds();
    const endedAt = await page.evaluate(() => globalThis.__showEnd);
    const frames = (endedAt - startedAt) / 16;
    assert.ok(frames > 419 && frames <= 421, `${frames} frames`);
    const now = await page.evaluate(() => Date.now());
    assert.deepEqual(await ratings(), []);
    await page.clock.runFor(endedAt + 399 - now);
    assert.deepEqual(await ratings(), [], 'not before 400 ms');
    await page.clock.runFor(1);
    const [r] = await page.evaluate(() => globalThis.__ratings);
    assert.equal(r.date, '2026-03-04');
    assert.equal(r.at - endedAt, 400, 'the rating card follows 400 ms after the show');
  });

  test('a second day completed during a show starts no second show and no rating card of its own', async () => {
    await recordRatings();
    await page.evaluate(() => launchConfetti('2026-03-04'));
    await page.clock.runFor(800);
    await page.evaluate(() => launchConfetti('2026-03-05'));
    await page.clock.runFor(16);
    assert.equal(await canvases(), 1);
    await runUntilShowEnds();
    await page.clock.runFor(1000);
    assert.deepEqual(await ratings(), ['2026-03-04']);

    await page.evaluate(() => launchConfetti('2026-03-06'));
    assert.equal(await canvases(), 1, 'once the show is over the next one may start');
    await runUntilShowEnds();
    await page.clock.runFor(500);
    assert.deepEqual(await ratings(), ['2026-03-04', '2026-03-06']);
  });

  test('with fireworks off no show plays and the rating card opens 400 ms later', async () => {
    await recordRatings();
    await page.evaluate(() => { CFG.confetti = false; launchConfetti('2026-03-04'); });
    assert.equal(await canvases(), 0);
    await page.clock.runFor(399);
    assert.deepEqual(await ratings(), []);
    await page.clock.runFor(2);
    assert.deepEqual(await ratings(), ['2026-03-04']);
    assert.equal(await canvases(), 0);
    await page.evaluate(() => { CFG.confetti = true; });
  });

  test('the colours follow the theme: two accents give two palettes, each ending in #FAFAFA', async () => {
    const [a, c] = await page.evaluate(() => {
      applyTheme('kelt');
      const first = getConfettiColors();
      applyTheme('ocean');
      const second = getConfettiColors();
      applyTheme(CFG.themeId);
      return [first, second];
    });
    for (const p of [a, c]) {
      assert.equal(p.length, 7);
      assert.equal(p[6], '#FAFAFA');
    }
    assert.notDeepEqual(a, c);
  });

  test('a show at 900 × 600 is sized to that window, under the day-complete toast', async () => {
    await page.setViewportSize({ width: 900, height: 600 });
    await recordRatings();
    await page.evaluate(() => applyTheme('ocean'));
    await page.evaluate(() => {
      toast(PERS_CONTEXTS.allDone.pip[0], 'success');
      launchConfetti('2026-03-04');
    });
    await page.clock.runFor(2200);
    const [toastZ, canvasZ] = await page.evaluate(() => [
      Number(getComputedStyle(document.getElementById('toast-box')).zIndex),
      Number(getComputedStyle(document.querySelector('canvas.fw-canvas')).zIndex),
    ]);
    assert.ok(toastZ > canvasZ, 'the day-complete toast stays readable above the show');
    const size = await page.evaluate(() => [document.querySelector('canvas.fw-canvas').width, document.querySelector('canvas.fw-canvas').height]);
    assert.deepEqual(size, [900, 600]);
    await shot(page, 'fireworks-900');
    await runUntilShowEnds();
    await page.setViewportSize({ width: 1200, height: 800 });
    await page.evaluate(() => applyTheme(CFG.themeId));
  });

  test('a check button bounces and twelve dots fly out of it, then everything is cleaned up', async () => {
    await page.evaluate(() => {
      const btn = document.createElement('button');
      btn.id = 'probe-check';
      btn.textContent = '✓';
      Object.assign(btn.style, { position: 'fixed', left: '300px', top: '300px', width: '24px', height: '24px' });
      document.body.append(btn);
      _checkBurst(btn);
    });
    const state = () => page.evaluate(() => ({
      bounce: document.getElementById('probe-check').classList.contains('check-bounce'),
      dots: document.querySelectorAll('.check-dot').length,
    }));
    assert.deepEqual(await state(), { bounce: true, dots: 12 });
    await page.clock.runFor(200);
    await shot(page, 'check-burst', { clip: { x: 220, y: 220, width: 180, height: 180 } });
    await page.clock.runFor(310);
    assert.deepEqual(await state(), { bounce: false, dots: 12 });
    await page.clock.runFor(700);
    assert.deepEqual(await state(), { bounce: false, dots: 0 });
    await page.evaluate(() => { _checkBurst(null); document.getElementById('probe-check').remove(); });
    assert.deepEqual(errors, []);
  });
});

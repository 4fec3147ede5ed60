// The first-run introduction: six slides on an empty profile, the choices kept at once, the
// keyboard held inside it, and gone for good once "Continue" is pressed on the last slide.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { shot } from './shots.js';
import { installFakeShell, shellRecord } from './fake-shell.js';
import { setLight, settled } from './tools-fixture.js';

const b = useBrowser();

const MONDAY = '2026-03-02T09:00:00-05:00';
const SITE = { termsPage: 'https://keltoplan.test/legal/terms', privacyPage: 'https://keltoplan.test/legal/privacy' };

/** A first start (nothing stored but `storage`), revealed, with time standing still from then on. */
async function firstStart(opts = {}) {
  const r = await b.open({ clock: MONDAY, ...opts, onboarded: false });
  await r.page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  await r.page.clock.pauseAt(await r.page.evaluate(() => Date.now() + 2000));
  return r;
}

/** What the introduction shows: open?, slide, the marked dot, the track's shift, the focused control. */
const seen = (page) => page.evaluate(() => {
  const ov = document.getElementById('onboard-overlay');
  const active = [...document.querySelectorAll('.ob-slide.active')];
  return {
    open: !!ov?.classList.contains('open') && !ov.hidden,
    slide: active.length === 1 ? Number(active[0].dataset.slide) : active.map((s) => s.dataset.slide),
    dot: [...document.querySelectorAll('.ob-dot')].findIndex((d) => d.getAttribute('aria-current') === 'step'),
    shift: document.getElementById('ob-track')?.style.transform,
    tag: active[0]?.querySelector('.ob-tag')?.textContent,
    focus: document.activeElement?.id || document.activeElement?.className,
  };
});

/** Reloads the page (time still standing) and lets the start-up reach its reveal. */
async function restart(page) {
  await page.reload();
  await page.waitForFunction(() => window.__bootTrace?.includes('booted'), null, { polling: 50 });
  await page.clock.runFor(50);
}

const stored = (page) => page.evaluate(() => ({
  onboarded: localStorage.getItem('kelt_onboarded'),
  forecast: localStorage.getItem('kelt_forecast_last'),
  cfg: JSON.parse(localStorage.getItem('kelt_cfg') || 'null'),
}));

test('a first start walks six slides; the last "Continue" stores both keys and hides it for good', async () => {
  const { page, errors } = await firstStart();
  const first = await seen(page);
  assert.deepEqual(first, { open: true, slide: 0, dot: 0, shift: 'translateX(0%)', tag: 'Welcome to Kelto', focus: 'ob-next' });
  assert.equal(await page.locator('#ob-next').textContent(), 'Continue');
  assert.deepEqual(await page.locator('.ob-slide.active .ob-title span').allTextContents(), ['Pomodoro Planner', '+ Notes']);

  for (let i = 1; i <= 5; i++) {
    await page.click('#ob-next');
    const s = await seen(page);
    assert.deepEqual([s.open, s.slide, s.dot, s.shift], [true, i, i, `translateX(${-100 * i}%)`], `after ${i} presses`);
  }
  await page.selectOption('#ob-work-start', '8');
  assert.deepEqual((await stored(page)).onboarded, null, 'not done before the last "Continue"');

  await page.click('#ob-next');
  assert.deepEqual(await stored(page).then(({ onboarded, forecast }) => [onboarded, forecast]), ['1', '2026-03-02']);
  assert.ok(await page.evaluate(() => document.getElementById('onboard-overlay').classList.contains('ob-leaving')), 'fading');
  await page.clock.runFor(349);
  assert.equal((await seen(page)).open, true, 'still fading');
  await page.clock.runFor(1);
  assert.equal((await seen(page)).open, false, 'hidden 350 ms later');

  await restart(page);
  assert.equal(await page.evaluate(() => document.querySelector('#onboard-overlay.open')), null, 'never shown again');
  assert.equal(await page.evaluate(() => CFG.workStart), 8, 'the choice survived');
  assert.deepEqual(errors, []);
});

test('dismissal stores the local date, also just after midnight in a zone east of UTC', async () => {
  // [zone, moment, local date] — in Tokyo at 00:05 it is still the day before in UTC.
  for (const [tz, clock, date] of [
    ['America/New_York', '2026-03-02T23:55:00-05:00', '2026-03-02'],
    ['Asia/Tokyo', '2026-03-02T00:05:00+09:00', '2026-03-02'],
  ]) {
    const { page, context } = await firstStart({ tz, clock });
    await page.evaluate(() => { _obGo(5); _obNext(); });
    assert.equal((await stored(page)).forecast, date, tz);
    await context.close();
  }
});

test('_obGo clamps, dots jump to their slide, and a swipe over 50 px moves one slide', async () => {
  const { page } = await firstStart();
  // [index asked for, slide shown]
  for (const [asked, want] of [[-1, 0], [9, 5], [3, 3], [2.7, 2], ['x', 0]]) {
    await page.evaluate((i) => _obGo(i), asked);
    const s = await seen(page);
    assert.deepEqual([s.slide, s.dot, s.shift], [want, want, `translateX(${-100 * want}%)`], `_obGo(${asked})`);
  }
  await page.click('.ob-dot[data-ob-dot="4"]');
  assert.equal((await seen(page)).slide, 4, 'a dot jumps to its slide');

  const swipe = (dx) => page.evaluate((dx) => {
    const el = document.querySelector('.ob-carousel');
    const at = (x) => new Touch({ identifier: 1, target: el, clientX: x, clientY: 300 });
    el.dispatchEvent(new TouchEvent('touchstart', { touches: [at(500)], changedTouches: [at(500)], bubbles: true }));
    el.dispatchEvent(new TouchEvent('touchend', { touches: [], changedTouches: [at(500 + dx)], bubbles: true }));
  }, dx);
  // [horizontal movement, slide after it], starting on slide 4
  for (const [dx, want] of [[-60, 5], [-60, 5], [60, 4], [40, 4], [-40, 4], [60, 3]]) {
    await swipe(dx);
    assert.equal((await seen(page)).slide, want, `swipe ${dx}`);
  }
});

test('the picker marks the personality in force each time it shows and keeps a choice at once', async () => {
  const { page } = await firstStart();
  const picker = () => page.evaluate(() => ({
    marked: [...document.querySelectorAll('[data-ob-pers][aria-pressed="true"]')].map((b) => b.dataset.obPers),
    preview: document.getElementById('ob-pers-preview').textContent,
    buttons: [...document.querySelectorAll('[data-ob-pers]')].map((b) => b.innerText.replace(/\s+/g, ' ').trim()),
  }));
  await page.evaluate(() => _obGo(4));
  const first = await picker();
  assert.deepEqual(first, {
    marked: ['pip'],
    preview: `"This won't do itself. Trust me, it tried."`,
    buttons: ['Pip Funny', 'KHAOS Unhinged', 'Atlas Coach', 'Aura Gentle', 'Blair Sarcastic'],
  });
  assert.equal(await page.locator('#ob-pers-preview').evaluate((el) => getComputedStyle(el).fontStyle), 'italic');

  await page.click('[data-ob-pers="blair"]');
  assert.equal((await stored(page)).cfg.personality, 'blair', 'stored at once');
  const chosen = await picker();
  assert.deepEqual(chosen.marked, ['blair']);
  const blair = await page.evaluate(() => PERSONALITIES.blair.msgs);
  assert.ok(blair.some((m) => chosen.preview === `"${m}"`), `one of Blair's messages in double quotes: ${chosen.preview}`);

  // Changed elsewhere in the meantime: the slide shows what is in force when it comes up again.
  await page.evaluate(() => { CFG.personality = 'atlas'; _obGo(3); _obGo(4); });
  const again = await picker();
  assert.deepEqual(again.marked, ['atlas']);
  const atlas = await page.evaluate(() => PERSONALITIES.atlas.msgs);
  assert.ok(atlas.some((m) => again.preview === `"${m}"`), again.preview);
});

test('the work-hours form shows the settings and keeps every change, unchecked as it is', async () => {
  const { page } = await firstStart({ storage: { kelt_cfg: JSON.stringify({ workStart: 0, workEnd: 16, workDays: [2, 4] }) } });
  const form = () => page.evaluate(() => ({
    start: document.getElementById('ob-work-start').value,
    end: document.getElementById('ob-work-end').value,
    days: [...document.querySelectorAll('#ob-work-days .ob-day.on')].map((b) => Number(b.dataset.day)),
  }));
  await page.clock.runFor(100);
  assert.deepEqual(await form(), { start: '9', end: '16', days: [2, 4] }, 'filled after the document is ready; 0 shows 9');
  assert.deepEqual(await page.locator('#ob-work-start option').allTextContents(),
    ['5 AM', '6 AM', '7 AM', '8 AM', '9 AM', '10 AM', '11 AM', '12 PM', '1 PM', '2 PM', '3 PM', '4 PM', '5 PM', '6 PM',
      '7 PM', '8 PM', '9 PM', '10 PM', '11 PM']);
  assert.deepEqual(await page.locator('#ob-work-days .ob-day').allTextContents(), ['S', 'M', 'T', 'W', 'T', 'F', 'S']);
  await page.evaluate(() => _obGo(5));

  // [action, stored workStart, workEnd, workDays]
  const steps = [
    [() => page.click('.ob-day[data-day="2"]'), 0, 16, [4]],
    [() => page.click('.ob-day[data-day="4"]'), 0, 16, []],
    [() => page.click('.ob-day[data-day="6"]'), 0, 16, [6]],
    [() => page.click('.ob-day[data-day="0"]'), 0, 16, [0, 6]],
    [() => page.selectOption('#ob-work-start', '17'), 17, 16, [0, 6]],
    [() => page.selectOption('#ob-work-end', '9'), 17, 9, [0, 6]],
    [() => page.evaluate(() => { _obSetWorkStart('soon'); _obSetWorkEnd(''); _obSetWorkStart(undefined); }), 17, 9, [0, 6]],
  ];
  for (const [act, start, end, days] of steps) {
    await act();
    const { cfg } = await stored(page);
    assert.deepEqual([cfg.workStart, cfg.workEnd, cfg.workDays], [start, end, days]);
  }
  assert.deepEqual(await form(), { start: '17', end: '9', days: [0, 6] });
  assert.equal(await page.evaluate(() => Number.isNaN(CFG.workStart) || Number.isNaN(CFG.workEnd)), false);

  // Changed elsewhere (the settings panel allows hours the form does not list): shown when it comes up.
  await page.evaluate(() => { CFG.workStart = 3; CFG.workDays = [1]; _obGo(0); _obGo(5); });
  assert.deepEqual(await form(), { start: '3', end: '9', days: [1] });
});

test('nothing beneath reacts to keys: Escape stays, Tab stays inside, ← and → step the slides', async () => {
  const { page } = await firstStart();
  const beneath = () => page.evaluate(() => ({
    overlays: [...document.querySelectorAll('.overlay.open')].map((o) => o.id),
    timer: S.pomo.running,
    quickAdd: !!document.querySelector('.qa-bar:not([hidden])'),
    view: [S.mode, S.view, fmtDate(S.cur)],
  }));
  const before = await beneath();
  assert.deepEqual(before.overlays, ['onboard-overlay']);
  // With no control focused, each of these keys would act on the planner.
  await page.evaluate(() => document.activeElement?.blur());
  for (const key of ['n', 't', ' ', 'Escape', '`', '?', '/', 'm', 'f']) {
    await page.keyboard.press(key);
    await page.clock.runFor(400);
    assert.deepEqual(await beneath(), before, `after ${JSON.stringify(key)}`);
    assert.equal((await seen(page)).open, true);
  }

  await page.evaluate(() => _obGo(4));
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press(i % 3 ? 'Tab' : 'Shift+Tab');
    const where = await page.evaluate(() => {
      const el = document.activeElement;
      return { inside: !!el?.closest('#onboard-overlay'), onSlide: el?.closest('.ob-slide')?.dataset.slide ?? null };
    });
    assert.ok(where.inside && (where.onSlide === null || where.onSlide === '4'), `Tab ${i}: ${JSON.stringify(where)}`);
  }

  await page.evaluate(() => { _obGo(1); document.getElementById('ob-next').focus(); });
  // [key, slide after it]
  for (const [key, want] of [['ArrowRight', 2], ['ArrowRight', 3], ['ArrowLeft', 2]]) {
    await page.keyboard.press(key);
    assert.equal((await seen(page)).slide, want, key);
  }

  // Once it has gone, the keys reach the planner again.
  await page.evaluate(() => _obDismiss());
  await page.clock.runFor(350);
  await page.keyboard.press(' ');
  assert.equal(await page.evaluate(() => S.pomo.running), true, 'Space starts the timer again');
});

test('the links show only with addresses and open them in the browser through the shell', async () => {
  const none = await firstStart();
  assert.equal(await none.page.locator('.ob-links').isVisible(), false);

  const { page, errors } = await firstStart({
    prepare: (ctx) => installFakeShell(ctx, { config: { site: SITE } }),
  });
  assert.deepEqual(await page.locator('.ob-link:visible').allTextContents(), ['Terms of Use', 'Privacy Policy']);
  await page.click('text=Terms of Use');
  await page.click('text=Privacy Policy');
  assert.deepEqual((await shellRecord(page)).opened, [SITE.termsPage, SITE.privacyPage]);
  assert.equal((await seen(page)).open, true, 'the introduction stays');
  assert.deepEqual(errors, []);
});

test('a storage that refuses the write brings the introduction back at the next start', async () => {
  const { page, errors } = await firstStart({
    prepare: (ctx) => ctx.addInitScript(() => {
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (k, v) {
        if (this === localStorage && k === 'kelt_onboarded') throw new DOMException('full', 'QuotaExceededError');
        return set.call(this, k, v);
      };
    }),
  });
  await page.evaluate(() => { _obGo(5); _obNext(); });
  await page.clock.runFor(350);
  assert.equal((await seen(page)).open, false, 'this run carries on without it');
  await restart(page);
  assert.deepEqual(await seen(page).then((s) => [s.open, s.slide]), [true, 0]);
  assert.deepEqual(errors, []);
});

test('once dismissed nothing of it animates; with reduced motion the ring stands still', async () => {
  const ringTurns = (page) => page.evaluate(() => getComputedStyle(document.querySelector('.ob-slide.active .ob-ring')).animationName !== 'none');
  const moving = await firstStart();
  assert.equal(await ringTurns(moving.page), true);
  await moving.page.evaluate(() => _obDismiss());
  await moving.page.clock.runFor(350);
  const left = await moving.page.evaluate(() => document.getAnimations()
    .filter((a) => a.effect?.target?.closest?.('#onboard-overlay')).length);
  assert.equal(left, 0);

  const calm = await firstStart({ reducedMotion: 'reduce' });
  assert.equal(await ringTurns(calm.page), false);
  assert.equal(await calm.page.evaluate(() => getComputedStyle(document.getElementById('ob-track')).transitionProperty), 'none');
});

test('every slide fits a 900 × 600 window without scrolling, light and dark (screenshots)', async () => {
  const { page } = await firstStart({
    prepare: (ctx) => ctx.addInitScript((site) => { window.KELTO_CONFIG = { site }; }, SITE),
  });
  for (const light of [false, true]) {
    for (const size of [{ width: 1200, height: 800 }, { width: 900, height: 600 }]) {
      await page.setViewportSize(size);
      await setLight(page, light);
      for (let i = 0; i < 6; i++) {
        await page.evaluate((i) => _obGo(i), i);
        await settled(page);
        const fit = await page.evaluate(() => {
          const slide = document.querySelector('.ob-slide.active');
          const box = slide.getBoundingClientRect();
          const out = [...slide.querySelectorAll('*')].filter((el) => {
            const r = el.getBoundingClientRect();
            return r.height && (r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5) && !el.closest('.ob-art');
          }).map((el) => el.className);
          const foot = document.querySelector('.ob-foot').getBoundingClientRect();
          return { out, scrolls: slide.scrollHeight > slide.clientHeight, footInside: foot.bottom <= innerHeight };
        });
        assert.deepEqual(fit, { out: [], scrolls: false, footInside: true }, `slide ${i} at ${size.width}, ${light ? 'light' : 'dark'}`);
        await shot(page, `onboarding/slide${i}-${light ? 'light' : 'dark'}-${size.width}`);
      }
    }
  }
});

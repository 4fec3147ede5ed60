// The sidebar "Pomodoro Timer" card on Playwright's fake clock: sessions, breaks, dots, display,
// settings, sounds and notifications at a session's end.
/* global S, CFG, setPomoMode, skipTimer, toggleTimer */
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { forgetToasts, toasts as shownToasts, useBrowser } from './harness.js';
import { withAudioProbe, audioLog, clearAudioLog } from './focus-sound-probe.js';
import { cssColour } from './css-colour.js';

const b = useBrowser();
const CLOCK = '2026-03-04T09:00:00-05:00';

/** Opens the planner on the fake clock and stops the clock shortly after the start. */
async function openTimer(opts = {}) {
  const cfg = opts.cfg ? { kelt_cfg: JSON.stringify(opts.cfg) } : {};
  const r = await b.open({ clock: CLOCK, ...opts, storage: { kelt_onboarded: '1', ...cfg, ...opts.storage } });
  await r.page.waitForFunction(() => window.__bootTrace?.includes('revealed') && document.querySelector('#pomo-time .pomo-digit'), null, { polling: 50 });
  await r.page.clock.pauseAt((await r.page.evaluate(() => Date.now())) + 1000);
  await r.page.clock.runFor(1000);
  await forgetToasts(r.page);
  return r;
}

const pomo = (page) => page.evaluate(() => ({ mode: S.pomo.mode, left: S.pomo.left, running: S.pomo.running, sessions: S.pomo.sessions, durations: S.pomo.durations }));
const shown = (page) => page.evaluate(() => ({
  time: [...document.querySelectorAll('#pomo-time .pomo-digit, #pomo-time .pomo-sep')].map((s) => s.dataset.ch ?? s.textContent).join(''),
  label: document.getElementById('pomo-label').textContent,
  lit: document.querySelectorAll('#pomo-dots .pomo-dot.lit').length,
  active: document.querySelector('#pomo-card [data-pomo-mode].active')?.textContent,
  offset: Number(document.getElementById('pomo-ring-prog').getAttribute('stroke-dashoffset')),
  card: document.getElementById('sb-pomo').className,
  play: document.getElementById('pomo-play').getAttribute('aria-label'),
}));
const toasts = async (page) => (await shownToasts(page, { withKind: true })).map(([, msg]) => msg);

/** Ends the focus session by skipping, then skips the break that follows back to focus. */
async function skipRound(page) {
  await page.click('#pomo-skip');
  await page.click('#pomo-skip');
}

describe('sidebar timer sessions', () => {
  test('the card starts paused on a 25-minute focus session with no dots lit', async () => {
    const { page, errors } = await openTimer();
    assert.deepEqual(await pomo(page), { mode: 'work', left: 1500, running: false, sessions: 0, durations: { work: 1500, short: 300, long: 900 } });
    const s = await shown(page);
    assert.equal(s.time, '25:00');
    assert.equal(s.label, 'Focus');
    assert.equal(s.active, 'Focus');
    assert.equal(s.lit, 0);
    assert.equal(s.offset, 0);
    assert.equal(s.play, 'Start timer');
    assert.deepEqual(errors, []);
  });

  test('play ticks once a second, pause keeps the time, reset restores the full length', async () => {
    const { page } = await openTimer();
    await page.click('#pomo-play');
    await page.clock.runFor(61_000);
    assert.equal((await pomo(page)).left, 1439);
    let s = await shown(page);
    assert.equal(s.time, '23:59');
    assert.equal(s.play, 'Pause timer');
    assert.ok(Math.abs(s.offset - 326.726 * (61 / 1500)) < 0.02, String(s.offset));
    await page.click('#pomo-play');
    await page.clock.runFor(10_000);
    assert.equal((await pomo(page)).left, 1439);
    await page.click('#pomo-reset');
    s = await shown(page);
    assert.equal(s.time, '25:00');
    assert.deepEqual(await pomo(page), { mode: 'work', left: 1500, running: false, sessions: 0, durations: { work: 1500, short: 300, long: 900 } });
  });

  test('a changed digit flips out, swaps after 95 ms and flips in; unchanged digits and the separator stay still', async () => {
    const { page } = await openTimer();
    await page.click('#pomo-play');
    await page.clock.runFor(1000);
    const classes = () => page.$$eval('#pomo-time > *', (els) => els.map((g) => (g.classList.contains('pomo-sep') ? 'sep' : [...g.children].map((d) => `${d.textContent}${d.className.includes('flip-out') ? '↓' : ''}${d.className.includes('flip-in') ? '↑' : ''}`).join(' '))));
    // 25:00 → 24:59: three slots change, the leading 2 does not.
    assert.deepEqual(await classes(), ['2 5↓', 'sep', '0↓ 0↓']);
    await page.clock.runFor(95);
    assert.deepEqual(await classes(), ['2 4↑', 'sep', '5↑ 9↑']);
    await page.clock.runFor(110);
    assert.deepEqual(await classes(), ['2 4', 'sep', '5 9']);
  });

  test('mode buttons switch kind, pause the timer and keep the session count', async () => {
    const { page } = await openTimer();
    await page.click('#pomo-skip');
    await page.click('[data-pomo-mode="long"]');
    assert.deepEqual(await pomo(page), { mode: 'long', left: 900, running: false, sessions: 1, durations: { work: 1500, short: 300, long: 900 } });
    const s = await shown(page);
    assert.equal(s.label, 'Long Break');
    assert.equal(s.active, 'Long');
    assert.match(s.card, /pomo-break/);
    assert.equal(await page.$eval('#pomo-label', (e) => e.classList.contains('pop')), true);
  });

  test('after three skipped and one completed focus session the break is long', async () => {
    const { page } = await openTimer();
    for (let i = 0; i < 3; i++) await skipRound(page);
    assert.equal((await pomo(page)).sessions, 3);
    await page.click('#pomo-play');
    await page.clock.runFor(1500 * 1000);
    const p = await pomo(page);
    assert.equal(p.mode, 'long');
    assert.equal(p.left, 900);
    assert.equal(p.running, false);
    assert.equal(p.sessions, 4);
    const s = await shown(page);
    assert.equal(s.label, 'Long Break');
    assert.equal(s.lit, 4);
    const t = await toasts(page);
    assert.ok(t.some((m) => m.startsWith('🍅 4 pomodoros — long break. ') && m.length > '🍅 4 pomodoros — long break. '.length), t.join(' | '));
  });

  test('a break that ends says "Break over! Time to focus." and returns to focus', async () => {
    const { page } = await openTimer();
    await page.click('#pomo-skip');
    let t = await toasts(page);
    assert.ok(t[0].startsWith('🍅 1 pomodoro — short break. '), t[0]);
    await page.click('#pomo-play');
    await page.clock.runFor(300 * 1000);
    assert.deepEqual(await pomo(page), { mode: 'work', left: 1500, running: false, sessions: 1, durations: { work: 1500, short: 300, long: 900 } });
    t = await toasts(page);
    assert.ok(t.includes('Break over! Time to focus.'), t.join(' | '));
  });

  test('with longBreakEvery 1 every focus session is followed by a long break', async () => {
    const { page } = await openTimer({ cfg: { longBreakEvery: 1 } });
    for (let i = 0; i < 2; i++) {
      await page.click('#pomo-skip');
      assert.equal((await pomo(page)).mode, 'long');
      await page.click('#pomo-skip');
    }
  });

  test('the sixth completed session lights two of the four dots', async () => {
    const { page } = await openTimer();
    const lit = [];
    for (let i = 0; i < 6; i++) {
      await skipRound(page);
      lit.push((await shown(page)).lit);
    }
    assert.deepEqual(lit, [1, 2, 3, 4, 1, 2]);
  });

  test('auto-start begins the next session 800 ms after the end', async () => {
    const { page } = await openTimer({ cfg: { autoBreak: true } });
    await page.click('#pomo-skip');
    assert.equal((await pomo(page)).running, false);
    await page.clock.runFor(799);
    assert.equal((await pomo(page)).running, false);
    await page.clock.runFor(1);
    assert.deepEqual(await pomo(page), { mode: 'short', left: 300, running: true, sessions: 1, durations: { work: 1500, short: 300, long: 900 } });
    await page.clock.runFor(300 * 1000 + 800);
    const p = await pomo(page);
    assert.equal(p.mode, 'work');
    assert.equal(p.running, true, 'the setting also starts the next focus session');
  });

  test('the last minute of a focus session turns the ring red; breaks are green', async () => {
    const { page } = await openTimer();
    await page.evaluate(() => { S.pomo.left = 61; });
    await page.click('#pomo-play');
    assert.doesNotMatch((await shown(page)).card, /pomo-urgent/);
    await page.clock.runFor(2000);
    const s = await shown(page);
    assert.match(s.card, /pomo-urgent/);
    // The colour change is a short CSS transition (real time, not the fake clock): wait until the
    // ring settles on the colour.
    const settlesOn = (want) => page.waitForFunction(
      (w) => getComputedStyle(document.getElementById('pomo-ring-prog')).stroke === w, want, { timeout: 10_000 });
    // The theme's red, green and accent, as the page resolves them now.
    const [red, green, accent] = await Promise.all(['var(--red)', 'var(--green)', 'var(--accent-2)'].map((v) => cssColour(page, v)));
    assert.equal(new Set([red, green, accent]).size, 3, 'three colours a person can tell apart');
    await settlesOn(red);
    await page.evaluate(() => setPomoMode('short'));
    await settlesOn(green);
    await page.evaluate(() => setPomoMode('work'));
    await settlesOn(accent);
  });

  test('a timer longer than 99 minutes shows every minute digit', async () => {
    const { page } = await openTimer({ cfg: { pomo: { work: 120 } } });
    assert.equal((await shown(page)).time, '120:00');
  });
});

describe('settings and the sidebar timer', () => {
  /** Opens the settings panel, enters a focus length and saves. */
  async function saveFocusLength(page, minutes) {
    await page.evaluate(() => window.openSettings());
    await page.waitForSelector('#cfg-pomo-work');
    await page.fill('#cfg-pomo-work', String(minutes));
    await page.evaluate(() => window.saveSettings());
  }

  test('a new focus length saved while the timer runs leaves the remaining time as it was', async () => {
    const { page } = await openTimer();
    await page.click('#pomo-play');
    await page.clock.runFor(10_000);
    await saveFocusLength(page, 40);
    const p = await pomo(page);
    assert.equal(p.left, 1490);
    assert.equal(p.running, true);
    assert.equal(p.durations.work, 2400);
  });

  test('saved while paused, the timer shows the new length at once', async () => {
    const { page } = await openTimer();
    await page.click('#pomo-play');
    await page.clock.runFor(10_000);
    await page.click('#pomo-play');
    await saveFocusLength(page, 40);
    assert.equal((await pomo(page)).left, 2400);
    assert.equal((await shown(page)).time, '40:00');
  });

  test('applyPomoSettings recomputes the lengths and follows the same rule', async () => {
    const { page } = await openTimer();
    const left = await page.evaluate(() => {
      CFG.pomo.short = 7;
      setPomoMode('short');
      CFG.pomo.short = 9;
      window.applyPomoSettings();
      return S.pomo.left;
    });
    assert.equal(left, 540);
  });
});

describe('sounds and notifications at a session end', () => {
  test('the chime comes first and the beep last', async () => {
    const { page } = await openTimer();
    const calls = await page.evaluate(() => {
      const log = [];
      for (const n of ['playSound', 'beep', 'toast']) {
        const real = window[n];
        window[n] = (...a) => { log.push([n, ...a.slice(0, 1)].join(':')); return real(...a); };
      }
      skipTimer();
      return log;
    });
    assert.equal(calls[0], 'playSound:timer_end');
    assert.ok(calls[1].startsWith('toast:🍅 1 pomodoro'));
    assert.equal(calls.at(-1), 'beep');
  });

  test('with sound effects off the session end is silent but for the three-tone beep', async () => {
    const { page } = await openTimer({ prepare: withAudioProbe, cfg: { sounds: false } });
    await clearAudioLog(page);
    await page.evaluate(() => skipTimer());
    assert.deepEqual((await audioLog(page)).oscillators.map((o) => o.hz), [880, 1100, 880]);
    await clearAudioLog(page);
    await page.evaluate(() => { CFG.sounds = true; skipTimer(); });
    assert.deepEqual((await audioLog(page)).oscillators.map((o) => o.hz), [660, 880, 1100, 880, 1100, 880]);
  });

  test('with timer notifications on, each end raises a desktop notification', async () => {
    const stub = (ctx) => ctx.addInitScript(() => {
      window.__notes = [];
      window.Notification = class {
        static permission = 'granted';
        static requestPermission = async () => 'granted';
        constructor(title, o) { window.__notes.push({ title, body: o.body }); }
      };
    });
    const { page } = await openTimer({ prepare: stub, cfg: { notifications: true } });
    await page.evaluate(() => { skipTimer(); skipTimer(); });
    const notes = await page.evaluate(() => window.__notes);
    const t = await toasts(page);
    assert.equal(notes.length, 2);
    assert.deepEqual(notes[0], { title: 'Pomodoro Complete!', body: t[0] });
    assert.deepEqual(notes[1], { title: 'Break Over', body: 'Break over! Time to focus.' });
  });

  test('with timer notifications off, none is raised', async () => {
    const stub = (ctx) => ctx.addInitScript(() => {
      window.__notes = [];
      window.Notification = class {
        static permission = 'granted';
        static requestPermission = async () => 'granted';
        constructor(title) { window.__notes.push(title); }
      };
    });
    const { page } = await openTimer({ prepare: stub });
    await page.evaluate(() => skipTimer());
    assert.deepEqual(await page.evaluate(() => window.__notes), []);
  });
});

describe('keyboard', () => {
  test('Space starts and pauses the sidebar timer', async () => {
    const { page } = await openTimer();
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press('Space');
    assert.equal((await pomo(page)).running, true);
    await page.keyboard.press('Space');
    assert.equal((await pomo(page)).running, false);
    await page.evaluate(() => toggleTimer());
    assert.equal((await pomo(page)).running, true);
  });
});

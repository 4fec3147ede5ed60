// Interface sounds, the end-of-session beep and the ambient sound, observed through a recording
/* global CFG, playSound, beep, startAmbient, stopAmbient, setAmbient, _initAmbient */
// AudioContext: what is built and started, never what is heard. Page timers follow Playwright's
// paused clock.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { withAudioProbe, audioLog, clearAudioLog } from './focus-sound-probe.js';

const b = useBrowser();

/** Sources of the ambient sound that are still playing. */
const liveLoops = (log) => log.sources.filter((s) => s.loop && !s.stopped);

describe('sound effects and ambient sound', () => {
  let page;
  let errors;
  before(async () => {
    ({ page, errors } = await b.open({ prepare: withAudioProbe, clock: '2026-03-04T10:00:00' }));
    await page.waitForFunction(() => typeof globalThis.playSound === 'function' && globalThis.CFG, null, { timeout: 60000 });
    // Page timers (the fade's stop, the preview's end) run only when a test moves the clock.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 5000);
  });

  const reset = async (sounds) => {
    await page.evaluate((on) => {
      CFG.sounds = on;
      stopAmbient();
    }, sounds);
    await page.clock.runFor(700);
    await clearAudioLog(page);
  };

  test('each effect is built afresh from its own tones on one shared context', async () => {
    await reset(true);
    const effects = [
      ['check', [['sine', 880]], 0],
      ['open', [['sine', 320]], 0],
      ['close', [['sine', 440]], 0],
      ['nav', [['sine', 600]], 0],
      ['balloon', [['sawtooth', 200]], 0],
      ['timer_end', [['sine', 660], ['sine', 880], ['sine', 1100]], 0],
      ['pop', [], 1],
    ];
    for (const [type, tones, bursts] of effects) {
      await clearAudioLog(page);
      await page.evaluate((t) => { playSound(t); playSound(t); }, type);
      const log = await audioLog(page);
      const want = [...tones, ...tones];
      assert.deepEqual(log.oscillators.map((o) => [o.type, o.hz]), want, type);
      assert.ok(log.oscillators.every((o) => o.stopped), `${type}: every tone is told when to stop`);
      assert.equal(log.sources.length, bursts * 2, type);
      if (bursts) assert.deepEqual(log.sources[0], { kind: 'buffer', loop: false, channels: 1, secs: 0.08, started: true, stopped: false });
    }
    assert.equal((await audioLog(page)).contexts, 1);
    assert.deepEqual(errors, []);
  });

  test('an unknown effect plays nothing and throws nothing', async () => {
    await reset(true);
    const threw = await page.evaluate(() => {
      try {
        for (const t of ['ding', '', undefined, null, 'toString', '__proto__']) playSound(t);
        return false;
      } catch {
        return true;
      }
    });
    assert.equal(threw, false);
    const log = await audioLog(page);
    assert.deepEqual([log.oscillators.length, log.sources.length], [0, 0]);
  });

  test('with sound effects off no effect and no ambient sound plays, but the beep still does', async () => {
    await reset(false);
    await page.evaluate(() => {
      for (const t of ['check', 'open', 'close', 'nav', 'balloon', 'pop', 'timer_end']) playSound(t);
      startAmbient('rain');
      setAmbient('noise');
    });
    let log = await audioLog(page);
    assert.deepEqual([log.oscillators.length, log.sources.length], [0, 0]);

    await page.evaluate(() => beep());
    log = await audioLog(page);
    assert.deepEqual(log.oscillators.map((o) => [o.type, o.hz]), [['sine', 880], ['sine', 1100], ['sine', 880]]);
    await page.evaluate(() => { CFG.ambient = 'none'; });
  });

  test('entering focus mode twice leaves one ambient sound playing; leaving fades it out and stops it', async () => {
    await reset(true);
    await page.evaluate(() => { startAmbient('rain'); startAmbient('rain'); });
    let log = await audioLog(page);
    assert.equal(log.sources.length, 2);
    assert.deepEqual(liveLoops(log).map((s) => [s.channels, s.secs]), [[2, 4]], 'one looped 4-second stereo buffer');

    await page.evaluate(() => stopAmbient());
    await page.clock.runFor(590);
    assert.equal(liveLoops(await audioLog(page)).length, 1, 'still fading out');
    await page.clock.runFor(20);
    assert.equal(liveLoops(await audioLog(page)).length, 0);
  });

  test('a new kind replaces the playing one; "none" leaves silence', async () => {
    await reset(true);
    await page.evaluate(() => startAmbient('cafe'));
    await page.evaluate(() => setAmbient('noise'));
    await page.clock.runFor(800);
    let log = await audioLog(page);
    assert.equal(log.sources.length, 2);
    assert.equal(liveLoops(log).length, 1);
    assert.equal(await page.evaluate(() => CFG.ambient), 'noise');

    await page.evaluate(() => setAmbient('none'));
    await page.clock.runFor(800);
    log = await audioLog(page);
    assert.equal(log.sources.length, 2, 'nothing new started');
    assert.equal(liveLoops(log).length, 0);
    assert.equal(await page.evaluate(() => CFG.ambient), 'none');
    await page.evaluate(() => stopAmbient());
  });

  test('a kind chosen outside focus mode is a short preview that fades by itself', async () => {
    await reset(true);
    await page.evaluate(() => setAmbient('rain'));
    await page.clock.runFor(3900);
    assert.equal(liveLoops(await audioLog(page)).length, 1, 'heard for a few seconds');
    await page.clock.runFor(800);
    assert.equal(liveLoops(await audioLog(page)).length, 0);
    assert.equal(await page.evaluate(() => CFG.ambient), 'rain', 'the choice stays');
    await page.evaluate(() => { CFG.ambient = 'none'; });
  });

  test('focus mode started without a kind plays the stored one, and with "none" silences a preview', async () => {
    await reset(true);
    await page.evaluate(() => { _initAmbient('cafe'); startAmbient(); });
    const log = await audioLog(page);
    assert.equal(liveLoops(log).length, 1);
    await page.evaluate(() => { stopAmbient(); setAmbient('rain'); _initAmbient('none'); startAmbient(); });
    await page.clock.runFor(800);
    assert.equal(liveLoops(await audioLog(page)).length, 0);
    assert.deepEqual(errors, []);
  });
});

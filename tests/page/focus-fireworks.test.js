// The fireworks simulation, its palette, and the ambient sound buffers (no DOM, no audio).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FRAMES, NEAR_WHITE, ROCKETS, burst, confettiPalette, createShow, fadeAt, stepShow } from '../../www/focus/fireworks.js';
import { fillAmbient, isAmbientSound } from '../../www/focus/ambient.js';
import { hexToHsl } from '../../www/settings/themes.js';

/** A painter that records what a frame draws and which sounds it plays. */
function recorder() {
  const r = { veils: 0, sounds: [], draws: [] };
  r.veil = () => { r.veils++; };
  r.dot = (x, y, size, color, alpha) => r.draws.push({ kind: 'dot', x, y, size, color, alpha });
  r.star = (x, y, size, color, alpha) => r.draws.push({ kind: 'star', x, y, size, color, alpha });
  r.ring = (x, y, size, color, alpha) => r.draws.push({ kind: 'ring', x, y, size, color, alpha });
  r.sound = (name) => r.sounds.push(name);
  return r;
}

/** A repeatable pseudo-random source. */
function seeded(seed = 7) {
  let s = seed;
  return () => ((s = (s * 16807) % 2147483647) / 2147483647);
}

const PALETTE = confettiPalette(210, 70, 55);

test('the palette has six colours around the accent and ends in near-white', () => {
  assert.equal(PALETTE.length, 7);
  assert.equal(PALETTE[6], '#FAFAFA');
  for (const c of PALETTE.slice(0, 6)) assert.match(c, /^#[0-9a-f]{6}$/);
  const [light, base, pale, warm, cool, opposite] = PALETTE.slice(0, 6).map(hexToHsl);
  assert.ok(Math.abs(base.h - 210) < 2 && Math.abs(base.l - 55) < 1.5, 'second colour is the accent itself');
  assert.ok(Math.abs(light.l - 67) < 1.5, 'first colour is 12 points lighter');
  assert.ok(Math.abs(pale.s - 52) < 3 && Math.abs(pale.l - 77) < 1.5, 'third colour is paler and lighter');
  assert.ok(Math.abs(warm.h - 252) < 2 && Math.abs(cool.h - 168) < 2, 'neighbours 42° either side');
  assert.ok(Math.abs(opposite.h - 30) < 2, 'the complementary hue');
});

test('the palette clamps saturation and lightness and wraps the hue', () => {
  const cases = [
    // accent h, s, l → expected hsl of the accent colour (index 1), and of index 4 (h − 42)
    { hsl: [10, 20, 30], base: [10, 55, 52], minus: 328 },
    { hsl: [300, 100, 90], base: [300, 85, 70], minus: 258 },
  ];
  for (const { hsl, base, minus } of cases) {
    const p = confettiPalette(...hsl).map(hexToHsl);
    assert.ok(Math.abs(p[1].h - base[0]) < 2 && Math.abs(p[1].s - base[1]) < 2.5 && Math.abs(p[1].l - base[2]) < 1.5, JSON.stringify(p[1]));
    assert.ok(Math.abs(p[4].h - minus) < 2, `hue ${p[4].h}`);
  }
});

test('the overall fade holds until frame 320 and reaches 0 at frame 420', () => {
  assert.deepEqual([0, 320, 370, 420].map(fadeAt), [1, 1, 0.5, 0]);
});

test('eight rockets launch at their frames, each with a balloon, and each bursts with a pop', () => {
  const show = createShow(1200, 800, PALETTE, seeded());
  const p = recorder();
  const launchesBy = {};
  let frames = 0;
  while (stepShow(show, p)) {
    frames++;
    launchesBy[show.frame - 1] = p.sounds.filter((s) => s === 'balloon').length;
  }
  frames++;
  assert.equal(frames, FRAMES);
  assert.equal(p.veils, FRAMES, 'every frame darkens the canvas a little');
  assert.equal(stepShow(show, p), false, 'a finished show stays finished');
  assert.equal(p.sounds.filter((s) => s === 'balloon').length, 8);
  assert.equal(p.sounds.filter((s) => s === 'pop').length, 8);
  assert.equal(launchesBy[0], 1);
  assert.equal(launchesBy[17], 1);
  assert.equal(launchesBy[18], 2);
  assert.equal(launchesBy[145], 8);
  assert.ok(show.rockets.every((r) => r.done));
});

test('rockets bound for the top quarter start faster and rise from below the window', () => {
  const show = createShow(1000, 800, PALETTE, () => 0.5);
  assert.deepEqual(show.rockets.map((r) => r.speed), ROCKETS.map((r) => (r.burst < 0.25 ? 14 : 11) + 1.5));
  assert.ok(show.rockets.every((r) => r.y === 810));
  assert.deepEqual(show.rockets.map((r) => r.x), ROCKETS.map((r) => r.x * 1000));
});

test('a big burst makes 80 sparks, 30 glitter and a ring to 120 px; a small one 55, 30 and 80 px', () => {
  for (const [big, sparks, ringMax] of [[true, 80, 120], [false, 55, 80]]) {
    const show = createShow(1000, 800, PALETTE, seeded(3));
    const p = recorder();
    burst(show, p, 500, 200, PALETTE[0], big);
    assert.deepEqual(p.sounds, ['pop']);
    assert.equal(show.particles.length, sparks + 30);
    assert.deepEqual(show.rings.map((r) => [r.r, r.max, r.alpha]), [[2, ringMax, 0.7]]);
    const glitter = show.particles.slice(sparks);
    assert.ok(glitter.every((g) => g.vy < 0 && g.twinkle && !g.star && Math.abs(g.x - 500) <= 20 && Math.abs(g.y - 200) <= 10));
    assert.ok(show.particles.every((q) => q.color === NEAR_WHITE || PALETTE.includes(q.color)));
  }
});

test('nothing is drawn brighter than the overall fade, and spent particles are dropped', () => {
  const show = createShow(900, 600, PALETTE, seeded(11));
  let peak = 0;
  while (show.frame < FRAMES) {
    const p = recorder();
    const f = show.frame;
    stepShow(show, p);
    for (const d of p.draws) assert.ok(d.alpha <= fadeAt(f) + 1e-9, `frame ${f}: alpha ${d.alpha}`);
    peak = Math.max(peak, show.particles.length);
    for (const r of show.rockets) assert.ok(r.trail.length <= 12);
  }
  assert.ok(peak > 100);
  assert.ok(show.particles.every((q) => q.life > 0));
  assert.ok(show.rings.every((g) => g.alpha > 0));
});

test('ambient buffers: noise, rain and café stay within their ranges; café carries its hum', () => {
  const rate = 8000;
  const cases = [['noise', 0.6], ['rain', 0.4], ['cafe', 0.18 + 0.04 + 0.02]];
  for (const [kind, max] of cases) {
    const data = fillAmbient(kind, new Float32Array(rate), rate, seeded(5));
    const peak = data.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    assert.ok(peak <= max + 1e-6 && peak > max * 0.5, `${kind} peak ${peak}`);
  }
  // With the noise at its midpoint, café is the 80 Hz and 160 Hz hum alone: a quarter period of 80 Hz in.
  const hum = fillAmbient('cafe', new Float32Array(rate), rate, () => 0.5);
  assert.ok(Math.abs(hum[rate / 320] - 0.04) < 1e-6);
  assert.deepEqual(['none', 'noise', 'rain', 'cafe', 'jazz', 'toString'].map(isAmbientSound), [false, true, true, true, false, false]);
});

// The fireworks show as a frame-by-frame simulation, free of the DOM: rockets rise with trails,
// burst into rings, sparks and glitter, and everything fades out over the last 100 frames.
// A painter draws each frame (the canvas on the page; a recorder in tests).

import { hslToHex } from '../settings/themes.js';

export const FRAMES = 420;
const FADE_FROM = 320;
export const NEAR_WHITE = '#FAFAFA';

/** Launch frame, x and burst height as fractions of the window, and size of each rocket. */
export const ROCKETS = [
  { at: 0, x: 0.5, burst: 0.22, big: true },
  { at: 18, x: 0.25, burst: 0.3, big: false },
  { at: 32, x: 0.75, burst: 0.28, big: false },
  { at: 55, x: 0.15, burst: 0.38, big: false },
  { at: 60, x: 0.85, burst: 0.35, big: false },
  { at: 90, x: 0.5, burst: 0.18, big: true },
  { at: 130, x: 0.35, burst: 0.26, big: false },
  { at: 145, x: 0.65, burst: 0.24, big: false },
];

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

/**
 * The seven firework colours (#rrggbb) for an accent of hue h, saturation s and lightness l
 * (percent): six around the accent's hue and the near-white #FAFAFA.
 * @returns {string[]}
 */
export function confettiPalette(h, s, l) {
  const S = clamp(s, 55, 85);
  const L = clamp(Math.max(l, 52), 52, 70);
  const c = (hue, sat, lit) => hslToHex(hue, sat, lit);
  return [
    c(h, S, L + 12),
    c(h, S, L),
    c(h, S - 18, L + 22),
    c(h + 42, S, L + 8),
    c(h - 42, S, L + 8),
    c(h + 180, 0.65 * S, L + 10),
    NEAR_WHITE,
  ];
}

/**
 * @typedef {object} Painter
 * @property {() => void} veil                          darkens the whole canvas a little (trails)
 * @property {(x:number,y:number,r:number,color:string,alpha:number) => void} dot
 * @property {(x:number,y:number,outer:number,color:string,alpha:number) => void} star
 * @property {(x:number,y:number,r:number,color:string,alpha:number) => void} ring
 * @property {(name:string) => void} sound             "balloon" at a launch, "pop" at a burst
 */

/**
 * A new show for a W × H window.
 * @param {number} W
 * @param {number} H
 * @param {string[]} palette
 * @param {() => number} [rand]
 */
export function createShow(W, H, palette, rand = Math.random) {
  const pick = () => palette[Math.floor(rand() * palette.length)];
  const rockets = ROCKETS.map((r) => {
    const burstY = r.burst * H;
    return {
      at: r.at,
      big: r.big,
      x: r.x * W + (rand() * 60 - 30),
      y: H + 10,
      burstY,
      color: pick(),
      speed: (burstY < 0.25 * H ? 14 : 11) + rand() * 3,
      launched: false,
      done: false,
      trail: [],
    };
  });
  return { W, H, palette, rand, pick, frame: 0, rockets, rings: [], particles: [] };
}

/** Overall fade of frame f: 1 up to frame 320, then linearly down to 0 at frame 420. */
export function fadeAt(f) {
  return f <= FADE_FROM ? 1 : Math.max(0, 1 - (f - FADE_FROM) / (FRAMES - FADE_FROM));
}

/** Bursts a rocket at (x, y): its sound, a shock ring, sparks and glitter. */
export function burst(show, p, x, y, color, big) {
  const { rand, pick } = show;
  p.sound('pop');
  const count = big ? 80 : 55;
  show.rings.push({ x, y, r: 2, max: big ? 120 : 80, alpha: 0.7, color });
  for (let i = 0; i < count; i++) {
    const angle = (i / count) * Math.PI * 2 + (rand() * 0.4 - 0.2);
    const speed = (rand() < 0.3 ? 5 : 2) + rand() * 4;
    const col = rand() < 0.15 ? NEAR_WHITE : rand() < 0.5 ? color : pick();
    const star = rand() < 0.35;
    const twinkle = rand() < 0.4;
    show.particles.push({
      x, y,
      vx: Math.cos(angle) * speed,
      vy: Math.sin(angle) * speed,
      color: col,
      star,
      size: star ? 2.5 + rand() * 2 : 1.5 + rand() * 2.5,
      life: 1,
      decay: 0.008 + rand() * 0.014,
      gravity: 0.06 + rand() * 0.05,
      drag: 0.97,
      twinkle,
      rate: twinkle ? 0.18 + rand() * 0.22 : 0,
      phase: twinkle ? rand() * Math.PI * 2 : 0,
    });
  }
  for (let i = 0; i < 30; i++) {
    show.particles.push({
      x: x + (rand() * 40 - 20),
      y: y + (rand() * 20 - 10),
      vx: rand() * 2 - 1,
      vy: -0.5 - rand() * 1.5,
      color: rand() < 0.5 ? NEAR_WHITE : pick(),
      star: false,
      size: 1 + rand(),
      life: 1,
      decay: 0.006 + rand() * 0.008,
      gravity: 0.04,
      drag: 0.995,
      twinkle: true,
      rate: 0.3 + rand() * 0.3,
      phase: rand() * Math.PI * 2,
    });
  }
}

/**
 * Advances the show by one frame and paints it. Returns false once all 420 frames have run.
 * @param {ReturnType<typeof createShow>} show
 * @param {Painter} p
 */
export function stepShow(show, p) {
  const f = show.frame;
  if (f >= FRAMES) return false;
  p.veil();
  const fade = fadeAt(f);

  for (const r of show.rockets) {
    if (r.done || f < r.at) continue;
    if (!r.launched) {
      r.launched = true;
      p.sound('balloon');
    }
    r.y -= r.speed;
    r.speed = Math.max(r.speed - 0.18, 5);
    for (const t of r.trail) t.alpha -= 0.07;
    r.trail.push({ x: r.x + (show.rand() * 3 - 1.5), y: r.y, alpha: 0.9 });
    if (r.trail.length > 12) r.trail.splice(0, r.trail.length - 12);
    r.trail.forEach((t, i) => {
      if (t.alpha > 0) p.dot(t.x, t.y, Math.max(0.1, 2.5 - 0.15 * i), r.color, t.alpha * fade);
    });
    p.dot(r.x, r.y, 3.5, NEAR_WHITE, fade);
    if (r.y <= r.burstY) {
      r.done = true;
      burst(show, p, r.x, r.y, r.color, r.big);
    }
  }

  for (let i = show.rings.length - 1; i >= 0; i--) {
    const g = show.rings[i];
    g.r += (g.max - g.r) * 0.12;
    g.alpha -= 0.028;
    if (g.alpha <= 0) show.rings.splice(i, 1);
    else p.ring(g.x, g.y, g.r, g.color, g.alpha * fade);
  }

  for (let i = show.particles.length - 1; i >= 0; i--) {
    const q = show.particles[i];
    q.life -= q.decay;
    if (q.life <= 0) {
      show.particles.splice(i, 1);
      continue;
    }
    q.vx *= q.drag;
    q.vy *= q.drag;
    q.vy += q.gravity;
    q.x += q.vx;
    q.y += q.vy;
    let alpha = q.life * fade;
    if (q.twinkle) alpha *= 0.55 + 0.45 * Math.sin(f * q.rate + q.phase);
    if (q.star) p.star(q.x, q.y, 1.4 * q.size, q.color, alpha);
    else p.dot(q.x, q.y, q.size, q.color, alpha);
  }

  show.frame = f + 1;
  return show.frame < FRAMES;
}

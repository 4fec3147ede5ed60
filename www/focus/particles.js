// The drifting light particles behind focus mode: small glowing dots that rise from below the
// bottom edge, fade in, hold and fade out. The field rules are plain functions (tested in Node);
// `startParticles`/`stopParticles` run them on a canvas once per animation frame.

/**
 * @typedef {object} Particle
 * @property {number} x
 * @property {number} y
 * @property {number} vx
 * @property {number} vy
 * @property {number} r       core radius
 * @property {number} peak    peak opacity
 * @property {number} life    frames lived
 * @property {number} maxLife lifetime in frames
 * @property {number} glow    glow width
 */

export const PARTICLE_MAX = 40;
export const PARTICLE_SEED = 12;
export const SPAWN_EVERY = 10;
export const ACCENT_EVERY = 120;
export const ACCENT_FALLBACK = '#6e8f66';

/** A new particle just below the bottom edge of a box of `w` × `h`. */
export function newParticle(w, h, rand = Math.random) {
  return {
    x: rand() * w,
    y: h + 10 + rand() * 40,
    vx: (rand() - 0.5) * 0.25,
    vy: -(0.18 + rand() * 0.35),
    r: 1.5 + rand() * 2.5,
    peak: 0.12 + rand() * 0.18,
    life: 0,
    maxLife: 260 + rand() * 200,
    glow: 10 + rand() * 14,
  };
}

/** The starting field: twelve particles already part-way through their lives and the box. */
export function seedParticles(w, h, rand = Math.random) {
  return Array.from({ length: PARTICLE_SEED }, () => {
    const p = newParticle(w, h, rand);
    p.life = rand() * p.maxLife * 0.6;
    p.y -= rand() * h * 0.8;
    return p;
  });
}

/** Current opacity: rises over the first 20 % of the lifetime, holds, falls over the last 30 %. */
export function particleOpacity(p) {
  const t = p.maxLife > 0 ? p.life / p.maxLife : 1;
  if (t <= 0) return 0;
  if (t < 0.2) return p.peak * (t / 0.2);
  if (t > 0.7) return p.peak * Math.max(0, (1 - t) / 0.3);
  return p.peak;
}

/**
 * One frame of the field: a new particle every tenth frame while fewer than 40 exist, then every
 * particle ages, moves and drifts; the spent and the risen are removed.
 * @param {Particle[]} list  changed in place
 * @param {number} frame     frames since the start (1 for the first step)
 */
export function stepParticles(list, frame, w, h, rand = Math.random) {
  if (frame % SPAWN_EVERY === 0 && list.length < PARTICLE_MAX) list.push(newParticle(w, h, rand));
  for (let i = list.length - 1; i >= 0; i--) {
    const p = list[i];
    p.life += 1;
    p.x += p.vx;
    p.y += p.vy;
    p.vx += (rand() - 0.5) * 0.015;
    if (p.life >= p.maxLife || p.y < -20) list.splice(i, 1);
  }
  return list;
}

/** "r,g,b" of a CSS colour value in hex form (#rgb or #rrggbb); the fallback colour otherwise. */
export function accentRgb(value) {
  let s = String(value ?? '').trim().toLowerCase();
  if (/^#[0-9a-f]{3}$/.test(s)) s = `#${s[1]}${s[1]}${s[2]}${s[2]}${s[3]}${s[3]}`;
  if (!/^#[0-9a-f]{6}$/.test(s)) s = ACCENT_FALLBACK;
  return [1, 3, 5].map((i) => parseInt(s.slice(i, i + 2), 16)).join(',');
}

// ---- the running field -------------------------------------------------------------------

/** @type {{ canvas: HTMLCanvasElement, ctx: CanvasRenderingContext2D, list: Particle[], frame: number, raf: number, w: number, h: number, rgb: string, onResize: () => void } | null} */
let _field = null;

const _readAccent = () => accentRgb(getComputedStyle(document.documentElement).getPropertyValue('--accent'));

/** Sizes the canvas to its box × the pixel ratio; false while the box is too small to draw. */
function _size(f) {
  const box = f.canvas.getBoundingClientRect();
  if (box.width < 10 || box.height < 10) return false;
  const dpr = globalThis.devicePixelRatio || 1;
  f.canvas.width = Math.round(box.width * dpr);
  f.canvas.height = Math.round(box.height * dpr);
  f.ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  f.w = box.width;
  f.h = box.height;
  return true;
}

function _draw(f) {
  const { ctx } = f;
  ctx.clearRect(0, 0, f.w, f.h);
  for (const p of f.list) {
    const a = particleOpacity(p);
    if (a <= 0) continue;
    const outer = p.r + p.glow;
    const g = ctx.createRadialGradient(p.x, p.y, 0, p.x, p.y, outer);
    g.addColorStop(0, `rgba(${f.rgb},${(a * 0.6).toFixed(3)})`);
    g.addColorStop(0.4, `rgba(${f.rgb},${(a * 0.22).toFixed(3)})`);
    g.addColorStop(1, `rgba(${f.rgb},0)`);
    ctx.fillStyle = g;
    ctx.beginPath();
    ctx.arc(p.x, p.y, outer, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillStyle = `rgba(${f.rgb},${a.toFixed(3)})`;
    ctx.beginPath();
    ctx.arc(p.x, p.y, p.r, 0, Math.PI * 2);
    ctx.fill();
  }
}

function _loop() {
  const f = _field;
  if (!f) return;
  f.raf = requestAnimationFrame(_loop);
  if (!f.w && !_size(f)) return;
  if (!f.list) f.list = seedParticles(f.w, f.h);
  f.frame += 1;
  if (f.frame % ACCENT_EVERY === 0) f.rgb = _readAccent();
  stepParticles(f.list, f.frame, f.w, f.h);
  _draw(f);
}

/** Whether the field is running (tests and the overlay read it). */
export const particlesRunning = () => !!_field;

/** Number of live particles (0 while idle). */
export const particleCount = () => _field?.list?.length ?? 0;

/**
 * Starts the field on a canvas; not on windows 768 px wide or narrower, and idle without error
 * when there is no canvas.
 * @param {HTMLCanvasElement|null} canvas
 */
export function startParticles(canvas) {
  stopParticles();
  if (!canvas || typeof canvas.getContext !== 'function') return;
  if ((globalThis.innerWidth || 0) <= 768) return;
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  const f = { canvas, ctx, list: null, frame: 0, raf: 0, w: 0, h: 0, rgb: _readAccent(), onResize: null };
  f.onResize = () => {
    f.w = 0;
    f.h = 0;
    _size(f);
  };
  addEventListener('resize', f.onResize);
  _field = f;
  f.raf = requestAnimationFrame(_loop);
}

/** Stops the field: no more frames, no resize listener, no particles, a clear canvas. */
export function stopParticles() {
  const f = _field;
  if (!f) return;
  _field = null;
  cancelAnimationFrame(f.raf);
  removeEventListener('resize', f.onResize);
  f.list = [];
  try {
    f.ctx.setTransform(1, 0, 0, 1, 0, 0);
    f.ctx.clearRect(0, 0, f.canvas.width, f.canvas.height);
  } catch {}
}

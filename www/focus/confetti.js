// Celebrations: the day-complete fireworks on a full-window canvas, and the burst of dots
// from a queue item's check button.
import { call } from '../core/global.js';
import { create } from '../core/dom.js';
import { CFG } from '../core/cfg.js';
import { playSound } from './sound.js';
import { hexToHsl } from '../settings/themes.js';
import { confettiPalette, createShow, stepShow } from './fireworks.js';

const RATING_DELAY_MS = 400;

/** True while a show runs (its canvas is on screen). */
let _running = false;

/** The accent the theme wrote on the page root; the default theme's before any theme applied. */
function _accent() {
  const v = getComputedStyle(document.documentElement).getPropertyValue('--accent').trim();
  return v || globalThis.THEMES?.[0]?.accent || '';
}

/** The seven firework colours for the current theme's accent (the last is #FAFAFA). */
export function getConfettiColors() {
  const hsl = hexToHsl(_accent());
  return confettiPalette(hsl.h, hsl.s, hsl.l);
}

function _openRating(date) {
  setTimeout(() => {
    try {
      call('checkDayRatingPrompt', date);
    } catch (e) {
      console.warn('[Fireworks] rating card failed:', e);
    }
  }, RATING_DELAY_MS);
}

/** Canvas painter for the show. */
function _painter(g) {
  const fill = (color, alpha) => {
    g.globalAlpha = Math.max(0, Math.min(1, alpha));
    g.fillStyle = color;
  };
  return {
    veil() {
      g.globalAlpha = 1;
      g.fillStyle = 'rgba(0,0,0,0.18)';
      g.fillRect(0, 0, g.canvas.width, g.canvas.height);
    },
    dot(x, y, r, color, alpha) {
      if (alpha <= 0) return;
      fill(color, alpha);
      g.beginPath();
      g.arc(x, y, r, 0, Math.PI * 2);
      g.fill();
    },
    star(x, y, outer, color, alpha) {
      if (alpha <= 0) return;
      fill(color, alpha);
      const inner = outer * 0.42;
      g.beginPath();
      for (let i = 0; i < 10; i++) {
        const rad = i % 2 ? inner : outer;
        const a = -Math.PI / 2 + (i * Math.PI) / 5;
        g.lineTo(x + Math.cos(a) * rad, y + Math.sin(a) * rad);
      }
      g.closePath();
      g.fill();
    },
    ring(x, y, r, color, alpha) {
      if (alpha <= 0) return;
      g.globalAlpha = Math.min(1, alpha);
      g.strokeStyle = color;
      g.lineWidth = 2;
      g.beginPath();
      g.arc(x, y, r, 0, Math.PI * 2);
      g.stroke();
    },
    sound: playSound,
  };
}

/**
 * Plays the fireworks for a completed date, then opens its rating card 400 ms after the show.
 * Does nothing while a show runs; with fireworks switched off only the rating card follows.
 * @param {string} date  YYYY-MM-DD
 */
export function launchConfetti(date) {
  if (_running || document.querySelector('.fw-canvas')) return;
  if (CFG.confetti === false) {
    _openRating(date);
    return;
  }
  _running = true;
  const canvas = create('canvas', { class: 'fw-canvas', 'aria-hidden': 'true' });
  canvas.width = window.innerWidth;
  canvas.height = window.innerHeight;
  document.body.append(canvas);
  const g = canvas.getContext('2d');
  const finish = () => {
    try { g?.clearRect(0, 0, canvas.width, canvas.height); } catch {}
    canvas.remove();
    _running = false;
    _openRating(date);
  };
  if (!g) {
    finish();
    return;
  }
  const show = createShow(canvas.width, canvas.height, getConfettiColors());
  const painter = _painter(g);
  const frame = () => {
    let more;
    try {
      more = stepShow(show, painter);
    } catch (e) {
      console.warn('[Fireworks] stopped early:', e);
      more = false;
    }
    if (more) requestAnimationFrame(frame);
    else finish();
  };
  requestAnimationFrame(frame);
}

const DOT_COLORS = ['var(--accent)', 'var(--accent-2)', '#ffffff', 'var(--accent)'];

/**
 * The check button bounces and twelve glowing dots fly out of its centre.
 * @param {Element} btn
 */
export function _checkBurst(btn) {
  if (!(btn instanceof Element)) return;
  btn.classList.remove('check-bounce');
  void (/** @type {HTMLElement} */ (btn).offsetWidth); // restart the animation
  btn.classList.add('check-bounce');
  setTimeout(() => btn.classList.remove('check-bounce'), 500);

  const box = btn.getBoundingClientRect();
  const cx = box.left + box.width / 2;
  const cy = box.top + box.height / 2;
  for (let i = 0; i < 12; i++) {
    const angle = (2 * Math.PI * i) / 12 + (Math.random() * 0.4 - 0.2);
    const dist = 36 + Math.random() * 24;
    const dx = Math.cos(angle) * dist;
    const dy = Math.sin(angle) * dist;
    const color = DOT_COLORS[i % 4];
    const dot = create('span', {
      class: 'check-dot',
      'aria-hidden': 'true',
      style: { left: `${cx - 3}px`, top: `${cy - 3}px`, background: color, boxShadow: `0 0 10px ${color}` },
    });
    document.body.append(dot);
    const at = (p, scale) => `translate(${dx * p}px, ${dy * p}px) scale(${scale})`;
    dot.animate?.(
      [
        { offset: 0, transform: at(0, 0.6), opacity: 0 },
        { offset: 0.15, transform: at(0.3, 1), opacity: 1 },
        { offset: 0.5, transform: at(0.7, 0.85), opacity: 0.9 },
        { offset: 1, transform: at(1, 0.35), opacity: 0 },
      ],
      { duration: 1100, easing: 'ease-out', fill: 'forwards' },
    );
    setTimeout(() => dot.remove(), 1200);
  }
}

// Interface sound effects and the end-of-session beep, synthesised on the shared audio context.
import { CFG } from '../core/cfg.js';
import { audioCtx } from './audio.js';

/** A sine (or other) tone: pitch glide and gain envelope, as absolute times on the context clock. */
function tone(ac, { type = 'sine', from, to, toAt, gain, gainEnd = 0.001, gainAt, start, stop, through }) {
  const osc = ac.createOscillator();
  const g = ac.createGain();
  osc.type = type;
  osc.frequency.setValueAtTime(from, start);
  if (to) osc.frequency.exponentialRampToValueAtTime(to, toAt);
  g.gain.setValueAtTime(gain, start);
  g.gain.exponentialRampToValueAtTime(gainEnd, gainAt);
  if (through) {
    osc.connect(through);
    through.connect(g);
  } else {
    osc.connect(g);
  }
  g.connect(ac.destination);
  osc.start(start);
  osc.stop(stop);
}

function bandpass(ac, freq, q) {
  const f = ac.createBiquadFilter();
  f.type = 'bandpass';
  f.frequency.value = freq;
  f.Q.value = q;
  return f;
}

/** The effects by name; each is built afresh at the context's current time t. */
const EFFECTS = {
  check(ac, t) {
    tone(ac, { from: 880, to: 1200, toAt: t + 0.06, gain: 0.18, gainAt: t + 0.14, start: t, stop: t + 0.15 });
  },
  balloon(ac, t) {
    const osc = ac.createOscillator();
    const f = bandpass(ac, 1200, 0.8);
    const g = ac.createGain();
    osc.type = 'sawtooth';
    osc.frequency.setValueAtTime(200, t);
    osc.frequency.exponentialRampToValueAtTime(800, t + 0.3);
    g.gain.setValueAtTime(0, t);
    g.gain.linearRampToValueAtTime(0.12, t + 0.08);
    g.gain.exponentialRampToValueAtTime(0.001, t + 0.5);
    osc.connect(f);
    f.connect(g);
    g.connect(ac.destination);
    osc.start(t);
    osc.stop(t + 0.55);
  },
  pop(ac, t) {
    const n = Math.max(1, Math.floor(ac.sampleRate * 0.08));
    const buf = ac.createBuffer(1, n, ac.sampleRate);
    const d = buf.getChannelData(0);
    for (let i = 0; i < n; i++) d[i] = (Math.random() * 2 - 1) * (1 - i / n);
    const src = ac.createBufferSource();
    src.buffer = buf;
    const f = bandpass(ac, 1800, 0.5);
    const g = ac.createGain();
    g.gain.setValueAtTime(0.5, t);
    g.gain.exponentialRampToValueAtTime(0.001, t + 0.12);
    src.connect(f);
    f.connect(g);
    g.connect(ac.destination);
    src.start(t);
  },
  open(ac, t) {
    tone(ac, { from: 320, to: 520, toAt: t + 0.12, gain: 0.1, gainAt: t + 0.18, start: t, stop: t + 0.2 });
  },
  close(ac, t) {
    tone(ac, { from: 440, to: 260, toAt: t + 0.1, gain: 0.08, gainAt: t + 0.14, start: t, stop: t + 0.15 });
  },
  timer_end(ac, t) {
    [660, 880, 1100].forEach((hz, i) => {
      const s = t + i * 0.22;
      tone(ac, { from: hz, gain: 0.18, gainAt: s + 0.55, start: s, stop: s + 0.6 });
    });
  },
  nav(ac, t) {
    tone(ac, { from: 600, gain: 0.07, gainAt: t + 0.08, start: t, stop: t + 0.09 });
  },
};

/**
 * Plays one interface effect by name: check, balloon, pop, open, close, timer_end, nav.
 * Silent when sound effects are off or the name is unknown; never throws.
 * @param {string} type
 */
export function playSound(type) {
  try {
    if (CFG.sounds === false) return;
    const fx = Object.hasOwn(EFFECTS, type) ? EFFECTS[type] : null;
    if (!fx) return;
    const ac = audioCtx();
    if (ac) fx(ac, ac.currentTime);
  } catch {
    // no audio system, or a blocked context: the action goes on silently
  }
}

/** The three-tone end-of-session beep; plays even with sound effects off. */
export function beep() {
  try {
    const ac = audioCtx();
    if (!ac) return;
    const t = ac.currentTime;
    [880, 1100, 880].forEach((hz, i) => {
      const s = t + i * 0.15;
      tone(ac, { from: hz, gain: 0.25, gainAt: s + 0.12, start: s, stop: s + 0.12 });
    });
  } catch {
    // skipped silently
  }
}

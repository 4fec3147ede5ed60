// The looping ambient sound of focus mode: noise, rain or café, synthesised into a 4-second
// stereo buffer. One ambient sound plays at a time; a new one replaces the playing one.
import { CFG } from '../core/cfg.js';
import { audioCtx } from './audio.js';

/** Ambient kinds, in the order a picker offers them ("none" is silence). */
export const AMBIENT_KINDS = ['none', 'noise', 'rain', 'cafe'];

const BUFFER_SECS = 4;
const LEVEL = 0.15;
const RISE_SECS = 1.5;
const FADE_SECS = 0.5;
const STOP_AFTER_MS = 600;
/** How long a choice made outside focus mode is heard before it fades again. */
const PREVIEW_MS = 4000;

/**
 * Per kind: the sample at time s (seconds from the buffer start), and the filter chain
 * the looped buffer runs through.
 */
const RECIPES = {
  noise: {
    sample: (s, r) => (r() * 2 - 1) * 0.6,
    filters: [{ type: 'lowpass', frequency: 3000 }],
  },
  rain: {
    sample: (s, r) => (r() * 2 - 1) * 0.4,
    filters: [{ type: 'bandpass', frequency: 400, Q: 0.3 }, { type: 'highpass', frequency: 1200 }],
  },
  cafe: {
    sample: (s, r) => (r() * 2 - 1) * 0.18 + 0.04 * Math.sin(2 * Math.PI * 80 * s) + 0.02 * Math.sin(2 * Math.PI * 160 * s),
    filters: [{ type: 'lowpass', frequency: 800 }],
  },
};

/** True for a kind that makes sound. */
export function isAmbientSound(kind) {
  return typeof kind === 'string' && Object.hasOwn(RECIPES, kind);
}

/**
 * Fills one channel of the ambient buffer for `kind`.
 * @param {string} kind  noise, rain or cafe
 * @param {Float32Array} data
 * @param {number} sampleRate
 * @param {() => number} [rand]
 */
export function fillAmbient(kind, data, sampleRate, rand = Math.random) {
  const { sample } = RECIPES[kind];
  for (let i = 0; i < data.length; i++) data[i] = sample(i / sampleRate, rand);
  return data;
}

/** The current ambient kind; set from the settings at start-up and by the picker. */
let _kind = null;
/** @type {{ src: AudioBufferSourceNode, gain: GainNode } | null} */
let _playing = null;
/** True between focus mode's start and stop: a choice made then keeps playing. */
let _inFocus = false;
let _previewTimer = 0;

/** Start-up: takes the ambient kind stored in the settings. */
export function _initAmbient(kind = CFG.ambient) {
  _kind = isAmbientSound(kind) ? kind : 'none';
}

/** Ramps the playing sound to silence over `secs` and forgets it; returns its source, if any. */
function _rampOff(secs) {
  if (!_playing) return null;
  const { src, gain } = _playing;
  _playing = null;
  try {
    const t = gain.context.currentTime;
    gain.gain.cancelScheduledValues(t);
    gain.gain.setValueAtTime(gain.gain.value, t);
    gain.gain.linearRampToValueAtTime(0, t + secs);
  } catch {}
  return src;
}

/** Cuts the playing sound short (a 40 ms ramp avoids a click). */
function _halt() {
  const src = _rampOff(0.04);
  try { src?.stop(src.context.currentTime + 0.05); } catch {}
}

/** Fades the playing sound out over 0.5 s and stops its source 600 ms later. */
function _fade() {
  clearTimeout(_previewTimer);
  const src = _rampOff(FADE_SECS);
  if (!src) return;
  setTimeout(() => {
    try { src.stop(); } catch {}
  }, STOP_AFTER_MS);
}

function _play(kind) {
  if (CFG.sounds === false || !isAmbientSound(kind)) return;
  try {
    const ac = audioCtx();
    if (!ac) return;
    _halt();
    const t = ac.currentTime;
    const gain = ac.createGain();
    gain.gain.setValueAtTime(0, t);
    gain.gain.linearRampToValueAtTime(LEVEL, t + RISE_SECS);
    gain.connect(ac.destination);

    const buf = ac.createBuffer(2, Math.floor(ac.sampleRate * BUFFER_SECS), ac.sampleRate);
    for (let ch = 0; ch < 2; ch++) fillAmbient(kind, buf.getChannelData(ch), ac.sampleRate);
    const src = ac.createBufferSource();
    src.buffer = buf;
    src.loop = true;

    let node = src;
    for (const f of RECIPES[kind].filters) {
      const bq = ac.createBiquadFilter();
      bq.type = f.type;
      bq.frequency.value = f.frequency;
      if (f.Q !== undefined) bq.Q.value = f.Q;
      node.connect(bq);
      node = bq;
    }
    node.connect(gain);
    src.start();
    _playing = { src, gain };
  } catch (e) {
    console.warn('[Ambient] could not start the ambient sound:', e);
  }
}

/**
 * Starts the ambient sound (focus mode calls it on entry); replaces one already playing.
 * Silent when sound effects are off or the kind is "none".
 * @param {string} [kind]  defaults to the current kind
 */
export function startAmbient(kind) {
  _inFocus = true;
  const k = kind === undefined ? (_kind ?? CFG.ambient) : kind;
  if (CFG.sounds === false || !isAmbientSound(k)) _fade();
  else _play(k);
  clearTimeout(_previewTimer);
}

/** Fades the ambient sound out (focus mode calls it on exit). */
export function stopAmbient() {
  _inFocus = false;
  _fade();
}

/**
 * The ambient picker's handler: takes the kind into the settings, fades out the playing sound
 * and starts the new one. Outside focus mode the new sound is a short preview that fades by itself.
 * @param {string} kind  none, noise, rain or cafe
 */
export function setAmbient(kind) {
  const k = isAmbientSound(kind) ? kind : 'none';
  _kind = k;
  CFG.ambient = k;
  _fade();
  if (k === 'none') return;
  _play(k);
  if (!_inFocus) _previewTimer = setTimeout(_fade, PREVIEW_MS);
}

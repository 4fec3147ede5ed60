// Film grain: one 200 × 200 tile of random grey levels, made once per run and redrawn at the
// chosen strength as the repeating background of a soft-light overlay above the whole page.

export const GRAIN_TILE = 200;
/** Opacity of the overlay in light mode (soft light over pale surfaces is otherwise too loud). */
export const GRAIN_LIGHT_OPACITY = 0.015;

/** Ease-out strength of a grain level 0…100: t(2 − t) × 0.18 with t = p / 100. */
export function grainStrength(p) {
  const t = Math.max(0, Math.min(100, Number(p) || 0)) / 100;
  return t * (2 - t) * 0.18;
}

/**
 * RGBA pixels of the tile at a strength: grey round(128 + (noise − 128) × strength), opaque.
 * @param {Uint8Array} noise  one grey level per pixel
 * @param {number} strength
 * @param {Uint8ClampedArray} [out]
 */
export function grainPixels(noise, strength, out = new Uint8ClampedArray(noise.length * 4)) {
  for (let i = 0; i < noise.length; i++) {
    const g = Math.round(128 + (noise[i] - 128) * strength);
    const j = i * 4;
    out[j] = g; out[j + 1] = g; out[j + 2] = g; out[j + 3] = 255;
  }
  return out;
}

let _noise = null;
let _canvas = null;
let _level = 0;

function _overlay() {
  let el = document.getElementById('grain-overlay');
  if (!el && document.body) {
    el = document.createElement('div');
    el.id = 'grain-overlay';
    el.setAttribute('aria-hidden', 'true');
    Object.assign(el.style, {
      position: 'fixed', inset: '0', pointerEvents: 'none', zIndex: '2147483000',
      mixBlendMode: 'soft-light', backgroundRepeat: 'repeat', backgroundSize: `${GRAIN_TILE}px ${GRAIN_TILE}px`,
      display: 'none',
    });
    document.body.appendChild(el);
  }
  return el;
}

/** Keeps the overlay's opacity in step with the appearance (called by applyTheme too). */
export function _syncGrainMode() {
  const el = typeof document !== 'undefined' && document.getElementById('grain-overlay');
  if (el) el.style.opacity = globalThis.CFG?.lightMode ? String(GRAIN_LIGHT_OPACITY) : '1';
}

/** Makes the noise tile (once per run) and draws it at the stored strength. */
export function initGrain() {
  if (typeof document === 'undefined') return;
  if (!_noise) {
    _noise = new Uint8Array(GRAIN_TILE * GRAIN_TILE);
    for (let i = 0; i < _noise.length; i++) _noise[i] = Math.floor(Math.random() * 256);
    _canvas = document.createElement('canvas');
    _canvas.width = GRAIN_TILE;
    _canvas.height = GRAIN_TILE;
  }
  applyGrain(globalThis.CFG?.grainOpacity ?? _level);
}

function _draw() {
  const el = _overlay();
  if (!el || !_canvas) return;
  if (_level <= 0) {
    el.style.display = 'none';
    el.style.backgroundImage = '';
    return;
  }
  try {
    const ctx = _canvas.getContext('2d');
    const img = ctx.createImageData(GRAIN_TILE, GRAIN_TILE);
    grainPixels(_noise, grainStrength(_level), img.data);
    ctx.putImageData(img, 0, 0);
    el.style.backgroundImage = `url(${_canvas.toDataURL('image/png')})`;
    el.style.display = 'block';
    el.dataset.strength = String(grainStrength(_level));
  } catch (e) {
    console.warn('[Grain] could not draw the grain tile', e);
  }
  _syncGrainMode();
}

/**
 * Sets the grain level (0…100): redraws the tile and exposes the level as --grain-pct.
 * @param {number|string} percent
 */
export function applyGrain(percent) {
  const p = Math.max(0, Math.min(100, Math.round(Number(percent)) || 0));
  _level = p;
  if (typeof document === 'undefined') return;
  document.documentElement.style.setProperty('--grain-pct', `${p}%`);
  if (_noise) _draw();
}

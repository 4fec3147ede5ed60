// Colour helpers. Inputs are six-digit hex colours (#rrggbb); hex results are lower case.
import { CFG } from './cfg.js';

const _clamp = (n) => Math.max(0, Math.min(255, n));

/** The [r, g, b] channels of #rrggbb. */
function _channels(hex) {
  const h = String(hex).replace(/^#/, '');
  return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16));
}

function _toHex(ch) {
  return '#' + ch.map((c) => _clamp(Math.round(c)).toString(16).padStart(2, '0')).join('');
}

/** The CSS text rgba(r,g,b,a). */
export function hex2rgba(hex, a) {
  const [r, g, b] = _channels(hex);
  return `rgba(${r},${g},${b},${a})`;
}

/** The text r,g,b (decimal channels). */
export function hexToRgb(hex) {
  return _channels(hex).join(',');
}

/** Each channel moved toward 255 by `f`. */
export function lightenHex(hex, f = 0.25) {
  return _toHex(_channels(hex).map((c) => c + (255 - c) * f));
}

/** Each channel multiplied by 1 − amount; non-hex input unchanged, empty input #4d6b47. */
export function darken(hex, amount = 0.28) {
  if (!hex) return '#4d6b47';
  if (!String(hex).startsWith('#')) return hex;
  return _toHex(_channels(hex).map((c) => c * (1 - amount)));
}

/** Each channel multiplied by 1 + amount, at most 255; non-hex input unchanged, empty input #4d6b47. */
export function brighten(hex, amount = 0.15) {
  if (!hex) return '#4d6b47';
  if (!String(hex).startsWith('#')) return hex;
  return _toHex(_channels(hex).map((c) => c * (1 + amount)));
}

/**
 * Inline style text of a tag pill in the tag's colour, for the current appearance.
 * @param {string} color #rrggbb
 * @param {boolean} [light] light appearance (default: the setting `CFG.lightMode`)
 */
export function tagPillStyle(color, light = CFG.lightMode) {
  // The colour lands in markup: anything but #rrggbb falls back to the default tag green.
  if (!/^#[0-9a-f]{6}$/i.test(String(color))) color = '#4d6b47';
  if (light) {
    const c = lightenHex(color, 0.1);
    return `color:#fff;background:${c};border-color:${c}`;
  }
  return `color:${color};background:${hex2rgba(color, 0.15)};border-color:${hex2rgba(color, 0.25)}`;
}

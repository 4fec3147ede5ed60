// Colour themes, light mode and card styles: the theme tables, the colour maths behind them,
// and applyTheme, which writes the page's colour custom properties on the root element.
import { lightenHex, hexToRgb, hex2rgba } from '../core/colour.js';
import { _syncGrainMode } from './grain.js';

/**
 * @typedef {object} Theme
 * @property {string} id       stored in CFG.themeId; never changes
 * @property {string} name     shown on the theme card
 * @property {string} bg0      page surface (dark)
 * @property {string} bg1      card surface (dark)
 * @property {string} accent
 * @property {string[]} swatches  four colours shown on the card: bg0, bg1, a third colour, accent
 */

const _t = (id, name, bg0, bg1, third, accent) => ({ id, name, bg0, bg1, accent, swatches: [bg0, bg1, third, accent] });

/** @type {Theme[]} The first one is the default and the fallback for an unknown id. */
export const THEMES = [
  _t('kelt', 'Kelto', '#080a08', '#111811', '#1a2e18', '#54964a'),
  _t('pine', 'Pine', '#060d06', '#0c1a0c', '#163820', '#48a860'),
  _t('ocean', 'Ocean', '#08121a', '#102030', '#183844', '#3ab888'),
  _t('frost', 'Frost', '#070c16', '#0e182c', '#162438', '#4080d8'),
  _t('slate', 'Slate', '#070b0d', '#0d191f', '#163038', '#5195b8'),
  _t('midnight', 'Midnight', '#070514', '#0e0b28', '#1c1450', '#766be9'),
  _t('amethyst', 'Amethyst', '#0b050d', '#190d1f', '#301248', '#a959d8'),
  _t('rose', 'Rose', '#110810', '#200e1c', '#3a1030', '#d84078'),
  _t('cherry', 'Cherry', '#0c0408', '#180a10', '#340e14', '#e52838'),
  _t('ruby', 'Ember', '#0e0606', '#1a0c0c', '#301008', '#df4e2a'),
  _t('streetrace', 'Blaze', '#0c0c0a', '#181610', '#2c1a08', '#e85c18'),
  _t('apricot', 'Apricot', '#140805', '#210d07', '#3a1408', '#cf5c3f'),
  _t('copper', 'Copper', '#0d0903', '#1c1105', '#362008', '#c17f33'),
  _t('cafe', 'Honey', '#100c02', '#1c1406', '#362408', '#c89030'),
  _t('pebble', 'Dusk', '#090e18', '#101c2e', '#1e2e46', '#d8940c'),
  _t('smoky', 'Storm', '#090a0b', '#141619', '#222630', '#8791a0'),
];

/** Card styles in the order of the picker: value (body class `cs-<value>`) and label. */
export const CARD_STYLES = [
  { id: 'classic', name: 'Classic' },
  { id: 'e1', name: 'Frosted' },
  { id: 'e2', name: 'Tinted' },
  { id: 'e3', name: 'Glow' },
  { id: 'e4', name: 'Outline' },
  { id: 'ghost', name: 'Ghost' },
];

/** Status colours (overdue, today, focus, recurring, Google Calendar, Apple Calendar) per appearance. */
export const STATUS_COLORS = {
  dark: { overdue: '#ef5350', today: '#ffa726', focus: '#42a5f5', recurring: '#ab47bc', gcal: '#4285F4', applecal: '#FF3B30' },
  light: { overdue: '#d32f2f', today: '#e68a00', focus: '#1976d2', recurring: '#8e24aa', gcal: '#1a73e8', applecal: '#d32f2f' },
};

/** The theme with that id, or the first theme. */
export function themeById(id) {
  return THEMES.find((t) => t.id === id) || THEMES[0];
}

/** A card style value the page can draw; anything unknown is drawn like `e1`. */
export function cardStyleOf(value) {
  return CARD_STYLES.some((c) => c.id === value) ? value : 'e1';
}

// ---- colour maths ---------------------------------------------------------------------------

const _hex2 = (n) => Math.max(0, Math.min(255, Math.round(n))).toString(16).padStart(2, '0');

function _channels(c) {
  const s = String(c).replace('#', '');
  return [0, 2, 4].map((i) => parseInt(s.slice(i, i + 2), 16) || 0);
}

/** Each channel round(a + (b − a) × t), as #rrggbb in lower case. */
export function blendHex(a, b, t) {
  const x = _channels(a);
  const y = _channels(b);
  return '#' + x.map((v, i) => _hex2(v + (y[i] - v) * t)).join('');
}

/**
 * Standard RGB → HSL conversion.
 * @returns {{h:number, s:number, l:number}} hue in degrees [0, 360), saturation and lightness in percent
 */
export function hexToHsl(c) {
  const [r, g, b] = _channels(c).map((v) => v / 255);
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  let h = 0;
  let s = 0;
  if (max !== min) {
    const d = max - min;
    s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (max === g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h *= 60;
  }
  return { h, s: s * 100, l: l * 100 };
}

/** Inverse of hexToHsl; the hue is taken modulo 360, s and l (percent) are clamped to 0…100. */
export function hslToHex(h, s, l) {
  const hh = (((Number(h) || 0) % 360) + 360) % 360;
  const ss = Math.max(0, Math.min(100, Number(s) || 0)) / 100;
  const ll = Math.max(0, Math.min(100, Number(l) || 0)) / 100;
  const k = (n) => (n + hh / 30) % 12;
  const a = ss * Math.min(ll, 1 - ll);
  const f = (n) => ll - a * Math.max(-1, Math.min(k(n) - 3, Math.min(9 - k(n), 1)));
  return '#' + [f(0), f(8), f(4)].map((v) => _hex2(v * 255)).join('');
}

const _clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));

/** Sixteen tag colours derived from an accent: a bright and a deep one for eight hues 45° apart. */
export function _swatchesFor(accent) {
  const { h, s, l } = hexToHsl(accent);
  const sat = _clamp(s, 58, 78);
  const litA = _clamp(Math.max(l, 50), 52, 65);
  const litB = Math.max(40, litA - 12);
  const satB = Math.max(45, sat - 14);
  const out = [];
  for (let i = 0; i < 8; i++) {
    out.push(hslToHex(h + 45 * i, sat, litA), hslToHex(h + 45 * i, satB, litB));
  }
  return out;
}

/** Sixteen colours matched to the current theme's accent, for tag colours. */
export function getThemeSwatches() {
  return _swatchesFor(themeById(globalThis.CFG?.themeId).accent);
}

// ---- applying ----------------------------------------------------------------------------------

const LIGHT_SURFACES = {
  '--bg-0': '#f7f5f1', '--bg-1': '#fcfbf9', '--bg-2': '#ffffff', '--bg-3': '#f2f0eb', '--bg-4': '#eae7e0',
  '--bg-deeper': '#f2efea',
  '--border': 'rgba(50,45,35,0.08)', '--border-md': 'rgba(50,45,35,0.12)', '--border-strong': 'rgba(50,45,35,0.20)',
  '--text-1': '#1a1916', '--text-2': '#5c5852', '--text-3': '#8a867e',
};

/**
 * Every custom property a theme writes, for one appearance.
 * @param {string} themeId
 * @param {boolean} light
 * @returns {Record<string,string>}
 */
export function themeProps(themeId, light) {
  const t = themeById(themeId);
  const accent = t.accent;
  let props;
  if (light) {
    props = { ...LIGHT_SURFACES };
  } else {
    const ink = '#f0ece4';
    const line = blendHex(t.bg1, ink, 0.55);
    props = {
      '--bg-0': t.bg0, '--bg-1': t.bg1,
      '--bg-2': blendHex(t.bg0, t.bg1, 0.45), '--bg-3': blendHex(t.bg0, t.bg1, 0.70), '--bg-4': blendHex(t.bg0, t.bg1, 0.88),
      '--bg-deeper': blendHex(t.bg0, '#000000', 0.38),
      '--border': hex2rgba(line, 0.12), '--border-md': hex2rgba(line, 0.20), '--border-strong': hex2rgba(line, 0.32),
      '--text-1': blendHex(t.bg1, ink, 0.93), '--text-2': blendHex(t.bg1, ink, 0.62), '--text-3': blendHex(t.bg1, ink, 0.40),
    };
  }
  props['--accent'] = accent;
  props['--accent-2'] = lightenHex(accent, 0.28);
  props['--accent-rgb'] = hexToRgb(accent);
  props['--accent-dim'] = hex2rgba(accent, light ? 0.16 : 0.14);
  props['--accent-glow'] = hex2rgba(accent, light ? 0.28 : 0.32);
  props['--green'] = light ? '#3a8a4a' : '#6aab5e';
  const st = STATUS_COLORS[light ? 'light' : 'dark'];
  for (const [k, v] of Object.entries(st)) props[`--c-${k}`] = v;
  return props;
}

/**
 * Applies the given theme (or CFG.themeId) together with CFG.lightMode and CFG.cardStyle.
 * @param {string} [themeId]
 */
export function applyTheme(themeId) {
  if (typeof document === 'undefined') return;
  const cfg = globalThis.CFG || {};
  const light = !!cfg.lightMode;
  const root = document.documentElement;
  const props = themeProps(themeId || cfg.themeId, light);
  for (const [k, v] of Object.entries(props)) root.style.setProperty(k, v);
  root.classList.toggle('light-mode', light);
  const body = document.body;
  if (body) {
    body.classList.toggle('light-mode', light);
    for (const c of CARD_STYLES) body.classList.remove(`cs-${c.id}`);
    body.classList.add(`cs-${cardStyleOf(cfg.cardStyle)}`);
  }
  _syncGrainMode();
}

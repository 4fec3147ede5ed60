// Accent fonts: the face of headings, dates and dialog titles. Montserrat (body) and Instrument
// Serif ship with the page; Times New Roman is a system face; the other four come from the
// Google Fonts CSS service the first time they are needed, once per run.

/**
 * @typedef {object} AccentFont
 * @property {string} id
 * @property {string} name     shown under the sample
 * @property {string} family
 * @property {boolean} italic
 * @property {number} weight
 * @property {string} [css2]   `family=` query of the Google Fonts CSS service, for fetched faces
 */

/** @type {AccentFont[]} The first one is the default and the fallback for an unknown id. */
export const FONTS = [
  { id: 'instrument', name: 'Serif', family: 'Instrument Serif', italic: true, weight: 400 },
  { id: 'timesnr', name: 'Classic', family: 'Times New Roman', italic: true, weight: 400 },
  { id: 'orbitron', name: 'NASA', family: 'Orbitron', italic: false, weight: 600, css2: 'family=Orbitron:wght@400;500;600;700' },
  { id: 'seasons', name: 'Seasons', family: 'Cormorant Garamond', italic: true, weight: 400, css2: 'family=Cormorant+Garamond:ital,wght@0,400;0,600;1,400;1,600' },
  { id: 'benny', name: 'Tech', family: 'Space Grotesk', italic: false, weight: 400, css2: 'family=Space+Grotesk:wght@400;600;700' },
  { id: 'baloo', name: 'Bubbly', family: 'Baloo 2', italic: false, weight: 400, css2: 'family=Baloo+2:wght@400;600;700' },
];

export const GOOGLE_FONTS_CSS = 'https://fonts.googleapis.com/css2';

/** The font with that id, or the first font. */
export function fontById(id) {
  return FONTS.find((f) => f.id === id) || FONTS[0];
}

/** Address of a fetched face's stylesheet; null for faces that ship with the page or the system. */
export function fontCssUrl(font) {
  return font.css2 ? `${GOOGLE_FONTS_CSS}?${font.css2}&display=swap` : null;
}

/** The custom properties one font writes. */
export function fontProps(font) {
  const family = /\s/.test(font.family) ? `'${font.family}'` : font.family;
  return {
    '--font-serif': `${family}, serif`,
    '--font-serif-style': font.italic ? 'italic' : 'normal',
    '--font-serif-weight': String(font.weight || 400),
  };
}

/** Families already requested this run (a failed request is not repeated either). */
const _requested = new Set();

/** Adds the stylesheet of a fetched face once per run; a failure leaves the fallback serif. */
export function _loadFontFamily(font) {
  const url = fontCssUrl(font);
  if (!url || _requested.has(font.id) || typeof document === 'undefined') return;
  _requested.add(font.id);
  const link = document.createElement('link');
  link.rel = 'stylesheet';
  link.href = url;
  link.dataset.font = font.id;
  link.onerror = () => console.warn(`[Fonts] could not load ${font.family}; using the fallback serif`);
  document.head.appendChild(link);
}

/** Requests every fetched face (the picker shows a sample in each). */
export function _loadAllFonts() {
  for (const f of FONTS) _loadFontFamily(f);
}

/**
 * Applies an accent font (or CFG.fontId).
 * @param {string} [fontId]
 */
export function applyFont(fontId) {
  const font = fontById(fontId || globalThis.CFG?.fontId);
  if (typeof document === 'undefined') return;
  _loadFontFamily(font);
  const root = document.documentElement;
  for (const [k, v] of Object.entries(fontProps(font))) root.style.setProperty(k, v);
}

// Ids and escaping.

/** A fresh id: "_", base-36 digits of a random fraction, then the time in milliseconds. */
export function uid() {
  return '_' + Math.random().toString(36).slice(2, 11) + Date.now();
}

const ESC = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/**
 * HTML-escapes & < > " and ' (so the result is safe in text and in quoted attributes of either
 * kind); an empty or missing value gives empty text.
 */
export function esc(s) {
  if (s === null || s === undefined || s === '') return '';
  return String(s).replace(/[&<>"']/g, (c) => ESC[c]);
}

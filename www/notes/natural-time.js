// Times of day written inside a phrase ("at 3", "@ 9:15am", "5pm", "14:30"), and the phrase with
// them taken out. No DOM: node tests call these directly.
//
// A bare hour from 1 to 6 without am or pm means the afternoon (nobody plans "at 3" for the
// night); an hour written with a leading zero ("06:30") is a 24-hour time and keeps its hour.
import { _tidy } from './natural-date.js';

const AMPM = '(a\\.m\\.|p\\.m\\.|am|pm)(?![a-z])';

/** The time forms, in the order they are tried: groups are hour, minutes, am/pm. */
const FORMS = [
  // "at" or "@", also "at" ending a word ("sat 5").
  new RegExp(`(?:at|@)\\s*(\\d{1,2})(?::(\\d{2}))?(?!\\d)(?:\\s*${AMPM})?`, 'i'),
  // A standalone hour with am or pm.
  new RegExp(`\\b(\\d{1,2})(?::(\\d{2}))?\\s*${AMPM}`, 'i'),
  // A 24-hour time, not the tail of a date such as 5/12:30.
  /(?<!\d[/-])(?<!\d)([01]?\d|2[0-3]):([0-5]\d)(?!\d)/,
];

const pad = (n) => String(n).padStart(2, '0');

/** HH:MM of an hour text, minutes text and am/pm mark; null when out of range. */
function _build(hourText, minText, mark) {
  let h = Number(hourText);
  const min = minText ? Number(minText) : 0;
  const ap = mark ? mark.toLowerCase().replace(/\./g, '') : '';
  if (ap === 'pm' && h < 12) h += 12;
  else if (ap === 'am' && h === 12) h = 0;
  else if (!ap && h >= 1 && h <= 6 && !hourText.startsWith('0')) h += 12;
  if (h > 23 || min > 59) return null;
  return `${pad(h)}:${pad(min)}`;
}

/**
 * The first time of day the phrase names, as HH:MM, or null.
 * @param {string} text
 * @returns {string|null}
 */
export function _parseNaturalTime(text) {
  const s = String(text ?? '');
  for (const re of FORMS) {
    const m = re.exec(s);
    if (m) return _build(m[1], m[2], m[3]);
  }
  return null;
}

/** The forms as removed: "at" only as a word of its own (the rest of "sat" stays). */
const STRIP = [
  new RegExp(`(?:\\bat|@)\\s*\\d{1,2}(?::\\d{2})?(?!\\d)(?:\\s*${AMPM})?`, 'gi'),
  new RegExp(`(?<=[a-z]at)\\s*\\d{1,2}(?::\\d{2})?(?!\\d)(?:\\s*${AMPM})?`, 'gi'),
  new RegExp(FORMS[1].source, 'gi'),
  new RegExp(FORMS[2].source, 'g'),
];

/**
 * The phrase without its time: every time form taken out, then a dangling "at" or "@" and a
 * trailing dash, and what remains tidied.
 * @param {string} text
 */
export function _stripTimeFromText(text) {
  let s = String(text ?? '');
  for (const re of STRIP) s = s.replace(re, ' ');
  s = _tidy(s).replace(/\s*(?:\bat|@)$/i, '').replace(/\s*[-–—]$/, '');
  return _tidy(s);
}

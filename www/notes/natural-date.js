// Dates written in everyday words inside a phrase ("tomorrow", "next fri", "May 6th", "5/12",
// "in 3 days"), and the phrase with them taken out. No DOM: node tests call these directly.
//
// A day past its month's end ("Feb 30", "2/31") is no date at all, never rolled into the next
// month: a task on the wrong day is worse than a task without one.
import { addDays, fmtDate } from '../core/time.js';

const WEEKDAYS = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'];
const MONTHS = ['january', 'february', 'march', 'april', 'may', 'june', 'july', 'august', 'september', 'october', 'november', 'december'];

/** A weekday or month name, full or in three letters (the full name tried first). */
const _nameRe = (name) => (name.length > 3 ? `${name.slice(0, 3)}(?:${name.slice(3)})?` : name);
const MONTH = `(${MONTHS.map(_nameRe).join('|')})`;
const SUFFIX = '(?:st|nd|rd|th)?';

/** The date forms, in the order they are tried. */
const RE = {
  today: /\btoday\b/i,
  tomorrow: /\btomorrow\b/i,
  nextWeek: /\bnext\s+week\b/i,
  weekday: WEEKDAYS.map((d) => new RegExp(`\\b(?:next\\s+)?(?:${d}|${d.slice(0, 3)})\\b`, 'i')),
  monthDay: new RegExp(`\\b${MONTH}\\.?\\s+(\\d{1,2})${SUFFIX}(?!\\d)(?:(?:,\\s*|\\s+)(\\d{4})(?!\\d))?`, 'i'),
  dayMonth: new RegExp(`\\b(\\d{1,2})${SUFFIX}\\s(?:of\\s)?${MONTH}\\b\\.?`, 'i'),
  numeric: /(?<![\d/-])(\d{1,2})[/-](\d{1,2})(?:[/-](\d{4}|\d{2}))?(?![\d/-])/i,
  inDays: /\bin\s+(\d{1,4})\s+days?\b/i,
};

const _monthIndex = (name) => MONTHS.findIndex((m) => m.startsWith(name.toLowerCase().slice(0, 3)));

/** Local midnight of the day of `now`. */
const _midnight = (now) => new Date(now.getFullYear(), now.getMonth(), now.getDate());

/** The date when the day exists in that month, else null. */
function _validDate(year, month, day) {
  if (!(month >= 0 && month <= 11 && day >= 1 && day <= 31)) return null;
  const d = new Date(year, month, day);
  return d.getMonth() === month && d.getDate() === day ? d : null;
}

/** This year's day and month, or next year's when this year's is already past. */
function _upcoming(today, month, day) {
  const d = _validDate(today.getFullYear(), month, day);
  if (!d || d >= today) return d;
  return _validDate(today.getFullYear() + 1, month, day);
}

function _monthDay(m, today) {
  const month = _monthIndex(m[1]);
  const day = Number(m[2]);
  return m[3] ? _validDate(Number(m[3]), month, day) : _upcoming(today, month, day);
}

const _dayMonth = (m, today) => _upcoming(today, _monthIndex(m[2]), Number(m[1]));

function _numeric(m, today) {
  const month = Number(m[1]) - 1;
  const day = Number(m[2]);
  if (!m[3]) return _upcoming(today, month, day);
  const year = m[3].length === 2 ? 2000 + Number(m[3]) : Number(m[3]);
  return _validDate(year, month, day);
}

/**
 * The first date the phrase names, as YYYY-MM-DD, or null.
 * @param {string} text
 * @param {Date} [now]  the current time (today is its local day)
 * @returns {string|null}
 */
export function _parseNaturalDate(text, now = new Date()) {
  const s = String(text ?? '').toLowerCase();
  const today = _midnight(now);
  const dow = today.getDay();
  let m;
  if (RE.today.test(s)) return fmtDate(today);
  if (RE.tomorrow.test(s)) return fmtDate(addDays(today, 1));
  if (RE.nextWeek.test(s)) return fmtDate(addDays(today, 8 - dow));
  for (let i = 0; i < 7; i++) {
    if (RE.weekday[i].test(s)) return fmtDate(addDays(today, (i - dow + 7) % 7 || 7));
  }
  const found = ((m = RE.monthDay.exec(s)) && _monthDay(m, today))
    || ((m = RE.dayMonth.exec(s)) && _dayMonth(m, today))
    || ((m = RE.numeric.exec(s)) && _numeric(m, today));
  if (found) return fmtDate(found);
  if ((m = RE.inDays.exec(s))) return fmtDate(addDays(today, Number(m[1])));
  return null;
}

/** Words that may stand before a date and go with it ("due May 6", "@tomorrow"). */
const LEAD = '(?:@\\s*|\\b(?:on|by|due|for|before|until|around|from)\\s+)?';
const _global = (re) => new RegExp(LEAD + re.source, 'gi');

/**
 * Each date form with its lead-in (which adds no group), and for forms that can name a missing
 * day the reader that tells (such a form stays in the text, as it is no date).
 */
const STRIP = [
  [_global(RE.today)],
  [_global(RE.tomorrow)],
  [_global(RE.nextWeek)],
  ...RE.weekday.map((re) => [_global(re)]),
  [_global(RE.monthDay), _monthDay],
  [_global(RE.dayMonth), _dayMonth],
  [_global(RE.numeric), _numeric],
  [_global(RE.inDays)],
];

/**
 * Tidies a phrase after a date or time was cut out of it: empty or separator-only bracket pairs,
 * a bracket left open at the end or closed at the start, runs of spaces, and separators at
 * either end.
 */
export function _tidy(s) {
  return s
    .replace(/\(\s*[,;:\-–—]?\s*\)|\[\s*[,;:\-–—]?\s*\]|\{\s*[,;:\-–—]?\s*\}/g, ' ')
    .replace(/[([{]\s*$/, '')
    .replace(/^\s*[)\]}]/, '')
    .replace(/\s+/g, ' ')
    .replace(/^[\s,\-–—:;@]+|[\s,\-–—:;@]+$/g, '');
}

/**
 * The phrase without its date: a leading bullet and every date form (with "on", "by", "due",
 * "@"… before it) taken out, and what remains tidied.
 * @param {string} text
 * @param {string|null} [_date]  the date that was recognised (the forms are removed either way)
 * @param {Date} [now]  the current time, as for `_parseNaturalDate`
 */
export function _stripDateFromText(text, _date, now = new Date()) {
  const today = _midnight(now);
  let s = String(text ?? '').replace(/^\s*[-•*·]\s+/, '');
  for (const [re, read] of STRIP) {
    s = s.replace(re, (...args) => {
      const groups = args.slice(0, args.findIndex((a) => typeof a === 'number'));
      return !read || read(groups, today) ? ' ' : groups[0];
    });
  }
  s = _tidy(s).replace(/\s+(?:on|by|due|for|before|until|around|from)$/i, '');
  return _tidy(s);
}

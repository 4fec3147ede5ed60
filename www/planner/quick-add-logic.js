// The quick-add grammar: one line of text → a title, a day, a start time and a length.
// Pure logic: no DOM, no page state; the caller passes the viewed date and the current time.
import { addDays, fmtDate } from '../core/time.js';

/**
 * @typedef {object} ParsedTask
 * @property {string} title
 * @property {string} date             YYYY-MM-DD
 * @property {string|null} startTime   HH:MM, or null
 * @property {number|null} duration    minutes, or null
 */

const WEEKDAYS = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'];
/** The weekdays the grammar knows, in the order they are tried (a later one overrides). */
const WORKDAY_NAMES = ['monday', 'tuesday', 'wednesday', 'thursday', 'friday'];

// Whole words: nothing word-like on either side. Numbers also refuse a decimal point or a colon
// in front, so "2.5h" is not read as "5h" and "14:30" not as "30 …".
const NUM_START = '(?<![\\w.:])';
const END = '(?![\\w])';

const HOURS_RE = new RegExp(`${NUM_START}(\\d+(?:\\.\\d+)?)\\s*(?:hours|hour|h)${END}`, 'gi');
const MINUTES_RE = new RegExp(`${NUM_START}(\\d+)\\s*(?:minutes|minute|min|m)${END}`, 'gi');
const TIME12_RE = new RegExp(`${NUM_START}(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm)${END}`, 'gi');
const TIME24_RE = new RegExp(`${NUM_START}(\\d{1,2}):(\\d{2})(?![\\w:])`, 'g');
const wordRe = (words) => new RegExp(`(?<![\\w])${words}${END}`, 'i');

const pad = (n) => String(n).padStart(2, '0');
const _day = (d) => new Date(d.getFullYear(), d.getMonth(), d.getDate());

/**
 * The first match of `re` in `text` that `accept` takes (the value it returns), or null.
 * @template T
 * @param {RegExp} re  global
 * @param {string} text
 * @param {(m: RegExpExecArray) => T|null} accept
 * @returns {{ value: T, index: number, length: number }|null}
 */
function _first(re, text, accept) {
  for (const m of text.matchAll(re)) {
    const value = accept(m);
    if (value !== null) return { value, index: m.index, length: m[0].length };
  }
  return null;
}

/** The text with the matched span replaced by a space. */
const _cut = (text, hit) => text.slice(0, hit.index) + ' ' + text.slice(hit.index + hit.length);

/** A twelve-hour time, or null when out of range (hour 1–12, minutes 0–59). */
function _time12(m) {
  const h = Number(m[1]);
  const min = m[2] === undefined ? 0 : Number(m[2]);
  if (h < 1 || h > 12 || min > 59) return null;
  const pm = m[3].toLowerCase() === 'pm';
  const hour = pm ? (h < 12 ? h + 12 : h) : (h === 12 ? 0 : h);
  return `${pad(hour)}:${pad(min)}`;
}

/** A twenty-four-hour time, or null when out of range (hour 0–23, minutes 0–59). */
function _time24(m) {
  const h = Number(m[1]);
  const min = Number(m[2]);
  if (h > 23 || min > 59) return null;
  return `${pad(h)}:${pad(min)}`;
}

/**
 * The next date with that weekday strictly after `from` (1 to 7 days ahead), as YYYY-MM-DD.
 * @param {number|string} weekday  0 = Sunday … 6 = Saturday, or the day's English name
 * @param {Date} [from]  default now
 * @returns {string|null} null for an unknown weekday
 */
export function nextWeekday(weekday, from = new Date()) {
  const wd = typeof weekday === 'string' ? WEEKDAYS.indexOf(weekday.trim().toLowerCase()) : Number(weekday);
  if (!Number.isInteger(wd) || wd < 0 || wd > 6) return null;
  const today = _day(from);
  const ahead = ((wd - today.getDay() + 7) % 7) || 7;
  return fmtDate(addDays(today, ahead));
}

/**
 * Reads one line of quick-add text. The title starts as the whole text; each rule below acts on
 * its first match in what is left of the title and cuts it out:
 *   1. a length in hours ("2.5h", "1 hour") 2. in minutes ("30min", "20 m"; wins over hours)
 *   3. a twelve-hour time ("9am", "3:15 PM") 4. a twenty-four-hour time ("14:30"; wins over 3)
 *   5. "tomorrow" 6. "next week" 7. "monday" … "friday" (a later one wins) 8. "today" (cut only).
 * A time out of range is no time: its text stays in the title. Days count from today; without a
 * day word the date is the viewed one. What remains, trimmed and with single spaces, is the
 * title; when nothing remains, the whole text trimmed.
 * @param {string} text
 * @param {{ viewed?: Date, now?: Date }} [ctx]  viewed: the date the planner shows; now: default the current time
 * @returns {ParsedTask}
 */
export function parseNaturalTask(text, ctx = {}) {
  const src = String(text ?? '');
  const now = ctx.now instanceof Date ? ctx.now : new Date();
  const viewed = ctx.viewed instanceof Date && !Number.isNaN(ctx.viewed.getTime()) ? ctx.viewed : now;
  const today = _day(now);
  let title = src;
  let date = fmtDate(viewed);
  let startTime = null;
  let duration = null;

  const take = (re, accept, apply) => {
    const hit = _first(re, title, accept);
    if (!hit) return;
    title = _cut(title, hit);
    apply(hit.value);
  };

  take(HOURS_RE, (m) => Math.round(Number(m[1]) * 60), (v) => { duration = v; });
  take(MINUTES_RE, (m) => Number(m[1]), (v) => { duration = v; });
  take(TIME12_RE, _time12, (v) => { startTime = v; });
  take(TIME24_RE, _time24, (v) => { startTime = v; });

  const word = (re, apply) => {
    const m = re.exec(title);
    if (!m) return;
    title = _cut(title, { index: m.index, length: m[0].length });
    apply();
  };
  word(wordRe('tomorrow'), () => { date = fmtDate(addDays(today, 1)); });
  word(wordRe('next\\s+week'), () => { date = fmtDate(addDays(today, 7)); });
  for (const name of WORKDAY_NAMES) word(wordRe(name), () => { date = nextWeekday(name, today); });
  word(wordRe('today'), () => {});

  const rest = title.replace(/\s+/g, ' ').trim();
  return { title: rest || src.trim(), date, startTime, duration };
}

/**
 * The preview line under the bar: → "title" on YYYY-MM-DD[ at HH:MM][, Nmin]; empty when the
 * title is empty.
 * @param {ParsedTask} p
 */
export function quickAddPreview(p) {
  if (!p || !p.title) return '';
  let line = `→ "${p.title}" on ${p.date}`;
  if (p.startTime) line += ` at ${p.startTime}`;
  if (p.duration) line += `, ${p.duration}min`;
  return line;
}

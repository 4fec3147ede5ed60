// Local-calendar date and time-of-day helpers. Dates are Date objects in the local zone;
// stored dates are YYYY-MM-DD text, times of day HH:MM in 24-hour form.
import { call } from './global.js';
import { CFG } from './cfg.js';

const pad = (n) => String(n).padStart(2, '0');

/** YYYY-MM-DD of the date's local calendar day. */
export function fmtDate(d) {
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/**
 * Local midnight of YYYY-MM-DD (anything after the date part is ignored); the current date and
 * time for missing, non-text or malformed input.
 */
export function parseDate(s) {
  const m = typeof s === 'string' ? /^(\d{4})-(\d{2})-(\d{2})/.exec(s) : null;
  if (!m) return new Date();
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return Number.isNaN(d.getTime()) ? new Date() : d;
}

/** A new date n calendar days later (negative goes back), time of day kept. */
export function addDays(d, n) {
  const r = new Date(d);
  r.setDate(r.getDate() + n);
  return r;
}

/** Same local year, month and day. */
export function sameDay(a, b) {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** The Sunday on or before d, time of day kept. */
export function weekStart(d) {
  return addDays(d, -d.getDay());
}

/** Minutes since midnight of HH:MM. */
export function timeMins(t) {
  const [h, m] = String(t).split(':').map(Number);
  return h * 60 + (m || 0);
}

/** HH:MM of a count of minutes; hours are not wrapped (1440 gives 24:00). */
export function minsToTime(m) {
  return `${pad(Math.floor(m / 60))}:${pad(m % 60)}`;
}

/** Display form of an HH:MM time by the clock setting: "13:05" or "1:05 PM"; empty gives empty. */
export function fmt12(t) {
  if (!t) return '';
  const [h, m] = String(t).split(':').map((x) => Number(x) || 0);
  if (CFG.timeFormat === '24h') return `${pad(h)}:${pad(m)}`;
  const hh = h % 12 === 0 ? 12 : h % 12;
  const ap = h % 24 >= 12 ? 'PM' : 'AM';
  return m ? `${hh}:${pad(m)} ${ap}` : `${hh} ${ap}`;
}

const AGED_MS = 3 * 24 * 60 * 60 * 1000;

/** True when the task was created at least three days (72 hours) ago; false without `createdAt`. */
export function isTaskAged(task, now = Date.now()) {
  const t = Date.parse(task?.createdAt ?? '');
  return Number.isFinite(t) && now - t >= AGED_MS;
}

const DAY_START_MINS = 9 * 60;
const LAST_START_MINS = 23 * 60;
const DAY_MINS = 24 * 60;

/**
 * The start time proposed for a new task on a date: the first gap of the default length among the
 * date's scheduled tasks, from 9:00 (on today from the current time rounded up to 5 minutes).
 * Not the editor's `findNextOpenSlot`: this one only pre-fills the time field of an opening editor,
 * the other places a task saved without a time inside the working hours, so their rules differ.
 * @param {Date|string} date a date or YYYY-MM-DD
 * @returns {string} HH:MM
 */
export function _nextAvailableSlot(date) {
  const ds = typeof date === 'string' ? date : fmtDate(date);
  const dur = Number(CFG.defaultDuration) || 30;
  const now = new Date();
  let earliest = DAY_START_MINS;
  if (ds === fmtDate(now)) {
    const nowMins = Math.ceil((now.getHours() * 60 + now.getMinutes()) / 5) * 5;
    earliest = Math.max(earliest, nowMins);
  }
  const tasks = call('getTasksForDate', ds) || [];
  const spans = tasks
    .filter((t) => t && t.startTime)
    .map((t) => {
      const start = timeMins(t.startTime);
      return { start, end: start + (Number(t.duration) || 25) };
    })
    .sort((a, b) => a.start - b.start);
  // Late on today, a start at 24:00 would be on the next day: propose 23:00 as after a full day.
  if (!spans.length) return minsToTime(earliest >= DAY_MINS ? LAST_START_MINS : earliest);
  let cand = earliest;
  for (const s of spans) {
    if (cand + dur <= s.start) return minsToTime(cand);
    cand = Math.max(cand, s.end);
  }
  return minsToTime(cand + dur <= DAY_MINS ? cand : Math.min(cand, LAST_START_MINS));
}

// Apple Calendar rules: reading the shell's `CAL|` and `EVT|` lines, the calendar choice and its
// filter, and how an event becomes a calendar item. No DOM, no bridge.
//
// The lines carry no quoting: a `|` or a line break inside a title or notes is written as it is.
// Fields are taken by position, so a `|` in a title shifts the rest of its line (its start no longer
// reads as a date and the event is skipped), and only the first line of multi-line notes is kept.
import { CAL_SOURCES, NO_TITLE, defaultChoice, localDateTime, minutesBetween, randomSourceKey, safeColour } from './calendar-merge.js';

/** @typedef {import('./calendar-merge.js').CalendarItem} CalendarItem */

/** The window the shell reads: days before and after now. */
export const APPLECAL_FETCH_ARGS = Object.freeze({ daysBack: 7, daysForward: 30 });
export const APPLECAL_DEFAULT_COLOUR = '#4080D8';
/** Minutes of an all-day event, or of one without an end. */
export const APPLECAL_UNTIMED_MINUTES = 60;
/** The shortest block an Apple event becomes. */
export const APPLECAL_MIN_MINUTES = 15;
/** Calendars left out of the first choice (by name, lower-cased). */
export const APPLECAL_SKIP_WORDS = Object.freeze(['holiday', 'birthday', 'siri']);

/** Words of the Apple Calendar controls and messages. */
export const APPLECAL_TEXTS = Object.freeze({
  name: 'Apple Calendar',
  rowSub: 'Read events from the calendars on this computer into your plan.',
  connected: '✓ Connected — events appear in your planner',
  choose: 'Choose Calendars',
  syncNow: 'Sync Now',
  syncing: 'Syncing…',
  optionsHead: 'Which calendars to include',
  notAvailable: 'Apple Calendar is not available on this platform',
  disconnected: 'Apple Calendar disconnected',
  upToDate: 'Apple Calendar is up to date',
  resultPrefix: 'Apple Calendar:',
  syncFailed: 'Apple Calendar sync failed:',
  loadFailed: 'Could not load calendars:',
  noCalendars: 'No calendars found',
  untitledCalendar: 'Untitled',
});

/** The lines of a command's answer that begin with `prefix` (a carriage return before a line feed is dropped). */
function _records(text, prefix) {
  if (typeof text !== 'string' || !text) return [];
  return text.split('\n').map((l) => l.replace(/\r$/, '')).filter((l) => l.startsWith(prefix));
}

/**
 * The calendars of `list_apple_calendars`: id (field 2), name (field 3, "Untitled" when empty) and
 * colour (field 4 when it is a plain hex colour, else `#4080D8`).
 * @param {string} text
 * @returns {{ id: string, title: string, colour: string }[]}
 */
export function parseAppleCalendars(text) {
  return _records(text, 'CAL|').map((line) => {
    const f = line.split('|');
    return {
      id: f[1] || '',
      title: f[2] || APPLECAL_TEXTS.untitledCalendar,
      colour: safeColour(f[3], APPLECAL_DEFAULT_COLOUR),
    };
  });
}

/**
 * @typedef {object} AppleEvent
 * @property {string} id
 * @property {string} title
 * @property {string} start  local date and time, no zone
 * @property {string} end
 * @property {boolean} allDay
 * @property {string} calendarId
 * @property {string} calendarName
 * @property {string} notes
 */

/**
 * The events of `fetch_apple_calendar`, fields by position.
 * @param {string} text
 * @returns {AppleEvent[]}
 */
export function parseAppleEvents(text) {
  return _records(text, 'EVT|').map((line) => {
    const f = line.split('|');
    return {
      id: f[1] || '',
      title: f[2] || NO_TITLE,
      start: f[3] || '',
      end: f[4] || '',
      allDay: f[5] === 'true',
      calendarId: f[6] || '',
      calendarName: f[7] || '',
      notes: f[8] || '',
    };
  });
}

/**
 * With a non-empty choice, only events without a calendar id or of a chosen calendar; with no
 * choice or an empty one, every event.
 * @param {AppleEvent[]} events
 * @param {string[]|null} choice
 */
export function filterByChoice(events, choice) {
  if (!Array.isArray(choice) || !choice.length) return events;
  const chosen = new Set(choice);
  return events.filter((e) => !e.calendarId || chosen.has(e.calendarId));
}

const _LOCAL_RE = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?$/;

/**
 * A local date and time as the script writes it ("2026-03-04T09:30:00", no zone), or null when the
 * text is not one (a shifted field, an impossible date).
 * @param {string} text
 * @returns {Date|null}
 */
export function parseAppleDate(text) {
  const m = _LOCAL_RE.exec(typeof text === 'string' ? text.trim() : '');
  if (!m) return null;
  const n = m.slice(1).map((x) => Number(x ?? 0));
  if (n[1] < 1 || n[1] > 12 || n[2] < 1 || n[2] > 31 || n[3] > 23 || n[4] > 59 || n[5] > 59) return null;
  const date = new Date(n[0], n[1] - 1, n[2], n[3], n[4], n[5]);
  return date.getMonth() === n[1] - 1 && date.getDate() === n[2] ? date : null;
}

/**
 * The item an event becomes; null when its start is missing or does not read as a date.
 * @param {AppleEvent} ev
 * @param {() => string} [randomKey]
 * @returns {CalendarItem|null}
 */
export function appleEventToItem(ev, randomKey = randomSourceKey) {
  const start = parseAppleDate(ev?.start);
  if (!start) return null;
  const { date, startTime } = localDateTime(start);
  let duration = APPLECAL_UNTIMED_MINUTES;
  if (!ev.allDay) {
    const mins = minutesBetween(start, parseAppleDate(ev.end));
    if (mins !== null) duration = Math.max(APPLECAL_MIN_MINUTES, mins);
  }
  return {
    sourceId: CAL_SOURCES.applecal.prefix + (ev.id || randomKey()),
    title: ev.title || NO_TITLE,
    date,
    startTime: ev.allDay ? null : startTime,
    duration,
    notes: ev.notes || '',
  };
}

/** The items of a list of events (those without a readable start skipped). */
export function appleItems(events, randomKey = randomSourceKey) {
  return events.map((e) => appleEventToItem(e, randomKey)).filter(Boolean);
}

/** The first choice: every calendar but holidays, birthdays and Siri suggestions. */
export const appleDefaultChoice = (calendars) => defaultChoice(calendars, APPLECAL_SKIP_WORDS);

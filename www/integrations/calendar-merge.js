// Calendar events as tasks, shared by Google Calendar and Apple Calendar: the record an event
// becomes, the merge that updates earlier imports in place by their source id, the removal of one
// source's tasks, the stored calendar choice, colours and the result line. No DOM, no storage.
import { uid } from '../core/text.js';
import { fmtDate } from '../core/time.js';

/** @typedef {import('../core/types.js').Task} Task */

/**
 * One event read from a calendar, in the planner's terms.
 * @typedef {object} CalendarItem
 * @property {string} sourceId  `gcal_…` or `applecal_…` (the dedupe key)
 * @property {string} title
 * @property {string} date  YYYY-MM-DD, the local day of the start
 * @property {string|null} startTime  HH:MM, null for an all-day event
 * @property {number} duration  minutes
 * @property {string} notes
 */

/**
 * A source's fields on its tasks.
 * @typedef {object} CalendarSource
 * @property {'gcalSource'|'appleCalSource'} flag
 * @property {'gcalId'|'appleCalId'} idField
 * @property {string} prefix  of the source id
 */

/** @type {Readonly<{ gcal: CalendarSource, applecal: CalendarSource }>} */
export const CAL_SOURCES = Object.freeze({
  gcal: Object.freeze({ flag: 'gcalSource', idField: 'gcalId', prefix: 'gcal_' }),
  applecal: Object.freeze({ flag: 'appleCalSource', idField: 'appleCalId', prefix: 'applecal_' }),
});

/** The fields an import copies onto a task it imported before. */
export const MERGED_FIELDS = Object.freeze(['title', 'date', 'startTime', 'duration', 'notes']);

/** Title of an event without one. */
export const NO_TITLE = '(No title)';

/** Random base-36 digits in place of a missing event id: such an event never matches again. */
export function randomSourceKey() {
  return Math.random().toString(36).slice(2, 11) + Date.now().toString(36);
}

const _pad = (n) => String(n).padStart(2, '0');

/** HH:MM of a date's local time of day. */
export function localTime(d) {
  return `${_pad(d.getHours())}:${_pad(d.getMinutes())}`;
}

/** Date and start time of a timed start: its local day and time, so both name one local moment. */
export function localDateTime(d) {
  return { date: fmtDate(d), startTime: localTime(d) };
}

/**
 * Whole minutes from `start` to `end`, to the nearest minute; null when either is missing or not
 * a date.
 * @param {Date|null} start
 * @param {Date|null} end
 */
export function minutesBetween(start, end) {
  if (!start || !end) return null;
  const ms = end.getTime() - start.getTime();
  return Number.isFinite(ms) ? Math.round(ms / 60000) : null;
}

/**
 * A colour fit for a style value: `#rgb` or `#rrggbb` only, else `fallback`. A calendar's colour
 * is outside text; anything else (a name, a function such as url(), a shifted field) is refused.
 * @param {unknown} text
 * @param {string} fallback
 */
export function safeColour(text, fallback) {
  const t = typeof text === 'string' ? text.trim() : '';
  return /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i.test(t) ? t : fallback;
}

/**
 * The stored choice of calendars: null when none was made yet (missing or unreadable key, or not a
 * list), else the chosen ids (an empty list when none was chosen).
 * @param {string|null} raw  the key's stored text
 * @returns {string[]|null}
 */
export function readChoice(raw) {
  if (raw === null || raw === undefined) return null;
  let v;
  try {
    v = JSON.parse(raw);
  } catch {
    return null;
  }
  return Array.isArray(v) ? v.filter((x) => typeof x === 'string') : null;
}

/**
 * The first choice of calendars: every calendar whose name, lower-cased, contains none of `words`.
 * @param {{ id: string, title: string }[]} calendars
 * @param {readonly string[]} words
 */
export function defaultChoice(calendars, words) {
  return calendars.filter((c) => !words.some((w) => String(c.title ?? '').toLowerCase().includes(w))).map((c) => c.id);
}

/**
 * Rows of a calendar picker: each calendar with its tick.
 * @param {{ id: string, title: string, colour: string }[]} calendars
 * @param {string[]} choice
 */
export function pickerRows(calendars, choice) {
  const chosen = new Set(choice);
  return calendars.map((c) => ({ ...c, checked: chosen.has(c.id) }));
}

// Empty text, null and undefined all mean "none" for the text fields and the start time.
const _same = (field, a, b) => {
  if (field === 'duration') return Number(a) === Number(b);
  return (a ?? '') === (b ?? '') || (!a && !b);
};

/**
 * A new task for an event.
 * @param {CalendarItem} item
 * @param {CalendarSource} source
 * @param {() => string} [makeId]
 * @returns {Task}
 */
export function importedTask(item, source, makeId = uid) {
  return {
    id: makeId(),
    title: item.title,
    date: item.date,
    startTime: item.startTime,
    duration: item.duration,
    notes: item.notes,
    tags: [],
    completed: false,
    [source.flag]: true,
    [source.idField]: item.sourceId,
  };
}

/**
 * @typedef {object} MergePlan
 * @property {Task[]} added  new tasks, not yet in the list
 * @property {{ task: Task, changes: Partial<Task> }[]} updates  earlier imports and what changes on them
 */

/**
 * What an import changes, without changing anything. Events match earlier imports by source id
 * (the first task carrying it); a matched task gets the event's title, date, start time, duration
 * and notes where they differ, and nothing else (completion, tags and subtasks stay). A task the
 * user deleted keeps its match but is never changed or counted. An event listed twice is taken once.
 * @param {Task[]} tasks
 * @param {CalendarItem[]} items
 * @param {CalendarSource} source
 * @param {() => string} [makeId]
 * @returns {MergePlan}
 */
export function planCalendarMerge(tasks, items, source, makeId = uid) {
  /** @type {Map<string, Task>} */
  const bySource = new Map();
  for (const t of tasks) {
    const key = t && t[source.idField];
    if (key && !bySource.has(key)) bySource.set(key, t);
  }
  /** @type {Task[]} */
  const added = [];
  /** @type {{ task: Task, changes: Partial<Task> }[]} */
  const updates = [];
  const seen = new Set();
  for (const item of items) {
    if (seen.has(item.sourceId)) continue;
    seen.add(item.sourceId);
    const t = bySource.get(item.sourceId);
    if (!t) {
      added.push(importedTask(item, source, makeId));
      continue;
    }
    if (t._deleted) continue;
    /** @type {Partial<Task>} */
    const changes = {};
    for (const f of MERGED_FIELDS) if (!_same(f, t[f], item[f])) changes[f] = item[f];
    if (Object.keys(changes).length) updates.push({ task: t, changes });
  }
  return { added, updates };
}

/**
 * Carries out a merge plan on the task list; answers the counts.
 * @param {Task[]} tasks
 * @param {MergePlan} plan
 */
export function applyCalendarMerge(tasks, plan) {
  for (const { task, changes } of plan.updates) Object.assign(task, changes);
  tasks.push(...plan.added);
  return { added: plan.added.length, updated: plan.updates.length };
}

/** True when a task was imported from that source. */
export const isFromSource = (t, source) => Boolean(t && t[source.flag]);

/**
 * The result line of an import that changed something, such as "Calendar: 2 new, 1 updated events"
 * or "Calendar: 1 new event".
 * @param {string} prefix  "Calendar:" or "Apple Calendar:"
 * @param {number} added
 * @param {number} updated
 */
export function importResultText(prefix, added, updated) {
  const parts = [];
  if (added) parts.push(`${added} new`);
  if (updated) parts.push(`${updated} updated`);
  return `${prefix} ${parts.join(', ')} event${added + updated > 1 ? 's' : ''}`;
}

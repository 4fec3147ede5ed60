// Task editor rules that need no DOM: the duration and time wheels' values, the automatic
// start time of a dated save, and the record fields a save writes.
import { parseDate, timeMins, minsToTime } from '../core/time.js';

/** The duration wheel: 1–10 by 1, 15–60 by 5, 75–240 by 15 (32 values). */
export const DUR_VALUES = [
  ...Array.from({ length: 10 }, (_, i) => i + 1),
  ...Array.from({ length: 10 }, (_, i) => 15 + i * 5),
  ...Array.from({ length: 12 }, (_, i) => 75 + i * 15),
];

/** Hour, minute and half-day wheels of the start-time picker. */
export const DIAL_HOURS = Array.from({ length: 12 }, (_, i) => i + 1);
export const DIAL_MINS = Array.from({ length: 12 }, (_, i) => i * 5);
export const DIAL_AMPM = ['AM', 'PM'];

/** Display form of a duration: "45 min", "1h", "1h 30m". */
export function fmtDur(m) {
  const n = Math.max(0, Math.round(Number(m) || 0));
  if (n < 60) return `${n} min`;
  const h = Math.floor(n / 60);
  const r = n % 60;
  return r ? `${h}h ${r}m` : `${h}h`;
}

/** The wheel value closest to `m`; a tie goes to the smaller value. */
export function closestDur(m) {
  const n = Number(m) || 0;
  let best = DUR_VALUES[0];
  for (const v of DUR_VALUES) if (Math.abs(v - n) < Math.abs(best - n)) best = v;
  return best;
}

/**
 * The three wheel positions for a stored time; 9:00 AM without one.
 * The minute moves to the nearest wheel minute (never past :55).
 * @param {string|null|undefined} t  HH:MM
 * @returns {{ hour: number, minute: number, ampm: 'AM'|'PM' }}
 */
export function timeToDial(t) {
  if (!t || !/^\d{1,2}:\d{2}$/.test(t)) return { hour: 9, minute: 0, ampm: 'AM' };
  const mins = timeMins(t);
  const h24 = Math.floor(mins / 60) % 24;
  const minute = Math.min(55, Math.round((mins % 60) / 5) * 5);
  return { hour: h24 % 12 === 0 ? 12 : h24 % 12, minute, ampm: h24 >= 12 ? 'PM' : 'AM' };
}

/** 24-hour HH:MM of the wheel positions: PM adds 12 below 12, 12 AM is 00. */
export function dialToTime(hour, minute, ampm) {
  let h = Number(hour) % 12;
  if (ampm === 'PM') h += 12;
  return minsToTime(h * 60 + Number(minute));
}

/**
 * The hint under the duration for a duration history, or empty text.
 * @param {{ count: number, avg: number } | null | undefined} hist
 */
export function durHintText(hist) {
  if (!hist || !hist.count) return '';
  return `Avg actual: ${hist.avg}min across ${hist.count} logged session${hist.count > 1 ? 's' : ''}`;
}

/**
 * @typedef {object} SlotEnv
 * @property {Array<{id: string, startTime?: string|null, duration?: number}>} tasks  the date's tasks
 * @property {number[]} [workDays]  weekdays, 0 = Sunday (default Monday–Friday)
 * @property {number} [workStart]  hour (default 9)
 * @property {number} [workEnd]    hour (default 17)
 * @property {number} [hEnd]       last hour of the timeline (default 23)
 */

/**
 * Start time for a task saved on `date` without one: inside working hours on a work day
 * (8:00 to the timeline end otherwise), after the last task that blocks the way, spilling
 * past working hours up to the timeline end. Null when nothing fits.
 * @param {string} date  YYYY-MM-DD
 * @param {number} minutes
 * @param {string|null|undefined} excludeId  the task being edited
 * @param {SlotEnv} env
 * @returns {string|null} HH:MM
 */
export function findNextOpenSlot(date, minutes, excludeId, env) {
  const dur = Math.max(1, Number(minutes) || 0);
  const workDays = Array.isArray(env.workDays) ? env.workDays : [1, 2, 3, 4, 5];
  const hEnd = (Number.isFinite(env.hEnd) ? env.hEnd : 23) * 60;
  const isWork = workDays.map(Number).includes(parseDate(date).getDay());
  const winStart = (isWork ? num(env.workStart, 9) : 8) * 60;
  const winEnd = isWork ? num(env.workEnd, 17) * 60 : hEnd;

  const spans = (env.tasks || [])
    .filter((t) => t && t.id !== excludeId && typeof t.startTime === 'string' && /^\d{1,2}:\d{2}$/.test(t.startTime))
    .map((t) => {
      const s = timeMins(t.startTime);
      return { s, e: s + (Number(t.duration) > 0 ? Number(t.duration) : 25) };
    })
    .sort((a, b) => a.s - b.s);

  const walk = (cursor) => {
    for (const { s, e } of spans) {
      if (s - cursor >= dur) break;
      if (e > cursor) cursor = e;
    }
    return cursor;
  };

  let cursor = walk(winStart);
  if (cursor + dur <= winEnd) return minsToTime(cursor);
  if (winEnd < hEnd) {
    cursor = walk(cursor);
    if (cursor + dur <= hEnd) return minsToTime(cursor);
  }
  return null;
}

function num(v, dflt) {
  const n = Number(v);
  return v === null || v === undefined || v === '' || !Number.isFinite(n) ? dflt : n;
}

/**
 * @typedef {object} EditorForm
 * @property {string} title
 * @property {string} desc
 * @property {string} date        YYYY-MM-DD or empty
 * @property {string} time        HH:MM or empty
 * @property {number} duration
 * @property {string[]} selTags
 * @property {string} selRecur    none | daily | weekly | monthly
 * @property {number[]} selWds
 * @property {Array<{id: string, text: string, done: boolean}>} subtasks
 * @property {string|null} noteId
 * @property {string} difficulty  none | easy | medium | hard | dreaded
 * @property {boolean} wasSomeday the edited task was in the someday list
 */

/**
 * The fields a save writes. Keys whose value is undefined are removed from the stored task
 * (`difficulty` when none, `someday` unless the task stays in the someday list).
 * @param {EditorForm} f
 */
export function taskFieldsFromForm(f) {
  const date = f.date || null;
  return {
    title: f.title.trim(),
    desc: (f.desc || '').trim(),
    date,
    startTime: date && f.time ? f.time : null,
    duration: Number(f.duration) || 30,
    tags: [...f.selTags],
    rec: { type: f.selRecur, days: f.selRecur === 'weekly' ? [...f.selWds] : [], end: null },
    subtasks: f.subtasks.map((s) => ({ id: s.id, text: s.text, done: !!s.done })),
    noteId: f.noteId || null,
    difficulty: f.difficulty && f.difficulty !== 'none' ? f.difficulty : undefined,
    someday: !date && f.wasSomeday ? true : undefined,
  };
}

/** Writes `fields` onto `task`; undefined values remove the key. */
export function overlayFields(task, fields) {
  for (const [k, v] of Object.entries(fields)) {
    if (v === undefined) delete task[k];
    else task[k] = v;
  }
  return task;
}

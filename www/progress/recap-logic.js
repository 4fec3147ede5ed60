// The Recap's figures for the current week or month, the texts and sizes its view draws, minutes
// as text, and the evening recap card's rule. Pure: tasks, tags, the streak record, the ratings
// and today's local date (or the current time) are passed in.
import { getTasksForDate, isTaskDoneOnDate } from '../planner/recurrence.js';
import { fmtDate } from '../core/time.js';
import { shiftDay, streakDoneOn } from './streak-logic.js';

/** @typedef {import('../core/types.js').Task} Task */
/** @typedef {import('../core/types.js').Tag} Tag */
/** @typedef {import('../core/types.js').StreakRecord} StreakRecord */
/** @typedef {import('./rating-logic.js').Ratings} Ratings */
/** @typedef {'week'|'month'} RecapPeriod */

/**
 * Minutes as text: "0m" for 0 or missing, "45m" below an hour, else hours and the remaining
 * minutes when there are any ("1h 30m", "2h"). Fractions are rounded.
 * @param {number|null|undefined} m
 * @returns {string}
 */
export function fmtMins(m) {
  const n = Math.round(Number(m));
  if (!Number.isFinite(n) || n <= 0) return '0m';
  if (n < 60) return `${n}m`;
  const h = Math.floor(n / 60);
  const r = n % 60;
  return r ? `${h}h ${r}m` : `${h}h`;
}

const _plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

/** Fixed texts of the Recap dialog. */
export const RECAP_TEXTS = Object.freeze({
  title: 'Recap',
  tabs: Object.freeze({ week: 'This Week', month: 'This Month' }),
  week: 'Daily Distribution',
  month: 'Monthly Heatmap',
  tags: 'By Tag',
  complete: 'COMPLETE',
  untagged: 'Untagged',
  unknown: 'Unknown',
});

/** Column labels of the week's bars, Monday first. */
export const WEEK_LABELS = Object.freeze(['M', 'T', 'W', 'T', 'F', 'S', 'S']);

/** How many tags the breakdown shows. */
export const TOP_TAGS = 8;
/** Colour of "Untagged", "Unknown" and of a tag whose colour is not #rrggbb. */
export const NEUTRAL_TAG_COLOR = '#666';

/** Sizes and timing of the hero ring (radius and stroke in px, animation in ms). */
export const HERO_RING = Object.freeze({ box: 128, radius: 50, stroke: 7, ms: 600, fontSize: 28 });

/** The period to show: "month", else the week. */
export const recapPeriodOf = (p) => (p === 'month' ? 'month' : 'week');

/** Days from Monday of a date's week (Monday 0 … Sunday 6). */
export function mondayOffset(ds) {
  const [y, m, d] = ds.split('-').map(Number);
  return (new Date(y, m - 1, d).getDay() + 6) % 7;
}

/**
 * The days of the period that holds `today`: Monday to Sunday of its week, or every day of its
 * month.
 * @param {RecapPeriod} period
 * @param {string} today  YYYY-MM-DD, local
 * @returns {string[]}
 */
export function recapDays(period, today) {
  const out = [];
  if (recapPeriodOf(period) === 'week') {
    const monday = shiftDay(today, -mondayOffset(today));
    for (let i = 0; i < 7; i++) out.push(shiftDay(monday, i));
    return out;
  }
  const month = today.slice(0, 7);
  for (let ds = `${month}-01`; ds.startsWith(month); ds = shiftDay(ds, 1)) out.push(ds);
  return out;
}

/** Minutes of a task: its duration when a positive number, else 0. */
function _mins(t) {
  const n = Number(t?.duration);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

/**
 * Estimate accuracy over every live task (not only the period's) that is completed, has logged
 * actual minutes and a planned duration: planned / actual in percent, rounded; null when no task
 * qualifies.
 * @param {Task[]} tasks
 * @returns {number|null}
 */
export function estimateAccuracy(tasks) {
  let planned = 0;
  let actual = 0;
  let any = false;
  for (const t of Array.isArray(tasks) ? tasks : []) {
    if (!t || t._deleted || t.completed !== true) continue;
    const a = t.actualMinutes;
    if (typeof a !== 'number' || !Number.isFinite(a) || a < 0 || _mins(t) === 0) continue;
    planned += _mins(t);
    actual += a;
    any = true;
  }
  return any ? Math.round((planned / Math.max(actual, 1)) * 100) : null;
}

/**
 * @typedef {object} RecapDay
 * @property {string} date
 * @property {boolean} isToday
 * @property {boolean} future  after today: counts as empty
 * @property {number} minutes  planned minutes of the day's scheduled tasks
 * @property {number} doneMinutes
 * @property {number} count  scheduled tasks
 * @property {number} doneCount
 * @property {number|null} rating  the day's stars, or null
 */

/**
 * @typedef {object} RecapTagRow
 * @property {string} id  the tag id; '' for "Untagged", the missing id's row for "Unknown"
 * @property {string} name  raw text (escape it to show it)
 * @property {string} color  #rrggbb, or the neutral grey
 * @property {string} [emoji]
 * @property {number} minutes
 * @property {number} doneMinutes
 * @property {number} count
 */

/**
 * Minutes, done minutes and a count per tag over the period's scheduled tasks: a task adds to
 * each of its tags once; one without tags to "Untagged"; tag ids that no longer exist all go to
 * one "Unknown" row (a task counted there once). Largest minutes first (ties keep the order of
 * first appearance), the first eight.
 * @param {Array<{ task: Task, minutes: number, done: boolean }>} entries
 * @param {Tag[]} tags
 * @returns {RecapTagRow[]}
 */
export function tagBreakdown(entries, tags) {
  const known = new Map();
  for (const g of Array.isArray(tags) ? tags : []) if (g && typeof g.id === 'string') known.set(g.id, g);
  /** @type {Map<string, RecapTagRow>} */
  const rows = new Map();
  const row = (key, make) => {
    if (!rows.has(key)) rows.set(key, { ...make(), minutes: 0, doneMinutes: 0, count: 0 });
    return rows.get(key);
  };
  for (const { task, minutes, done } of entries) {
    const ids = Array.isArray(task.tags) ? [...new Set(task.tags)] : [];
    const targets = new Set();
    if (!ids.length) {
      targets.add(row('untagged:', () => ({ id: '', name: RECAP_TEXTS.untagged, color: NEUTRAL_TAG_COLOR })));
    }
    for (const id of ids) {
      const g = known.get(id);
      if (!g) {
        targets.add(row('unknown:', () => ({ id: String(id), name: RECAP_TEXTS.unknown, color: NEUTRAL_TAG_COLOR })));
        continue;
      }
      targets.add(row(`tag:${id}`, () => {
        const color = typeof g.color === 'string' && /^#[0-9a-f]{6}$/i.test(g.color) ? g.color : NEUTRAL_TAG_COLOR;
        const r = { id, name: String(g.name ?? ''), color };
        if (typeof g.emoji === 'string' && g.emoji) r.emoji = g.emoji;
        return r;
      }));
    }
    for (const r of targets) {
      r.minutes += minutes;
      if (done) r.doneMinutes += minutes;
      r.count += 1;
    }
  }
  return [...rows.values()]
    .map((r, i) => ({ r, i }))
    .sort((a, b) => b.r.minutes - a.r.minutes || a.i - b.i)
    .slice(0, TOP_TAGS)
    .map(({ r }) => r);
}

/**
 * The recap streak: walking back from today over the period's days, a streak-done day adds one,
 * a day without tasks is passed over, and the first day that has tasks but is not streak-done
 * ends the walk.
 * @param {RecapDay[]} days  the period's days, oldest first
 * @param {StreakRecord} streak
 * @returns {number}
 */
export function recapStreak(days, streak) {
  let n = 0;
  for (let i = days.length - 1; i >= 0; i--) {
    const d = days[i];
    if (d.future) continue;
    if (streakDoneOn(streak, d.date)) n++;
    else if (d.count > 0) break;
  }
  return n;
}

/**
 * @typedef {object} RecapFigures
 * @property {RecapPeriod} period
 * @property {RecapDay[]} days
 * @property {number} minutes  all scheduled minutes, done or not
 * @property {number} doneMinutes
 * @property {number} tasks
 * @property {number} doneTasks
 * @property {number} rate  completion in percent, rounded; 0 without tasks
 * @property {number} activeDays  days with minutes
 * @property {number} avgPerActiveDay  minutes, rounded; 0 without active days
 * @property {number} scale  the largest day's minutes, at least 1
 * @property {number} streak  the recap streak
 * @property {number|null} accuracy  estimate accuracy in percent, or null when not shown
 * @property {RecapTagRow[]} tags  the first eight by minutes
 * @property {boolean} empty  no minutes and no tasks
 */

/**
 * Everything the Recap shows for the period that holds today. Each day up to today counts its
 * occurrences that have a start time (calendar events included); later days count as empty.
 * @param {object} input
 * @param {RecapPeriod} input.period
 * @param {string} input.today  YYYY-MM-DD, local
 * @param {Task[]} input.tasks
 * @param {Tag[]} input.tags
 * @param {StreakRecord} input.streak
 * @param {Ratings} input.ratings
 * @returns {RecapFigures}
 */
export function recapFigures({ period, today, tasks, tags, streak, ratings }) {
  const p = recapPeriodOf(period);
  const entries = [];
  /** @type {RecapDay[]} */
  const days = recapDays(p, today).map((date) => {
    const rating = ratings && Object.hasOwn(ratings, date) ? ratings[date] : null;
    const day = { date, isToday: date === today, future: date > today, minutes: 0, doneMinutes: 0, count: 0, doneCount: 0, rating };
    if (day.future) return day;
    for (const task of getTasksForDate(date, tasks)) {
      if (!task.startTime) continue;
      const minutes = _mins(task);
      const done = isTaskDoneOnDate(task, date);
      day.count++;
      day.minutes += minutes;
      if (done) {
        day.doneCount++;
        day.doneMinutes += minutes;
      }
      entries.push({ task, minutes, done });
    }
    return day;
  });
  const sum = (f) => days.reduce((a, d) => a + d[f], 0);
  const minutes = sum('minutes');
  const taskCount = sum('count');
  const doneTasks = sum('doneCount');
  const activeDays = days.filter((d) => d.minutes > 0).length;
  return {
    period: p,
    days,
    minutes,
    doneMinutes: sum('doneMinutes'),
    tasks: taskCount,
    doneTasks,
    rate: taskCount ? Math.round((doneTasks / taskCount) * 100) : 0,
    activeDays,
    avgPerActiveDay: activeDays ? Math.round(minutes / activeDays) : 0,
    scale: Math.max(1, ...days.map((d) => d.minutes)),
    streak: recapStreak(days, streak),
    accuracy: estimateAccuracy(tasks),
    tags: tagBreakdown(entries, tags),
    empty: minutes === 0 && taskCount === 0,
  };
}

/**
 * The two lines under the hero ring.
 * @param {RecapFigures} f
 * @returns {{ focused: string, counts: string }}
 */
export function recapHeroLines(f) {
  return {
    focused: `${fmtMins(f.minutes)} focused`,
    counts: `${_plural(f.tasks, 'task')} scheduled · ${f.doneTasks} done · ${_plural(f.activeDays, 'active day')}`,
  };
}

/**
 * The stat cards in order; "Accuracy" only when there is one.
 * @param {RecapFigures} f
 * @returns {Array<{ label: string, value: string }>}
 */
export function recapStatCards(f) {
  const cards = [
    { label: 'Tasks', value: String(f.tasks) },
    { label: 'Done', value: String(f.doneTasks) },
    { label: 'Avg/Day', value: fmtMins(f.avgPerActiveDay) },
    { label: 'Streak', value: `${f.streak}d` },
  ];
  if (f.accuracy !== null) cards.push({ label: 'Accuracy', value: `${f.accuracy}%` });
  return cards;
}

/**
 * The two lines of an empty period.
 * @param {RecapPeriod} period
 * @returns {[string, string]}
 */
export function recapEmptyLines(period) {
  return [
    `No scheduled tasks ${recapPeriodOf(period) === 'month' ? 'this month' : 'this week'} yet.`,
    'Start planning your day and your recap will build itself.',
  ];
}

/**
 * A week bar: its height in percent of the column (at least 4 for a day with minutes, 1 for an
 * empty one) and the done part in percent of the bar.
 * @param {RecapDay} day
 * @param {number} scale
 * @returns {{ height: number, done: number }}
 */
export function weekBar(day, scale) {
  if (!(day.minutes > 0)) return { height: 1, done: 0 };
  return { height: Math.max((day.minutes / scale) * 100, 4), done: Math.round((day.doneMinutes / day.minutes) * 100) };
}

/** A heatmap cell's tint opacity as text with two decimals; '' for a day without minutes. */
export function heatOpacity(minutes, scale) {
  if (!(minutes > 0)) return '';
  return Math.max(0.08, (minutes / scale) * 0.45).toFixed(2);
}

/** A heatmap cell's tooltip, e.g. "1h 30m · 3 tasks · 4★". */
export function heatTooltip(day) {
  const parts = [fmtMins(day.minutes), _plural(day.count, 'task')];
  if (day.rating) parts.push(`${day.rating}★`);
  return parts.join(' · ');
}

/** A "By Tag" bar: length relative to the largest tag and its done share, in percent. */
export function tagBar(row, largestMinutes) {
  return {
    length: largestMinutes > 0 ? (row.minutes / largestMinutes) * 100 : 0,
    done: row.minutes > 0 ? (row.doneMinutes / row.minutes) * 100 : 0,
  };
}

/** Dash offset of a progress ring of circumference `circ` filled to `rate` percent. */
export function ringOffset(rate, circ) {
  const r = Math.min(100, Math.max(0, Number(rate) || 0));
  return circ * (1 - r / 100);
}

/** Circumference of the hero ring. */
export const HERO_RING_CIRC = 2 * Math.PI * HERO_RING.radius;

/** The evening recap card: when it may come, how it looks, how long it stays (ms). */
export const EVENING_CARD = Object.freeze({
  fromHour: 18,
  hideAfterMs: 12_000,
  ringMs: 800,
  ringCirc: 113.1,
  ringBox: 44,
  ringRadius: 18,
  afterToggleMs: 500,
  view: 'View',
  close: '×',
});

/** The evening card's title for a completion rate. */
export function eveningTitle(rate) {
  if (rate >= 100) return 'Perfect day!';
  if (rate >= 75) return 'Great progress!';
  if (rate >= 50) return 'Halfway there';
  return 'Keep going!';
}

/**
 * Whether the evening recap card comes now, and what it says. It does not come before 18:00
 * local time, when it was already shown today (this run, `shownDate`, or as stored in
 * `kelt_recap_toast_date`, `storedDate`), or when today has no task with a start time.
 * @param {object} input
 * @param {Date} input.now
 * @param {Task[]} input.tasks
 * @param {unknown} input.storedDate  the stored `kelt_recap_toast_date`
 * @param {string|null} [input.shownDate]  the date the card was last shown while the page ran
 * @returns {{ today: string, done: number, scheduled: number, rate: number, title: string, subtitle: string } | null}
 */
export function eveningCard({ now, tasks, storedDate, shownDate = null }) {
  if (!(now instanceof Date) || Number.isNaN(now.getTime())) return null;
  const today = fmtDate(now);
  if (shownDate === today || storedDate === today) return null;
  if (now.getHours() < EVENING_CARD.fromHour) return null;
  const timed = getTasksForDate(today, tasks).filter((t) => t.startTime);
  if (!timed.length) return null;
  const done = timed.filter((t) => isTaskDoneOnDate(t, today)).length;
  const rate = Math.round((done / timed.length) * 100);
  return { today, done, scheduled: timed.length, rate, title: eveningTitle(rate), subtitle: `${done} of ${timed.length} tasks completed` };
}

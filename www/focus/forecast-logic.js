// The weekly Focus Forecast without the DOM: when it is due, the load of the coming seven days,
// overloaded days, the best morning for deep work, the headline, the suggestion and the bars.
// Pure: every input is an argument, so node runs it unchanged.
import { getTasksForDate, _dateKey, _weekdayOf } from '../planner/recurrence.js';
import { _hasStart } from '../planner/day-logic.js';
import { timeMins } from '../core/time.js';
import {
  isCalendarTask, isHeavy, isWorkDay, durationOrZero, scheduleWindows,
} from './schedule-logic.js';

/** @typedef {import('../core/types.js').Task} Task */
/** @typedef {import('./schedule-logic.js').ScheduleSettings} ScheduleSettings */

/** Days the forecast covers, today included. */
export const FORECAST_DAYS = 7;
/** Capacity of a day that is not a work day, in minutes. */
export const OFF_DAY_CAPACITY = 240;
/** Length of the deep-work morning from the start of work, in minutes (cut at the end of work). */
export const MORNING_MINS = 4 * 60;
/** Free minutes a morning needs before the forecast names it. */
export const PROTECT_MIN_FREE = 120;
/** A day under this many minutes can take work moved off an overloaded day. */
export const LIGHT_DAY_MINS = 180;
/** Hard shares (percent) from which the week reads heavy, then balanced. */
export const HEAVY_SHARE = 60;
export const BALANCED_SHARE = 35;
/** Bars: the smallest scale in minutes, the floor of a day with tasks and the height of an empty day (percent). */
export const BAR_MIN_SCALE = 60;
export const BAR_MIN_PCT = 6;
export const BAR_EMPTY_PCT = 2;
/** While the carry-over prompt is open the check waits this long and looks again. */
export const FORECAST_RETRY_MS = 3000;
/** The fade before a dismissed forecast is removed. */
export const FORECAST_FADE_MS = 300;

const SHORT_DAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const LONG_DAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

/** Headlines by tone; `heavy` is drawn in the theme's overdue colour, so it carries none here. */
export const HEADLINES = Object.freeze({
  heavy: Object.freeze({ text: 'Heavy week ahead', color: null }),
  balanced: Object.freeze({ text: 'Balanced week', color: '#EF9F27' }),
  light: Object.freeze({ text: 'Light week', color: '#5DCAA5' }),
});

/** Fixed texts of the dialog. */
export const FORECAST_TEXTS = Object.freeze({
  title: 'Focus Forecast',
  suggestionLabel: 'Suggestion:',
  dismiss: 'Dismiss',
  autoToday: 'Auto-schedule today',
  wideOpen: 'Your week is wide open. Time to plan!',
  lookingGood: 'Looking good. Your workload is well-distributed this week.',
});

/**
 * One day of the forecast.
 * @typedef {object} ForecastDay
 * @property {string} date  YYYY-MM-DD
 * @property {string} short  "Mon"
 * @property {string} long  "Monday"
 * @property {boolean} isToday
 * @property {boolean} isWork
 * @property {Task[]} tasks  scheduled own tasks, done or not, in task-list order
 * @property {number} count
 * @property {number} totalMins
 * @property {number} heavyMins
 * @property {number} capacity
 * @property {boolean} overloaded
 * @property {number|null} morningFree  free minutes of the deep-work morning; null on other days
 */

/**
 * One bar of the chart.
 * @typedef {object} ForecastBar
 * @property {string} date
 * @property {string} short
 * @property {boolean} isToday
 * @property {boolean} isWork
 * @property {number} heightPct  of the 80 px row
 * @property {number} heavyPct  of the row, drawn from the bottom inside the bar
 * @property {string} label  "3h", or "—" for an empty day
 */

/**
 * Everything the dialog shows.
 * @typedef {object} Forecast
 * @property {ForecastDay[]} days
 * @property {{totalMins: number, heavyMins: number, count: number, hardShare: number, hours: number}} week
 * @property {ForecastDay[]} overloaded
 * @property {ForecastDay|null} bestMorning
 * @property {{tone: 'heavy'|'balanced'|'light', text: string, color: string|null, detail: string}} headline
 * @property {string} suggestion
 * @property {ForecastBar[]} bars
 * @property {string[]} badges
 */

/** YYYY-MM-DD n calendar days after a YYYY-MM-DD, whatever the time zone. */
export function addDaysKey(ds, n) {
  const d = new Date(Date.UTC(+ds.slice(0, 4), +ds.slice(5, 7) - 1, +ds.slice(8, 10) + n));
  return d.toISOString().slice(0, 10);
}


/**
 * Whether the forecast should open now. The first rule that applies decides: not a Monday, or
 * already dismissed today, or the introduction is showing: `skip`; nothing ever stored (neither
 * the last showing nor a last change): `skip`; the carry-over prompt is open: `retry` in
 * FORECAST_RETRY_MS; otherwise `show`.
 * @param {object} ctx
 * @param {string} ctx.today  local YYYY-MM-DD
 * @param {string|null} ctx.last  `kelt_forecast_last`, null when absent
 * @param {string|null} ctx.lastModified  `kelt_last_modified`, null when absent
 * @param {boolean} ctx.onboardingOpen  the introduction is showing
 * @param {boolean} ctx.reschedOpen  the carry-over prompt is open
 * @returns {'skip'|'retry'|'show'}
 */
export function forecastDecision({ today, last, lastModified, onboardingOpen, reschedOpen }) {
  if (_weekdayOf(_dateKey(today)) !== 1) return 'skip';
  if (last === today) return 'skip';
  if (onboardingOpen) return 'skip';
  if (last == null && lastModified == null) return 'skip';
  if (reschedOpen) return 'retry';
  return 'show';
}

/**
 * Load of one date: its scheduled own tasks, their minutes, capacity and morning.
 * @param {Task[]} tasks
 * @param {string} ds
 * @param {boolean} isToday
 * @param {ScheduleSettings} settings
 * @returns {ForecastDay}
 */
function _forecastDay(tasks, ds, isToday, settings) {
  const wd = _weekdayOf(ds);
  const scheduled = getTasksForDate(ds, tasks).filter((t) => _hasStart(t) && !isCalendarTask(t));
  let totalMins = 0;
  let heavyMins = 0;
  for (const t of scheduled) {
    const d = durationOrZero(t);
    totalMins += d;
    if (isHeavy(t)) heavyMins += d;
  }
  const isWork = isWorkDay(ds, settings.workDays);
  const { work } = scheduleWindows(settings);
  const capacity = isWork ? work.end - work.start : OFF_DAY_CAPACITY;
  let morningFree = null;
  if (isWork) {
    const mEnd = Math.min(work.start + MORNING_MINS, work.end);
    let used = 0;
    for (const t of scheduled) {
      const s = timeMins(t.startTime);
      if (s >= work.start && s < mEnd) used += durationOrZero(t);
    }
    morningFree = mEnd - work.start - used;
  }
  return {
    date: ds, short: SHORT_DAYS[wd] ?? '', long: LONG_DAYS[wd] ?? '', isToday, isWork,
    tasks: scheduled, count: scheduled.length, totalMins, heavyMins,
    capacity, overloaded: totalMins > capacity, morningFree,
  };
}

/** The work day with the most free morning minutes (more than 0; the first wins a tie), or null. */
export function bestMorning(days) {
  let best = null;
  let bestFree = 0;
  for (const d of days) {
    if (!d.isWork || d.morningFree == null) continue;
    if (d.morningFree > bestFree) {
      best = d;
      bestFree = d.morningFree;
    }
  }
  return best;
}

/** The headline of a week by its hard share (percent). */
export function forecastHeadline(hardShare, count, totalMins) {
  const tone = hardShare >= HEAVY_SHARE ? 'heavy' : hardShare >= BALANCED_SHARE ? 'balanced' : 'light';
  const { text, color } = HEADLINES[tone];
  return { tone, text, color, detail: `${hardShare}% hard/dreaded · ${count} tasks · ${Math.round(totalMins / 60)}h total` };
}

/**
 * Where work from an overloaded day could go: the first day that is not today, not that day
 * itself and under LIGHT_DAY_MINS; failing that the last day other than it.
 * @param {ForecastDay[]} days
 * @param {ForecastDay} packed
 */
export function moveTarget(days, packed) {
  const light = days.find((d) => !d.isToday && d !== packed && d.totalMins < LIGHT_DAY_MINS);
  if (light) return light;
  for (let i = days.length - 1; i >= 0; i--) if (days[i] !== packed) return days[i];
  return packed;
}

/**
 * The one suggestion of the dialog, the first that applies: protect the best morning, relieve the
 * first overloaded day, plan an empty week, or all is well.
 * @param {ForecastDay[]} days
 * @param {ForecastDay|null} best
 * @param {ForecastDay[]} overloaded
 * @param {number} count  the week's task count
 */
export function forecastSuggestion(days, best, overloaded, count) {
  if (best && best.morningFree >= PROTECT_MIN_FREE) {
    return `Protect ${best.long} morning. That's your window for deep work.`;
  }
  if (overloaded.length) {
    const packed = overloaded[0];
    return `${packed.short} looks packed. Consider moving something to ${moveTarget(days, packed).short}.`;
  }
  if (count === 0) return FORECAST_TEXTS.wideOpen;
  return FORECAST_TEXTS.lookingGood;
}

/**
 * The bars of the chart: scaled to the fullest day (at least BAR_MIN_SCALE minutes), never lower
 * than BAR_MIN_PCT for a day with tasks, BAR_EMPTY_PCT for an empty one; the heavy part is a share
 * of the bar's own height.
 * @param {ForecastDay[]} days
 * @returns {ForecastBar[]}
 */
export function forecastBars(days) {
  const scale = Math.max(BAR_MIN_SCALE, ...days.map((d) => d.totalMins));
  return days.map((d) => {
    const empty = d.count === 0;
    const heightPct = empty ? BAR_EMPTY_PCT : Math.max(Math.round((d.totalMins / scale) * 100), BAR_MIN_PCT);
    const heavyPct = d.totalMins > 0 ? Math.round((d.heavyMins / d.totalMins) * heightPct) : 0;
    return {
      date: d.date, short: d.short, isToday: d.isToday, isWork: d.isWork,
      heightPct, heavyPct, label: empty ? '—' : `${Math.round(d.totalMins / 60)}h`,
    };
  });
}

/** The badge of an overloaded day: "Sat overloaded (5h)". */
export function overloadBadge(day) {
  return `${day.short} overloaded (${Math.round(day.totalMins / 60)}h)`;
}

/**
 * The forecast of today and the six following dates.
 * @param {object} input
 * @param {Task[]} input.tasks  the whole task list
 * @param {string|Date} input.today  YYYY-MM-DD, or a Date (its local calendar day)
 * @param {ScheduleSettings} [input.settings]
 * @returns {Forecast}
 */
export function buildForecast({ tasks, today, settings = {} }) {
  const first = _dateKey(today);
  const s = settings ?? {};
  const days = [];
  for (let i = 0; i < FORECAST_DAYS; i++) days.push(_forecastDay(tasks, addDaysKey(first, i), i === 0, s));

  let totalMins = 0;
  let heavyMins = 0;
  let count = 0;
  for (const d of days) {
    totalMins += d.totalMins;
    heavyMins += d.heavyMins;
    count += d.count;
  }
  const hardShare = totalMins > 0 ? Math.round((heavyMins / totalMins) * 100) : 0;
  const overloaded = days.filter((d) => d.overloaded);
  const best = bestMorning(days);

  return {
    days,
    week: { totalMins, heavyMins, count, hardShare, hours: Math.round(totalMins / 60) },
    overloaded,
    bestMorning: best,
    headline: forecastHeadline(hardShare, count, totalMins),
    suggestion: forecastSuggestion(days, best, overloaded, count),
    bars: forecastBars(days),
    badges: overloaded.map(overloadBadge),
  };
}

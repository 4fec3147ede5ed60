// The week and month views' rules without the DOM: which dates they draw, the figures of a day
// header, the height every week column shares, where a sideways pull settles, the unscheduled
// strip's tasks and texts, and the month cell's dots, pills and "+N more".
// Dates are YYYY-MM-DD texts computed on the calendar (never by adding 24-hour steps), so a
// daylight-saving change inside a week cannot repeat or skip a day.
import { isTaskAged } from '../core/time.js';
import { _blockGeom, _daySummary, _fmtTotal, _gridHeight, _hasStart } from './day-logic.js';
import { _weekdayOf } from './recurrence.js';

/** Week blocks: smallest drawn height, and the height above which they show their tag pills. */
export const WEEK_MIN_BLOCK_PX = 18;
export const WEEK_PILLS_MIN_PX = 50;
/** Room left under the lowest block when it reaches past the grid. */
export const WEEK_BOTTOM_PAD_PX = 20;
/** Share of the panel width a sideways pull must reach to move to the neighbouring week. */
export const SETTLE_SHARE = 0.38;
/** Panel width assumed when the day area cannot be measured. */
export const FALLBACK_PANEL_PX = 600;
/** Month cells: dots and pills drawn at most. */
export const MONTH_DOTS = 5;
export const MONTH_PILLS = 3;

export const WEEKDAY_SHORT = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
  'October', 'November', 'December'];
const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
const DAY_MS = 24 * 60 * 60 * 1000;

const pad = (n) => String(n).padStart(2, '0');
const _utcKey = (ms) => {
  const d = new Date(ms);
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
};

/**
 * `count` consecutive calendar dates from the local day of `start` shifted by `from` days.
 * @param {Date} start
 */
export function _dateRun(start, from, count) {
  const base = Date.UTC(start.getFullYear(), start.getMonth(), start.getDate());
  const out = [];
  for (let i = 0; i < count; i++) out.push(_utcKey(base + (from + i) * DAY_MS));
  return out;
}

/** The 21 dates of the week strip: the seven before `cur`, the seven from it, the seven after. */
export function _stripDates(cur) {
  return _dateRun(cur, -7, 21);
}

/**
 * The 42 dates of a month grid: from the Sunday on or before the 1st, six weeks.
 * @param {number} year
 * @param {number} month  0 = January
 */
export function _monthDates(year, month) {
  const first = new Date(Date.UTC(year, month, 1));
  return _dateRun(new Date(year, month, 1), -first.getUTCDay(), 42);
}

/** Day of the month and the short weekday name of a date: { wd: "Wed", day: 4 }. */
export function _dayLabel(ds) {
  return { wd: WEEKDAY_SHORT[_weekdayOf(ds)] ?? '', day: Number(ds.slice(8, 10)) };
}

/** Title of the day detail: { title: "March 4", weekday: "Wednesday" }. */
export function _detailTitle(ds) {
  return { title: `${MONTHS[Number(ds.slice(5, 7)) - 1]} ${Number(ds.slice(8, 10))}`, weekday: WEEKDAYS[_weekdayOf(ds)] ?? '' };
}

/**
 * The warning of an over-booked day: the planned time beyond the grid's hours, in hours with at
 * most one decimal ("⚠ 2h over", "⚠ 0.3h over"); '' when the day fits. A day over by less than
 * three minutes still reads 0.1 h, never "0h over".
 */
export function _overText(totalMins, hStart, hEnd) {
  const excess = totalMins - (hEnd - hStart) * 60;
  if (!(excess > 0)) return '';
  const hours = Math.max(0.1, Math.round(excess / 6) / 10);
  return `⚠ ${hours}h over`;
}

/**
 * The figures of a week day header over the date's scheduled tasks; null when nothing of the day
 * has a length (the header then shows only the day).
 * @param {object[]} sched  the date's tasks that have a start time
 * @param {(t: object) => boolean} isDone  done on the date
 * @returns {{total: string, done: string, over: string, pct: number} | null}
 */
export function _headFigures(sched, isDone, hStart, hEnd) {
  const { count, done, totalMins } = _daySummary(sched, isDone);
  if (!(totalMins > 0)) return null;
  return {
    total: _fmtTotal(totalMins),
    done: `${done}/${count} done`,
    over: _overText(totalMins, hStart, hEnd),
    pct: Math.min(100, count ? Math.round((done / count) * 100) : 0),
  };
}

/**
 * The height all week columns, the gutter and the strip share: the grid, or the lowest block of
 * the three weeks plus some room when one reaches further.
 * @param {object[][]} scheduledByDate  the scheduled tasks of each drawn date
 */
export function _sharedHeight(scheduledByDate, hStart, hEnd, hPx) {
  let h = _gridHeight(hStart, hEnd, hPx);
  for (const list of scheduledByDate) {
    for (const t of list) {
      let g;
      try {
        g = _blockGeom(t, hStart, hPx, WEEK_MIN_BLOCK_PX);
      } catch {
        continue;
      }
      h = Math.max(h, g.top + g.height + WEEK_BOTTOM_PAD_PX);
    }
  }
  return h;
}

/**
 * One wheel step of the sideways pull. A pull past a whole panel moves a week and keeps the rest.
 * @returns {{offset: number, weeks: -1|0|1}}
 */
export function _pullStep(offset, delta, pw) {
  const next = offset + delta;
  if (next >= pw) return { offset: next - pw, weeks: 1 };
  if (next <= -pw) return { offset: next + pw, weeks: -1 };
  return { offset: next, weeks: 0 };
}

/** Where a released pull settles: +1 the next week, −1 the previous, 0 back to the centre. */
export function _settleDir(offset, pw) {
  if (Math.abs(offset) >= SETTLE_SHARE * pw) return offset > 0 ? 1 : -1;
  return 0;
}

/**
 * The tasks of the "Unscheduled This Week" strip, in task-list order: no start time, own date
 * among the week's dates, not deleted. Recurring series are not expanded here.
 * @param {object[]} tasks
 * @param {string[]} dates
 */
export function _weekUnscheduled(tasks, dates) {
  const days = new Set(dates);
  const out = [];
  for (const t of tasks || []) {
    if (t && !t._deleted && !_hasStart(t) && days.has(t.date)) out.push(t);
  }
  return out;
}

/** Tooltip of an aged unscheduled task ("Added 4 days ago — consider rescheduling"); '' otherwise. */
export function _agedTip(task, now = Date.now()) {
  if (!isTaskAged(task, now)) return '';
  const days = Math.floor((now - Date.parse(task.createdAt)) / DAY_MS);
  return `Added ${days} days ago — consider rescheduling`;
}

/** How a month cell shows `n` tasks: dots, pills and the count of the rest. */
export function _monthCellPlan(n) {
  const pills = Math.min(MONTH_PILLS, n);
  return { dots: Math.min(MONTH_DOTS, n), pills, more: Math.max(0, n - pills) };
}

function _luminance(hex) {
  const h = String(hex).replace(/^#/, '');
  const [r, g, b] = [0, 2, 4].map((i) => {
    const c = parseInt(h.slice(i, i + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** Ink for text on a solid fill: near-black or white, whichever contrasts more with it. */
export const INK_DARK = '#16181d';
export const INK_LIGHT = '#ffffff';
export function _inkOn(fill) {
  if (!/^#[0-9a-f]{6}$/i.test(String(fill))) return INK_LIGHT;
  const l = _luminance(fill);
  const dark = (l + 0.05) / (_luminance(INK_DARK) + 0.05);
  const light = 1.05 / (l + 0.05);
  return dark > light ? INK_DARK : INK_LIGHT;
}

// The day view's rules without the DOM: which tasks show where and in which order, the summary
// figures, the timeline geometry, block and card colours, queue badges and the small texts.
// Everything here takes its inputs as arguments so node can run it unchanged.
import { brighten, darken, hexToRgb } from '../core/colour.js';
import { timeMins } from '../core/time.js';

/** Colour of a task without a (known) tag. */
export const DEFAULT_TASK_COLOR = '#4d6b47';
/** Progress ring: radius, exact and rounded circumference (the dash length). */
export const RING_R = 34;
export const RING_CIRC = 213.63;
export const RING_DASH = 214;
/** Length of a task drawn without a duration, in minutes. */
export const DEFAULT_BLOCK_MINS = 25;
/** Smallest drawn block and the gap left under every block, in pixels. */
export const MIN_BLOCK_PX = 24;
export const BLOCK_GAP_PX = 4;
/** A block shows its meta line above this height and its tag pills above the second. */
export const META_MIN_PX = 34;
export const PILLS_MIN_PX = 54;

const WEEKDAY_ABBR = ['Su', 'Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa'];
const DIFFICULTY = {
  easy: { text: 'Easy', color: '#5DCAA5' },
  medium: { text: 'Medium', color: '#EF9F27' },
  hard: { text: 'Hard', color: '#ED93B1' },
  dreaded: { text: 'Dreaded', color: '#c94444' },
};

/** @typedef {import('./recurrence.js').RecurTask & {duration?: number, tags?: string[]}} DayTask */

/** True when the task has a start time on its date (null or empty: it waits in the queue). */
export function _hasStart(t) {
  return typeof t?.startTime === 'string' && t.startTime !== '';
}

/** True when the task repeats. */
export function _isRecurringTask(t) {
  const type = t?.rec?.type;
  return typeof type === 'string' && type !== '' && type !== 'none';
}

/** Start of a task in minutes since midnight (NaN when it has none or it cannot be read). */
export function _startMins(t) {
  return _hasStart(t) ? timeMins(t.startTime) : NaN;
}

/**
 * The tasks that have a start time, by start time; equal times keep the task-list order (the
 * timeline's drawing order, in the day and the week view alike).
 * @param {DayTask[]} all  in task-list order
 */
export function _scheduledOrder(all) {
  const keyed = [];
  for (let i = 0; i < all.length; i++) if (_hasStart(all[i])) keyed.push({ t: all[i], i, m: _startMins(all[i]) });
  // Array.prototype.sort is stable; the index breaks ties explicitly all the same.
  return keyed
    .sort((a, b) => (a.m - b.m) || (Number.isNaN(a.m) - Number.isNaN(b.m)) || a.i - b.i)
    .map((k) => k.t);
}

/**
 * The day's tasks split and ordered for the two panes.
 * @param {DayTask[]} all   the tasks of the date, in task-list order
 * @param {(t: DayTask) => boolean} isDone  done on the shown date
 * @param {{filter?: 'all'|'remaining', tagFilter?: string|null}} [opts]
 * @returns {{scheduled: DayTask[], unscheduled: DayTask[], queue: DayTask[]}}
 */
export function _daySelect(all, isDone, opts = {}) {
  const scheduled = _scheduledOrder(all);
  const unscheduled = all.filter((t) => !_hasStart(t));
  let queue = [...scheduled, ...unscheduled];
  if (opts.filter === 'remaining') queue = queue.filter((t) => !isDone(t));
  if (opts.tagFilter) queue = queue.filter((t) => Array.isArray(t.tags) && t.tags.includes(opts.tagFilter));
  queue = [...queue.filter((t) => !isDone(t)), ...queue.filter((t) => isDone(t))];
  return { scheduled, unscheduled, queue };
}

/**
 * Figures of the summary card, over all tasks of the date.
 * @returns {{count: number, done: number, pct: number, totalMins: number}}
 */
export function _daySummary(all, isDone) {
  const count = all.length;
  const done = all.filter((t) => isDone(t)).length;
  const pct = count ? Math.round((done / count) * 100) : 0;
  const totalMins = all.reduce((s, t) => s + (Number(t.duration) > 0 ? Number(t.duration) : 0), 0);
  return { count, done, pct, totalMins };
}

/** Total planned time: "45m", "1h 30m", "2h"; an em dash for nothing planned. */
export function _fmtTotal(mins) {
  const m = Math.round(Number(mins) || 0);
  if (m <= 0) return '—';
  if (m < 60) return `${m}m`;
  const h = Math.floor(m / 60);
  const r = m % 60;
  return r ? `${h}h ${r}m` : `${h}h`;
}

/** Dash offset of the progress ring for a percentage. */
export function _ringOffset(pct) {
  return Math.round(RING_CIRC * (1 - pct / 100));
}

/** The hour gutter's label of an hour, always in 12-hour form. */
export function _hourLabel(h) {
  const hh = ((h % 24) + 24) % 24;
  if (hh === 0) return '12 AM';
  if (hh < 12) return `${hh} AM`;
  if (hh === 12) return '12 PM';
  return `${hh - 12} PM`;
}

/** One row per hour from the first to the last inclusive; the first row is blank. */
export function _hourRows(hStart, hEnd) {
  const rows = [];
  for (let h = hStart; h <= hEnd; h++) rows.push({ h, label: h === hStart ? '' : _hourLabel(h) });
  return rows;
}

/** Height of the day column: the whole grid, one extra hour for the last label. */
export function _gridHeight(hStart, hEnd, hPx) {
  return (hEnd - hStart + 1) * hPx;
}

/**
 * Where a block is drawn. Nothing is clamped: a task before the first hour lies above the grid.
 * The week view draws smaller blocks (`minPx`) than the day view.
 * @returns {{top: number, height: number, mins: number}}
 */
export function _blockGeom(t, hStart, hPx, minPx = MIN_BLOCK_PX) {
  const start = _startMins(t);
  if (Number.isNaN(start)) throw new Error(`unreadable start time "${t?.startTime}"`);
  const dur = Number(t.duration);
  const mins = dur ? dur : DEFAULT_BLOCK_MINS;
  const top = ((start - hStart * 60) / 60) * hPx;
  const height = Math.max((mins / 60) * hPx - BLOCK_GAP_PX, minPx);
  return { top, height, mins };
}

/** What a block of that height has room for (the week view shows pills from a lower height). */
export function _blockDetail(height, pillsMinPx = PILLS_MIN_PX) {
  return { meta: height > META_MIN_PX, pills: height > pillsMinPx };
}

/** Offset of the now line, or null when the time lies outside the grid. */
export function _nowLineTop(nowMins, hStart, hEnd, hPx) {
  const top = ((nowMins - hStart * 60) / 60) * hPx;
  return top >= 0 && top <= (hEnd - hStart) * hPx ? top : null;
}

/**
 * The time under a click on a column: rounded to the nearest quarter hour and kept inside the
 * day's hours.
 */
export function _clickMinutes(offsetY, hStart, hEnd, hPx) {
  const raw = (offsetY / hPx) * 60 + hStart * 60;
  const rounded = Math.round(raw / 15) * 15;
  return Math.min(hEnd * 60, Math.max(hStart * 60, rounded));
}

/** Colour of a task: its first tag's, or the default green when it has none or the tag is gone. */
export function _taskColor(t, tags) {
  const first = Array.isArray(t?.tags) ? t.tags[0] : undefined;
  const tag = first && Array.isArray(tags) ? tags.find((g) => g && g.id === first) : null;
  const c = tag?.color;
  return typeof c === 'string' && /^#[0-9a-f]{6}$/i.test(c) ? c : DEFAULT_TASK_COLOR;
}

const _colorVarsMemo = new Map();

/**
 * The CSS custom properties that let the stylesheet tint a block or card: the colour, its
 * channels, and the channels of its brightened form (`lt`). Remembered per colour (a week draws
 * hundreds of blocks in a handful of colours); the result is shared, so read it, never change it.
 */
export function _colorVars(c) {
  let vars = _colorVarsMemo.get(c);
  if (!vars) {
    const lt = brighten(c, 0.45);
    vars = Object.freeze({ '--c': c, '--rgb': hexToRgb(c), '--lt': lt, '--lt-rgb': hexToRgb(lt) });
    if (_colorVarsMemo.size < 512) _colorVarsMemo.set(c, vars);
  }
  return vars;
}

/** Fill of a tag chip in the queue's tag row. */
export function _tagChipFill(c) {
  return darken(c, 0.1);
}

/**
 * The meta line of a time block: start · length, subtask counts, and the actual time of a done task.
 * The short form (week view) holds only start · length.
 * @param {(t: string) => string} fmt  display form of a time
 */
export function _blockMeta(t, done, fmt, short = false) {
  const parts = [`${fmt(t.startTime)} · ${Number(t.duration) || DEFAULT_BLOCK_MINS}m`];
  if (short) return parts[0];
  const subs = Array.isArray(t.subtasks) ? t.subtasks : [];
  if (subs.length) parts.push(`${subs.filter((s) => s && s.done).length}/${subs.length}`);
  if (done && t.actualMinutes != null && t.actualMinutes !== '') parts.push(`${t.actualMinutes}min actual`);
  return parts.join(' · ');
}

/** Level of the move-count badge: amber from 2, orange from 5, red from 7; null below 2. */
export function _moveLevel(n) {
  const c = Number(n) || 0;
  if (c >= 7) return 'red';
  if (c >= 5) return 'orange';
  if (c >= 2) return 'amber';
  return null;
}

/**
 * The badges of a queue item, in display order.
 * @param {DayTask & {difficulty?: string, moveCount?: number, gcalSource?: boolean, appleCalSource?: boolean}} t
 * @param {{done: boolean, today: string, focusId?: string|null}} ctx
 * @returns {{text: string, kind: string, color?: string}[]}
 */
export function _queueBadges(t, ctx) {
  const out = [];
  if (!ctx.done && _hasStart(t) && t.date === ctx.today) out.push({ text: 'Due Today', kind: 'due' });
  if (!ctx.done && ctx.focusId != null && t.id === ctx.focusId) out.push({ text: 'In Focus', kind: 'focus' });
  const d = DIFFICULTY[t.difficulty];
  if (d) out.push({ text: d.text, kind: `diff-${t.difficulty}`, color: d.color });
  const level = _moveLevel(t.moveCount);
  if (level) out.push({ text: `×${t.moveCount}`, kind: `move-${level}` });
  if (t.gcalSource) out.push({ text: 'Google Cal', kind: 'gcal' });
  if (t.appleCalSource) out.push({ text: 'Apple Cal', kind: 'applecal' });
  return out;
}

/** The recurrence line of an expanded queue item, e.g. "↻ weekly · Mo, We"; '' for a one-off. */
export function _recurLine(rec) {
  if (!rec || typeof rec.type !== 'string' || rec.type === 'none' || !rec.type) return '';
  let line = `↻ ${rec.type}`;
  if (rec.type === 'weekly' && Array.isArray(rec.days) && rec.days.length) {
    line += ' · ' + rec.days.map((d) => WEEKDAY_ABBR[d]).filter(Boolean).join(', ');
  }
  return line;
}

/** Header texts above the timeline: "Monday, March 3" and "Today · 4 tasks · 1 done". */
export function _dayHeader(date, isToday, count, done) {
  const title = date.toLocaleDateString('en-US', { weekday: 'long', month: 'long', day: 'numeric' });
  const first = isToday ? 'Today' : String(date.getFullYear());
  return { title, sub: `${first} · ${count} task${count === 1 ? '' : 's'} · ${done} done` };
}

/**
 * The dots of the completion burst: angle i × 30° shifted by up to ±11.5°, 36–60 px out, colours
 * cycling accent, second accent, white, accent.
 * @param {() => number} [rand]
 */
export function _burstDots(n = 12, rand = Math.random) {
  const colors = ['var(--accent)', 'var(--accent-2)', '#ffffff', 'var(--accent)'];
  const dots = [];
  for (let i = 0; i < n; i++) {
    const deg = i * 30 + (rand() * 2 - 1) * 11.5;
    const dist = 36 + rand() * 24;
    const rad = (deg * Math.PI) / 180;
    dots.push({ dx: Math.cos(rad) * dist, dy: Math.sin(rad) * dist, color: colors[i % colors.length] });
  }
  return dots;
}

/**
 * The items a FLIP animation moves: those whose top moved by 2 px or more.
 * @param {Map<string, number>} before  id → top before the render
 * @param {Map<string, number>} after   id → top after it
 * @returns {Map<string, number>} id → old top − new top
 */
export function _flipShifts(before, after) {
  const out = new Map();
  for (const [id, top] of after) {
    if (!before.has(id)) continue;
    const d = before.get(id) - top;
    if (Math.abs(d) >= 2) out.set(id, d);
  }
  return out;
}

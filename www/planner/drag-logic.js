// The rules of changing tasks on the timelines with the pointer, without the DOM: pointer to time,
// quarter-hour rounding, the magnetic snap to neighbouring blocks, where a dropped block lands,
// the length a resize gives, the span drawn out to create a task, and the column under the
// pointer. Everything takes its inputs as arguments so node can run it unchanged.
import { timeMins } from '../core/time.js';

/** Every time and length is rounded to this many minutes. */
export const QUARTER = 15;
/** A dragged block is drawn to a neighbour's edge closer than this many minutes. */
export const SNAP_REACH = 12;
/** A block drag starts once the pointer has moved this far from the press (either axis). */
export const DRAG_START_PX = 5;
/** A drawn-out span of this height or less creates nothing. */
export const CREATE_MIN_PX = 20;
/** The column under a dragged block may be missed by this much above and below. */
export const HIT_SLOP_PX = 40;
/** A touch held this long without moving more than LONG_PRESS_SLOP_PX is a long press. */
export const LONG_PRESS_MS = 550;
export const LONG_PRESS_SLOP_PX = 10;
/** The drop outline is never drawn lower than this. */
export const HINT_MIN_PX = 22;
/** Length of a dragged task that has none. */
export const DEFAULT_DROP_MINS = 30;
/** Length of a block drawn for a task that has none (as the timeline draws it). */
export const DEFAULT_DRAWN_MINS = 25;
/** The latest start any drop or new task gets: a quarter hour before midnight. */
export const LAST_START = 24 * 60 - QUARTER;

/** Minutes rounded to the nearest quarter hour. */
export const roundQuarter = (m) => Math.round(m / QUARTER) * QUARTER;

/** The time drawn at an offset from the top of a column's content. */
export function _pxToMins(offsetPx, hStart, hPx) {
  return (offsetPx / hPx) * 60 + hStart * 60;
}

/** Offset from the top of a column's content at which a time is drawn. */
export function _minsToPx(mins, hStart, hPx) {
  return ((mins - hStart * 60) / 60) * hPx;
}

/** Length a dragged task is placed with: its duration, 30 minutes when it has none. */
export function _dropLength(task) {
  const d = Number(task?.duration);
  return d > 0 ? d : DEFAULT_DROP_MINS;
}

/**
 * The edges a dragged block can snap to: every task of the date with a start time except the
 * dragged one, in task-list order, as start and end in minutes (no duration: it ends where it starts).
 * @param {{id?: string, startTime?: string|null, duration?: number}[]} tasks  the tasks of the date
 * @param {string|null} [dragId]
 * @returns {{ts: number, te: number}[]}
 */
export function _snapCandidates(tasks, dragId) {
  const out = [];
  for (const t of tasks || []) {
    if (!t || typeof t.startTime !== 'string' || !t.startTime) continue;
    if (dragId != null && String(t.id) === String(dragId)) continue;
    const ts = timeMins(t.startTime);
    if (!Number.isFinite(ts)) continue;
    out.push({ ts, te: ts + (Number(t.duration) || 0) });
  }
  return out;
}

/**
 * The magnetic snap: the start moved onto the nearest neighbouring edge closer than SNAP_REACH
 * minutes. Per candidate the tests run in a fixed order (start to its end, end to its start, start
 * to its start); only a strictly smaller distance wins, so ties keep the earlier test and task.
 * @param {number} start     rounded start of the dragged block, minutes
 * @param {number} duration  its length
 * @param {{ts: number, te: number}[]} cands
 */
export function _snapAmong(start, duration, cands) {
  let best = SNAP_REACH;
  let target = start;
  const consider = (dist, to) => {
    if (dist < best) {
      best = dist;
      target = to;
    }
  };
  for (const { ts, te } of cands) {
    consider(Math.abs(start - te), te);
    consider(Math.abs(start + duration - ts), ts - duration);
    consider(Math.abs(start - ts), ts);
  }
  return target;
}

/**
 * Where a dragged block would land while it is carried: the pointer's time less the grab offset,
 * rounded to a quarter hour, snapped to its neighbours, and not before the first hour. The outline
 * may still show it past the last hour; the release clamps (`_clampDrop`).
 * @param {{pointerMins: number, grabMins: number, duration: number, cands: {ts: number, te: number}[], hStart: number}} p
 */
export function _dropStart({ pointerMins, grabMins, duration, cands, hStart }) {
  const snapped = _snapAmong(roundQuarter(pointerMins - grabMins), duration, cands);
  return Math.min(LAST_START, Math.max(hStart * 60, snapped));
}

/**
 * A start kept inside the grid for a task of that length: not before the first hour, ending by the
 * last one, and never at or past midnight. A task longer than the grid starts at the first hour.
 */
export function _clampDrop(start, duration, hStart, hEnd) {
  const latest = Math.min(hEnd * 60 - duration, LAST_START);
  return Math.max(hStart * 60, Math.min(start, latest));
}

/**
 * The length a resize gives. It starts from the task's own length, not the drawn height (which has
 * a minimum), so a short block nudged by a pixel keeps its length.
 * @param {number} baseMins  the task's duration (the drawn 25 when it has none)
 * @param {number} dyPx      the pointer's vertical movement since the press
 * @param {number} hPx
 */
export function _resizeLength(baseMins, dyPx, hPx) {
  const height = Math.max(hPx / 4, (baseMins / 60) * hPx + dyPx);
  return Math.max(QUARTER, roundQuarter((height / hPx) * 60));
}

/** The length the keyboard gives: a quarter hour longer or shorter, never under a quarter hour. */
export function _keyLength(duration, dir) {
  const d = Number(duration) > 0 ? Number(duration) : DEFAULT_DRAWN_MINS;
  return Math.max(QUARTER, d + dir * QUARTER);
}

/**
 * The span drawn out from a press to the pointer (either direction), or null while it is
 * CREATE_MIN_PX or less. Start and length are rounded to quarter hours; a span reaching above the
 * grid starts at the first hour and loses the part above it (never under a quarter hour).
 * @param {number} pressY  offset of the press from the top of the column's content
 * @param {number} curY    offset of the pointer
 * @returns {{start: number, length: number}|null}
 */
export function _createSpan(pressY, curY, hStart, hPx) {
  const height = Math.abs(curY - pressY);
  if (!(height > CREATE_MIN_PX)) return null;
  let start = roundQuarter(_pxToMins(Math.min(pressY, curY), hStart, hPx));
  let length = roundQuarter(Math.max(QUARTER, (height / hPx) * 60));
  if (start < hStart * 60) {
    length = Math.max(QUARTER, length - (hStart * 60 - start));
    start = hStart * 60;
  }
  return { start: Math.min(start, LAST_START), length };
}

/**
 * A rectangle cut down to the parts of it that every clip shows (an empty one has right ≤ left or
 * bottom ≤ top).
 * @param {{left: number, right: number, top: number, bottom: number}} r
 * @param {{left: number, right: number, top: number, bottom: number}[]} clips
 */
export function _visiblePart(r, clips) {
  let { left, right, top, bottom } = r;
  for (const c of clips) {
    left = Math.max(left, c.left);
    right = Math.min(right, c.right);
    top = Math.max(top, c.top);
    bottom = Math.min(bottom, c.bottom);
  }
  return { left, right, top, bottom };
}

/**
 * Index of the column under the pointer: the first whose visible part spans it horizontally and,
 * widened by `slop` above and below, vertically; −1 when there is none. Hidden columns never count.
 * @param {{left: number, right: number, top: number, bottom: number}[]} visible
 */
export function _hitColumn(visible, x, y, slop = HIT_SLOP_PX) {
  for (let i = 0; i < visible.length; i++) {
    const v = visible[i];
    if (!(v.right > v.left && v.bottom > v.top)) continue; // nothing of it shows
    if (x >= v.left && x <= v.right && y >= v.top - slop && y <= v.bottom + slop) return i;
  }
  return -1;
}

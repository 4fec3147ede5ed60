// Carrying yesterday's unfinished tasks to today: which tasks are offered and in what order, what a
// carry does to a task, and when a task that keeps moving asks to be resolved. Pure: no DOM.
import { getTasksForDate, isTaskDoneOnDate, _isRecurring } from '../planner/recurrence.js';
import { _queueBadges } from '../planner/day-logic.js';

/** @typedef {import('../core/types.js').Task} Task */

/** Every third carry (3, 6, 9, …) asks for a resolution. */
export const RESOLVE_EVERY = 3;

/** Order of the offer by difficulty: easy first, hard last, everything else between. */
const DIFFICULTY_RANK = Object.freeze({ easy: 0, hard: 2 });
const KNOWN_DIFFICULTIES = ['easy', 'medium', 'hard', 'dreaded'];

/**
 * The choices of the resolution dialog, in their order.
 * @type {ReadonlyArray<{action: string, title: string, desc: string}>}
 */
export const RESOLUTIONS = Object.freeze([
  { action: 'reschedule', title: 'Reschedule', desc: 'Move to a specific day and commit' },
  { action: 'recurring', title: 'Make recurring', desc: 'Set it as a daily or weekly habit' },
  { action: 'someday', title: 'Send to Someday', desc: 'Park it — no date, no pressure' },
  { action: 'archive', title: 'Archive', desc: "Remove it — it's not happening" },
]);

/** Rank of a difficulty in the offer: `easy` 0, `hard` 2, anything else (unset, `dreaded`, unknown) 1. */
export function difficultyRank(difficulty) {
  return Object.hasOwn(DIFFICULTY_RANK, difficulty) ? DIFFICULTY_RANK[difficulty] : 1;
}

/** True when the occurrence on `date` may be carried: scheduled, one-off, not a calendar event, not done. */
export function isCarryCandidate(task, date) {
  if (!task || typeof task !== 'object') return false;
  if (typeof task.startTime !== 'string' || !task.startTime) return false;
  if (task.gcalSource || task.appleCalSource) return false;
  if (_isRecurring(task)) return false;
  return !isTaskDoneOnDate(task, date);
}

/**
 * The tasks offered for carrying from `yesterday`, easy ones first and hard ones last; equal
 * ranks keep the task-list order.
 * @param {Task[]} tasks
 * @param {string} yesterday  YYYY-MM-DD
 * @returns {Task[]}
 */
export function reschedCandidates(tasks, yesterday) {
  return getTasksForDate(yesterday, tasks)
    .filter((t) => {
      try {
        return isCarryCandidate(t, yesterday);
      } catch {
        return false;
      }
    })
    .map((t, i) => ({ t, i, r: difficultyRank(t.difficulty) }))
    .sort((a, b) => a.r - b.r || a.i - b.i)
    .map((x) => x.t);
}

/** True when the prompt has still to be handled today (`last` is the day it was last handled). */
export function reschedDue(last, today) {
  return last !== today;
}

/**
 * One carry: the task moves to `today` (its start time stays) and counts one more move.
 * @param {Task} task
 * @param {string} today  YYYY-MM-DD
 * @returns {number} the new move count
 */
export function carryToToday(task, today) {
  const before = Number(task.moveCount);
  task.moveCount = (Number.isFinite(before) && before > 0 ? Math.floor(before) : 0) + 1;
  task.date = today;
  return task.moveCount;
}

/**
 * Whether a carry that brought the task to `count` moves asks for a resolution: every third
 * single move; a bulk move never does.
 * @param {number} count
 * @param {{ bulk?: boolean }} [opts]
 */
export function resolutionDue(count, opts = {}) {
  if (opts.bulk) return false;
  return Number.isInteger(count) && count >= RESOLVE_EVERY && count % RESOLVE_EVERY === 0;
}

/** Strength of the "Moved Nx" badge: none below 3, amber for 3–4, orange for 5–6, red from 7. */
export function moveBadgeLevel(count) {
  const n = Number(count) || 0;
  if (n >= 7) return 'red';
  if (n >= 5) return 'orange';
  if (n >= 3) return 'amber';
  return null;
}

/**
 * The difficulty badge of a row, coloured as in the queue; a value the queue does not know shows
 * its name with a capital first letter in the neutral colour. Null when unset or `none`.
 * @returns {{text: string, kind: string, color?: string} | null}
 */
export function difficultyBadge(task) {
  const d = task?.difficulty;
  if (d == null || d === '' || d === 'none') return null;
  if (KNOWN_DIFFICULTIES.includes(d)) {
    return _queueBadges({ difficulty: d }, { done: false, today: '', focusId: null }).find((b) => b.kind.startsWith('diff-')) ?? null;
  }
  const name = String(d);
  return { text: name.charAt(0).toUpperCase() + name.slice(1), kind: 'diff-other' };
}

/** The toast after "Move All to Today": "1 task moved to today", "3 tasks moved to today". */
export function movedAllText(n) {
  return `${n} task${n > 1 ? 's' : ''} moved to today`;
}

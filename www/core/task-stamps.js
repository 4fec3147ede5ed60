// Which task changes stamp `createdAt` and `updatedAt`, and which save at once. The cloud merge
// lets the newer `updatedAt` win, so this table decides which edits survive on other devices;
// it is the one place to change that. Every change a person makes stamps: an unstamped change
// made offline would lose to the other device's equal stamp at the next merge and jump back.
// Only the clean-up after a tag is deleted leaves stamps alone.
import { stampAfter } from './stamp.js';

/**
 * @typedef {object} TaskWriteRule
 * @property {boolean} created    a new record: `createdAt` (and `updatedAt`) are set to now
 * @property {boolean} updated    `updatedAt` is set to now (or just after the task's own stamp)
 * @property {boolean} immediate  saved with the immediate flag (uploaded at once when signed in)
 */

const _rule = (created, updated, immediate) => Object.freeze({ created, updated, immediate });

/** @type {Readonly<Record<string, TaskWriteRule>>} */
export const TASK_WRITES = Object.freeze({
  create: _rule(true, true, true), //          the editor adds a task
  edit: _rule(false, true, true), //           the editor saves a task
  toggle: _rule(false, true, true), //         done / not done on a date
  delete: _rule(false, true, true), //         soft deletion
  recurCopy: _rule(false, true, true), //      "Just this day": the one-off copy (keeps the series' createdAt)
  recurSeries: _rule(false, true, true), //    "All future occurrences"
  skip: _rule(false, true, true), //           one occurrence skipped
  drop: _rule(false, true, true), //           a block moved by dragging
  resize: _rule(false, true, false), //        a block's length dragged
  moveDays: _rule(false, true, false), //      moved to tomorrow or next week
  dayMove: _rule(false, true, false), //       moved to a chosen day (long press)
  carryOver: _rule(false, true, false), //     yesterday's unfinished task carried to today (counts a move)
  someday: _rule(false, true, false), //       an existing task parked in the someday list
  somedayNew: _rule(true, true, false), //     a new task made straight into the someday list
  promote: _rule(false, true, false), //       a someday task scheduled
  subtask: _rule(false, true, true), //        a subtask ticked
  logTime: _rule(false, true, false), //       actual minutes logged
  untag: _rule(false, false, false), //        a deleted tag taken off tasks
  schedule: _rule(false, true, false), //      start times laid out by auto-schedule, on request
  notionNew: _rule(true, true, false), //      a Notion database row imported as a new task
  notionUpdate: _rule(false, true, false), //  an imported row's new title or date taken over by a sync
  slackNew: _rule(true, true, false), //       a Slack message made into a task
  calendarImport: _rule(true, true, false), // events read from a calendar: new ones stamped as made; one updated in
  //                                            place is not, so a completion made on another device still wins
  calendarClear: _rule(false, false, false), // a calendar's imported tasks taken out (switched off, choice changed)
});

/** The rule of an operation; an unknown name is a programming error. */
export function taskWriteRule(op) {
  const rule = TASK_WRITES[op];
  if (!rule) throw new Error(`unknown task write "${op}"`);
  return rule;
}

/**
 * Stamps a task as its operation's rule says.
 * @param {string} op
 * @param {import('./types.js').Task} task
 * @param {string} [now]  ISO time; default the current time
 */
export function stampTask(op, task, now = new Date().toISOString()) {
  const rule = taskWriteRule(op);
  if (!task || typeof task !== 'object') return task;
  if (rule.created) task.createdAt = now;
  // Never backwards: a copy seen from a device whose clock runs ahead still loses to this change.
  if (rule.created || rule.updated) task.updatedAt = rule.created ? now : stampAfter(task.updatedAt, Date.parse(now));
  return task;
}

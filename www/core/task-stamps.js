// Which task changes stamp `createdAt` and `updatedAt`, and which save at once. The cloud merge
// lets the newer `updatedAt` win, so this table decides which edits survive on other devices;
// it is the one place to change that.

/**
 * @typedef {object} TaskWriteRule
 * @property {boolean} created    a new record: `createdAt` (and `updatedAt`) are set to now
 * @property {boolean} updated    `updatedAt` is set to now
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
  skip: _rule(false, false, true), //          one occurrence skipped
  drop: _rule(false, false, true), //          a block moved by dragging
  resize: _rule(false, false, false), //       a block's length dragged
  moveDays: _rule(false, false, false), //     moved to tomorrow or next week
  dayMove: _rule(false, false, false), //      moved to a chosen day (long press)
  carryOver: _rule(false, false, false), //    yesterday's unfinished task carried to today (counts a move)
  someday: _rule(false, false, false), //      an existing task parked in the someday list
  somedayNew: _rule(true, true, false), //     a new task made straight into the someday list
  promote: _rule(false, false, false), //      a someday task scheduled
  subtask: _rule(false, false, true), //       a subtask ticked
  logTime: _rule(false, false, false), //      actual minutes logged
  untag: _rule(false, false, false), //        a deleted tag taken off tasks
  schedule: _rule(false, false, false), //     start times laid out by the planner itself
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
  if (rule.created || rule.updated) task.updatedAt = now;
  return task;
}

// The one writer of tasks. Every change of a task goes through here: undo snapshot, the change,
// the stamps of its operation (task-stamps.js), save, render. Views call these and never push
// undo, stamp or save themselves.
import { safeCallFor } from './global.js';
import { S, save } from './state.js';
import { pushUndo } from './undo.js';
import { stampTask, taskWriteRule } from './task-stamps.js';

/** @typedef {import('./types.js').Task} Task */

/**
 * @typedef {object} WriteOpts
 * @property {boolean} [undo]       take an undo snapshot first (default true)
 * @property {boolean} [render]     re-render after saving (default true)
 * @property {boolean} [immediate]  overrides the operation's save flag
 */

const _safe = safeCallFor('[Tasks]');

/**
 * One change of one or more tasks. `change` returns the task or tasks to stamp (or nothing,
 * when it stamped through a helper that follows the same table, or stamps nothing).
 * @template T
 * @param {string} op  a row of TASK_WRITES
 * @param {() => T} change
 * @param {WriteOpts} [opts]
 * @returns {T}
 */
export function writeTasks(op, change, opts = {}) {
  const rule = taskWriteRule(op);
  if (opts.undo !== false) pushUndo();
  const touched = change();
  if (touched) {
    const now = new Date().toISOString();
    for (const t of Array.isArray(touched) ? touched : [touched]) stampTask(op, t, now);
  }
  save({ immediate: opts.immediate ?? rule.immediate });
  if (opts.render !== false) _safe('render');
  return touched;
}

/**
 * Changes one task; returns what `change` returns.
 * @param {string} op
 * @param {Task} task
 * @param {(task: Task) => any} change
 * @param {WriteOpts} [opts]
 */
export function updateTask(op, task, change, opts = {}) {
  let result;
  writeTasks(op, () => {
    result = change(task);
    return task;
  }, opts);
  return result;
}

/**
 * Appends a new task to the list (stamped as its operation says) and returns it.
 * @param {string} op
 * @param {Task} task
 * @param {WriteOpts} [opts]
 */
export function addTask(op, task, opts = {}) {
  return writeTasks(op, () => {
    S.tasks.push(task);
    return task;
  }, opts);
}

/** The live, not deleted task with that id, or null. */
export function findTask(id) {
  if (id == null) return null;
  return (S.tasks || []).find((t) => t && String(t.id) === String(id) && !t._deleted) || null;
}

// Writing imported events into the plan, for both calendars: one merge through the task store
// (undo snapshot, stamps, save, render) and its result toast, and the removal of one source's tasks.
import { S } from '../core/state.js';
import { writeTasks } from '../core/task-store.js';
import { toast } from '../frame/toast.js';
import { applyCalendarMerge, importResultText, isFromSource, planCalendarMerge } from './calendar-merge.js';

/** @typedef {import('./calendar-merge.js').CalendarItem} CalendarItem */
/** @typedef {import('./calendar-merge.js').CalendarSource} CalendarSource */

/**
 * Merges the items into `S.tasks`. When anything is new or changed: one write (saved, rendered) and
 * a success toast with the counts; otherwise the "up to date" toast and no save.
 * @param {CalendarItem[]} items
 * @param {CalendarSource} source
 * @param {{ prefix: string, upToDate: string }} texts
 * @returns {{ added: number, updated: number }}
 */
export function mergeCalendarItems(items, source, texts) {
  const plan = planCalendarMerge(S.tasks || [], items, source);
  if (!plan.added.length && !plan.updates.length) {
    toast(texts.upToDate, 'info');
    return { added: 0, updated: 0 };
  }
  let counts = { added: 0, updated: 0 };
  // Only the new tasks are stamped: an event updated in place keeps its stamp (see TASK_WRITES).
  writeTasks('calendarImport', () => {
    counts = applyCalendarMerge(S.tasks, plan);
    return plan.added;
  });
  toast(importResultText(texts.prefix, counts.added, counts.updated), 'success');
  return counts;
}

/**
 * Takes every task imported from `source` out of the plan (saved and rendered when there were any);
 * answers how many went.
 * @param {CalendarSource} source
 */
export function removeCalendarTasks(source) {
  const tasks = S.tasks;
  if (!Array.isArray(tasks)) return 0;
  const kept = tasks.filter((t) => !isFromSource(t, source));
  const removed = tasks.length - kept.length;
  if (removed) {
    writeTasks('calendarClear', () => {
      tasks.splice(0, tasks.length, ...kept);
    });
  }
  return removed;
}

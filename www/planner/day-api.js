// The day view's names on the page's global object: what `render`, markup handlers and other
// subsystems call.
export { renderDay, handleDayClick, toggleDayTblockDone } from './day-view.js';
export {
  setQueueFilter, toggleQfTags, setQueueTagFilter, toggleQueueDone, toggleQueueExpand, expandQueueItem,
  collapseQueueItem, toggleQiSubtask,
} from './day-queue.js';
// startFocusOnTask: the focus subsystem holds the global name (same behaviour); the queue's Focus
// button uses the day view's own, which also records the task in S.pomo.taskId.

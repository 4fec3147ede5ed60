// The day view's names on the page's global object: what `render`, markup handlers and other
// subsystems call.
export { renderDay, handleDayClick, toggleDayTblockDone } from './day-view.js';
export {
  setQueueFilter, toggleQfTags, setQueueTagFilter, toggleQueueDone, toggleQueueExpand, expandQueueItem,
  collapseQueueItem, toggleQiSubtask, startFocusOnTask,
} from './day-queue.js';

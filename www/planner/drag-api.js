// Dragging, resizing, drag-to-create and the long-press move on the page's global object: the
// views bind them by these names. The gesture state (drag, _tblockDragging, resizing, dragCreate,
// _swallowClick) is exposed live by _exposeDragState.
export {
  onTblockMouseDown, _applyTaskDrop, onResizeStart, startDragCreate,
} from './drag.js';
export { snapToBlocks, showDropHint, clearDropHint } from './drag-hint.js';
export { _onNudgeKey } from './drag-keys.js';
export { taskTouchStart, taskTouchEnd, showMoveTaskDaySheet, confirmMoveTaskDay } from './drag-touch.js';

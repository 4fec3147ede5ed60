// Dragging, resizing, drag-to-create and the long-press move on the page's global object: the
// views bind them by these names. The gesture state (drag, _tblockDragging, resizing, dragCreate,
// _swallowClick) is exposed live by _exposeDragState.
export {
  onTblockMouseDown, snapToBlocks, showDropHint, clearDropHint, _applyTaskDrop, onResizeStart, startDragCreate,
  taskTouchStart, taskTouchEnd, showMoveTaskDaySheet, confirmMoveTaskDay,
} from './drag.js';

// The task editor's names on the page (markup handlers and other subsystems call them).
export {
  openTaskModal, openAddTaskModal, submitTask, submitTaskSomeday, deleteEditingTask, moveEditingTask,
  findNextOpenSlot, toggleChip, setRecur, toggleWd, setDifficulty,
  _softDeleteTask, _resetDeleteConfirm, _refreshEditorTagChips,
} from './editor.js';
export { openDurWheel, confirmDurWheel, openTimeDial, dialConfirm, dialClearTime, _refreshDurBtn, _refreshTimeBtn } from './editor-wheels.js';
export { addSubtask, removeSubtaskAnimated } from './editor-subtasks.js';
export { pickNoteForTask, selectNoteForTask, unlinkNoteFromTask, jumpToLinkedNote, _relinkNotes } from './editor-notes.js';

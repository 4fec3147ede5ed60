// Notes: puts this subsystem's names on the global object (one step). The narrow layout belongs to
// the phone packaging; in the desktop window its names do what the wide forms do.
import { expose, exposeLive } from '../core/global.js';
import * as state from './notes-state.js';
import { NOTE_COLORS, PAGE_COLORS } from './notes-logic.js';
import { _looksLikeHtml, renderMarkdown, escMd } from './markdown.js';
import * as view from './notes-view.js';
import * as folders from './folders.js';
import * as actions from './page-actions.js';
import { renderNoteEditor, _bindEditorEvents, toggleNoteViewMode, toggleCheckInView } from './editor-view.js';
import { scheduleNoteSave, flushNoteSave } from './editor-save.js';
import { applyNoteFmt, applyNoteTextStyle, applyFmtColor, insertNoteLinePrefix } from './editor-format.js';
import { noteUndoCheckpoint, noteUndoReset, noteEditUndo, noteEditRedo, _noteUndoStack, _noteRedoStack } from './editor-undo.js';
import * as extras from './extras-api.js';
import { openGlobalSearch, closeGlobalSearch, runGlobalSearch, gsOpenTask, gsOpenNote } from './global-search.js';

expose({
  NOTE_COLORS, PAGE_COLORS, _looksLikeHtml, renderMarkdown, escMd,
  renderNotes: view.renderNotes, renderSbFolders: view.renderSbFolders, renderNoteList: view.renderNoteList,
  openNotesFolder: view.openNotesFolder, openNotesFolderDrawer: view.openNotesFolder, openNote: view.openNote, newNote: view.newNote,
  noteSearch: view.noteSearch, toggleNotesSort: view.toggleNotesSort, getActiveFolderName: view.getActiveFolderName,
  toggleNotesSidebar: view.toggleNotesSidebar,
  newNotesFolder: folders.newNotesFolder, editFolder: folders.editFolder, editFolderMobile: folders.editFolder,
  saveFolderName: folders.saveFolderName, saveFolderMobile: folders.saveFolderName, setFolderColor: folders.setFolderColor,
  deleteFolder: folders.deleteFolder, deleteFolderMobile: folders.deleteFolder,
  moveNoteToFolder: actions.moveNoteToFolder, toggleNotePin: actions.toggleNotePin, setNoteColor: actions.setNoteColor,
  duplicateNote: actions.duplicateNote, confirmDeleteNote: actions.confirmDeleteNote, deleteNote: actions.deleteNote,
  _undoDeleteNote: actions._undoDeleteNote,
  renderNoteEditor, _bindEditorEvents, toggleNoteViewMode, toggleCheckInView, scheduleNoteSave, flushNoteSave,
  applyNoteFmt, applyNoteTextStyle, applyFmtColor, insertNoteLinePrefix,
  noteUndoCheckpoint, noteUndoReset, noteEditUndo, noteEditRedo, _noteUndoStack, _noteRedoStack,
  ...extras,
  openGlobalSearch, closeGlobalSearch, runGlobalSearch, gsOpenTask, gsOpenNote,
});
exposeLive('_notesSortBy', () => state._notesSortBy, state.setSortBy);
exposeLive('_noteSearch', () => state._noteSearch, state.setSearch);

// The editor's own undo history: snapshots of the editor's markup taken 400 ms after typing pauses,
// emptied whenever the editor shows another page. Restored snapshots pass the same sanitiser as
// stored content.
import { byId } from '../core/dom.js';
import { S } from '../core/state.js';
import { setSafeHtml } from '../core/safe-html.js';
import { pushCheckpoint, step } from './undo-logic.js';
import { scheduleNoteSave } from './editor-save.js';

const CHECKPOINT_MS = 400;
const FIRST_SNAPSHOT_MS = 50;

const _hist = { undo: /** @type {string[]} */ ([]), redo: /** @type {string[]} */ ([]) };
/** The editor's snapshots (read by tests and the header's buttons). */
export const _noteUndoStack = _hist.undo;
export const _noteRedoStack = _hist.redo;

let _checkpointTimer = null;
let _firstTimer = null;
let _historyFor = null;

const _editor = () => byId('note-content-input');

/** Takes a snapshot now (unless it equals the newest one). */
export function noteUndoCheckpoint() {
  clearTimeout(_checkpointTimer);
  _checkpointTimer = null;
  const ed = _editor();
  if (ed) pushCheckpoint(_hist, ed.innerHTML);
}

/** Restarts the 400 ms checkpoint timer (each input). */
export function scheduleUndoCheckpoint() {
  clearTimeout(_checkpointTimer);
  _checkpointTimer = setTimeout(noteUndoCheckpoint, CHECKPOINT_MS);
}

/** Empties both stacks for page `noteId`; the editor's first markup is recorded 50 ms later. */
export function noteUndoReset(noteId) {
  clearTimeout(_checkpointTimer);
  clearTimeout(_firstTimer);
  _checkpointTimer = null;
  _hist.undo.length = 0;
  _hist.redo.length = 0;
  _historyFor = noteId ?? null;
  _firstTimer = setTimeout(() => {
    if (_historyFor === S.activeNoteId) noteUndoCheckpoint();
  }, FIRST_SNAPSHOT_MS);
}

/** True when the history belongs to another page than `noteId` (the editor shows a new page). */
export const historyIsFor = (noteId) => _historyFor === noteId;

function _apply(html) {
  const ed = _editor();
  if (!ed) return;
  setSafeHtml(ed, html);
  ed.focus({ preventScroll: true });
  const sel = getSelection();
  sel.selectAllChildren(ed);
  sel.collapseToEnd();
  scheduleNoteSave();
}

function _step(redo) {
  try {
    if (!redo) {
      if (_checkpointTimer !== null) noteUndoCheckpoint();
      if (S._noteViewRead) globalThis.toggleNoteViewMode?.();
    }
    const ed = _editor();
    if (!ed) return;
    const html = step(_hist, ed.innerHTML, redo);
    if (html !== null) _apply(html);
  } catch (e) {
    console.warn('[Notes] undo failed:', e);
  }
}

/** One step back in the editor (from the read view, the edit view comes back first). */
export function noteEditUndo() {
  _step(false);
}

/** One step forward again. */
export function noteEditRedo() {
  _step(true);
}

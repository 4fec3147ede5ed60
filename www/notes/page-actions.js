// What the editor header does to a page: file it, pin it, colour it, copy it, delete it (with a
// five-second undo). Each first writes the open editor back into its page.
//
// A deleted page is kept, marked `_deleted` with a fresh `updatedAt`, so a device that syncs later
// cannot bring it back; every reader skips marked pages, and the synchronisation's clean-up drops
// them after seven days. Undo clears the mark and stamps the page again.
import { S, save } from '../core/state.js';
import { uid } from '../core/text.js';
import { safeCallFor } from '../core/global.js';
import { clip, duplicatePage, PAGE_COLORS, pageTitle, restoreIndex } from './notes-logic.js';
import { findFolder, findPage, notebook, nowIso } from './notes-state.js';
import { stampAfter } from '../core/stamp.js';
import { editingId, flushIfPending, flushNoteSave } from './editor-save.js';
import { noteUndoReset } from './editor-undo.js';
import { confirmCard } from './dialogs.js';
import { closeNotesPopup, menuItem, openNotesPopup, popupOpenFor } from './popup.js';
import { renderNotes } from './notes-view.js';

const _safe = safeCallFor('[Notes]');
export const DELETE_UNDO_MS = 5000;

/** The delete waiting for its undo: the page id, its former index and its toast. */
let _stash = null;

/** Writes the open editor back (stamping it even when unchanged). */
function _flushOpen() {
  if (editingId() && editingId() === S.activeNoteId) flushNoteSave();
}

function _touch(page) {
  page.updatedAt = stampAfter(page.updatedAt);
}

/** Files a page in folder `folderId` (null: no folder). */
export function moveNoteToFolder(noteId, folderId) {
  const page = findPage(noteId);
  if (!page) return;
  _flushOpen();
  page.folderId = folderId && findFolder(folderId) ? folderId : null;
  _touch(page);
  save();
  renderNotes();
}

/** Pins or unpins a page. */
export function toggleNotePin(id) {
  const page = findPage(id);
  if (!page) return;
  _flushOpen();
  page.pinned = !page.pinned;
  _touch(page);
  save();
  renderNotes();
}

/** Sets a page colour (one of the ten), or clears it with null. */
export function setNoteColor(id, color) {
  const page = findPage(id);
  if (!page) return;
  const entry = color ? PAGE_COLORS.find((c) => c.hex.toLowerCase() === String(color).toLowerCase()) : null;
  if (color && !entry) return;
  _flushOpen();
  page.color = entry ? entry.hex : null;
  _touch(page);
  save();
  renderNotes();
}

/** Copies a page (a fresh id, "… (copy)", unpinned) to the front and opens the copy. */
export function duplicateNote(id) {
  const page = findPage(id);
  if (!page) return;
  _flushOpen();
  const copy = duplicatePage(page, { id: uid(), now: nowIso() });
  notebook().pages.unshift(copy);
  S.activeNoteId = copy.id;
  S._noteViewRead = false;
  noteUndoReset(copy.id);
  save();
  renderNotes();
  _safe('playSound', 'nav');
}

/** Asks on a card before deleting a page. */
export function confirmDeleteNote(id, source) {
  const page = findPage(id);
  if (!page) return;
  confirmCard({
    title: 'Delete Note',
    text: `"${clip(pageTitle(page), 32)}" will be permanently removed.`,
    ok: 'Delete',
    source,
    onOk: () => deleteNote(id),
  });
}

/** Deletes a page (an earlier delete still waiting for its undo becomes final first). */
export function deleteNote(id) {
  if (_stash) {
    const prev = _stash;
    _stash = null;
    prev.toast.dismiss();
  }
  const page = findPage(id);
  if (!page) return;
  flushIfPending();
  const pages = notebook().pages;
  const index = pages.indexOf(page);
  page._deleted = true;
  _touch(page);
  S.activeNoteId = null;
  save();
  renderNotes();
  const stash = { id, index, toast: null };
  _stash = stash;
  stash.toast = _safe('toastAction', `“${clip(pageTitle(page), 24)}” deleted`, {
    label: 'Undo',
    ms: DELETE_UNDO_MS,
    onAction: _undoDeleteNote,
    onGone: () => {
      if (_stash === stash) _stash = null;
    },
  }) ?? { dismiss() {} };
}

/** Brings the last deleted page back at its former index (or the end), opened, and confirms. */
export function _undoDeleteNote() {
  const stash = _stash;
  _stash = null;
  if (!stash) return;
  const pages = notebook().pages;
  const at = pages.findIndex((p) => p && p.id === stash.id);
  if (at < 0) return;
  const [page] = pages.splice(at, 1);
  delete page._deleted;
  _touch(page);
  pages.splice(restoreIndex(pages.length, stash.index), 0, page);
  S.activeNoteId = page.id;
  S._noteViewRead = false;
  noteUndoReset(page.id);
  save();
  renderNotes();
  _safe('toast', 'Note restored', 'success');
}

/** The folder picker of the editor header. */
export function openNoteFolderMenu(btn, noteId) {
  const page = findPage(noteId);
  if (!page || !btn) return;
  if (popupOpenFor(btn)) return closeNotesPopup();
  const cur = page.folderId && findFolder(page.folderId) ? page.folderId : null;
  openNotesPopup(btn, [
    menuItem({ label: 'No folder', on: cur === null, onPick: () => moveNoteToFolder(noteId, null) }),
    ...notebook().folders.filter((f) => f && f.id).map((f) => menuItem({
      label: String(f.name ?? ''), on: cur === f.id, swatch: /^#[0-9a-f]{6}$/i.test(f.color) ? f.color : null,
      onPick: () => moveNoteToFolder(noteId, f.id),
    })),
  ], { cls: 'notes-pop-folders', label: 'Move to folder' });
}

/** The colour menu of the editor header: "No color" and the ten page colours. */
export function openNoteColorMenu(btn, noteId) {
  const page = findPage(noteId);
  if (!page || !btn) return;
  if (popupOpenFor(btn)) return closeNotesPopup();
  const cur = page.color ? String(page.color).toLowerCase() : null;
  openNotesPopup(btn, [
    menuItem({ label: 'No color', on: !cur, swatch: null, onPick: () => setNoteColor(noteId, null) }),
    ...PAGE_COLORS.map((c) => menuItem({ label: c.name, title: c.name, swatch: c.hex, on: cur === c.hex.toLowerCase(), onPick: () => setNoteColor(noteId, c.hex) })),
  ], { cls: 'notes-pop-colours', label: 'Note color' });
}

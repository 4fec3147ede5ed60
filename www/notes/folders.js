// Folders: the "New Folder" dialog, the folder editor popup (name, colour, delete) and the writes
// behind them. Deleting a folder never deletes its pages: they become unfiled.
import { byId, create, delegate } from '../core/dom.js';
import { S, save } from '../core/state.js';
import { uid } from '../core/text.js';
import { NOTE_COLORS, nextFolderColor } from './notes-logic.js';
import { findFolder, notebook } from './notes-state.js';
import { stampAfter } from '../core/stamp.js';
import { confirmCard, newFolderDialog } from './dialogs.js';
import { closeNotesPopup, openNotesPopup } from './popup.js';
import { renderNotes } from './notes-view.js';

/** Opens the "New Folder" dialog; a created folder is appended (not selected). */
export function newNotesFolder(source) {
  const { folders } = notebook();
  newFolderDialog({
    offered: nextFolderColor(folders.length),
    source,
    onCreate: (name, color) => {
      notebook().folders.push({ id: uid(), name, color: NOTE_COLORS.includes(color) ? color : NOTE_COLORS[0] });
      save();
      renderNotes();
    },
  });
}

/** Opens the folder editor by its edit button: name (Enter saves), colours, "Delete folder". */
export function editFolder(folderId, btn) {
  const f = findFolder(folderId);
  if (!f) return;
  const anchor = btn instanceof Element ? btn : document.querySelector(`.sbf-row[data-folder="${CSS.escape(folderId)}"] .sbf-edit`);
  if (!anchor) return;
  const name = create('input', { type: 'text', class: 'notes-input', id: 'notes-folder-edit-name', 'aria-label': 'Folder name', autocomplete: 'off', maxlength: '200' });
  name.value = String(f.name ?? '');
  name.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      saveFolderName(folderId);
    }
  });
  const grid = create('div', { class: 'notes-swatches notes-swatches-grid', role: 'radiogroup', 'aria-label': 'Color' }, NOTE_COLORS.map((c) => {
    const on = String(f.color).toLowerCase() === c;
    const b = create('button', { type: 'button', class: 'notes-swatch' + (on ? ' on' : ''), role: 'radio', 'aria-checked': String(on), 'aria-label': c, dataset: { color: c } });
    b.style.setProperty('--c', c);
    return b;
  }));
  delegate(grid, 'click', '.notes-swatch', (_e, b) => setFolderColor(folderId, b.dataset.color));
  openNotesPopup(anchor, [
    name,
    create('span', { class: 'notes-label' }, 'Color'),
    grid,
    create('button', { type: 'button', class: 'notes-btn notes-btn-danger notes-folder-del', onclick: () => deleteFolder(folderId) }, 'Delete folder'),
  ], { cls: 'notes-folder-pop', place: 'right', label: 'Edit folder' });
  name.focus();
  name.select();
}

/** Renames from the folder editor's field; an empty name changes nothing and keeps the editor open. */
export function saveFolderName(folderId) {
  const f = findFolder(folderId);
  const field = byId('notes-folder-edit-name');
  if (!f || !field) return;
  const name = field.value.trim();
  if (!name) return;
  f.name = name;
  closeNotesPopup();
  save();
  renderNotes();
}

/** Recolours a folder (one of the eight folder colours). */
export function setFolderColor(folderId, color) {
  const f = findFolder(folderId);
  if (!f || !NOTE_COLORS.includes(String(color).toLowerCase())) return;
  f.color = String(color).toLowerCase();
  closeNotesPopup();
  save();
  renderNotes();
}

/** Asks, then deletes the folder; its pages become unfiled and an active folder becomes All Notes. */
export function deleteFolder(folderId) {
  if (!findFolder(folderId)) return;
  closeNotesPopup();
  confirmCard({
    title: 'Delete Folder',
    text: 'Delete this folder? Notes will be moved to All Notes.',
    ok: 'Delete',
    onOk: () => {
      const nb = notebook();
      const i = nb.folders.findIndex((f) => f && f.id === folderId);
      if (i < 0) return;
      for (const p of nb.pages) {
        if (p && p.folderId === folderId) {
          p.folderId = null;
          p.updatedAt = stampAfter(p.updatedAt);
        }
      }
      nb.folders.splice(i, 1);
      if (S.activeFolderId === folderId) S.activeFolderId = '';
      save();
      renderNotes();
    },
  });
}

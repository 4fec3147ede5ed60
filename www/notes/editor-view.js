// The editor pane: the header with the page's actions, stamp and counts; the format bar; the title,
// and either the editable surface or the read view. Each draw loads the page from its record; all
// stored markup passes the sanitiser on its way in.
import { byId, create } from '../core/dom.js';
import { has, safeCallFor } from '../core/global.js';
import { S, save } from '../core/state.js';
import { setSafeHtml } from '../core/safe-html.js';
import { _looksLikeHtml, renderMarkdown } from './markdown.js';
import { checkCounts, liveReadLabel, readLabel, setLineTick, wordCount, wordLabel } from './notes-logic.js';
import { findFolder, findPage, findTask } from './notes-state.js';
import { stampAfter } from '../core/stamp.js';
import { iconBtn, iconSvg } from './icons.js';
import { editorHtml, flushNoteSave, flushIfPending, refreshHeaderInfo, scheduleNoteSave, setEditingId, stampText, editingId } from './editor-save.js';
import { historyIsFor, noteEditRedo, noteEditUndo, noteUndoReset, scheduleUndoCheckpoint } from './editor-undo.js';
import { addChecklistItem, formatBar, insertPlainText, onEditorCheck, onEditorKey } from './editor-format.js';
import { keepCaretVisible } from './editor-caret.js';
import { drawNoteLinks, storedMarkup } from './note-link-text.js';
import { confirmDeleteNote, duplicateNote, openNoteColorMenu, openNoteFolderMenu, toggleNotePin } from './page-actions.js';

const _safe = safeCallFor('[Notes]');
const FOCUS_MS = 50;
const PLACEHOLDER = 'Start writing… Select text or use the toolbar to format.';
const CHECKLIST_PLACEHOLDER = '- [ ] Item one\n- [ ] Item two';

/** The empty pane shown while no page is open. */
function _emptyPane() {
  const pane = create('div', { class: 'ne-empty' }, [
    create('div', { class: 'ne-empty-mark', 'aria-hidden': 'true' }),
    create('div', { class: 'ne-empty-title serif' }, 'Pick a note, or start a new one'),
    create('div', { class: 'ne-empty-sub' }, 'Your pages open here.'),
    create('button', { type: 'button', class: 'notes-btn notes-btn-primary', onclick: () => globalThis.newNote?.() }, 'New note'),
  ]);
  pane.firstChild.innerHTML = iconSvg('note', 28);
  return pane;
}

function _header(page) {
  const read = !!S._noteViewRead;
  const folder = create('button', {
    type: 'button', class: 'ne-folder-btn', id: 'note-folder-btn', title: 'Move to folder', 'aria-haspopup': 'menu',
    onclick: (e) => openNoteFolderMenu(e.currentTarget, page.id),
  }, [create('span', { class: 'ne-folder-ico', 'aria-hidden': 'true' }), create('span', { class: 'ne-folder-name' }, _folderLabel(page))]);
  folder.firstChild.innerHTML = iconSvg('folder', 13);
  const pin = iconBtn('pin', page.pinned ? 'Unpin' : 'Pin', { class: 'ne-icon-btn ne-pin' + (page.pinned ? ' on' : ''), 'aria-pressed': String(!!page.pinned), onclick: () => toggleNotePin(page.id) });
  const colour = iconBtn('palette', 'Note color', { id: 'note-page-color-btn', 'aria-haspopup': 'menu', onclick: (e) => openNoteColorMenu(e.currentTarget, page.id) });
  if (page.color) colour.style.setProperty('--c', page.color);
  const words = wordCount(page.content);
  return create('header', { class: 'ne-head' }, [
    create('div', { class: 'ne-head-row' }, [
      folder,
      create('span', { class: 'ne-save-ind', id: 'note-save-ind', 'aria-live': 'polite' }),
      create('div', { class: 'ne-actions' }, [
        iconBtn('undo', 'Undo', { id: 'note-undo-btn', onmousedown: (e) => e.preventDefault(), onclick: noteEditUndo }),
        iconBtn('redo', 'Redo', { id: 'note-redo-btn', onmousedown: (e) => e.preventDefault(), onclick: noteEditRedo }),
        create('span', { class: 'ne-actions-sep', 'aria-hidden': 'true' }),
        colour, pin,
        iconBtn(read ? 'edit' : 'eye', read ? 'Edit mode' : 'Preview mode', { class: 'ne-icon-btn ne-read' + (read ? ' on' : ''), onclick: () => toggleNoteViewMode() }),
        has('openNoteExportMenu') ? iconBtn('export', 'Export note', { onclick: () => _safe('openNoteExportMenu', page.id) }) : null,
        iconBtn('copy', 'Duplicate note', { onclick: () => duplicateNote(page.id) }),
        iconBtn('trash', 'Delete note', { class: 'ne-icon-btn ne-del', onclick: (e) => confirmDeleteNote(page.id, e.currentTarget) }),
      ]),
    ]),
    create('div', { class: 'ne-meta' }, [
      create('span', { id: 'note-stamp' }, stampText(page)),
      create('span', { class: 'ne-meta-dot', 'aria-hidden': 'true' }, '·'),
      create('span', { id: 'note-words' }, wordLabel(words)),
      create('span', { class: 'ne-meta-dot', 'aria-hidden': 'true' }, '·'),
      create('span', { id: 'note-read-time' }, readLabel(words)),
    ]),
  ]);
}

/** The folder picker's label: the page's folder name, or "No folder". */
function _folderLabel(page) {
  const f = findFolder(page.folderId);
  return f ? String(f.name ?? '') : 'No folder';
}

function _taskChip(page) {
  const task = page.linkedTaskId ? findTask(page.linkedTaskId) : null;
  if (!task) return null;
  return create('button', {
    type: 'button', class: 'ne-task-chip', title: 'Open linked task', onclick: (e) => _safe('openTaskModal', task.id, e.currentTarget),
  }, [create('span', { class: 'ne-task-chip-k' }, 'Task: '), create('span', { class: 'ne-task-chip-v' }, String(task.title ?? ''))]);
}

function _extras(page) {
  const out = [];
  if (has('_renderNoteTagsRow')) {
    const row = _safe('_renderNoteTagsRow', page);
    if (row instanceof Node) out.push(row);
  }
  const chip = _taskChip(page);
  if (chip) out.push(chip);
  return out.length ? create('div', { class: 'ne-extras' }, out) : null;
}

function _checklistFoot(page) {
  if (page.type !== 'checklist' || S._noteViewRead) return null;
  const { done, total } = checkCounts(page.content);
  return create('div', { class: 'ne-checklist' }, [
    create('button', { type: 'button', class: 'notes-btn', onmousedown: (e) => e.preventDefault(), onclick: addChecklistItem }, '+ Add item'),
    has('pushChecklistToPlanner')
      ? create('button', { type: 'button', class: 'notes-btn', title: 'Send unchecked items to Planner', onclick: () => _safe('pushChecklistToPlanner', page.id) }, 'Send to planner')
      : null,
    create('span', { class: 'ne-checklist-count', id: 'note-check-count' }, `${done}/${total} checked`),
  ]);
}

/** The editor pane's markup for the open page (an empty pane when none is open). */
export function renderNoteEditor() {
  const page = findPage(S.activeNoteId);
  if (!page) return create('section', { class: 'ne ne-none', id: 'note-editor' }, [_emptyPane()]);
  const read = !!S._noteViewRead;
  const icon = has('toggleEmojiPicker')
    ? create('button', { type: 'button', class: 'ne-page-icon', id: 'note-icon-btn', title: 'Page icon', onclick: () => _safe('toggleEmojiPicker', page.id) })
    : null;
  if (icon) icon.innerHTML = String(_safe('_getNoteIconSvg', page.emoji || 'doc') ?? '');
  const title = create('input', { type: 'text', id: 'note-title-input', class: 'ne-title serif', placeholder: 'Untitled', autocomplete: 'off', 'aria-label': 'Title' });
  const surface = read
    ? create('div', { class: 'notes-render-view', id: 'note-render-view' })
    : create('div', {
      class: 'ne-content', id: 'note-content-input', contenteditable: 'true', role: 'textbox', 'aria-multiline': 'true', 'aria-label': 'Note',
      spellcheck: 'true', dataset: { placeholder: page.type === 'checklist' ? CHECKLIST_PLACEHOLDER : PLACEHOLDER },
    });
  return create('section', { class: 'ne' + (read ? ' ne-reading' : ''), id: 'note-editor', dataset: { id: page.id } }, [
    _header(page),
    read ? null : formatBar(),
    create('div', { class: 'ne-body', id: 'note-body' }, [
      create('div', { class: 'ne-title-row' }, [icon, title]),
      _extras(page),
      surface,
      _checklistFoot(page),
    ]),
  ]);
}

/** The live reading time while typing. */
function _liveCounts(ed) {
  const rt = byId('note-read-time');
  if (rt) rt.textContent = liveReadLabel(ed.textContent);
}

function _refreshChecklistCount(ed) {
  const el = byId('note-check-count');
  if (!el) return;
  const { done, total } = checkCounts(editorHtml(ed));
  el.textContent = `${done}/${total} checked`;
}

/**
 * Loads the open page into the drawn pane `root` and attaches the editor's handlers.
 * @param {Element} root
 */
export function _bindEditorEvents(root) {
  const page = findPage(S.activeNoteId);
  setEditingId(page ? page.id : null);
  if (!page || !root) return;
  const title = byId('note-title-input');
  const body = byId('note-body');
  title.value = String(page.title ?? '');
  title.addEventListener('input', scheduleNoteSave);
  title.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      byId('note-content-input')?.focus();
    }
  });
  title.addEventListener('focus', () => keepCaretVisible(body));
  const content = String(page.content ?? '');

  if (S._noteViewRead) {
    const view = byId('note-render-view');
    setSafeHtml(view, _looksLikeHtml(content) ? content : renderMarkdown(content));
    if (_looksLikeHtml(content)) drawNoteLinks(view);
    view.addEventListener('change', (e) => {
      const box = e.target;
      if (!(box instanceof HTMLInputElement) || box.type !== 'checkbox') return;
      if (_looksLikeHtml(page.content ?? '')) {
        onEditorCheckInView(view, box, page);
      } else {
        toggleCheckInView(box, Number(box.dataset.line));
      }
    });
    return;
  }

  const ed = byId('note-content-input');
  if (_looksLikeHtml(content)) setSafeHtml(ed, content);
  else if (content) setSafeHtml(ed, renderMarkdown(content));
  if (!historyIsFor(page.id)) noteUndoReset(page.id);

  const caret = () => keepCaretVisible(body);
  ed.addEventListener('input', () => {
    if (ed.innerHTML === '<br>') ed.replaceChildren();
    scheduleNoteSave();
    scheduleUndoCheckpoint();
    _liveCounts(ed);
    if (page.type === 'checklist') _refreshChecklistCount(ed);
    _safe('checkLinkTrigger');
    caret();
  });
  ed.addEventListener('keydown', (e) => {
    if (onEditorKey(e)) return;
    if (['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', 'Backspace'].includes(e.key)) caret();
  });
  ed.addEventListener('change', (e) => {
    if (e.target instanceof HTMLInputElement && e.target.type === 'checkbox') {
      onEditorCheck(e.target);
      if (page.type === 'checklist') _refreshChecklistCount(ed);
    }
  });
  ed.addEventListener('paste', (e) => insertPlainText(e, e.clipboardData));
  ed.addEventListener('drop', (e) => insertPlainText(e, e.dataTransfer));
  ed.addEventListener('focus', caret);
  ed.addEventListener('click', caret);
  setTimeout(() => {
    if (ed.isConnected && !S._noteViewRead && document.activeElement !== title) ed.focus({ preventScroll: true });
  }, FOCUS_MS);
}

/** A box ticked in the read view of an HTML page: its state is written into the stored markup. */
function onEditorCheckInView(view, box, page) {
  box.toggleAttribute('checked', box.checked);
  const line = box.closest('.note-chk, .notes-check-item');
  if (line?.classList.contains('note-chk')) line.dataset.done = String(box.checked);
  else line?.classList.toggle('done', box.checked);
  page.content = storedMarkup(view);
  page.updatedAt = stampAfter(page.updatedAt);
  refreshHeaderInfo(page);
  save();
}

/**
 * A checklist item's box toggled in the read view of a plain page: line `lineIdx` of the stored
 * content is ticked or unticked. Nothing happens beyond the content's lines.
 * @param {HTMLInputElement} checkbox
 * @param {number} lineIdx
 */
export function toggleCheckInView(checkbox, lineIdx) {
  const page = findPage(S.activeNoteId);
  if (!page || !checkbox) return;
  const next = setLineTick(page.content, lineIdx, !!checkbox.checked);
  if (next === null) return;
  page.content = next;
  page.updatedAt = stampAfter(page.updatedAt);
  checkbox.closest('.notes-check-item')?.classList.toggle('done', !!checkbox.checked);
  refreshHeaderInfo(page);
  save();
}

/** Draws the editor pane anew from the record (a pending save is written first). */
export function redrawEditorPane() {
  const pane = byId('notes-editor-pane');
  if (!pane) return;
  flushIfPending();
  pane.replaceChildren(renderNoteEditor());
  _bindEditorEvents(pane);
}

/** Switches the open page between the edit view and the read view. */
export function toggleNoteViewMode() {
  const page = findPage(S.activeNoteId);
  if (!page) return;
  if (editingId() === page.id) flushNoteSave();
  else save();
  S._noteViewRead = !S._noteViewRead;
  redrawEditorPane();
  _safe('playSound', 'nav');
}


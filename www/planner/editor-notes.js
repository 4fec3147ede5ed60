// The editor's linked-note row and its small note picker. The link is held in S.editLinkedNote
// and written to the task (and the page's back link) only when the task is saved.
import { call } from '../core/global.js';
import { create } from '../core/dom.js';
import { S } from '../core/state.js';
import { el, OVERLAY_ID } from './editor-dom.js';

const _pages = () => (Array.isArray(S.notes?.pages) ? S.notes.pages.filter((p) => p && !p._deleted) : []);
const _pageTitle = (p) => (p && typeof p.title === 'string' && p.title.trim() ? p.title : 'Untitled');

let _outsideOff = null;

/** Draws the linked-note row: a dashed "Link a note…" button, or the note with "Open" and "×". */
export function renderLinkedNote() {
  const row = el('task-note-row');
  const id = S.editLinkedNote;
  if (!id) {
    row.replaceChildren(create('button', { type: 'button', class: 'tm-note-link-btn', id: 'task-note-link-btn',
      'aria-expanded': String(!el('task-note-picker').hidden), onclick: () => pickNoteForTask() }, 'Link a note…'));
    return;
  }
  const page = _pages().find((p) => p.id === id);
  row.replaceChildren(
    create('span', { class: 'tm-note-icon', 'aria-hidden': 'true' }, '▤'),
    create('span', { class: 'tm-note-title' + (page ? '' : ' missing') }, page ? _pageTitle(page) : 'Untitled'),
    create('button', { type: 'button', class: 'tm-btn tm-ghost tm-note-open', onclick: () => jumpToLinkedNote(id) }, 'Open'),
    create('button', { type: 'button', class: 'tm-st-x tm-note-x', 'aria-label': 'Remove link', title: 'Remove link',
      onclick: () => unlinkNoteFromTask() }, '×'),
  );
}

/** "Link a note…": opens or closes the note picker, or says that there are no notes yet. */
export function pickNoteForTask() {
  const picker = el('task-note-picker');
  if (!_pages().length) {
    call('toast', 'No notes yet — create a note first', 'info');
    return;
  }
  if (!picker.hidden) {
    _closeNotePicker();
    return;
  }
  picker.hidden = false;
  el('task-note-link-btn')?.setAttribute('aria-expanded', 'true');
  const search = el('task-note-search');
  search.value = '';
  _renderNoteList('');
  search.oninput = () => _renderNoteList(search.value);
  search.onkeydown = (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      _closeNotePicker();
      el('task-note-link-btn')?.focus();
    } else if (e.key === 'Enter') {
      e.preventDefault();
      el('task-note-list').querySelector('.tm-note-opt')?.click();
    } else if (e.key === 'ArrowDown') {
      e.preventDefault();
      el('task-note-list').querySelector('.tm-note-opt')?.focus();
    }
  };
  setTimeout(() => {
    if (!picker.hidden) search.focus();
  }, 50);
  const onDown = (e) => {
    const t = e.target;
    if (picker.contains(t) || el('task-note-row').contains(t)) return;
    _closeNotePicker();
  };
  document.addEventListener('mousedown', onDown, true);
  _outsideOff = () => document.removeEventListener('mousedown', onDown, true);
}

function _renderNoteList(q) {
  const needle = String(q || '').toLowerCase();
  const hits = _pages().filter((p) => _pageTitle(p).toLowerCase().includes(needle));
  const list = el('task-note-list');
  if (!hits.length) {
    list.replaceChildren(create('div', { class: 'tm-note-empty' }, 'No notes match'));
    return;
  }
  list.replaceChildren(...hits.map((p) => create('button', {
    type: 'button', class: 'tm-note-opt' + (p.id === S.editLinkedNote ? ' active' : ''), role: 'option',
    onclick: () => selectNoteForTask(p.id),
    onkeydown: (e) => {
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        const sib = e.key === 'ArrowDown' ? e.currentTarget.nextElementSibling : e.currentTarget.previousElementSibling;
        (sib || (e.key === 'ArrowUp' ? el('task-note-search') : null))?.focus();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        _closeNotePicker();
        el('task-note-link-btn')?.focus();
      }
    },
  }, _pageTitle(p))));
}

/** Closes the note picker (nothing changes). */
export function _closeNotePicker() {
  const picker = el('task-note-picker');
  picker.hidden = true;
  el('task-note-link-btn')?.setAttribute('aria-expanded', 'false');
  if (_outsideOff) _outsideOff();
  _outsideOff = null;
}

/** Links the open editor to note page `noteId` and closes the picker. */
export function selectNoteForTask(noteId) {
  S.editLinkedNote = noteId || null;
  _closeNotePicker();
  renderLinkedNote();
  el('task-note-row').querySelector('.tm-note-open')?.focus();
}

/** Removes the editor's note link. */
export function unlinkNoteFromTask() {
  S.editLinkedNote = null;
  renderLinkedNote();
  el('task-note-link-btn')?.focus();
}

/** Closes the editor without saving and, 300 ms later, shows the note in the notes mode. */
export function jumpToLinkedNote(noteId) {
  call('closeModal', OVERLAY_ID);
  setTimeout(() => {
    try {
      call('switchMode', 'notes');
      call('openNote', noteId);
    } catch (e) {
      console.warn('[Editor] opening the linked note failed:', e);
    }
  }, 300);
}

/**
 * Keeps the pages' back links in step with a task's saved note link: a page that pointed back
 * at the task but is no longer its note loses the back link; the linked page gets it.
 * @param {string} taskId
 * @param {string|null|undefined} oldNoteId
 * @param {string|null|undefined} newNoteId
 */
export function _relinkNotes(taskId, oldNoteId, newNoteId) {
  const pages = Array.isArray(S.notes?.pages) ? S.notes.pages : [];
  if (oldNoteId && oldNoteId !== newNoteId) {
    const old = pages.find((p) => p && p.id === oldNoteId);
    if (old && old.linkedTaskId === taskId) old.linkedTaskId = null;
  }
  if (newNoteId) {
    const page = pages.find((p) => p && p.id === newNoteId);
    if (page) page.linkedTaskId = taskId;
  }
}

// Planner tags on a page: the chip row under the title and the picker menu. A change redraws the
// row alone, so the editor keeps its focus and caret; the picker stays open after a choice, so
// several tags can be set in a row.
import { byId, create } from '../core/dom.js';
import { S, save } from '../core/state.js';
import { hexToRgb } from '../core/colour.js';
import { stampAfter } from '../core/stamp.js';
import { findPage } from './notes-state.js';
import { closeNotesPopup, openNotesPopup, popupOpenFor } from './popup.js';

const ROW_ID = 'note-tags-row';
const ADD_ID = 'note-tag-add';
const NO_COLOUR = '#444444';

const _tag = (id) => (Array.isArray(S.tags) ? S.tags.find((t) => t && t.id === id) : undefined) ?? null;
const _colour = (tag) => (/^#[0-9a-f]{6}$/i.test(tag?.color) ? tag.color : NO_COLOUR);
const _keepFocus = (e) => e.preventDefault();

/** Dark text on a light tag colour, white on the others. */
function _inkOn(hex) {
  const [r, g, b] = hexToRgb(hex).split(',').map(Number);
  return 0.299 * r + 0.587 * g + 0.114 * b > 170 ? '#1d1d1b' : '#fff';
}

function _chip(page, tag) {
  const bg = _colour(tag);
  const name = String(tag.name ?? '');
  const chip = create('span', { class: 'ne-tag-chip', dataset: { tag: tag.id } }, [
    tag.emoji ? create('span', { class: 'ne-tag-emoji', 'aria-hidden': 'true' }, String(tag.emoji)) : null,
    create('span', { class: 'ne-tag-name' }, name),
    create('button', {
      type: 'button', class: 'ne-tag-x', title: 'Remove tag', 'aria-label': `Remove tag ${name}`,
      onmousedown: _keepFocus, onclick: () => removeNoteTag(page.id, tag.id),
    }, '×'),
  ]);
  chip.style.background = bg;
  chip.style.color = _inkOn(bg);
  return chip;
}

/**
 * The tag row of a page: a chip per tag id that names a planner tag (others are skipped and
 * kept), then "Add tag" ("Tag" once the page has tags). A page without tags gets an empty array.
 * @param {import('../core/types.js').NotePage} note
 */
export function _renderNoteTagsRow(note) {
  if (!Array.isArray(note.tags)) note.tags = [];
  const tags = note.tags.map(_tag).filter(Boolean);
  const add = create('button', {
    type: 'button', class: 'ne-tag-add', id: ADD_ID, 'aria-haspopup': 'menu', 'aria-expanded': 'false', dataset: { note: note.id },
    onmousedown: _keepFocus, onclick: (e) => toggleNoteTagPicker(e),
  }, tags.length ? 'Tag' : 'Add tag');
  return create('div', { class: 'ne-tags', id: ROW_ID, dataset: { note: note.id } }, [...tags.map((t) => _chip(note, t)), add]);
}

/** Draws the open page's tag row anew; returns its add button. */
function _redrawRow(page) {
  const row = byId(ROW_ID);
  if (!row || row.dataset.note !== page.id) return null;
  row.replaceWith(_renderNoteTagsRow(page));
  return byId(ADD_ID);
}

function _pickerItems(page) {
  const tags = Array.isArray(S.tags) ? S.tags.filter((t) => t && t.id) : [];
  if (!tags.length) return [create('div', { class: 'notes-pop-empty' }, 'No tags yet. Create one in the planner.')];
  return tags.map((t) => {
    const on = page.tags.includes(t.id);
    const dot = create('span', { class: 'notes-pop-dot', 'aria-hidden': 'true' });
    dot.style.background = _colour(t);
    return create('button', {
      type: 'button', role: 'menuitemcheckbox', 'aria-checked': String(on), class: 'notes-pop-item' + (on ? ' on' : ''), dataset: { tag: t.id },
      onmousedown: _keepFocus, onclick: () => toggleNoteTag(page.id, t.id),
    }, [
      dot,
      t.emoji ? create('span', { class: 'notes-pop-emoji', 'aria-hidden': 'true' }, String(t.emoji)) : null,
      create('span', { class: 'notes-pop-label' }, String(t.name ?? '')),
      create('span', { class: 'notes-pop-check', 'aria-hidden': 'true' }, on ? '✓' : ''),
    ]);
  });
}

function _openPicker(btn, page) {
  if (!Array.isArray(page.tags)) page.tags = [];
  openNotesPopup(btn, _pickerItems(page), { cls: 'notes-pop-tags', label: 'Tags' });
}

/** Opens the tag menu from the row's add button (a second press closes it). */
export function toggleNoteTagPicker(event) {
  const btn = event?.currentTarget instanceof Element ? event.currentTarget : byId(ADD_ID);
  if (!btn) return;
  if (popupOpenFor(btn)) return closeNotesPopup();
  const page = findPage(btn.dataset.note || S.activeNoteId);
  if (page) _openPicker(btn, page);
}

/** Adds the tag at the end of the page's tags, or removes it when present. */
function _flip(page, tagId) {
  if (!Array.isArray(page.tags)) page.tags = [];
  const at = page.tags.indexOf(tagId);
  if (at >= 0) page.tags.splice(at, 1);
  else page.tags.push(tagId);
  page.updatedAt = stampAfter(page.updatedAt);
  save();
}

/** Sets or clears a tag on a page from the menu, which opens again on the redrawn row. */
export function toggleNoteTag(noteId, tagId) {
  const page = findPage(noteId);
  if (!page || !tagId) return;
  _flip(page, tagId);
  const btn = _redrawRow(page);
  if (btn) _openPicker(btn, page);
  else closeNotesPopup();
}

/** Takes a tag off a page (its chip's "×"). */
export function removeNoteTag(noteId, tagId) {
  const page = findPage(noteId);
  if (!page || !Array.isArray(page.tags) || !page.tags.includes(tagId)) return;
  closeNotesPopup();
  _flip(page, tagId);
  _redrawRow(page);
}

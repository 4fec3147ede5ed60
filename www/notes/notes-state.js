// The notes screen's own state that lasts while the page runs (never stored): the list's order and
// search text; and the readers of the notebook every notes view shares.
import { S } from '../core/state.js';
import { livePages } from './notes-logic.js';

/** @type {'updated'|'created'|'title'} order of the note list */
export let _notesSortBy = 'updated';
/** The list's search text. */
export let _noteSearch = '';

export const setSortBy = (v) => {
  _notesSortBy = ['updated', 'created', 'title'].includes(v) ? v : 'updated';
};
export const setSearch = (v) => {
  _noteSearch = String(v ?? '');
};

/** The notebook's arrays, made present when a merge or an import left one out. */
export function notebook() {
  if (!S.notes || typeof S.notes !== 'object') S.notes = { folders: [], pages: [] };
  if (!Array.isArray(S.notes.folders)) S.notes.folders = [];
  if (!Array.isArray(S.notes.pages)) S.notes.pages = [];
  return S.notes;
}

/** The page `id` unless it is missing or marked deleted. */
export const findPage = (id) => (id ? notebook().pages.find((p) => p && p.id === id && !p._deleted) ?? null : null);
/** The folder `id`, or null. */
export const findFolder = (id) => (id ? notebook().folders.find((f) => f && f.id === id) ?? null : null);
/** The task `id` unless it is missing or soft-deleted. */
export const findTask = (id) => (id && Array.isArray(S.tasks) ? S.tasks.find((t) => t && t.id === id && !t._deleted) ?? null : null);
/** Every page that is not marked deleted, in notebook order. */
export const shownPages = () => livePages(notebook().pages);

/** The time stamp of a change made now. */
export const nowIso = () => new Date().toISOString();

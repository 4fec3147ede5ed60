// Writing the editor back into its page: a save 600 ms after the last input, carried out at once
// before the page is left or redrawn, and when the window is hidden or the page unloads, so
// nothing typed is lost.
import { byId, $ } from '../core/dom.js';
import { save } from '../core/state.js';
import { findPage } from './notes-state.js';
import { stampAfter } from '../core/stamp.js';
import { clip, htmlToText, pagePreview, pageTitle, readLabel, wordCount, wordLabel } from './notes-logic.js';

export const NOTE_SAVE_MS = 600;
const SAVED_FADE_MS = 2000;

/** The page the editor pane shows (the one a pending save belongs to). */
let _editingId = null;
/** Handle of the pending save, or null. */
let _notesSaveTimer = null;
let _fadeTimer = null;

export const editingId = () => _editingId;
export const setEditingId = (id) => {
  _editingId = id;
};
export const savePending = () => _notesSaveTimer !== null;

function _indicator(text, cls) {
  const el = byId('note-save-ind');
  if (!el) return;
  clearTimeout(_fadeTimer);
  el.textContent = text;
  el.className = `ne-save-ind ${cls}`;
  if (cls === 'saved') _fadeTimer = setTimeout(() => el.classList.add('faded'), SAVED_FADE_MS);
}

/** Restarts the save timer and shows "Saving…". */
export function scheduleNoteSave() {
  if (!_editingId) return;
  _indicator('Saving…', 'saving');
  clearTimeout(_notesSaveTimer);
  _notesSaveTimer = setTimeout(() => {
    _notesSaveTimer = null;
    flushNoteSave();
  }, NOTE_SAVE_MS);
}

/** The editor's markup as stored: empty text when it holds nothing. */
export function editorHtml(ed) {
  const html = ed.innerHTML;
  return html === '<br>' || html === '<div><br></div>' ? '' : html;
}

/** Stamp and counts of the editor header for `page`. */
export function stampText(page) {
  const d = new Date(page.updatedAt || page.createdAt || Date.now());
  const when = Number.isNaN(d.getTime()) ? '' : d.toLocaleString(undefined, { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
  return `Edited ${when}`;
}

/** Refreshes the header's stamp, word count and reading time from the stored page. */
export function refreshHeaderInfo(page) {
  const words = wordCount(page.content);
  const stamp = byId('note-stamp');
  if (stamp) stamp.textContent = stampText(page);
  const wc = byId('note-words');
  if (wc) wc.textContent = wordLabel(words);
  const rt = byId('note-read-time');
  if (rt) rt.textContent = readLabel(words);
}

/**
 * Writes the open editor into its page now: title, content (in the read view only the title) and
 * a fresh `updatedAt`, even when nothing changed; then the header, the list row and the store.
 */
export function flushNoteSave() {
  clearTimeout(_notesSaveTimer);
  _notesSaveTimer = null;
  const page = findPage(_editingId);
  if (!page) return;
  try {
    const title = byId('note-title-input');
    const ed = byId('note-content-input');
    if (title) page.title = title.value;
    if (ed) page.content = editorHtml(ed);
    page.updatedAt = stampAfter(page.updatedAt);
    _indicator('Saved ✓', 'saved');
    refreshHeaderInfo(page);
    const row = $(`#notes-view .nl-row[data-id="${CSS.escape(page.id)}"]`);
    if (row) {
      const t = $('.nl-title-text', row);
      if (t) t.textContent = pageTitle(page);
      const pv = $('.nl-preview', row);
      if (pv) pv.textContent = ed && page.type !== 'checklist' ? clip(htmlToText(page.content).replace(/\s+/g, ' ').trim(), 60) || 'Empty note' : pagePreview(page);
    }
  } catch (e) {
    console.warn('[Notes] saving the open page failed:', e);
  }
  save();
}

/** Carries out a pending save at once (before the page is left or redrawn). */
export function flushIfPending() {
  if (_notesSaveTimer !== null) flushNoteSave();
}

// Closing the window to the tray hides the page; quitting unloads it. Either way a save still
// waiting for its timer is written first.
if (typeof document !== 'undefined') {
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flushIfPending();
  });
  addEventListener('pagehide', flushIfPending);
  addEventListener('beforeunload', flushIfPending);
}

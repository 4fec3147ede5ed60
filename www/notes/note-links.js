// Links between pages by title: opening a page by its title, and the suggestion list that offers
// titles after "[[" while typing and writes the chosen link into the text.
import { byId, create } from '../core/dom.js';
import { call, safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { shownPages, findPage } from './notes-state.js';
import { flushIfPending, scheduleNoteSave } from './editor-save.js';
import { noteUndoReset, scheduleUndoCheckpoint } from './editor-undo.js';
import { closeNotesPopup, openNotesPopup, popupOpenFor } from './popup.js';
import { renderNotes } from './notes-view.js';
import { _getNoteIconSvg } from './note-icons.js';

const _safe = safeCallFor('[Notes]');
const MAX_SUGGESTIONS = 6;
/** Two opening brackets and up to 40 characters, none a closing bracket, right before the caret. */
const TRIGGER = /\[\[([^\]]{0,40})$/;

/** The live page titled `title`, ignoring letter case (the first in notebook order), or null. */
export function pageByTitle(pages, title) {
  const want = String(title ?? '').toLowerCase();
  if (!want) return null;
  return pages.find((p) => String(p.title ?? '').toLowerCase() === want) ?? null;
}

/**
 * Pages to offer for `query`: titles containing it (ignoring case), never the open page, in
 * notebook order, at most six. Untitled pages and titles holding "]" cannot be written as a link.
 */
export function linkSuggestions(pages, query, openId) {
  // The editor types a space at the end of a text as a no-break space.
  const q = String(query ?? '').replace(/\u00A0/g, ' ').replace(/\u200B/g, '').toLowerCase();
  return pages.filter((p) => {
    const t = typeof p.title === 'string' ? p.title : '';
    return p.id !== openId && t.trim() && !t.includes(']') && t.toLowerCase().includes(q);
  }).slice(0, MAX_SUGGESTIONS);
}

/**
 * Opens the page titled `title` in the edit view (switching to the notes mode first, and to the
 * page's folder); a title without a page says so.
 */
export function openNoteByTitle(title) {
  const page = pageByTitle(shownPages(), title);
  if (!page) {
    _safe('toast', `Note "${String(title ?? '')}" not found`, 'err');
    return;
  }
  flushIfPending();
  if ('folderId' in page) S.activeFolderId = page.folderId;
  S.activeNoteId = page.id;
  S._noteViewRead = false;
  noteUndoReset(page.id);
  if (S.mode !== 'notes') call('switchMode', 'notes');
  else renderNotes();
}

/** The "[[…" run before a collapsed caret in the editor: its text node, start, end and query. */
function _trigger(ed) {
  const sel = getSelection();
  if (!sel || !sel.rangeCount || !sel.isCollapsed) return null;
  const r = sel.getRangeAt(0);
  const node = r.startContainer;
  if (node.nodeType !== Node.TEXT_NODE || !ed.contains(node)) return null;
  const m = TRIGGER.exec(node.data.slice(0, r.startOffset));
  return m ? { node, start: m.index, end: r.startOffset, query: m[1] } : null;
}

let _list = null;

function _close() {
  if (_list) closeNotesPopup();
  _list = null;
}

function _item(page) {
  const ico = create('span', { class: 'notes-link-ico', 'aria-hidden': 'true' });
  ico.innerHTML = _getNoteIconSvg(page.emoji, 14);
  return create('button', {
    type: 'button', role: 'option', class: 'notes-pop-item notes-link-item', dataset: { id: page.id },
    onmousedown: (e) => e.preventDefault(), onclick: () => insertNoteLink(page.id),
  }, [ico, create('span', { class: 'notes-pop-label' }, String(page.title))]);
}

/** Places the list under the caret's line, inside the window. */
function _placeAtCaret(list) {
  const r = getSelection().getRangeAt(0).getClientRects()[0] ?? getSelection().getRangeAt(0).startContainer.parentElement?.getBoundingClientRect();
  if (!r) return;
  const left = Math.max(8, Math.min(r.left - 8, innerWidth - list.offsetWidth - 8));
  let top = r.bottom + 6;
  if (top + list.offsetHeight > innerHeight - 8) top = Math.max(8, r.top - 6 - list.offsetHeight);
  list.style.left = `${Math.round(left)}px`;
  list.style.top = `${Math.round(top)}px`;
}

/** After each input: shows, updates or closes the suggestion list for the text before the caret. */
export function checkLinkTrigger() {
  const ed = byId('note-content-input');
  const at = ed && !S._noteViewRead ? _trigger(ed) : null;
  const hits = at ? linkSuggestions(shownPages(), at.query, S.activeNoteId) : [];
  if (!hits.length) return _close();
  const items = hits.map(_item);
  if (_list && _list.isConnected && popupOpenFor(ed)) {
    _list.replaceChildren(...items);
  } else {
    _list = openNotesPopup(ed, items, { cls: 'notes-link-suggest', label: 'Link to note', onClose: () => { _list = null; } });
    _list.setAttribute('role', 'listbox');
  }
  _placeAtCaret(_list);
}

/** Replaces the "[[…" before the caret with a link to page `noteId`, the caret after it. */
export function insertNoteLink(noteId) {
  const ed = byId('note-content-input');
  const page = findPage(noteId);
  const at = ed && page ? _trigger(ed) : null;
  _close();
  if (!at) return;
  const link = `[[${String(page.title ?? '')}]]`;
  const { node, start, end } = at;
  node.data = node.data.slice(0, start) + link + node.data.slice(end);
  const caret = document.createRange();
  caret.setStart(node, start + link.length);
  caret.collapse(true);
  const sel = getSelection();
  sel.removeAllRanges();
  sel.addRange(caret);
  scheduleNoteSave();
  scheduleUndoCheckpoint();
}

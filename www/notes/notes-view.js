// The notes screen: the folder list in the sidebar, the note list with its search and sort, and the
// editor pane beside it. Opening a page redraws only the editor pane, so the list keeps its scroll.
import { $, $$, byId, create, delegate } from '../core/dom.js';
import { has, safeCallFor } from '../core/global.js';
import { S, save } from '../core/state.js';
import { uid } from '../core/text.js';
import { openInBrowser } from '../desktop/opener.js';
import { folderCounts, folderName, listPages, makePage, NOTE_SORTS, pagePreview, pageTitle } from './notes-logic.js';
import { _noteSearch, _notesSortBy, findPage, notebook, nowIso, setSearch, setSortBy, shownPages } from './notes-state.js';
import { iconSvg, iconBtn } from './icons.js';
import { openNotesPopup, closeNotesPopup, menuItem, popupOpenFor } from './popup.js';
import { flushIfPending } from './editor-save.js';
import { noteUndoReset } from './editor-undo.js';
import { redrawEditorPane } from './editor-view.js';
import { editFolder } from './folders.js';

const _safe = safeCallFor('[Notes]');
const ROW_STAGGER_MS = 38;
const STAGGERED_ROWS = 16;
const TITLE_FOCUS_MS = 60;

/** "Notes", "All Notes" or the active folder's name. */
export function getActiveFolderName() {
  return folderName(notebook().folders, S.activeFolderId);
}

/** Shows or hides the folder pane. */
export function toggleNotesSidebar() {
  S.notesSidebarOpen = !S.notesSidebarOpen;
  byId('notes-screen')?.classList.toggle('nb-sidebar-hidden', !S.notesSidebarOpen);
  byId('sb-notes-folders')?.classList.toggle('nb-folders-hidden', !S.notesSidebarOpen);
}

// Links inside pages: a note link opens its page by title; a web or mail link opens outside.
function _bindScreen(view) {
  if (view.dataset.bound) return;
  view.dataset.bound = '1';
  delegate(view, 'click', '.note-link', (e, el) => {
    e.preventDefault();
    _safe('openNoteByTitle', el.dataset.title ?? el.textContent);
  });
  delegate(view, 'click', '#note-content-input a[href], #note-render-view a[href]', (e, a) => {
    e.preventDefault();
    openInBrowser(a.href).catch((err) => _safe('toast', `Could not open the link: ${err?.message || err}`, 'err'));
  });
  delegate(view, 'auxclick', 'a[href]', (e) => e.preventDefault());
  delegate(view, 'click', '.nl-row', (_e, row) => openNote(row.dataset.id));
  delegate(view, 'keydown', '.nl-row', (e, row) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    e.preventDefault();
    openNote(row.dataset.id);
  });
}

function _listHead() {
  const sort = iconBtn('sort', 'Sort', { id: 'notes-sort-btn', 'aria-haspopup': 'menu', onclick: () => toggleNotesSort() });
  const tpl = has('showTemplateMenu')
    ? iconBtn('template', 'New from template', { id: 'notes-template-btn', onclick: () => _safe('showTemplateMenu') })
    : null;
  const add = iconBtn('plus', 'New blank note', { class: 'ne-icon-btn nl-new', id: 'notes-new-btn', onclick: () => newNote() });
  const search = create('input', { type: 'search', id: 'notes-search', class: 'nl-search-input', placeholder: 'Search notes…', autocomplete: 'off', 'aria-label': 'Search notes' });
  search.value = _noteSearch;
  search.addEventListener('input', () => noteSearch(search.value));
  const searchIco = create('span', { class: 'nl-search-ico', 'aria-hidden': 'true' });
  searchIco.innerHTML = iconSvg('search', 13);
  return [
    create('div', { class: 'nl-head' }, [
      create('h2', { class: 'nl-heading serif', id: 'notes-list-title' }, getActiveFolderName()),
      create('div', { class: 'nl-head-btns' }, [sort, tpl, add]),
    ]),
    create('label', { class: 'nl-search' }, [searchIco, search]),
  ];
}

/** Draws the whole notes screen from state, and the sidebar's folder list. */
export function renderNotes() {
  const view = byId('notes-view');
  if (!view) return;
  try {
    flushIfPending();
    closeNotesPopup();
    _bindScreen(view);
    const screen = create('div', { class: 'notes-screen' + (S.notesSidebarOpen === false ? ' nb-sidebar-hidden' : ''), id: 'notes-screen' }, [
      create('div', { class: 'nl-pane' }, [..._listHead(), create('div', { class: 'nl-list', id: 'notes-list', role: 'list' })]),
      create('div', { class: 'ne-pane', id: 'notes-editor-pane' }),
    ]);
    view.replaceChildren(screen);
    renderNoteList();
    redrawEditorPane();
  } catch (e) {
    console.error('[Notes] drawing the notes screen failed:', e);
  }
  renderSbFolders();
}

const _shortDate = (iso) => {
  const d = new Date(iso || 0);
  return Number.isNaN(d.getTime()) || !iso ? '' : d.toLocaleDateString(undefined, { month: 'short', day: 'numeric' });
};

function _chips(page) {
  const tags = (Array.isArray(page.tags) ? page.tags : []).map((id) => S.tags.find((t) => t && t.id === id)).filter(Boolean);
  if (!tags.length) return [];
  const out = tags.slice(0, 3).map((t) => {
    const chip = create('span', { class: 'nl-chip' }, String(t.name ?? ''));
    if (/^#[0-9a-f]{6}$/i.test(t.color)) chip.style.setProperty('--c', t.color);
    return chip;
  });
  if (tags.length > 3) out.push(create('span', { class: 'nl-chip nl-chip-more' }, `+${tags.length - 3}`));
  return out;
}

function _row(page, i) {
  let icon = null;
  if (page.emoji && has('_getNoteIconSvg')) {
    icon = create('span', { class: 'nl-icon', 'aria-hidden': 'true' });
    icon.innerHTML = String(_safe('_getNoteIconSvg', page.emoji) ?? '');
  }
  const row = create('div', {
    class: 'nl-row' + (page.id === S.activeNoteId ? ' active' : '') + (page.color ? ' coloured' : ''), role: 'button', tabindex: '0',
    dataset: { id: page.id }, 'aria-current': page.id === S.activeNoteId ? 'true' : null,
  }, [
    create('div', { class: 'nl-row-top' }, [
      icon,
      create('span', { class: 'nl-title-text' }, pageTitle(page)),
      page.pinned ? create('span', { class: 'nl-pin', title: 'Pinned', 'aria-label': 'Pinned' }) : null,
    ]),
    create('div', { class: 'nl-preview' }, pagePreview(page)),
    create('div', { class: 'nl-row-foot' }, [..._chips(page), create('span', { class: 'nl-date' }, _shortDate(page.updatedAt))]),
  ]);
  if (page.pinned) row.querySelector('.nl-pin').innerHTML = iconSvg('pin', 11);
  if (page.color) row.style.setProperty('--c', page.color);
  if (i < STAGGERED_ROWS) row.style.animationDelay = `${i * ROW_STAGGER_MS}ms`;
  else row.classList.add('nl-no-enter');
  return row;
}

/** Draws the note list: the active folder's pages matching the search, pinned first, sorted. */
export function renderNoteList() {
  const list = byId('notes-list');
  if (!list) return;
  const pages = listPages(notebook().pages, { folderId: S.activeFolderId, search: _noteSearch, sortBy: _notesSortBy });
  if (!pages.length) {
    const searching = !!_noteSearch.trim();
    list.replaceChildren(create('div', { class: 'nl-empty' }, searching
      ? [create('div', { class: 'nl-empty-title' }, 'No notes match your search.')]
      : [create('div', { class: 'nl-empty-title' }, 'Start capturing your thoughts.'), create('div', { class: 'nl-empty-sub' }, 'Tap + to create a note')]));
    return;
  }
  list.replaceChildren(...pages.map(_row));
}

/** Sets the search text and redraws the list only. */
export function noteSearch(q) {
  setSearch(q);
  renderNoteList();
}

/** Opens the sort menu (a second press closes it). */
export function toggleNotesSort() {
  const btn = byId('notes-sort-btn');
  if (!btn) return;
  if (popupOpenFor(btn)) return closeNotesPopup();
  openNotesPopup(btn, NOTE_SORTS.map(({ key, label }) => menuItem({
    label, on: key === _notesSortBy,
    onPick: () => {
      setSortBy(key);
      renderNotes();
      _safe('playSound', 'nav');
    },
  })), { cls: 'notes-pop-sort', label: 'Sort notes' });
}

/** Lists folder `id` (empty text: All Notes) and closes the open page. */
export function openNotesFolder(id) {
  flushIfPending();
  S.activeFolderId = id ?? '';
  S.activeNoteId = null;
  renderNotes();
}

/** Makes page `id` the open one: the editor pane is redrawn, the list only moves its mark. */
export function openNote(id) {
  const page = findPage(id);
  if (!page) return;
  flushIfPending();
  S.activeNoteId = id;
  S._noteViewRead = false;
  noteUndoReset(id);
  if (!byId('notes-editor-pane')) {
    renderNotes();
  } else {
    for (const row of $$('#notes-list .nl-row')) {
      const on = row.dataset.id === id;
      row.classList.toggle('active', on);
      if (on) row.setAttribute('aria-current', 'true');
      else row.removeAttribute('aria-current');
    }
    redrawEditorPane();
  }
  const row = $(`#notes-list .nl-row[data-id="${CSS.escape(id)}"]`);
  if (row) {
    row.classList.remove('wiggle');
    void row.offsetWidth;
    row.classList.add('wiggle');
  }
}

/** Creates an empty page in the active folder, opens it and focuses its title. */
export function newNote(type) {
  flushIfPending();
  return addNewPage(makePage({ id: uid(), activeFolderId: S.activeFolderId, type: typeof type === 'string' ? type : 'text', now: nowIso() }));
}

/** Puts a page just made first in the notebook, opens it in the edit view and focuses its title. */
export function addNewPage(page) {
  notebook().pages.unshift(page);
  S.activeNoteId = page.id;
  S._noteViewRead = false;
  noteUndoReset(page.id);
  save();
  renderNotes();
  setTimeout(() => byId('note-title-input')?.focus(), TITLE_FOCUS_MS);
  return page;
}

/** The sidebar's folder list: All Notes, then each folder with its edit button and count. */
export function renderSbFolders() {
  const list = byId('sb-folder-list');
  if (!list) return;
  try {
    const { folders, pages } = notebook();
    const { all, per } = folderCounts(pages);
    const entry = (id, label, count, iconHtml, colour, edit) => {
      const active = id === '' ? S.activeFolderId === '' : S.activeFolderId === id;
      const ico = create('span', { class: 'sbf-ico', 'aria-hidden': 'true' });
      ico.innerHTML = iconHtml;
      if (colour) ico.style.color = colour;
      return create('div', { class: 'sbf-row' + (active ? ' active' : ''), dataset: { folder: id } }, [
        create('button', { type: 'button', class: 'sbf-open', 'aria-current': active ? 'true' : null, onclick: () => openNotesFolder(id) },
          [ico, create('span', { class: 'sbf-name' }, label)]),
        edit,
        create('span', { class: 'sbf-count' }, String(count)),
      ]);
    };
    const rows = [entry('', 'All Notes', all, iconSvg('note', 14), null, null)];
    for (const f of folders) {
      if (!f || !f.id) continue;
      const colour = /^#[0-9a-f]{6}$/i.test(f.color) ? f.color : null;
      const open = S.activeFolderId === f.id;
      const edit = iconBtn('edit', 'Edit folder', { class: 'ne-icon-btn sbf-edit', onclick: (e) => editFolder(f.id, e.currentTarget) });
      rows.push(entry(f.id, String(f.name ?? ''), per.get(f.id) ?? 0, iconSvg(open ? 'folderOpen' : 'folder', 14), colour, edit));
    }
    if (!folders.length && !shownPages().length) {
      rows.push(create('div', { class: 'sbf-hint' }, [create('div', {}, 'Create a folder'), create('div', { class: 'sbf-hint-sub' }, 'or start a new note.')]));
    }
    list.replaceChildren(...rows);
  } catch (e) {
    console.error('[Notes] drawing the folder list failed:', e);
  }
}

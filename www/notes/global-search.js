// Global search: one box over every task and note page. The overlay grows out of the header button,
// ranks on every keystroke (search-logic.js), shows a "Tasks" and a "Notes" section with the match
// highlighted, and opens the chosen row. Ctrl/Cmd+K toggles it from anywhere, text fields included.
import { byId, create, delegate } from '../core/dom.js';
import { safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { parseDate } from '../core/time.js';
import { folderOf, pageTitle } from './notes-logic.js';
import { findPage, findTask, notebook } from './notes-state.js';
import { flushIfPending } from './editor-save.js';
import { noteUndoReset } from './editor-undo.js';
import { iconSvg } from './icons.js';
import {
  highlight, highlightQuery, itemTags, pageFolderName, pageSearchText, pageText, rankSearch, shortTaskDate, shownRows,
  snippet, stepSelection, taskSnippetSource,
} from './search-logic.js';

const _safe = safeCallFor('[Search]');

const OVERLAY_ID = 'gs-overlay';
const FOCUS_MS = 100;
const CLOSE_MS = 300;
const OPEN_TASK_MS = 150;
const OPEN_NOTE_MS = 100;
const NO_TAG_COLOUR = '#444';

/** @type {import('./search-logic.js').SearchHit[]} the ranked hits of the box's text */
let _gsResults = [];
/** @type {import('../core/types.js').Tag|null} the tag a "#" query filters by */
let _gsTag = null;
/** Index of the selected row among the shown rows, or -1. */
let _gsSel = -1;
/** The shown rows in display order (tasks, then notes): what the arrow keys walk. */
let _gsRows = [];
let _closeTimer = null;
let _focusTimer = null;
/** The element that had the focus before the search opened; it gets it back on a plain close. */
let _prevFocus = null;

const _overlay = () => byId(OVERLAY_ID);
const _input = () => byId('gs-input');
const _results = () => byId('gs-results');

/** True while the overlay is shown and not on its way out. */
export const gsIsOpen = () => {
  const ov = _overlay();
  return !!ov && !ov.hidden && !ov.classList.contains('closing');
};

function _key(k, label) {
  return create('span', { class: 'gs-key' }, [create('kbd', {}, k), ` ${label}`]);
}

/** Builds the overlay once, at the end of the body. */
function _ensureOverlay() {
  let ov = _overlay();
  if (ov) return ov;
  const ico = create('span', { class: 'gs-ico', 'aria-hidden': 'true' });
  ico.innerHTML = iconSvg('search', 16);
  const input = create('input', {
    type: 'text', id: 'gs-input', class: 'gs-input', placeholder: 'Search tasks and notes…', autocomplete: 'off',
    spellcheck: 'false', role: 'combobox', 'aria-label': 'Search tasks and notes', 'aria-controls': 'gs-results',
    'aria-expanded': 'true', 'aria-autocomplete': 'list',
  });
  const clear = create('button', { type: 'button', id: 'gs-clear', class: 'gs-clear', title: 'Clear', 'aria-label': 'Clear search', hidden: true }, '✕');
  const results = create('div', { id: 'gs-results', class: 'gs-results', role: 'listbox', 'aria-label': 'Results' });
  const panel = create('div', { class: 'gs-panel', role: 'dialog', 'aria-modal': 'true', 'aria-label': 'Search' }, [
    create('div', { class: 'gs-bar' }, [ico, input, clear]),
    results,
    create('div', { class: 'gs-foot' }, [_key('↑↓', 'navigate'), _key('↵', 'open'), _key('Esc', 'close')]),
  ]);
  ov = create('div', { id: OVERLAY_ID, class: 'gs-overlay', hidden: true }, [panel]);
  ov.addEventListener('click', (e) => {
    if (e.target === ov) closeGlobalSearch();
  });
  input.addEventListener('input', () => runGlobalSearch(input.value));
  clear.addEventListener('click', () => {
    input.value = '';
    runGlobalSearch('');
    input.focus();
  });
  delegate(results, 'click', '.gs-row', (_e, row) => _openRow(row));
  // A press on a row must not take the cursor out of the box.
  delegate(results, 'mousedown', '.gs-row', (e) => e.preventDefault());
  document.body.append(ov);
  return ov;
}

/** The panel grows out of the header's search button (or out of the top centre without one). */
function _growFromButton(panel) {
  const btn = byId('global-search-btn');
  const b = btn && btn.getClientRects().length ? btn.getBoundingClientRect() : null;
  const p = panel.getBoundingClientRect();
  if (b && p.width) {
    panel.style.transformOrigin = `${(b.left + b.width / 2 - p.left).toFixed(1)}px ${(b.top + b.height / 2 - p.top).toFixed(1)}px`;
  } else {
    panel.style.transformOrigin = '50% 0';
  }
  panel.classList.remove('gs-grow');
  void panel.offsetWidth;
  panel.classList.add('gs-grow');
}

const WARM_CHUNK = 200;

/** Reads the pages' searchable text ahead of the first keystroke, a few hundred pages per task. */
function _warmPageTexts() {
  const pages = notebook().pages.slice();
  const step = (from) => {
    if (!gsIsOpen()) return;
    for (const p of pages.slice(from, from + WARM_CHUNK)) if (p && !p._deleted) pageSearchText(p);
    if (from + WARM_CHUNK < pages.length) setTimeout(() => step(from + WARM_CHUNK), 0);
  };
  setTimeout(() => step(0), 0);
}

/** Shows the overlay with an empty box and the hint; the cursor goes into the box 100 ms later. */
export function openGlobalSearch() {
  try {
    const ov = _ensureOverlay();
    clearTimeout(_closeTimer);
    clearTimeout(_focusTimer);
    if (!gsIsOpen()) {
      const active = document.activeElement;
      _prevFocus = active instanceof HTMLElement && active !== document.body && !ov.contains(active) ? active : null;
    }
    ov.classList.remove('closing');
    ov.hidden = false;
    const input = _input();
    input.value = '';
    runGlobalSearch('');
    _warmPageTexts();
    _growFromButton(ov.firstElementChild);
    _focusTimer = setTimeout(() => {
      if (gsIsOpen()) _input()?.focus({ preventScroll: true });
    }, FOCUS_MS);
  } catch (e) {
    console.error('[Search] opening the search failed:', e);
    _safe('toast', 'Search could not open', 'err');
  }
}

/**
 * Fades the overlay out and hides it 300 ms later. The element focused before the search gets the
 * focus back unless a hit is being opened.
 * @param {{ restoreFocus?: boolean }} [opts]
 */
export function closeGlobalSearch({ restoreFocus = true } = {}) {
  const ov = _overlay();
  if (!ov || ov.hidden || ov.classList.contains('closing')) return;
  clearTimeout(_focusTimer);
  ov.classList.add('closing');
  const prev = _prevFocus;
  _prevFocus = null;
  if (ov.contains(document.activeElement)) document.activeElement.blur();
  if (restoreFocus && prev?.isConnected) prev.focus({ preventScroll: true });
  _closeTimer = setTimeout(() => {
    ov.hidden = true;
    ov.classList.remove('closing');
    ov.firstElementChild?.classList.remove('gs-grow');
  }, CLOSE_MS);
}

function _toggle() {
  if (gsIsOpen()) closeGlobalSearch();
  else openGlobalSearch();
}

// ---- results -----------------------------------------------------------------------------------

const _colour = (c) => (/^#[0-9a-f]{6}$/i.test(c ?? '') ? c : NO_TAG_COLOUR);

function _marked(tag, cls, text, hq) {
  const el = create(tag, { class: cls });
  el.innerHTML = highlight(text, hq);
  return el;
}

function _badges(item) {
  return itemTags(item, S.tags).map((t) => {
    const b = create('span', { class: 'gs-badge' }, String(t.name ?? ''));
    b.style.background = _colour(t.color);
    return b;
  });
}

function _row(hit, index, children) {
  return create('div', {
    class: `gs-row gs-${hit.kind}`, id: `gs-row-${index}`, role: 'option', 'aria-selected': 'false',
    dataset: { kind: hit.kind, id: String(hit.item.id ?? ''), index: String(index) },
  }, children);
}

function _taskRow(hit, index, hq) {
  const t = hit.item;
  const first = itemTags(t, S.tags)[0];
  const dot = create('span', { class: 'gs-dot' + (first ? '' : ' none'), 'aria-hidden': 'true' });
  if (first) dot.style.background = _colour(first.color);
  const body = taskSnippetSource(t);
  const title = typeof t.title === 'string' && t.title ? t.title : 'Untitled';
  return _row(hit, index, [
    create('span', { class: 'gs-check' + (t.completed ? ' done' : ''), 'aria-label': t.completed ? 'Done' : 'Open' }, t.completed ? '✓' : '○'),
    dot,
    create('div', { class: 'gs-main' }, [
      create('div', { class: 'gs-title-line' }, [_marked('span', 'gs-title', title, hq), ..._badges(t)]),
      body ? _marked('div', 'gs-snip', snippet(body), hq) : null,
    ]),
    create('span', { class: 'gs-meta' }, shortTaskDate(t.date)),
  ]);
}

function _noteRow(hit, index, hq) {
  const p = hit.item;
  const ico = create('span', { class: 'gs-doc', 'aria-hidden': 'true' });
  ico.innerHTML = iconSvg('note', 15);
  const text = snippet(pageText(p));
  return _row(hit, index, [
    ico,
    create('div', { class: 'gs-main' }, [
      create('div', { class: 'gs-title-line' }, [_marked('span', 'gs-title', pageTitle(p), hq), ..._badges(p)]),
      text ? _marked('div', 'gs-snip', text, hq) : null,
    ]),
    create('span', { class: 'gs-meta' }, pageFolderName(p, notebook().folders)),
  ]);
}

const _tagName = (tag) => `#${String(tag?.name ?? '')}`;
const _accentText = (text) => create('span', { class: 'gs-accent' }, text);

function _hint() {
  return create('div', { class: 'gs-hint' }, ['Type to search tasks and notes — try ', _accentText('#tag'), ' to filter by tag']);
}

function _empty() {
  return create('div', { class: 'gs-empty' }, _gsTag
    ? ['No items tagged ', _accentText(_tagName(_gsTag))]
    : ['No results found.']);
}

function _section(label, rows) {
  if (!rows.length) return null;
  return create('div', { class: 'gs-section', role: 'group', 'aria-label': label }, [create('div', { class: 'gs-section-head' }, label), ...rows]);
}

function _drawResults(hq, tagMode) {
  const box = _results();
  if (!box) return;
  const { tasks, notes, all } = shownRows(_gsResults);
  _gsRows = all;
  if (!all.length) {
    box.replaceChildren(_empty());
    return;
  }
  let i = 0;
  const taskRows = tasks.map((h) => _taskRow(h, i++, hq));
  const noteRows = notes.map((h) => _noteRow(h, i++, hq));
  const head = tagMode && _gsTag
    ? create('div', { class: 'gs-tagged' }, ['Tagged', create('span', { class: 'gs-tag-chip', style: { background: _colour(_gsTag.color) } }, _tagName(_gsTag))])
    : null;
  box.replaceChildren(...[head, _section('Tasks', taskRows), _section('Notes', noteRows)].filter(Boolean));
  box.scrollTop = 0;
}

/**
 * Ranks and shows the results for the box's text; runs on every input. Clears the selection.
 * @param {string} text
 */
export function runGlobalSearch(text) {
  try {
    _ensureOverlay();
    const raw = String(text ?? '');
    _gsSel = -1;
    _input()?.removeAttribute('aria-activedescendant');
    byId('gs-clear').hidden = raw === '';
    const { hits, tag, tagMode, empty } = rankSearch(raw, { tasks: S.tasks, pages: notebook().pages, tags: S.tags });
    _gsResults = hits;
    _gsTag = tag;
    if (empty) {
      _gsRows = [];
      _results().replaceChildren(_hint());
      return;
    }
    _drawResults(highlightQuery(raw), tagMode);
  } catch (e) {
    console.error('[Search] searching failed:', e);
    _gsResults = [];
    _gsRows = [];
    _results()?.replaceChildren(create('div', { class: 'gs-empty gs-error' }, 'Search failed. Try again.'));
  }
}

// ---- keyboard selection and opening ----------------------------------------------------------------

function _select(i) {
  _gsSel = i;
  const input = _input();
  for (const row of _results()?.querySelectorAll('.gs-row') ?? []) {
    const on = Number(row.dataset.index) === i;
    row.classList.toggle('sel', on);
    row.setAttribute('aria-selected', on ? 'true' : 'false');
    if (on) {
      input?.setAttribute('aria-activedescendant', row.id);
      row.scrollIntoView({ block: 'nearest' });
    }
  }
}

function _openRow(row) {
  if (!row) return;
  if (row.dataset.kind === 'task') gsOpenTask(row.dataset.id);
  else gsOpenNote(row.dataset.id);
}

/** Window key handler (capture, so it also acts inside fields and editors that keep their keys). */
function _onKey(e) {
  if (e.defaultPrevented) return;
  if ((e.ctrlKey || e.metaKey) && !e.altKey && String(e.key).toLowerCase() === 'k') {
    e.preventDefault();
    e.stopPropagation();
    _toggle();
    return;
  }
  if (!gsIsOpen() || e.isComposing) return;
  if (e.key === 'Escape') {
    e.preventDefault();
    e.stopPropagation();
    closeGlobalSearch();
  } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    e.preventDefault();
    const i = stepSelection(_gsSel, _gsRows.length, e.key === 'ArrowDown' ? 1 : -1);
    if (i >= 0) _select(i);
  } else if (e.key === 'Enter') {
    e.preventDefault();
    e.stopPropagation();
    if (_gsSel >= 0) _openRow(_results()?.querySelector(`.gs-row[data-index="${_gsSel}"]`));
  } else if (e.key === 'Tab') {
    // Tab stays in the panel: the box and, while it shows, the clear button.
    e.preventDefault();
    e.stopPropagation();
    const clear = byId('gs-clear');
    const onInput = document.activeElement === _input();
    (onInput && clear && !clear.hidden ? clear : _input())?.focus();
  }
}

/**
 * Opens a task hit: the planner on the task's date, then the task editor 150 ms later.
 * @param {string} id
 */
export function gsOpenTask(id) {
  closeGlobalSearch({ restoreFocus: false });
  try {
    const task = findTask(id);
    if (!task) return;
    if (S.mode !== 'planner') _safe('switchMode', 'planner');
    if (task.date) {
      S.cur = parseDate(task.date);
      _safe('render');
    }
    setTimeout(() => _safe('openTaskModal', id), OPEN_TASK_MS);
  } catch (e) {
    console.error('[Search] opening a task failed:', e);
    _safe('toast', 'Could not open the task', 'err');
  }
}

/**
 * Opens a note hit: the notes mode with the page open (and its folder chosen when it is filed);
 * the notes are redrawn 100 ms later.
 * @param {string} id
 */
export function gsOpenNote(id) {
  closeGlobalSearch({ restoreFocus: false });
  try {
    const page = findPage(id);
    if (!page) return;
    // Whatever is still typed into the page being left is stored with that page first.
    flushIfPending();
    S.activeNoteId = page.id;
    S._noteViewRead = false;
    noteUndoReset(page.id);
    const folder = folderOf(page);
    if (folder) S.activeFolderId = folder;
    if (S.mode !== 'notes') _safe('switchMode', 'notes');
    setTimeout(() => _safe('renderNotes'), OPEN_NOTE_MS);
  } catch (e) {
    console.error('[Search] opening a note failed:', e);
    _safe('toast', 'Could not open the note', 'err');
  }
}

if (typeof window !== 'undefined') window.addEventListener('keydown', _onKey, true);

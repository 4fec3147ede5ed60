// The task context menu: a bottom sheet of actions on one task, opened by right-clicking a time
// block, a queue item or an unscheduled pill (or by the Menu key / Shift+F10 on the block with the
// J/K ring). It remembers the task (`S.ctxId`) and the date of the occurrence it was opened on
// (`S.ctxDate`) until its action has run, after the sheet's slide-out.
import { safeCallFor } from '../core/global.js';
import { byId, create } from '../core/dom.js';
import { S } from '../core/state.js';
import { findTask, updateTask, writeTasks } from '../core/task-store.js';
import { addDays, fmtDate, parseDate } from '../core/time.js';
import { _isTyping } from '../settings/keys.js';
import { _isRecurring, _skipOccurrence } from './recurrence.js';
import { _showRecurMovePopup } from './recur-popup.js';
import { _afterToggle, _rerender, _toggleDone } from './day-shared.js';
import { startFocusOnTask } from './day-queue.js';
import { _softDeleteTask } from './editor.js';
import { _relinkNotes } from './editor-notes.js';

/** The sheet's slide-out; the chosen action runs once it has finished. */
export const CTX_CLOSE_MS = 540;
const BLOOM_MS = 450;
const DIALOG_SEL = '.overlay.open, #recur-popup';
const DATE_RE = /^\d{4}-\d{2}-\d{2}$/;

const _svg = (d) => `<svg viewBox="0 0 16 16" width="15" height="15" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round">${d}</svg>`;
/** The sheet's items in order; a separator follows those marked `sep`. Icons are fixed markup. */
const ITEMS = [
  { act: 'edit', label: 'Edit Task', icon: _svg('<path d="M10.8 2.4a1.6 1.6 0 0 1 2.3 2.3l-7.6 7.6-3.1.8.8-3.1z"/>') },
  { act: 'toggle', label: 'Toggle Complete', icon: _svg('<circle cx="8" cy="8" r="6"/><path d="m5.4 8.2 1.8 1.8 3.4-3.6"/>') },
  { act: 'timer', label: 'Focus with Timer', icon: _svg('<circle cx="8" cy="9" r="5.5"/><path d="M8 6.2V9l1.8 1.2M6.5 1.8h3"/>'), sep: true },
  { act: 'logtime', label: 'Log Actual Time', icon: _svg('<rect x="2.5" y="2.5" width="11" height="11" rx="2"/><path d="M5.5 6h5M5.5 8.5h5M5.5 11h3"/>'), sep: true },
  { act: 'tomorrow', label: 'Move to Tomorrow', icon: _svg('<path d="M2.5 8h10M9 4.5 12.5 8 9 11.5"/>') },
  { act: 'nextweek', label: 'Move to Next Week', icon: _svg('<path d="M2 8h8.5M7 4.5 10.5 8 7 11.5M13.5 3.5v9"/>'), sep: true },
  { act: 'skip', label: 'Skip This Occurrence', icon: _svg('<path d="M3 11a5 5 0 0 1 9.2-3.2M12.5 4.5v3.3H9.2"/><circle cx="8" cy="12.5" r=".6" fill="currentColor"/>') },
  { act: 'delete', label: 'Delete', icon: _svg('<path d="M3 4.5h10M6.5 4.5V3h3v1.5M4.5 4.5l.7 8.5h5.6l.7-8.5"/>'), danger: true },
];

const _safe = safeCallFor('[Ctx]');

/** The pending close: its timer and the action to run after it. */
let _closing = null;
/** The element that had the focus before the sheet opened, and the card it was opened on. */
let _prevFocus = null;
let _card = null;

// ---- the sheet --------------------------------------------------------------------------------

function _sheet() {
  let sheet = byId('ctx-sheet');
  if (sheet) return sheet;
  const backdrop = create('div', { id: 'ctx-backdrop', class: 'ctx-backdrop', hidden: true, 'aria-hidden': 'true' });
  backdrop.addEventListener('click', () => closeCtx());
  backdrop.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    closeCtx();
  });
  const rows = [];
  for (const it of ITEMS) {
    const icon = create('span', { class: 'ctx-ic', 'aria-hidden': 'true' });
    icon.innerHTML = it.icon;
    rows.push(create('button', {
      type: 'button', role: 'menuitem', class: 'ctx-item' + (it.danger ? ' ctx-danger' : ''), dataset: { act: it.act }, tabindex: '-1',
    }, [icon, create('span', { class: 'ctx-label' }, it.label)]));
    if (it.sep) rows.push(create('div', { class: 'ctx-sep', role: 'separator' }));
  }
  sheet = create('div', { id: 'ctx-sheet', class: 'ctx-sheet', role: 'menu', 'aria-labelledby': 'ctx-title', hidden: true }, [
    create('div', { class: 'ctx-grip', 'aria-hidden': 'true' }),
    create('div', { id: 'ctx-title', class: 'ctx-title' }),
    create('div', { class: 'ctx-items' }, rows),
  ]);
  sheet.addEventListener('click', (e) => {
    const btn = e.target instanceof Element ? e.target.closest('.ctx-item[data-act]') : null;
    if (btn) ctxAct(btn.dataset.act);
  });
  sheet.addEventListener('contextmenu', (e) => e.preventDefault());
  sheet.addEventListener('keydown', _onSheetKey);
  document.body.append(backdrop, sheet);
  return sheet;
}

const _isOpen = () => !!byId('ctx-sheet')?.classList.contains('open');
const _items = () => Array.from(byId('ctx-sheet')?.querySelectorAll('.ctx-item') || []).filter((b) => !b.hidden);

/** The menu's keys: ↑/↓ (and Tab) walk the items, Home/End jump, Escape closes; page shortcuts wait. */
function _onSheetKey(e) {
  const items = _items();
  const at = items.indexOf(document.activeElement);
  const go = (i) => items[(i + items.length) % items.length]?.focus({ preventScroll: true });
  let handled = true;
  if (e.key === 'ArrowDown' || (e.key === 'Tab' && !e.shiftKey)) go(at + 1);
  else if (e.key === 'ArrowUp' || (e.key === 'Tab' && e.shiftKey)) go(at < 0 ? -1 : at - 1);
  else if (e.key === 'Home') go(0);
  else if (e.key === 'End') go(-1);
  else if (e.key === 'Escape') closeCtx();
  else handled = false;
  if (handled) e.preventDefault();
  e.stopPropagation();
}

function _bloom(el) {
  if (!(el instanceof Element)) return;
  el.classList.remove('ctx-bloom');
  void el.offsetWidth;
  el.classList.add('ctx-bloom');
  setTimeout(() => el.classList.remove('ctx-bloom'), BLOOM_MS);
}

/** Ends a pending close at once (its action runs now), so a new menu starts from a clean state. */
function _flushClose() {
  if (!_closing) return;
  clearTimeout(_closing.timer);
  _finishClose();
}

function _finishClose() {
  const pending = _closing;
  _closing = null;
  const sheet = byId('ctx-sheet');
  const backdrop = byId('ctx-backdrop');
  if (sheet && !sheet.classList.contains('open')) sheet.hidden = true;
  if (backdrop && !backdrop.classList.contains('open')) backdrop.hidden = true;
  try {
    pending?.cb?.();
  } catch (e) {
    console.error('[Ctx] action failed:', e);
    _safe('toast', 'Could not complete that action', 'err');
  } finally {
    S.ctxId = null;
    S.ctxDate = null;
    _card = null;
  }
}

/**
 * Opens the sheet on a task; `el` is the card it was opened on (for the bloom and the date).
 * @param {string} taskId
 * @param {Element|null} el
 */
function _openCtx(taskId, el) {
  const task = findTask(taskId);
  if (!task) return;
  if (_isOpen() && S.ctxId === task.id) return;
  _flushClose();
  const sheet = _sheet();
  const backdrop = byId('ctx-backdrop');
  const colDate = el instanceof Element ? el.closest('[data-date]')?.dataset.date : undefined;
  S.ctxId = task.id;
  S.ctxDate = DATE_RE.test(colDate || '') ? colDate : (task.date || null);
  _card = el instanceof Element ? el : null;
  _bloom(_card);

  byId('ctx-title').textContent = String(task.title || 'Untitled');
  const skip = sheet.querySelector('.ctx-item[data-act="skip"]');
  skip.hidden = !_isRecurring(task);

  if (!_isOpen()) _prevFocus = document.activeElement;
  backdrop.hidden = false;
  sheet.hidden = false;
  void sheet.offsetWidth; // start the slide from below the edge
  backdrop.classList.add('open');
  sheet.classList.add('open');
  _items()[0]?.focus({ preventScroll: true });
  _safe('playSound', 'open');
}

/**
 * Right-click on a task card: the page's own menu is suppressed and the sheet opens.
 * @param {MouseEvent|KeyboardEvent} event
 * @param {string} taskId
 */
export function showCtx(event, taskId) {
  try {
    event?.preventDefault?.();
    const target = event?.target instanceof Element ? event.target : null;
    _openCtx(taskId, target ? target.closest('[data-id]') || target : null);
  } catch (e) {
    console.error('[Ctx] could not open the menu:', e);
  }
}

/**
 * Closes the sheet (slide-out of 540 ms), then runs `callback`. With the sheet already closed the
 * callback runs at once; while a close is under way a second callback is ignored.
 * @param {() => void} [callback]
 */
export function closeCtx(callback) {
  if (_closing) return;
  const cb = typeof callback === 'function' ? callback : null;
  if (!_isOpen()) {
    if (cb) {
      _closing = { timer: 0, cb };
      _finishClose();
    }
    return;
  }
  byId('ctx-sheet').classList.remove('open');
  byId('ctx-backdrop').classList.remove('open');
  const prev = _prevFocus;
  _prevFocus = null;
  if (byId('ctx-sheet').contains(document.activeElement)) document.activeElement.blur();
  if (prev instanceof HTMLElement && prev.isConnected && prev !== document.body) prev.focus({ preventScroll: true });
  _closing = { cb, timer: setTimeout(_finishClose, CTX_CLOSE_MS) };
}

/**
 * Chooses an item: the sheet closes, then the action runs on the remembered task and date.
 * @param {'edit'|'toggle'|'timer'|'logtime'|'tomorrow'|'nextweek'|'skip'|'delete'} action
 */
export function ctxAct(action) {
  closeCtx(() => _act(action, S.ctxId, S.ctxDate, _card));
}

// ---- the actions ------------------------------------------------------------------------------

/**
 * Minutes typed into the "Log Actual Time" prompt: the whole number the answer begins with, or
 * null when it does not begin with one above 0.
 * @param {string} answer
 */
export function _loggedMinutes(answer) {
  const m = /^\s*(\d+)/.exec(String(answer ?? ''));
  const n = m ? Number(m[1]) : NaN;
  return Number.isSafeInteger(n) && n > 0 ? n : null;
}

/** "Spot on! ✓", "+10min over" or "5min under" for logged against planned minutes. */
export function _logVerdict(logged, planned) {
  if (logged === planned) return 'Spot on! ✓';
  return logged > planned ? `+${logged - planned}min over` : `${planned - logged}min under`;
}

function _act(action, id, date, card) {
  const task = findTask(id);
  if (!task) return;
  const D = DATE_RE.test(date || '') ? date : (task.date || null);
  switch (action) {
    case 'edit':
      _safe('openTaskModal', task.id, card?.isConnected ? card : undefined);
      return;
    case 'toggle': {
      const r = _toggleDone(task.id, D);
      if (!r) return;
      _rerender();
      _safe('toast', r.nowDone ? '✓ Marked complete' : 'Marked incomplete', 'success');
      _afterToggle(r.t, r.ds, r.nowDone);
      return;
    }
    case 'timer':
      startFocusOnTask(task.id);
      return;
    case 'logtime':
      _logTime(task);
      return;
    case 'tomorrow':
    case 'nextweek':
      _move(task, D, action === 'nextweek' ? 7 : 1);
      return;
    case 'skip':
      if (!_isRecurring(task) || !D) return;
      updateTask('skip', task, (t) => void _skipOccurrence(t, D));
      _safe('toast', 'Occurrence skipped', 'info');
      return;
    case 'delete':
      writeTasks('delete', () => {
        if (task.noteId) _relinkNotes(task.id, task.noteId, null);
        _softDeleteTask(task.id);
      });
      _safe('toast', 'Task deleted', 'info');
      return;
  }
}

function _logTime(task) {
  const offered = Number(task.duration) > 0 ? Number(task.duration) : 30;
  const answer = globalThis.prompt(`How long did "${task.title || 'Untitled'}" actually take? (minutes)`, String(offered));
  if (answer === null || answer === undefined) return;
  const mins = _loggedMinutes(answer);
  if (mins === null) {
    _safe('toast', 'Invalid time', 'err');
    return;
  }
  updateTask('logTime', task, (t) => {
    t.actualMinutes = mins;
  });
  _safe('toast', `Logged: ${mins}min (${_logVerdict(mins, offered)})`, 'success');
}

/** A move by 1 or 7 days from the occurrence (from today when the task has no date). */
function _move(task, D, days) {
  const newDate = fmtDate(addDays(D ? parseDate(D) : new Date(), days));
  if (_isRecurring(task) && D) {
    _showRecurMovePopup(task, task.id, D, newDate, days);
    return;
  }
  updateTask('moveDays', task, (t) => {
    t.date = newDate;
    // A dated task is no longer parked in the someday list.
    delete t.someday;
  }, { immediate: true });
  _safe('toast', days === 7 ? 'Moved to next week' : 'Moved to tomorrow', 'info');
}

// ---- keyboard ---------------------------------------------------------------------------------

/** The Menu key or Shift+F10 opens the sheet on the focused card, else on the J/K-ringed block. */
function _onMenuKey(e) {
  const menuKey = e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey);
  if (!menuKey || e.ctrlKey || e.metaKey || e.altKey || e.defaultPrevented) return;
  if (S.mode !== 'planner' || _isTyping(e.target) || document.querySelector(DIALOG_SEL) || _isOpen()) return;
  const root = byId('main-content');
  const active = document.activeElement;
  const focused = active instanceof Element && root?.contains(active) ? active.closest('[data-id]') : null;
  const card = focused || root?.querySelector('.tblock[data-id].kb-focus');
  if (!card) return;
  e.preventDefault();
  try {
    _openCtx(card.dataset.id, card);
  } catch (err) {
    console.error('[Ctx] could not open the menu:', err);
  }
}

if (typeof document !== 'undefined') document.addEventListener('keydown', _onMenuKey);

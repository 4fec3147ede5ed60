// The carry-over prompt ("Reschedule Tasks"), shown once a day when yesterday left scheduled
// one-off tasks undone, and the "This task keeps moving" dialog that a third carry opens. Every
// move is one undoable write through the task store; the day counts as handled when the prompt is
// closed by its buttons or × or when there was nothing to offer (Escape only hides it).
import { byId, create, delegate } from '../core/dom.js';
import { safeCallFor, has } from '../core/global.js';
import { S } from '../core/state.js';
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { findTask, updateTask, writeTasks } from '../core/task-store.js';
import { addDays, fmtDate } from '../core/time.js';
import { plannerOverlay } from '../planner/planner-overlay.js';
import {
  RESOLUTIONS, carryToToday, difficultyBadge, moveBadgeLevel, movedAllText, reschedCandidates, reschedDue, resolutionDue,
} from './resched-logic.js';

export const RESCHED_OVERLAY_ID = 'resched-overlay';
export const RESOLVE_OVERLAY_ID = 'resolve-overlay';
export const EDITOR_OVERLAY_ID = 'task-overlay';

const ROW_OUT_MS = 200;
const CLOSE_MS = 300;
const RESOLVE_DELAY_MS = 400;
const HEX_RE = /^#[0-9a-f]{6}$/i;

const _safe = safeCallFor('[Resched]');

/** The day the open prompt was offered for (recorded when it closes). */
let _promptDay = '';
/** The task the resolution dialog is about. */
let _resolveId = null;

const _today = () => fmtDate(new Date());

// ---- the prompt --------------------------------------------------------------------------------

/**
 * Shows the prompt when yesterday left tasks to carry and today has not been handled yet; a day
 * with nothing to offer is recorded at once. Returns true when the prompt is showing.
 */
export function checkReschedulePrompt() {
  try {
    const today = _today();
    if (!reschedDue(store.get(KEY.reschedLast), today)) return false;
    const open = byId(RESCHED_OVERLAY_ID);
    if (open?.classList.contains('open') && !open.classList.contains('closing')) return true;
    const list = reschedCandidates(S.tasks || [], fmtDate(addDays(new Date(), -1)));
    if (!list.length) {
      store.set(KEY.reschedLast, today);
      return false;
    }
    _showPrompt(list, today);
    return true;
  } catch (e) {
    console.error('[Resched] could not offer yesterday’s tasks:', e);
    _safe('toast', 'Could not offer yesterday’s tasks', 'err');
    return false;
  }
}

function _tagColour(t) {
  const first = Array.isArray(t.tags) ? t.tags[0] : undefined;
  const tag = first == null ? null : (S.tags || []).find((g) => g && g.id === first);
  return tag && HEX_RE.test(String(tag.color)) ? tag.color : null;
}

function _badge(b) {
  const el = create('span', { class: `qi-badge qb-${b.kind}` }, b.text);
  if (b.color) el.style.setProperty('--badge', b.color);
  return el;
}

function _row(t) {
  const colour = _tagColour(t);
  const dot = create('span', { class: 'rs-dot', 'aria-hidden': 'true' });
  if (colour) dot.style.setProperty('--c', colour);
  const title = String(t.title || 'Untitled');
  const diff = difficultyBadge(t);
  const level = moveBadgeLevel(t.moveCount);
  return create('div', { class: 'rs-row', role: 'listitem', dataset: { id: String(t.id) } }, [
    dot,
    create('span', { class: 'rs-name', title }, title),
    create('span', { class: 'rs-badges' }, [
      diff ? _badge(diff) : null,
      level ? _badge({ text: `Moved ${t.moveCount}x`, kind: `move-${level}` }) : null,
    ]),
    create('button', { type: 'button', class: 'rs-btn rs-move', dataset: { act: 'move' } }, 'Move'),
    create('button', { type: 'button', class: 'rs-btn rs-skip', dataset: { act: 'skip' } }, 'Skip'),
  ]);
}

function _buildPrompt(list) {
  const modal = create('div', { class: 'modal rs-modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'rs-title' }, [
    create('button', { type: 'button', class: 'modal-x rs-x', 'aria-label': 'Close', title: 'Close', dataset: { act: 'close' } }, '×'),
    create('header', { class: 'rs-head' }, [
      create('h2', { class: 'rs-title serif', id: 'rs-title' }, 'Reschedule Tasks'),
      create('p', { class: 'rs-sub' }, String(_safe('_persContext', 'reschedule') ?? '')),
    ]),
    create('div', { class: 'rs-list', id: 'rs-list', role: 'list' }, list.map(_row)),
    create('div', { class: 'rs-foot' }, [
      create('button', { type: 'button', class: 'md-btn md-cancel', dataset: { act: 'skip-all' } }, 'Skip All'),
      create('button', { type: 'button', class: 'md-btn md-move', dataset: { act: 'move-all' } }, 'Move All to Today'),
    ]),
  ]);
  delegate(modal, 'click', '[data-act]', (e, el) => {
    const act = el.dataset.act;
    const id = el.closest('.rs-row[data-id]')?.dataset.id;
    if (act === 'move' || act === 'skip') reschedTask(id, act === 'move');
    else if (act === 'move-all' || act === 'skip-all') reschedAll(act === 'move-all');
    else if (act === 'close') closeReschedule();
  });
  return create('div', { id: RESCHED_OVERLAY_ID, class: 'overlay rs-overlay' }, [modal]);
}

function _showPrompt(list, day) {
  byId(RESCHED_OVERLAY_ID)?.remove();
  _promptDay = day;
  document.body.append(_buildPrompt(list));
  _safe('genieOpen', RESCHED_OVERLAY_ID);
}

const _rows = () => Array.from(document.querySelectorAll(`#${RESCHED_OVERLAY_ID} .rs-row[data-id]:not(.rs-leaving)`));
const _rowOf = (id) => _rows().find((r) => r.dataset.id === String(id)) || null;

/** Slides a row out (right after a move, left otherwise), removes it and closes an emptied list. */
function _slideOut(row, moved) {
  if (!row) return;
  row.classList.add('rs-leaving', moved ? 'rs-out-right' : 'rs-out-left');
  setTimeout(() => {
    row.remove();
    checkReschedEmpty();
  }, ROW_OUT_MS);
}

/**
 * "Move" (move = true) or "Skip" on one row. A move carries the task to today, its start time
 * kept; every third carry asks for a resolution 400 ms later. A row whose task is gone just leaves.
 * @param {string} id
 * @param {boolean} move
 */
export function reschedTask(id, move) {
  const row = _rowOf(id);
  // A row already on its way out (a second click or key press) is not handled twice.
  if (!row && byId(RESCHED_OVERLAY_ID)?.querySelector(`.rs-row.rs-leaving[data-id="${CSS.escape(String(id))}"]`)) return;
  const task = findTask(id);
  let moved = false;
  if (move && task) {
    try {
      const count = updateTask('carryOver', task, (t) => carryToToday(t, _today()));
      moved = true;
      if (resolutionDue(count)) setTimeout(() => showTaskResolution(task.id), RESOLVE_DELAY_MS);
    } catch (e) {
      console.error('[Resched] could not move the task:', e);
      _safe('toast', 'Could not move the task', 'err');
      return;
    }
  }
  _slideOut(row, moved);
}

/**
 * "Move All to Today" (true) or "Skip All" (false): every row still listed is carried in one
 * undoable step (no resolution is asked for), then the prompt closes.
 * @param {boolean} move
 */
export function reschedAll(move) {
  let n = 0;
  if (move) {
    const tasks = _rows().map((r) => findTask(r.dataset.id)).filter(Boolean);
    if (tasks.length) {
      try {
        const today = _today();
        writeTasks('carryOver', () => {
          for (const t of tasks) carryToToday(t, today);
          return tasks;
        });
        n = tasks.length;
      } catch (e) {
        console.error('[Resched] could not move the tasks:', e);
        _safe('toast', 'Could not move the tasks', 'err');
      }
    }
  }
  closeReschedule();
  if (n) _safe('toast', movedAllText(n), 'success');
}

/** Closes the prompt when its list has no rows left. */
export function checkReschedEmpty() {
  const ov = byId(RESCHED_OVERLAY_ID);
  if (ov && !ov.classList.contains('rs-gone') && !ov.querySelector('.rs-row')) closeReschedule();
}

/**
 * Closes the prompt and records the day as handled. The moves are already saved, each as it was
 * made; the page is redrawn.
 */
export function closeReschedule() {
  const ov = byId(RESCHED_OVERLAY_ID);
  if (ov && !ov.classList.contains('rs-gone')) {
    ov.classList.add('rs-gone');
    if (ov.classList.contains('open')) _safe('closeModal', RESCHED_OVERLAY_ID);
    setTimeout(() => ov.remove(), CLOSE_MS);
  }
  store.set(KEY.reschedLast, _promptDay || _today());
  _promptDay = '';
  _safe('render');
}

// ---- the resolution dialog ---------------------------------------------------------------------

const _svg = (d) => `<svg viewBox="0 0 20 20" width="18" height="18" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round">${d}</svg>`;

// Fixed markup, no outside text.
const ICONS = {
  reschedule: _svg('<rect x="3" y="4" width="14" height="13" rx="2.5"/><path d="M3 8h14M7 2.5v3M13 2.5v3M7.5 12.2l1.8 1.8 3.4-3.6"/>'),
  recurring: _svg('<path d="M4 9a6 6 0 0 1 10.4-3.6M16 4v3.4h-3.4M16 11a6 6 0 0 1-10.4 3.6M4 16v-3.4h3.4"/>'),
  someday: _svg('<path d="M10 2.8l2.1 4.4 4.8.6-3.5 3.3.9 4.8L10 13.6l-4.3 2.3.9-4.8-3.5-3.3 4.8-.6z"/>'),
  archive: _svg('<rect x="2.5" y="3.5" width="15" height="4" rx="1.2"/><path d="M4 7.5v8a1.5 1.5 0 0 0 1.5 1.5h9a1.5 1.5 0 0 0 1.5-1.5v-8M8 11h4"/>'),
};

function _buildResolve() {
  const modal = create('div', { class: 'modal rs-resolve', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'rs-resolve-title' }, [
    create('button', { type: 'button', class: 'modal-x rs-x', 'aria-label': 'Close', title: 'Close', dataset: { act: 'close' } }, '×'),
    create('h2', { class: 'rs-title serif', id: 'rs-resolve-title' }, 'This task keeps moving'),
    create('p', { class: 'rs-sub', id: 'rs-resolve-sub' }),
    create('div', { class: 'rs-task', id: 'rs-resolve-task' }),
    create('div', { class: 'rs-choices' }, RESOLUTIONS.map(({ action, title, desc }) => {
      const icon = create('span', { class: 'rs-choice-ic', 'aria-hidden': 'true' });
      icon.innerHTML = ICONS[action];
      return create('button', { type: 'button', class: `rs-choice rs-choice-${action}`, dataset: { action } }, [
        icon,
        create('span', { class: 'rs-choice-text' }, [
          create('span', { class: 'rs-choice-title' }, title),
          create('span', { class: 'rs-choice-desc' }, desc),
        ]),
      ]);
    })),
  ]);
  delegate(modal, 'click', '[data-action], [data-act]', (e, el) => {
    if (el.dataset.act === 'close') _safe('closeModal', RESOLVE_OVERLAY_ID);
    else if (el.dataset.action) resolveTask(_resolveId, el.dataset.action);
  });
  return modal;
}

/**
 * Opens "This task keeps moving" for a task (over the prompt when it is still open).
 * @param {string} taskId
 */
export function showTaskResolution(taskId) {
  const task = findTask(taskId);
  if (!task) return;
  try {
    // First in the page, so the page's Escape closes it before the prompt beneath.
    plannerOverlay(RESOLVE_OVERLAY_ID, 'rs-resolve-overlay', _buildResolve, { first: true });
    _resolveId = task.id;
    byId('rs-resolve-sub').textContent = String(_safe('_persContext', 'overreschedule') ?? '');
    byId('rs-resolve-task').textContent = String(task.title || 'Untitled');
    _safe('genieOpen', RESOLVE_OVERLAY_ID);
  } catch (e) {
    console.error('[Resched] could not open the resolution:', e);
    _safe('toast', 'Could not open the task’s choices', 'err');
  }
}

/** The editor opened over the prompt must also come first for the page's Escape. */
function _promptBehindEditor() {
  const prompt = byId(RESCHED_OVERLAY_ID);
  const editor = byId(EDITOR_OVERLAY_ID);
  if (prompt && editor && prompt.compareDocumentPosition(editor) & Node.DOCUMENT_POSITION_FOLLOWING) editor.after(prompt);
}

/**
 * Carries out a choice of the resolution dialog: `reschedule` (the editor, move count kept),
 * `recurring` (daily from its date), `someday` (no date, no time) or `archive` (soft deletion).
 * A task that no longer exists just closes the dialog.
 * @param {string} id
 * @param {string} action
 */
export function resolveTask(id, action) {
  const task = findTask(id);
  _safe('closeModal', RESOLVE_OVERLAY_ID);
  _resolveId = null;
  if (!task) return;
  try {
    switch (action) {
      case 'reschedule':
        _safe('openTaskModal', task.id);
        _promptBehindEditor();
        return;
      case 'recurring':
        updateTask('edit', task, (t) => {
          t.rec = { type: 'daily', days: [], end: null };
          t.moveCount = 0;
        });
        _safe('toast', 'Set as daily recurring', 'success');
        return;
      case 'someday':
        updateTask('someday', task, (t) => {
          t.date = null;
          t.startTime = null;
          t.someday = true;
          t.moveCount = 0;
        });
        _safe('toast', 'Sent to Someday', 'info');
        return;
      case 'archive':
        _archive(task);
        return;
      default:
        console.warn(`[Resched] unknown choice "${action}"`);
    }
  } catch (e) {
    console.error(`[Resched] ${action} failed:`, e);
    _safe('toast', 'Could not update the task', 'err');
  }
}

function _archive(task) {
  if (!has('_softDeleteTask')) throw new Error('deleting tasks is not available');
  writeTasks('delete', () => {
    // A linked page no longer points back at a task that is gone.
    if (task.noteId) _safe('_relinkNotes', task.id, task.noteId, null);
    _safe('_softDeleteTask', task.id);
  });
  if (!task._deleted) throw new Error('the task was not archived');
  _safe('toast', 'Task archived', 'info');
}

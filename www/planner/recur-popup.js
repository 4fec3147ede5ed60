// The choice offered when a recurring task is moved (dropped on a timeline, or moved by a day or a
// week): just this occurrence, or the whole series from the new date on. Nothing changes until a
// choice is made; cancelling re-renders so a dragged block returns to its place.
import { call } from '../core/global.js';
import { create } from '../core/dom.js';
import { S } from '../core/state.js';
import { writeTasks } from '../core/task-store.js';
import {
  RECUR_NAMES, _dateKey, _weekdayName, _shortDateLabel, _moveOccurrence, _moveSeries,
} from './recurrence.js';

const FADE_MS = 200;

/** The open popup: { el, onKey, prevFocus, busy } or null. */
let _recurPopup = null;

function _closeRecurPopup(instant = false) {
  const p = _recurPopup;
  if (!p) return;
  _recurPopup = null;
  document.removeEventListener('keydown', p.onKey, true);
  const { el } = p;
  el.classList.remove('show');
  el.inert = true;
  if (instant) el.remove();
  else setTimeout(() => el.remove(), FADE_MS);
  if (p.prevFocus?.isConnected && typeof p.prevFocus.focus === 'function') p.prevFocus.focus({ preventScroll: true });
}

/** The live record of the task in the page state (it may have been replaced while the popup was open). */
const _liveTask = (id) => S.tasks.find((t) => t && t.id === id) ?? null;

function _choose(kind, id, fromDate, newDate, newTime) {
  _closeRecurPopup();
  try {
    const task = kind === 'cancel' ? null : _liveTask(id);
    if (!task) {
      // Cancelled, or the task went away meanwhile: nothing changes, the view is redrawn.
      call('render');
      return;
    }
    // Both helpers stamp what their choice changes.
    if (kind === 'one') {
      writeTasks('recurCopy', () => void _moveOccurrence(S.tasks, task, fromDate, newDate, newTime));
      call('toast', 'Moved this occurrence to ' + _shortDateLabel(newDate), 'info');
    } else {
      writeTasks('recurSeries', () => void _moveSeries(task, fromDate, newDate, newTime));
      call('toast', 'Updated all occurrences', 'info');
    }
  } catch (e) {
    console.error('[Recur] move failed:', e);
    call('render');
    call('toast', 'Could not move the task', 'err');
  }
}

/**
 * Shows the popup for a move of `task` (by id) from one date to another. `newTime` undefined keeps
 * the start time.
 */
function _showRecurPopup(task, id, fromDate, newDate, newTime) {
  _closeRecurPopup(true);
  const from = _dateKey(fromDate);
  const to = _dateKey(newDate);
  const rule = RECUR_NAMES[task?.rec?.type] ?? String(task?.rec?.type ?? '');
  const title = String(task?.title ?? '');

  const pick = (kind) => (e) => {
    e.stopPropagation();
    if (_recurPopup?.el !== backdrop) return; // already decided
    _choose(kind, id, from, to, newTime);
  };
  const btnOne = create('button', { type: 'button', class: 'recur-popup-btn primary', 'data-act': 'one', onclick: pick('one') },
    'Just this ' + _weekdayName(to));
  const btnAll = create('button', { type: 'button', class: 'recur-popup-btn', 'data-act': 'all', onclick: pick('all') },
    'All future occurrences');
  const btnCancel = create('button', { type: 'button', class: 'recur-popup-btn cancel', 'data-act': 'cancel', onclick: pick('cancel') },
    'Cancel');
  const buttons = [btnOne, btnAll, btnCancel];

  const card = create('div', { class: 'recur-popup', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'recur-popup-title' }, [
    create('div', { class: 'recur-popup-title', id: 'recur-popup-title' }, 'Move recurring event'),
    create('div', { class: 'recur-popup-sub' }, [title, title ? ' ' : '', create('span', { class: 'recur-popup-rule' }, `(${rule})`)]),
    create('div', { class: 'recur-popup-actions' }, buttons),
  ]);
  const backdrop = create('div', { id: 'recur-popup', class: 'recur-popup-backdrop' }, card);
  backdrop.addEventListener('click', (e) => {
    if (e.target === backdrop) pick('cancel')(e);
  });

  const onKey = (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      pick('cancel')(e);
    } else if (e.key === 'Tab') {
      // Keep the focus inside the card.
      const i = buttons.indexOf(document.activeElement);
      const next = e.shiftKey ? (i <= 0 ? buttons.length - 1 : i - 1) : (i + 1) % buttons.length;
      e.preventDefault();
      buttons[next].focus();
    }
  };

  _recurPopup = { el: backdrop, onKey, prevFocus: document.activeElement };
  document.addEventListener('keydown', onKey, true);
  document.body.append(backdrop);
  void backdrop.offsetWidth; // start the fade from the hidden state
  backdrop.classList.add('show');
  btnOne.focus({ preventScroll: true });
}

/**
 * The choice after a recurring task's block was dropped on a timeline.
 * @param {import('../core/types.js').Task} task
 * @param {string|Date} fromDate  date of the column the block was dragged from
 * @param {string|Date} newDate   date of the column it was dropped on
 * @param {string} newTime        the drop time, HH:MM
 */
export function _showRecurDragPopup(task, fromDate, newDate, newTime) {
  _showRecurPopup(task, task?.id, fromDate, newDate, newTime);
}

/**
 * The choice after a recurring task was moved by a day or a week (editor or context menu);
 * the start time stays.
 * @param {import('../core/types.js').Task} task
 * @param {string} taskId
 * @param {string|Date} fromDate  the occurrence being moved
 * @param {string|Date} newDate
 * @param {number} [_days]  1 or 7; the new date already carries it
 */
export function _showRecurMovePopup(task, taskId, fromDate, newDate, _days) {
  _showRecurPopup(task, taskId ?? task?.id, fromDate, newDate, undefined);
}

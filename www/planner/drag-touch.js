// On touch screens: a long press on a day-view block (550 ms, held within 10 px) opens the sheet
// "Move to day", which moves the task to another date with its time kept. The press marks the
// click its release makes as no click, like the mouse gestures of drag.js.
import { has, safeCallFor } from '../core/global.js';
import { create } from '../core/dom.js';
import { S } from '../core/state.js';
import { findTask, updateTask } from '../core/task-store.js';
import { fmtDate, parseDate } from '../core/time.js';
import { _isRecurring } from './recurrence.js';
import { _showRecurMovePopup } from './recur-popup.js';
import { _redraw, _setSwallowClick } from './drag.js';
import * as L from './drag-logic.js';

const _safe = safeCallFor('[Drag]');
const _report = (what, e) => console.error(`[Drag] ${what} failed:`, e);

/** The held touch: { taskId, date, x, y, timer, fired } or null. */
let _press = null;

function _onPressMove(e) {
  const p = _press;
  const t = e.touches?.[0];
  if (!p || !t) return;
  if (Math.hypot(t.clientX - p.x, t.clientY - p.y) > L.LONG_PRESS_SLOP_PX) _dropPress();
}

// A held touch is this gesture's, not the context menu's (touch screens open it on a long press).
function _onPressContextMenu(e) {
  e.preventDefault();
  e.stopPropagation();
}

function _dropPress() {
  if (!_press) return;
  clearTimeout(_press.timer);
  _press = null;
  document.removeEventListener('touchmove', _onPressMove);
  document.removeEventListener('contextmenu', _onPressContextMenu, true);
}

function _fireLongPress() {
  const p = _press;
  if (!p) return;
  p.fired = true;
  _setSwallowClick(true);
  try {
    navigator.vibrate?.(40);
  } catch {}
  showMoveTaskDaySheet(p.taskId, p.date);
}

/**
 * Touch start on a block: held 550 ms without moving more than 10 px, it offers to move the task
 * to another day.
 * @param {TouchEvent} event
 * @param {string} taskId
 */
export function taskTouchStart(event, taskId) {
  try {
    _dropPress();
    const t = event.touches?.[0];
    if (!t || event.touches.length > 1) return;
    const target = event.target instanceof Element ? event.target : null;
    if (target?.closest('.tblock-check, .tblock-resize')) return;
    const date = target?.closest('[data-date]')?.dataset.date || fmtDate(S.cur instanceof Date ? S.cur : new Date());
    _press = { taskId, date, x: t.clientX, y: t.clientY, fired: false, timer: setTimeout(_fireLongPress, L.LONG_PRESS_MS) };
    document.addEventListener('touchmove', _onPressMove, { passive: true });
    document.addEventListener('contextmenu', _onPressContextMenu, true);
  } catch (e) {
    _report('touch start', e);
  }
}

/**
 * Touch end (or cancel): a press that fired is no tap, so neither the editor nor a new task opens.
 * @param {TouchEvent} event
 */
export function taskTouchEnd(event) {
  const p = _press;
  _dropPress();
  if (!p?.fired) return;
  if (event?.cancelable) event.preventDefault();
  setTimeout(() => _setSwallowClick(false), 0);
}

const SHEET_ID = 'move-day-overlay';
/** The task the sheet moves and the occurrence it was opened on. */
let _sheet = null;

function _sheetEl() {
  let ov = document.getElementById(SHEET_ID);
  if (ov) return ov;
  const input = create('input', { type: 'date', id: 'move-day-input', class: 'md-input', required: true });
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      confirmMoveTaskDay();
    }
  });
  ov = create('div', { id: SHEET_ID, class: 'overlay move-day-overlay' }, [
    create('div', { class: 'modal move-day-sheet', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'move-day-title' }, [
      create('div', { class: 'md-grip', 'aria-hidden': 'true' }),
      create('h3', { class: 'md-title serif', id: 'move-day-title' }, 'Move to day'),
      create('div', { class: 'md-task', id: 'move-day-task' }),
      create('label', { class: 'md-field' }, [create('span', { class: 'md-label' }, 'Choose a date'), input]),
      create('div', { class: 'md-actions' }, [
        create('button', { type: 'button', class: 'md-btn md-cancel', 'data-act': 'cancel', onclick: () => _closeSheet() }, 'Cancel'),
        create('button', { type: 'button', class: 'md-btn md-move', 'data-act': 'move', onclick: () => confirmMoveTaskDay() }, 'Move'),
      ]),
    ]),
  ]);
  ov.addEventListener('click', (e) => {
    if (e.target !== ov) return;
    if (has('overlayClick')) _safe('overlayClick', e, SHEET_ID);
    else _closeSheet();
  });
  document.body.append(ov);
  return ov;
}

function _closeSheet() {
  _sheet = null;
  const ov = document.getElementById(SHEET_ID);
  if (!ov) return;
  if (has('closeModal')) _safe('closeModal', SHEET_ID);
  else ov.classList.remove('open');
}

/**
 * The sheet "Move to day" for a task. The date field starts on the occurrence pressed for a
 * recurring task, else on the task's date, else today.
 * @param {string} taskId
 * @param {string} [fromDate]  the date of the pressed block
 */
export function showMoveTaskDaySheet(taskId, fromDate) {
  try {
    const task = findTask(taskId);
    if (!task) return;
    const today = fmtDate(new Date());
    const from = _isRecurring(task) ? fromDate || fmtDate(S.cur instanceof Date ? S.cur : new Date()) : task.date || today;
    _sheet = { taskId: String(task.id), fromDate: from };
    const ov = _sheetEl();
    ov.querySelector('#move-day-task').textContent = String(task.title || 'Untitled');
    ov.querySelector('#move-day-input').value = from;
    if (has('genieOpen')) _safe('genieOpen', SHEET_ID);
    else ov.classList.add('open');
  } catch (e) {
    _report('move sheet', e);
  }
}

/**
 * "Move": the task goes to the chosen date, its time kept (undoable). A recurring task hands over
 * to the choice between this occurrence and the whole series. Without a date nothing happens.
 */
export function confirmMoveTaskDay() {
  try {
    const s = _sheet;
    const input = document.getElementById('move-day-input');
    const date = input?.value || '';
    if (!s || !/^\d{4}-\d{2}-\d{2}$/.test(date)) return;
    _closeSheet();
    const task = findTask(s.taskId);
    if (!task || date === s.fromDate) return;
    if (_isRecurring(task)) {
      const days = Math.round((parseDate(date) - parseDate(s.fromDate)) / 86_400_000);
      _showRecurMovePopup(task, task.id, s.fromDate, date, days);
      return;
    }
    updateTask('dayMove', task, (t) => {
      t.date = date;
    });
    const label = parseDate(date).toLocaleDateString(undefined, { weekday: 'short', month: 'short', day: 'numeric' });
    _safe('toast', `Moved to ${label}`, 'success');
  } catch (e) {
    _report('move to day', e);
    _redraw();
    _safe('toast', 'Could not move the task', 'err');
  }
}

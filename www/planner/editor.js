// The task editor: one dialog to create or change a task with every field. It works on a scratch
// copy (form controls and the editor fields of S); only save, someday, delete and move touch the
// stored task, and closing the dialog any other way drops the scratch copy.
import { call, safeCallFor } from '../core/global.js';
import { create } from '../core/dom.js';
import { S } from '../core/state.js';
import { CFG } from '../core/cfg.js';
import { addTask, updateTask, writeTasks } from '../core/task-store.js';
import { stampTask } from '../core/task-stamps.js';
import { uid } from '../core/text.js';
import { fmtDate, parseDate, addDays, fmt12 } from '../core/time.js';
import { hex2rgba } from '../core/colour.js';
import { getHEnd } from '../core/timeline.js';
import { getTasksForDate, _isRecurring } from './recurrence.js';
import { OVERLAY_ID, editorOverlay, el } from './editor-dom.js';
import * as logic from './editor-logic.js';
import { _setWdSubtasks, _getWdSubtasks, renderSubtasks, addSubtask } from './editor-subtasks.js';
import { renderLinkedNote, _closeNotePicker, _relinkNotes } from './editor-notes.js';
import { _refreshDurBtn, _refreshTimeBtn, _closeEditorPicker } from './editor-wheels.js';

const RECUR_TYPES = ['none', 'daily', 'weekly', 'monthly'];
const DIFFICULTIES = ['none', 'easy', 'medium', 'hard', 'dreaded'];
const DELETE_CONFIRM_MS = 3000;
const SAVE_PULSE_MS = 215;

/** Difficulty chosen in the open editor. */
let _selDifficulty = 'none';
/** The edited task was in the someday list when the editor opened. */
let _wasSomeday = false;
let _deleteArmed = false;
let _deleteTimer = 0;
let _tintFrame = 0;
let _tintColors = [];
let _submitting = false;
let _wired = false;

const _find = (id) => (id ? S.tasks.find((t) => t && t.id === id && !t._deleted) : undefined);
const _defaultDuration = () => Number(CFG.defaultDuration) || 30;
const _isOpen = () => document.getElementById(OVERLAY_ID)?.classList.contains('open') ?? false;
const _reduceMotion = () => globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches;

const _safe = safeCallFor('[Editor]');

/** Closes the editor (through the page's modal handling). */
function _close() {
  call('closeModal', OVERLAY_ID);
}

/** Re-renders the planner; a failing view never breaks the action that called it. */
function _render() {
  _safe('render');
}

// ---- opening ----

/**
 * Opens the editor: with an id, on that task (nothing opens when it does not exist); without one,
 * on a new task. An element given in place of `defDate` is taken as `sourceEl`.
 * @param {string|null} [id]
 * @param {string|Date|Element} [defDate]  YYYY-MM-DD
 * @param {string} [defTime]  HH:MM
 * @param {Element} [sourceEl]  the element the dialog grows out of
 */
export function openTaskModal(id, defDate, defTime, sourceEl) {
  if (defDate instanceof Element) {
    sourceEl = defDate;
    defDate = undefined;
  }
  if (id instanceof Element) {
    sourceEl = id;
    id = null;
  }
  const task = id ? _find(id) : null;
  if (id && !task) return;
  const ov = editorOverlay();
  _wire();
  _closeEditorPicker();
  _closeNotePicker();
  _resetDeleteConfirm();
  _submitting = false;
  el('task-save-btn').disabled = false;

  // Scratch state.
  S.editId = task ? task.id : null;
  S.selTags = task && Array.isArray(task.tags) ? [...task.tags] : [];
  S.selRecur = task && RECUR_TYPES.includes(task.rec?.type) ? task.rec.type : 'none';
  S.selWds = task && Array.isArray(task.rec?.days) ? task.rec.days.filter((d) => Number.isInteger(d) && d >= 0 && d <= 6) : [];
  S.editLinkedNote = task?.noteId || null;
  _selDifficulty = task && DIFFICULTIES.includes(task.difficulty) ? task.difficulty : 'none';
  _wasSomeday = !!task?.someday;
  _setWdSubtasks(task ? task.subtasks : []);

  // Form controls.
  const date = defDate instanceof Date ? fmtDate(defDate) : (typeof defDate === 'string' && defDate ? defDate : fmtDate(S.cur || new Date()));
  let time = typeof defTime === 'string' ? defTime : '';
  if (!task && !time) time = _safe('_nextAvailableSlot', date) || '';
  el('task-title').value = task ? String(task.title ?? '') : '';
  el('task-desc').value = task ? String(task.desc ?? '') : '';
  el('task-date').value = task ? (task.date || '') : date;
  el('task-time').value = task ? (task.startTime || '') : time;
  el('task-duration').value = String(task && Number(task.duration) > 0 ? Number(task.duration) : _defaultDuration());
  el('task-modal-title').textContent = task ? 'Edit Task' : 'New Task';
  el('task-edit-actions').hidden = !task;
  el('task-title').classList.remove('tm-shake');

  _refreshTimeBtn();
  _refreshDurBtn();
  _markSeg('task-recur-seg', 'recur', S.selRecur);
  _markSeg('task-diff-seg', 'diff', _selDifficulty);
  _drawWeekdays();
  el('task-wds').hidden = S.selRecur !== 'weekly';
  renderChips();
  renderSubtasks();
  renderLinkedNote();
  el('subtask-input').value = '';
  _drawHint(task ? String(task.title ?? '') : '');
  _startTint();

  _playEntrance(ov);
  call('genieOpen', OVERLAY_ID, sourceEl instanceof Element ? sourceEl : undefined);
  // The sliding highlights need the laid-out dialog.
  requestAnimationFrame(() => {
    call('updateSliderPill', el('task-recur-seg'), true);
    call('updateSliderPill', el('task-diff-seg'), true);
  });
  if ((globalThis.innerWidth || 0) > 768) {
    setTimeout(() => {
      if (_isOpen()) el('task-title').focus({ preventScroll: true });
    }, 80);
  }
}

/** "+ New Task": the editor on a new task with every default. */
export function openAddTaskModal(sourceEl) {
  openTaskModal(null, sourceEl instanceof Element ? sourceEl : undefined);
}

function _drawHint(title) {
  const hint = el('task-dur-hint');
  const text = title.trim() ? logic.durHintText(_safe('getDurationHistory', title)) : '';
  hint.textContent = text;
  hint.hidden = !text;
}

// Rows, the Delete button and the footer buttons slide in one after another.
function _playEntrance(ov) {
  const modal = ov.querySelector('.modal');
  const rows = Array.from(modal.querySelectorAll('.tm-enter')).filter((n) => !n.hidden);
  rows.forEach((n, i) => n.style.setProperty('--tm-delay', `${i * 30}ms`));
  const base = rows.length * 30;
  Array.from(modal.querySelectorAll('.tm-foot-btn')).forEach((n, i) => n.style.setProperty('--tm-delay', `${base + i * 40}ms`));
  modal.classList.remove('tm-entering');
  void modal.offsetWidth;
  modal.classList.add('tm-entering');
  clearTimeout(_playEntrance.timer);
  _playEntrance.timer = setTimeout(() => modal.classList.remove('tm-entering'), base + 3 * 40 + 400);
}

function _wire() {
  if (_wired) return;
  _wired = true;
  const title = el('task-title');
  title.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      submitTask();
    }
  });
  title.addEventListener('animationend', () => title.classList.remove('tm-shake'));
  el('subtask-input').addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      addSubtask();
    }
  });
  // Ctrl/Cmd+Enter saves from any field of the dialog.
  el('task-title').closest('.modal').addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey) && !e.defaultPrevented) {
      e.preventDefault();
      submitTask();
    }
  });
  el('subtask-add-btn').addEventListener('animationend', (e) => e.currentTarget.classList.remove('tm-bounce'));
  // Closing by any path stops the tint and disarms Delete.
  const ov = editorOverlay();
  new MutationObserver(() => {
    // Focus never stays on a field of a closing dialog (the page's keys would think it is typing).
    if ((!_isOpen() || ov.classList.contains('closing')) && ov.contains(document.activeElement)) document.activeElement.blur();
    if (!_isOpen()) {
      _stopTint();
      _closeEditorPicker();
      _closeNotePicker();
    }
  }).observe(ov, { attributes: true, attributeFilter: ['class'] });
}

// ---- saving ----

function _shakeTitle() {
  const title = el('task-title');
  title.focus();
  title.classList.remove('tm-shake');
  void title.offsetWidth;
  title.classList.add('tm-shake');
}

/** The form as plain values. */
function _form() {
  return {
    title: el('task-title').value,
    desc: el('task-desc').value,
    date: el('task-date').value,
    time: el('task-time').value,
    duration: Number(el('task-duration').value) || _defaultDuration(),
    selTags: S.selTags,
    selRecur: RECUR_TYPES.includes(S.selRecur) ? S.selRecur : 'none',
    selWds: S.selWds,
    subtasks: _getWdSubtasks(),
    noteId: S.editLinkedNote,
    difficulty: _selDifficulty,
    wasSomeday: _wasSomeday,
  };
}

/**
 * The task the dialog edits. When it went away while the dialog was open (another device deleted
 * it), the dialog closes and `gone` is set: there is nothing to write.
 */
function _editedTask() {
  const editing = S.editId !== null && S.editId !== undefined;
  const task = editing ? _find(S.editId) : null;
  if (editing && !task) {
    _close();
    return { task, gone: true };
  }
  return { task, gone: false };
}

/** "Save Task": writes the form to the edited task, or adds a new one. */
export function submitTask() {
  if (_submitting || !_isOpen()) return;
  const f = _form();
  if (!f.title.trim()) {
    _shakeTitle();
    call('toast', 'Please enter a task title', 'err');
    return;
  }
  const { task, gone } = _editedTask();
  if (gone) return;
  if (!f.time && f.date) {
    const slot = findNextOpenSlot(f.date, f.duration, S.editId);
    if (slot) {
      f.time = slot;
      call('toast', 'Scheduled at ' + fmt12(slot), 'info');
    }
  }
  const fields = logic.taskFieldsFromForm(f);
  const id = task ? task.id : uid();
  _relinkNotes(id, task?.noteId, fields.noteId);
  // Stored at once, so nothing is lost while the button pulses; the view follows after it.
  if (task) {
    updateTask('edit', task, () => logic.overlayFields(task, fields), { render: false });
    call('toast', 'Task updated!', 'success');
  } else {
    addTask('create', logic.overlayFields({ id, completed: false, actualMinutes: null }, fields), { render: false });
    call('toast', 'Task added!', 'success');
  }
  _submitting = true;
  const btn = el('task-save-btn');
  btn.disabled = true;
  btn.classList.remove('tm-pulse');
  void btn.offsetWidth;
  btn.classList.add('tm-pulse');
  setTimeout(() => {
    btn.classList.remove('tm-pulse');
    btn.disabled = false;
    _submitting = false;
    _close();
    _render();
  }, SAVE_PULSE_MS);
}

/** "Someday": parks the task (new or edited) in the someday list. */
export function submitTaskSomeday() {
  if (_submitting || !_isOpen()) return;
  const f = _form();
  const title = f.title.trim();
  if (!title) {
    _shakeTitle();
    call('toast', 'Enter a task title', 'err');
    return;
  }
  const { task, gone } = _editedTask();
  if (gone) return;
  const rec = {
    id: task ? task.id : uid(),
    title,
    desc: f.desc.trim(),
    date: null,
    startTime: null,
    duration: Number(f.duration) || 25,
    tags: [...f.selTags],
    subtasks: f.subtasks,
    difficulty: f.difficulty !== 'none' ? f.difficulty : undefined,
    someday: true,
    completed: false,
    moveCount: 0,
  };
  // Written before the dialog closes: closing may apply a held-back cloud update.
  if (task) updateTask('someday', task, () => logic.overlayFields(task, rec), { render: false });
  else addTask('somedayNew', logic.overlayFields({}, rec), { render: false });
  _close();
  _render();
  call('toast', 'Saved to Someday', 'info');
}

// ---- delete and move ----

/** Soft-deletes a task: flagged `_deleted` and stamped, kept for synchronisation. */
export function _softDeleteTask(id) {
  const task = S.tasks.find((t) => t && t.id === id);
  if (!task) return false;
  task._deleted = true;
  stampTask('delete', task);
  return true;
}

/** Returns the Delete button to its unconfirmed state. */
export function _resetDeleteConfirm() {
  clearTimeout(_deleteTimer);
  _deleteArmed = false;
  const btn = document.getElementById('task-del-btn');
  if (!btn) return;
  btn.textContent = 'Delete';
  btn.classList.remove('confirm');
}

/** "Delete": the first press asks "Confirm Delete?" for 3 s; a second press within them deletes. */
export function deleteEditingTask() {
  const task = _find(S.editId);
  if (!task) {
    _close();
    return;
  }
  if (!_deleteArmed) {
    _deleteArmed = true;
    const btn = el('task-del-btn');
    btn.textContent = 'Confirm Delete?';
    btn.classList.add('confirm');
    clearTimeout(_deleteTimer);
    _deleteTimer = setTimeout(_resetDeleteConfirm, DELETE_CONFIRM_MS);
    return;
  }
  _resetDeleteConfirm();
  if (task.noteId) _relinkNotes(task.id, task.noteId, null);
  writeTasks('delete', () => void _softDeleteTask(task.id), { render: false });
  _close();
  _render();
  call('toast', 'Task deleted', 'info');
}

/**
 * "→ Tomorrow" (1) and "→ Next Week" (7): moves the stored task by `days` from its date (from
 * today when it has none). A recurring task asks first how far the move reaches.
 * @param {number} days
 */
export function moveEditingTask(days) {
  const task = _find(S.editId);
  if (!task) {
    _close();
    return;
  }
  const n = Number(days) || 0;
  const base = task.date ? parseDate(task.date) : new Date();
  const newDate = fmtDate(addDays(base, n));
  if (_isRecurring(task) && task.date) {
    _close();
    call('_showRecurMovePopup', task, task.id, task.date, newDate, n);
    return;
  }
  updateTask('moveDays', task, () => {
    task.date = newDate;
    // A dated task is no longer parked in the someday list.
    delete task.someday;
  }, { render: false });
  _close();
  _render();
  call('toast', n === 7 ? 'Moved to next week' : 'Moved to tomorrow', 'info');
}

// ---- automatic start time ----

/**
 * The start time given to a task saved on `date` without one, or null when nothing fits.
 * @param {string} date  YYYY-MM-DD
 * @param {number} minutes
 * @param {string|null} [excludeId]  the task being edited
 */
export function findNextOpenSlot(date, minutes, excludeId) {
  return logic.findNextOpenSlot(date, minutes, excludeId, {
    tasks: getTasksForDate(date),
    workDays: Array.isArray(CFG.workDays) ? CFG.workDays : undefined,
    workStart: CFG.workStart,
    workEnd: CFG.workEnd,
    hEnd: getHEnd(),
  });
}

// ---- tags and tint ----

const _tagById = (id) => (Array.isArray(S.tags) ? S.tags.find((t) => t && t.id === id) : undefined);
const _hex = (c) => (typeof c === 'string' && /^#[0-9a-f]{6}$/i.test(c) ? c : '#808080');

/** Draws a chip per tag, in the tag list's order and colours. */
export function renderChips() {
  const box = el('task-tag-chips');
  const tags = Array.isArray(S.tags) ? S.tags.filter((t) => t && t.id) : [];
  if (!tags.length) {
    box.replaceChildren(create('span', { class: 'tm-chips-empty' }, 'No tags yet'));
    return;
  }
  box.replaceChildren(...tags.map((t) => {
    const on = S.selTags.includes(t.id);
    const c = _hex(t.color);
    const chip = create('button', {
      type: 'button', class: 'tm-chip' + (on ? ' on' : ''), dataset: { tag: t.id }, 'aria-pressed': String(on),
      onclick: () => toggleChip(t.id),
    }, [t.emoji ? create('span', { class: 'tm-chip-emoji', 'aria-hidden': 'true' }, t.emoji) : null, String(t.name ?? '')]);
    chip.style.setProperty('--chip-c', c);
    chip.style.setProperty('--chip-bg', hex2rgba(c, on ? 0.15 : 0.08));
    chip.style.setProperty('--chip-bd', hex2rgba(c, on ? 0.3 : 0.15));
    return chip;
  }));
}

/** Redraws the chips after the tag manager closed (tags may have changed); drops vanished tags. */
export function _refreshEditorTagChips() {
  if (!document.getElementById(OVERLAY_ID)) return;
  S.selTags = S.selTags.filter((id) => _tagById(id));
  renderChips();
  _startTint();
}

/** Adds the tag to the end of the chosen tags, or removes it. */
export function toggleChip(tagId) {
  const i = S.selTags.indexOf(tagId);
  if (i >= 0) S.selTags.splice(i, 1);
  else S.selTags.push(tagId);
  const hadFocus = document.activeElement?.closest?.('.tm-chip')?.dataset.tag === tagId;
  renderChips();
  _startTint();
  const chip = el('task-tag-chips').querySelector(`.tm-chip[data-tag="${CSS.escape(String(tagId))}"]`);
  if (chip) {
    if (hadFocus) chip.focus({ preventScroll: true });
    chip.classList.add('tm-spring');
    chip.addEventListener('animationend', () => chip.classList.remove('tm-spring'), { once: true });
  }
}

/** The glow that the chosen tags' colours breathe into the bottom of the dialog. */
function _startTint() {
  const modal = editorOverlay().querySelector('.modal');
  _tintColors = S.selTags.map(_tagById).filter(Boolean).slice(0, 4).map((t) => _hex(t.color));
  if (!_tintColors.length) {
    _stopTint();
    modal.classList.remove('tinted');
    for (const p of ['--tm-tint', '--tm-tint-ring', '--tm-tint-glow']) modal.style.removeProperty(p);
    return;
  }
  const first = _tintColors[0];
  const light = !!CFG.lightMode;
  modal.classList.add('tinted');
  modal.style.setProperty('--tm-tint', first);
  modal.style.setProperty('--tm-tint-ring', hex2rgba(first, 0.18));
  modal.style.setProperty('--tm-tint-glow', hex2rgba(first, light ? 0.04 : 0.06));
  if (!_tintFrame) _tintFrame = requestAnimationFrame(_drawTint);
}

function _drawTint(ts) {
  _tintFrame = 0;
  const glow = document.querySelector(`#${OVERLAY_ID} .tm-glow`);
  if (!glow || !_tintColors.length) return;
  const t = _reduceMotion() ? 0 : ts / 1000;
  glow.style.background = _tintColors.map((c, i) => {
    const x = 50 + 30 * Math.sin(t * (0.15 + 0.06 * i) + 1.8 * i);
    const a = 0.22 + 0.06 * Math.sin(0.2 * t + 1.5 * i);
    return `radial-gradient(60% 70% at ${x.toFixed(2)}% 85%, ${hex2rgba(c, a.toFixed(3))} 0%, transparent 70%)`;
  }).join(', ');
  if (_isOpen() && !_reduceMotion()) _tintFrame = requestAnimationFrame(_drawTint);
}

function _stopTint() {
  if (_tintFrame) cancelAnimationFrame(_tintFrame);
  _tintFrame = 0;
}

// ---- recurrence and difficulty ----

function _markSeg(segId, key, value) {
  for (const b of el(segId).querySelectorAll(`button[data-${key}]`)) {
    const on = b.dataset[key] === value;
    b.classList.toggle('active', on);
    b.setAttribute('aria-checked', String(on));
  }
}

function _drawWeekdays() {
  for (const b of el('task-wds').querySelectorAll('.tm-wd')) {
    const on = S.selWds.includes(Number(b.dataset.wd));
    b.classList.toggle('active', on);
    b.setAttribute('aria-pressed', String(on));
  }
}

/** Chooses the recurrence; "Weekly" shows the weekday row (other choices keep its days). */
export function setRecur(type, _button) {
  if (!RECUR_TYPES.includes(type)) return;
  S.selRecur = type;
  _markSeg('task-recur-seg', 'recur', type);
  const wds = el('task-wds');
  const show = type === 'weekly';
  if (wds.hidden === show) {
    wds.hidden = !show;
    if (show) {
      wds.classList.remove('tm-wds-in');
      void wds.offsetWidth;
      wds.classList.add('tm-wds-in');
    }
  }
  _drawWeekdays();
  call('updateSliderPill', el('task-recur-seg'));
}

/** Toggles a weekday of the weekly rule (kept in click order). */
export function toggleWd(button) {
  const d = Number(button?.dataset?.wd);
  if (!Number.isInteger(d) || d < 0 || d > 6) return;
  const i = S.selWds.indexOf(d);
  if (i >= 0) S.selWds.splice(i, 1);
  else S.selWds.push(d);
  _drawWeekdays();
}

/** Chooses the difficulty. */
export function setDifficulty(level, _button) {
  if (!DIFFICULTIES.includes(level)) return;
  _selDifficulty = level;
  _markSeg('task-diff-seg', 'diff', level);
  call('updateSliderPill', el('task-diff-seg'));
}

// Quick add: a one-line bar near the top of the window (the backtick key opens it) that turns a
// short sentence into a task on the viewed day. The grammar lives in quick-add-logic.js.
import { safeCallFor } from '../core/global.js';
import { byId, create } from '../core/dom.js';
import { S } from '../core/state.js';
import { CFG } from '../core/cfg.js';
import { addTask } from '../core/task-store.js';
import { uid } from '../core/text.js';
import * as L from './quick-add-logic.js';

export const QUICK_ADD_ID = 'quick-add';
const PLACEHOLDER = 'e.g. "standup tomorrow 9am 30min" or just a title';
// Fixed markup: a lightning bolt.
const ICON_BOLT = '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true"><path d="M9.2 1.5 3.5 9h4l-1 5.5L12.5 7h-4z" fill="currentColor"/></svg>';
/** Anything that counts as a dialog on screen: the bar never opens over one. */
const DIALOG_SEL = '.overlay.open, #recur-popup, .ctx-sheet.open';

const _safe = safeCallFor('[QuickAdd]');

function _bar() {
  let bar = byId(QUICK_ADD_ID);
  if (bar) return bar;
  const icon = create('span', { class: 'qa-icon' });
  icon.innerHTML = ICON_BOLT;
  const input = create('input', {
    type: 'text', id: 'qa-input', class: 'qa-input', placeholder: PLACEHOLDER, autocomplete: 'off', spellcheck: 'false',
    'aria-label': 'Quick add', 'aria-describedby': 'qa-preview', maxlength: '500',
  });
  input.addEventListener('keydown', handleQuickAdd);
  input.addEventListener('input', _updatePreview);
  bar = create('div', { id: QUICK_ADD_ID, class: 'qa-bar', role: 'dialog', 'aria-label': 'Quick add', hidden: true }, [
    create('div', { class: 'qa-row' }, [icon, input, create('span', { class: 'qa-hint' }, 'Esc to close')]),
    create('div', { id: 'qa-preview', class: 'qa-preview', 'aria-live': 'polite' }),
  ]);
  document.body.append(bar);
  return bar;
}

const _input = () => byId('qa-input');

function _onOutsidePress(e) {
  const bar = byId(QUICK_ADD_ID);
  if (bar && e.target instanceof Node && !bar.contains(e.target)) closeQuickAdd();
}

/** The text of the bar read as a task (viewed date from the planner). */
export function parseNaturalTask(text) {
  return L.parseNaturalTask(text, { viewed: S.cur instanceof Date ? S.cur : new Date(S.cur) });
}

/**
 * The next such weekday strictly after today, YYYY-MM-DD.
 * @param {number|string} weekday  0 = Sunday … 6, or the English name
 */
export function nextWeekday(weekday) {
  return L.nextWeekday(weekday, new Date());
}

function _updatePreview() {
  const input = _input();
  const out = byId('qa-preview');
  if (!input || !out) return;
  out.textContent = L.quickAddPreview(parseNaturalTask(input.value));
}

/** Opens the bar empty with the input focused; not over an open dialog. */
export function openQuickAdd() {
  try {
    if (document.querySelector(DIALOG_SEL)) return;
    const bar = _bar();
    const input = _input();
    input.value = '';
    byId('qa-preview').textContent = '';
    if (bar.hidden) {
      bar.hidden = false;
      bar.classList.remove('qa-in');
      void bar.offsetWidth;
      bar.classList.add('qa-in');
      document.addEventListener('mousedown', _onOutsidePress, true);
      document.addEventListener('touchstart', _onOutsidePress, { capture: true, passive: true });
    }
    input.focus({ preventScroll: true });
  } catch (e) {
    console.error('[QuickAdd] could not open:', e);
  }
}

/** Closes the bar (nothing is kept). */
export function closeQuickAdd() {
  const bar = byId(QUICK_ADD_ID);
  document.removeEventListener('mousedown', _onOutsidePress, true);
  document.removeEventListener('touchstart', _onOutsidePress, { capture: true });
  if (!bar || bar.hidden) return;
  if (bar.contains(document.activeElement)) document.activeElement.blur();
  bar.hidden = true;
  bar.classList.remove('qa-in');
}

/**
 * Keys in the bar: Enter commits, Escape closes; any other key refreshes the preview once it has
 * taken effect.
 * @param {KeyboardEvent} e
 */
export function handleQuickAdd(e) {
  if (e.isComposing) return;
  if (e.key === 'Enter') {
    e.preventDefault();
    commitQuickAdd();
  } else if (e.key === 'Escape') {
    // The bar's own Escape: the page's Escape (dialogs, settings) is not meant.
    e.preventDefault();
    e.stopPropagation();
    closeQuickAdd();
  } else {
    setTimeout(_updatePreview, 0);
  }
}

/**
 * Adds the task the text describes (the default length when none was given) and closes the bar;
 * empty text only closes it. A task without a time lands unscheduled in that day's queue.
 */
export function commitQuickAdd() {
  const text = _input()?.value ?? '';
  if (!text.trim()) {
    closeQuickAdd();
    return;
  }
  try {
    const p = parseNaturalTask(text);
    addTask('create', {
      id: uid(),
      title: p.title,
      desc: '',
      date: p.date,
      startTime: p.startTime,
      duration: p.duration || Number(CFG.defaultDuration) || 30,
      tags: [],
      completed: false,
      rec: { type: 'none', days: [], end: null },
      subtasks: [],
      actualMinutes: null,
    });
    _safe('toast', 'Added: ' + p.title, 'success');
  } catch (e) {
    console.error('[QuickAdd] could not add the task:', e);
    _safe('toast', 'Could not add the task', 'err');
  }
  closeQuickAdd();
}

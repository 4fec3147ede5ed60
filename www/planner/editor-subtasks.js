// The editor's subtask list: a working copy that reaches the task only when it is saved.
import { create } from '../core/dom.js';
import { el } from './editor-dom.js';

/** @typedef {{ id: string, text: string, done: boolean }} Subtask */

/** @type {Subtask[]} working list of the open editor */
let _wdSubtasks = [];

/** Replaces the working list with copies of `list`. */
export function _setWdSubtasks(list) {
  _wdSubtasks = (Array.isArray(list) ? list : [])
    .filter((s) => s && typeof s === 'object')
    .map((s) => ({ id: String(s.id ?? ''), text: String(s.text ?? ''), done: !!s.done }));
}

/** Copies of the working list. */
export function _getWdSubtasks() {
  return _wdSubtasks.map((s) => ({ ...s }));
}

/** Draws the working list. */
export function renderSubtasks() {
  const ul = el('task-subtasks');
  ul.replaceChildren(..._wdSubtasks.map((s, i) => {
    const box = create('input', { type: 'checkbox', class: 'tm-st-check', 'aria-label': `Done: ${s.text}` });
    box.checked = s.done;
    box.addEventListener('change', () => {
      _wdSubtasks[i].done = box.checked;
      li.classList.toggle('done', box.checked);
    });
    const li = create('li', { class: 'tm-st' + (s.done ? ' done' : ''), dataset: { idx: String(i) } }, [
      create('label', { class: 'tm-st-label' }, [box, create('span', { class: 'tm-st-text' }, s.text)]),
      create('button', { type: 'button', class: 'tm-st-x', 'aria-label': `Remove subtask ${s.text}`, title: 'Remove',
        onclick: () => removeSubtaskAnimated(i) }, '×'),
    ]);
    return li;
  }));
  ul.hidden = !_wdSubtasks.length;
}

/** Appends the text of the subtask field as a new subtask (empty text is ignored). */
export function addSubtask() {
  const input = el('subtask-input');
  const text = input.value.trim();
  if (!text) return;
  _wdSubtasks.push({ id: `${Date.now()}_st`, text, done: false });
  input.value = '';
  renderSubtasks();
  const btn = el('subtask-add-btn');
  btn.classList.remove('tm-bounce');
  void btn.offsetWidth;
  btn.classList.add('tm-bounce');
  const rows = el('task-subtasks').children;
  rows[rows.length - 1]?.classList.add('tm-st-new');
}

/** Plays the row's exit and then removes subtask `index` from the working list. */
export function removeSubtaskAnimated(index) {
  const item = _wdSubtasks[Number(index)];
  const row = el('task-subtasks').querySelector(`li[data-idx="${Number(index)}"]`);
  if (!item || !row || row.classList.contains('leaving')) return;
  row.classList.add('leaving');
  // The row is found again by its record: another removal may have shifted the indexes meanwhile.
  const done = () => {
    const i = _wdSubtasks.indexOf(item);
    if (i < 0) return;
    _wdSubtasks.splice(i, 1);
    renderSubtasks();
  };
  const reduce = globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
  setTimeout(done, reduce ? 0 : 200);
}

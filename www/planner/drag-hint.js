// Where a carried block would land: the magnetic snap to the edges of the day's other blocks, and
// the outline drawn in the task's colour at the landing time.
import { create } from '../core/dom.js';
import { S } from '../core/state.js';
import { findTask } from '../core/task-store.js';
import { getHPx, getHStart } from '../core/timeline.js';
import { getTasksForDate } from './recurrence.js';
import { _colorVars, _taskColor } from './day-logic.js';
import { drag } from './drag.js';
import * as L from './drag-logic.js';

/**
 * The magnetic snap: `start` drawn to the nearest edge of the date's other blocks within 12
 * minutes (the carried task itself is ignored).
 * @param {number} start     minutes, already rounded to a quarter hour
 * @param {number} duration
 * @param {string} date
 */
export function snapToBlocks(start, duration, date) {
  return L._snapAmong(start, duration, L._snapCandidates(getTasksForDate(date), drag.id));
}

/** The drop outline: { el, title, id, height } while shown. */
let _hint = null;

/**
 * Shows where the carried task would land: an outline in its colour at `startMins` in `column`,
 * as high as its length. One at a time.
 * @param {Element} column
 * @param {number} startMins
 */
export function showDropHint(column, startMins) {
  const task = findTask(drag.id);
  if (!column || !task) return;
  if (!_hint) {
    const title = create('span', { class: 'drop-hint-title' });
    _hint = { el: create('div', { class: 'drop-hint', 'aria-hidden': 'true' }, [title]), title, id: null, height: -1 };
  }
  const h = _hint;
  if (h.id !== task.id) {
    h.id = task.id;
    h.title.textContent = String(task.title || 'Untitled');
    for (const [k, v] of Object.entries(_colorVars(_taskColor(task, S.tags)))) h.el.style.setProperty(k, v);
  }
  const height = Math.max(L.HINT_MIN_PX, (L._dropLength(task) / 60) * getHPx());
  if (height !== h.height) {
    h.height = height;
    h.el.style.height = `${height}px`;
  }
  h.el.style.transform = `translateY(${L._minsToPx(startMins, getHStart(), getHPx())}px)`;
  if (h.el.parentNode !== column) column.append(h.el);
}

/** Removes the drop outline. */
export function clearDropHint() {
  if (!_hint) return;
  _hint.el.remove();
  _hint = null;
}

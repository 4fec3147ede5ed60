// The keyboard's share of the timeline gestures: the block with the J/K ring is made shorter or
// longer, or (week view) moved earlier or later, by quarter hours, with the same writes as the mouse.
import { safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { findTask } from '../core/task-store.js';
import { minsToTime, timeMins } from '../core/time.js';
import { getHEnd, getHStart } from '../core/timeline.js';
import { _hasStart } from './day-logic.js';
import { _commitDrop, _commitResize, _gestureRunning, _redraw } from './drag.js';
import * as L from './drag-logic.js';

const _safe = safeCallFor('[Drag]');
const _report = (what, e) => console.error(`[Drag] ${what} failed:`, e);

function _typing(el) {
  return el instanceof Element && (el.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName));
}

/**
 * Alt+Shift+↑/↓ makes the ringed block 15 minutes shorter or longer (never under 15); in the week
 * view Alt+↑/↓ moves it 15 minutes earlier or later. Same writes as the mouse; the ring follows.
 * @param {KeyboardEvent} e
 */
export function _onNudgeKey(e) {
  if (!e.altKey || e.ctrlKey || e.metaKey || (e.key !== 'ArrowUp' && e.key !== 'ArrowDown')) return;
  if (_gestureRunning() || S.mode !== 'planner' || _typing(e.target)) return;
  if (document.querySelector('.overlay.open, #recur-popup')) return;
  const block = document.querySelector('#main-content .tblock[data-id].kb-focus');
  const task = block && findTask(block.dataset.id);
  if (!task || !_hasStart(task)) return;
  const dir = e.key === 'ArrowDown' ? 1 : -1;
  try {
    if (e.shiftKey) {
      e.preventDefault();
      const mins = L._keyLength(task.duration, dir);
      if (mins !== Number(task.duration)) _commitResize(task, mins);
    } else if (S.view === 'week') {
      const date = block.closest('[data-date]')?.dataset.date;
      if (!date) return;
      e.preventDefault();
      const from = timeMins(task.startTime);
      const mins = L._clampDrop(from + dir * L.QUARTER, L._dropLength(task), getHStart(), getHEnd());
      if (mins === from) return;
      _commitDrop(task, date, date, minsToTime(mins));
    } else {
      return;
    }
    _safe('setKbFocus', task.id);
  } catch (err) {
    _report('keyboard nudge', err);
    _redraw();
  }
}

if (typeof document !== 'undefined') document.addEventListener('keydown', _onNudgeKey);

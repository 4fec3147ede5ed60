// Undo for the task list: snapshots taken before each task change, newest last.
import { safeCallFor } from './global.js';
import { S, save } from './state.js';

const _safe = safeCallFor('[Undo]');

/** Snapshots kept at most. */
export const MAX_UNDO = 30;

/** @type {import('./types.js').Task[][]} */
const _stack = [];

/** Takes a deep copy of `S.tasks` before a change; the oldest snapshot goes beyond 30. */
export function pushUndo() {
  try {
    _stack.push(structuredClone(S.tasks));
    while (_stack.length > MAX_UNDO) _stack.shift();
  } catch {}
}

/** Restores the last snapshot, saves, re-renders and confirms; false when there is none. */
export function popUndo() {
  if (!_stack.length) return false;
  S.tasks = _stack.pop();
  save();
  _safe('render');
  _safe('toast', '↶ Undo', 'info');
  return true;
}

/** Empties the stack (a fresh start, e.g. after the whole state was replaced). */
export function _clearUndo() {
  _stack.length = 0;
}

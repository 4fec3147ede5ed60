// Undo for the task list: snapshots taken before each task change, newest last.
//
// With cloud sync, tasks can change under a snapshot: another device's tasks arrive, or its newer
// copy replaces one of ours. An undo puts back only what the undone local change touched: copies
// that came from the cloud after the snapshot stay, a restored copy is stamped after the one it
// replaces (else the next merge would bring the undone change back), and a task the change added
// is marked deleted instead of dropped (else a device holding it would bring it back).
import { safeCallFor } from './global.js';
import { S, save } from './state.js';
import { stampAfter } from './stamp.js';

const _safe = safeCallFor('[Undo]');

/** Snapshots kept at most. */
export const MAX_UNDO = 30;

/** @typedef {import('./types.js').Task} Task */

/** @type {{ tasks: Task[], seq: number }[]} */
const _stack = [];
/** Counts cloud merges; a task id maps to the count of the last merge that brought its copy. */
let _seq = 0;
/** @type {Map<string, number>} */
const _fromCloud = new Map();

/** Takes a deep copy of `S.tasks` before a change; the oldest snapshot goes beyond 30. */
export function pushUndo() {
  try {
    _stack.push({ tasks: structuredClone(S.tasks), seq: _seq });
    while (_stack.length > MAX_UNDO) _stack.shift();
  } catch {}
}

/**
 * Records that a cloud merge brought these task ids (new ones, or a cloud copy replacing ours).
 * @param {Iterable<string>} ids
 */
export function noteCloudTasks(ids) {
  _seq += 1;
  for (const id of ids) _fromCloud.set(String(id), _seq);
}

const _later = (a, b) => ((a || '') > (b || '') ? a : b);

/**
 * The task list after undoing back to `snap`, given the list now (pure apart from the clock).
 * @param {{ tasks: Task[], seq: number }} snap
 * @param {Task[]} current
 * @param {number} [now]
 * @returns {Task[]}
 */
export function undoneTasks(snap, current, now = Date.now()) {
  const cloudSince = (id) => (_fromCloud.get(String(id)) ?? 0) > snap.seq;
  const cur = new Map();
  for (const t of current) if (t && t.id != null) cur.set(String(t.id), t);
  const out = [];
  const seen = new Set();
  for (const old of snap.tasks) {
    const id = String(old?.id);
    seen.add(id);
    const t = cur.get(id);
    if (t && (cloudSince(id) || JSON.stringify(t) === JSON.stringify(old))) out.push(t);
    else out.push({ ...old, updatedAt: stampAfter(_later(old?.updatedAt, t?.updatedAt), now) });
  }
  for (const [id, t] of cur) {
    if (seen.has(id)) continue;
    if (cloudSince(id) || t._deleted) out.push(t);
    else out.push({ ...t, _deleted: true, updatedAt: stampAfter(t.updatedAt, now) });
  }
  return out;
}

/** Restores the last snapshot, saves, re-renders and confirms; false when there is none. */
export function popUndo() {
  const snap = _stack.pop();
  if (!snap) return false;
  S.tasks = undoneTasks(snap, Array.isArray(S.tasks) ? S.tasks : []);
  save();
  _safe('render');
  _safe('toast', '↶ Undo', 'info');
  return true;
}

/** Empties the stack (a fresh start, e.g. after the whole state was replaced). */
export function _clearUndo() {
  _stack.length = 0;
  _fromCloud.clear();
}

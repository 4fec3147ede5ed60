// The keyboard focus ring over time blocks: J and K walk the blocks in the order the current view
// draws them, E opens the block with the ring in the editor. Views mark each time block with the
// class `tblock` and its task id in `data-id`.
import { call } from '../core/global.js';

export const KB_BLOCK_SEL = '.tblock[data-id]';
export const KB_FOCUS_CLASS = 'kb-focus';

function _blocks() {
  const root = document.getElementById('main-content') || document;
  return Array.from(root.querySelectorAll(KB_BLOCK_SEL)).filter((el) => el.getClientRects().length > 0);
}

function _ring(el) {
  for (const b of document.querySelectorAll(`.${KB_FOCUS_CLASS}`)) b.classList.remove(KB_FOCUS_CLASS);
  if (!el) return;
  el.classList.add(KB_FOCUS_CLASS);
  el.scrollIntoView({ behavior: 'smooth', block: 'nearest', inline: 'nearest' });
}

/**
 * Index of the next block to ring, stepping from the ringed one; stops at the ends.
 * @param {number} current  index of the block with the ring, −1 when none has it
 * @param {number} count
 * @param {1|-1} dir
 */
export function _kbStep(current, count, dir) {
  if (count <= 0) return -1;
  if (current < 0) return dir > 0 ? 0 : count - 1;
  return Math.max(0, Math.min(count - 1, current + dir));
}

function _move(dir) {
  const blocks = _blocks();
  const cur = blocks.findIndex((b) => b.classList.contains(KB_FOCUS_CLASS));
  const i = _kbStep(cur, blocks.length, dir);
  if (i >= 0) _ring(blocks[i]);
}

/** Rings the next block (the first when none has the ring). */
export function kbNavNext() {
  _move(1);
}

/** Rings the previous block (the last when none has the ring). */
export function kbNavPrev() {
  _move(-1);
}

/** Rings the first drawn block of a task; no ring when it is not on screen. */
export function setKbFocus(taskId) {
  const el = _blocks().find((b) => b.dataset.id === String(taskId));
  _ring(el || null);
}

/** Opens the ringed block in the task editor. */
export function kbOpenFocused() {
  const el = document.querySelector(`${KB_BLOCK_SEL}.${KB_FOCUS_CLASS}`);
  if (el) call('openTaskModal', el.dataset.id, el);
}

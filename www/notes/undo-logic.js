// The notes editor's own undo history as plain stacks of editor HTML snapshots, newest last.

/** Snapshots kept at most on the undo stack. */
export const NOTE_UNDO_MAX = 60;

/**
 * Pushes `html` unless it equals the top entry; drops the oldest beyond the cap and empties the
 * redo stack on a push. True when something was pushed.
 * @param {{ undo: string[], redo: string[] }} h
 */
export function pushCheckpoint(h, html) {
  if (h.undo.at(-1) === html) return false;
  h.undo.push(html);
  while (h.undo.length > NOTE_UNDO_MAX) h.undo.shift();
  h.redo.length = 0;
  return true;
}

/**
 * One step back (or forward with `redo`): entries equal to the current HTML are dropped; with
 * none left, null. Otherwise the current HTML goes onto the other stack and the entry is returned.
 * @param {{ undo: string[], redo: string[] }} h
 */
export function step(h, current, redo = false) {
  const from = redo ? h.redo : h.undo;
  const to = redo ? h.undo : h.redo;
  while (from.length && from.at(-1) === current) from.pop();
  if (!from.length) return null;
  to.push(current);
  return from.pop();
}

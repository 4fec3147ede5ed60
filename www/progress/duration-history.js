// How long tasks of a title really took: the actual minutes logged on finished tasks.

/**
 * Completed tasks (soft-deleted ones included) whose title equals `title` ignoring case and
 * that carry logged actual minutes: their count, rounded mean and the minutes themselves.
 * @param {string} title
 * @param {Array<{title?: string, completed?: boolean, actualMinutes?: number|null}>} [tasks]
 * @returns {{ count: number, avg: number, list: number[] } | null}
 */
export function getDurationHistory(title, tasks = globalThis.S?.tasks) {
  const want = String(title ?? '').toLowerCase();
  if (!want || !Array.isArray(tasks)) return null;
  const list = [];
  for (const t of tasks) {
    if (!t || !t.completed || String(t.title ?? '').toLowerCase() !== want) continue;
    const m = t.actualMinutes;
    if (typeof m === 'number' && Number.isFinite(m)) list.push(m);
  }
  if (!list.length) return null;
  return { count: list.length, avg: Math.round(list.reduce((a, b) => a + b, 0) / list.length), list };
}

// Change stamps (`updatedAt`) that never go backwards. The cloud merge keeps the copy with the
// later stamp, so a change made after seeing another device's copy must stamp later than that
// copy, even on a machine whose clock is behind.

/**
 * The stamp of a change made now to a record stamped `prev`: the later of now and `prev` + 1 ms,
 * as ISO 8601 text in UTC with milliseconds. A missing or unreadable `prev` gives now.
 * @param {string|null|undefined} prev  the record's current stamp
 * @param {number} [now]  milliseconds since the epoch
 * @returns {string}
 */
export function stampAfter(prev, now = Date.now()) {
  const before = typeof prev === 'string' && prev ? Date.parse(prev) : NaN;
  const at = Number.isFinite(before) ? Math.max(now, before + 1) : now;
  return new Date(at).toISOString();
}

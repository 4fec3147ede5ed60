// The two records of this subsystem: the streak (`kelt_streak`) and the day ratings
// (`kelt_ratings`). A record that cannot be read is the empty one. Every write asks for an
// immediate upload while signed in: the cloud copy replaces both records whole when it comes
// back, so an upload left for later would bring the older record back over a fresh credit.
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { readStoredDoc } from '../core/unreadable.js';
import { _isSignedIn, isApplyingRemote } from '../core/sync-flags.js';
import { safeCallFor } from '../core/global.js';
import { isStreakDoc, normalizeStreak } from './streak-logic.js';
import { isRatingsDoc, normalizeRatings } from './rating-logic.js';

/** @typedef {import('../core/types.js').StreakRecord} StreakRecord */
/** @typedef {import('./rating-logic.js').Ratings} Ratings */

const _safe = safeCallFor('[Streak]');

function _uploadNow() {
  if (_isSignedIn() && !isApplyingRemote()) _safe('syncToCloud', true);
}

/** The stored streak record (the empty record when absent or unreadable). */
export function loadStreak() {
  return normalizeStreak(readStoredDoc(KEY.streak, isStreakDoc, null, '[Streak]'));
}

/**
 * Stores the streak record and asks for an upload.
 * @param {StreakRecord} rec
 * @returns {boolean} false when storage refused it (the caller's copy is still in force)
 */
export function saveStreak(rec) {
  const ok = store.setJSON(KEY.streak, rec);
  _uploadNow();
  return ok;
}

/** The stored day ratings, date → stars (none when absent or unreadable). */
export function loadRatings() {
  return normalizeRatings(readStoredDoc(KEY.ratings, isRatingsDoc, null, '[Rating]'));
}

/**
 * Stores the day ratings and asks for an upload.
 * @param {Ratings} ratings
 * @returns {boolean}
 */
export function saveRatings(ratings) {
  const ok = store.setJSON(KEY.ratings, ratings);
  _uploadNow();
  return ok;
}

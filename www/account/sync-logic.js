// Cloud sync rules without the DOM or the cloud client: the user document built from local state,
// the item merge of tasks and note pages, the folder merge, the clean-up of soft-deleted records,
// the two merges (a remote document into local state, and the first synchronisation of a device
// whose local data is newer), the choice the first synchronisation makes, and whether local
// changes still wait for an upload.
//
// A local state here is `{ tasks, tags, notes: { folders, pages }, ratings, streak, cfg }`; the
// merges return a new one of the same shape and never change their inputs' arrays.
//
// The page itself merges with the three-way rules of sync-merge.js (against a base kept on the
// device); the two-way merges here are the global helpers `_mergeById` and `_mergeFolders` and
// what the merge benchmark measures.
export { stampAfter } from '../core/stamp.js';

/** @typedef {import('../core/types.js').Task} Task */
/** @typedef {import('../core/types.js').Tag} Tag */
/** @typedef {import('../core/types.js').NotePage} NotePage */
/** @typedef {import('../core/types.js').NoteFolder} NoteFolder */

/**
 * @typedef {object} LocalState
 * @property {Task[]} tasks
 * @property {Tag[]} tags
 * @property {{ folders: NoteFolder[], pages: NotePage[] }} notes
 * @property {Record<string, number>|null} [ratings]  `kelt_ratings` as parsed
 * @property {object|null} [streak]  `kelt_streak` as parsed
 * @property {object} [cfg]
 * @property {string|null} [email]  the signed-in user's e-mail
 */

/** Soft-deleted records are kept this long after their deletion, in milliseconds. */
export const SOFT_DELETE_KEEP_MS = 7 * 24 * 60 * 60 * 1000;
/** Local data newer than the cloud's by more than this wins the first synchronisation. */
export const LOCAL_NEWER_MS = 1000;

const _arr = (v) => (Array.isArray(v) ? v : []);
const _isPlain = (v) => {
  if (v === null || typeof v !== 'object') return false;
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
};
const _absent = (v) => v === undefined || typeof v === 'function';

/**
 * A copy of plain data with every undefined value left out, at any depth (the document store
 * refuses undefined). Anything that is not a plain object or array, such as the store's
 * server-time marker, is kept as it is.
 */
export function withoutUndefined(v) {
  if (Array.isArray(v)) return v.filter((x) => !_absent(x)).map(withoutUndefined);
  if (!_isPlain(v)) return v;
  const out = {};
  for (const [k, x] of Object.entries(v)) if (!_absent(x)) out[k] = withoutUndefined(x);
  return out;
}

/**
 * The fields of `users/{uid}` that an upload writes. Ratings default to an empty map and the
 * streak to one that never started; `email` only when the user has one.
 * @param {LocalState} local
 * @param {unknown} updatedAt  the store's server-time marker
 */
export function userDocData(local, updatedAt) {
  const doc = {
    tasks: _arr(local?.tasks),
    tags: _arr(local?.tags),
    notes: { folders: _arr(local?.notes?.folders), pages: _arr(local?.notes?.pages) },
    ratings: _isPlain(local?.ratings) ? local.ratings : {},
    streak: _isPlain(local?.streak) ? local.streak : { lastDate: '', count: 0 },
    cfg: local?.cfg,
    updatedAt,
  };
  if (typeof local?.email === 'string' && local.email) doc.email = local.email;
  return withoutUndefined(doc);
}

const _hasId = (it) => it !== null && typeof it === 'object' && it.id != null && it.id !== '';

/** Records by id, in order of first appearance; a later record with the same id replaces it. */
function _byId(arr) {
  const m = new Map();
  for (const it of arr) if (_hasId(it)) m.set(typeof it.id === 'string' ? it.id : String(it.id), it);
  return m;
}

/** Union by id: local ids in local order, then cloud-only ids in cloud order; `pick` settles ids on both sides. */
function _union(local, cloud, pick) {
  const L = _byId(local);
  const C = _byId(cloud);
  const out = [];
  for (const [id, l] of L) out.push(C.has(id) ? pick(l, C.get(id)) : l);
  for (const [id, c] of C) if (!L.has(id)) out.push(c);
  return out;
}

const _text = (v) => (typeof v === 'string' && v !== '' ? v : null);
/** A record's merge stamp: `updatedAt`, else `createdAt`, else none. */
const _stampOf = (it) => _text(it.updatedAt) ?? _text(it.createdAt);

/**
 * Item merge of tasks or note pages. When one side is empty the other is the result as it is.
 * Otherwise the union by id (records without an id dropped): for an id on both sides the later
 * stamp wins, equal stamps give the cloud copy, and when either stamp is missing the `prefer`
 * side wins. Order: local ids first, then cloud-only ids.
 * @template T
 * @param {T[]|null|undefined} localArr
 * @param {T[]|null|undefined} cloudArr
 * @param {'cloud'|'local'} [prefer]
 * @returns {T[]}
 */
export function _mergeById(localArr, cloudArr, prefer = 'cloud') {
  const local = _arr(localArr);
  const cloud = _arr(cloudArr);
  if (!cloud.length) return local.slice();
  if (!local.length) return cloud.slice();
  return _union(local, cloud, (l, c) => {
    const ls = _stampOf(l);
    const cs = _stampOf(c);
    if (ls && cs) return ls > cs ? l : c;
    return prefer === 'local' ? l : c;
  });
}

/**
 * Folder merge: when one side is empty the other; otherwise the union by id, the cloud folder
 * replacing a local one with the same id.
 * @param {NoteFolder[]|null|undefined} localFolders
 * @param {NoteFolder[]|null|undefined} cloudFolders
 * @returns {NoteFolder[]}
 */
export function _mergeFolders(localFolders, cloudFolders) {
  const local = _arr(localFolders);
  const cloud = _arr(cloudFolders);
  if (!cloud.length) return local.slice();
  if (!local.length) return cloud.slice();
  return _union(local, cloud, (_l, c) => c);
}

/** True for a soft-deleted record whose deletion is more than seven days old, or unstamped. */
export function isPrunable(it, now) {
  if (!it || typeof it !== 'object' || !it._deleted) return false;
  const at = typeof it.updatedAt === 'string' ? Date.parse(it.updatedAt) : NaN;
  return !Number.isFinite(at) || now - at > SOFT_DELETE_KEEP_MS;
}

/**
 * The state without the soft-deleted tasks and note pages that are due to go.
 * @template {Partial<LocalState>} T
 * @param {T} state
 * @param {number} [now]  milliseconds since the epoch
 * @returns {T}
 */
export function _pruneSoftDeleted(state, now = Date.now()) {
  const keep = (arr) => _arr(arr).filter((it) => !isPrunable(it, now));
  return {
    ...state,
    tasks: keep(state.tasks),
    notes: { ...state.notes, folders: _arr(state.notes?.folders), pages: keep(state.notes?.pages) },
  };
}

/**
 * A remote document merged into local state, as the listener and the poll apply it: tasks and
 * pages item by item preferring the cloud, folders merged, tags, ratings and streak taken whole
 * when the document has them, the document's settings fields over the local ones; then the
 * clean-up. Whether to take `cfg` (not while the settings panel is open) is the caller's choice.
 * @param {LocalState} local
 * @param {any} d  the document's data
 * @param {number} [now]
 * @returns {LocalState}
 */
export function mergeRemote(local, d, now = Date.now()) {
  const notes = _isPlain(d?.notes)
    ? { folders: _mergeFolders(local.notes?.folders, d.notes.folders), pages: _mergeById(local.notes?.pages, d.notes.pages, 'cloud') }
    : { folders: _arr(local.notes?.folders), pages: _arr(local.notes?.pages) };
  return _pruneSoftDeleted({
    ...local,
    tasks: Array.isArray(d?.tasks) ? _mergeById(local.tasks, d.tasks, 'cloud') : _arr(local.tasks),
    tags: Array.isArray(d?.tags) ? d.tags.slice() : _arr(local.tags),
    notes,
    ratings: _isPlain(d?.ratings) ? d.ratings : local.ratings,
    streak: _isPlain(d?.streak) ? d.streak : local.streak,
    cfg: _isPlain(d?.cfg) ? { ...local.cfg, ...d.cfg } : local.cfg,
  }, now);
}

/**
 * The first synchronisation of a device whose local data is newer: the cloud merged into local
 * before the upload, so that nothing another device added meanwhile is dropped. Tasks and pages
 * item by item (a missing stamp prefers the local copy), folders merged, tags a union by id (the
 * cloud's copy of a shared id), ratings a union by date (the local rating of a shared date);
 * settings and streak stay local; then the clean-up.
 * @param {LocalState} local
 * @param {any} d  the document's data
 * @param {number} [now]
 * @returns {LocalState}
 */
export function firstSyncMerge(local, d, now = Date.now()) {
  return _pruneSoftDeleted({
    ...local,
    tasks: _mergeById(local.tasks, d?.tasks, 'local'),
    tags: _mergeFolders(local.tags, d?.tags),
    notes: {
      folders: _mergeFolders(local.notes?.folders, d?.notes?.folders),
      pages: _mergeById(local.notes?.pages, d?.notes?.pages, 'local'),
    },
    ratings: { ...(_isPlain(d?.ratings) ? d.ratings : {}), ...(_isPlain(local.ratings) ? local.ratings : {}) },
  }, now);
}

/** `kelt_last_modified` as stored, in milliseconds; 0 when absent or unreadable. */
export function localStampMs(text) {
  const n = typeof text === 'string' && text.trim() !== '' ? Number(text) : NaN;
  return Number.isFinite(n) && n > 0 ? n : 0;
}

/**
 * A document's `updatedAt` in milliseconds: the store's timestamp, a date, a number or ISO text;
 * 0 when absent (a server time not yet filled in) or unreadable.
 */
export function cloudStampMs(v) {
  let ms = NaN;
  if (v && typeof v.toMillis === 'function') ms = v.toMillis();
  else if (v instanceof Date) ms = v.getTime();
  else if (typeof v === 'number') ms = v;
  else if (typeof v === 'string') ms = Date.parse(v);
  else if (v && typeof v.seconds === 'number') ms = v.seconds * 1000 + Math.floor((v.nanoseconds ?? 0) / 1e6);
  return Number.isFinite(ms) && ms > 0 ? ms : 0;
}

/** True for a remote version older than the last one applied (a zero stamp is never stale). */
export const isStaleRemote = (cloudMs, lastAppliedMs) => cloudMs !== 0 && cloudMs < lastAppliedMs;

/**
 * What the first synchronisation does with the document it read:
 * - `create`: there is none yet; upload local state (the account's first device);
 * - `local`: local data is present and its stamp exceeds the cloud's by more than 1 s; merge
 *   the cloud into local with `firstSyncMerge`, then upload the result at once;
 * - `cloud`: merge the document into local state (`mergeRemote`, settings included).
 * Local data is present with at least one task or note page.
 * @param {{ doc: any, tasks: unknown[], pages: unknown[], localMs: number, cloudMs: number }} o
 * @returns {'create'|'local'|'cloud'}
 */
export function firstSyncPlan({ doc, tasks, pages, localMs, cloudMs }) {
  if (!doc) return 'create';
  const present = _arr(tasks).length > 0 || _arr(pages).length > 0;
  return present && localMs - cloudMs > LOCAL_NEWER_MS ? 'local' : 'cloud';
}

/**
 * Whether local changes still wait for the cloud: an upload is queued or running, or the last
 * local change (of anything uploaded: planner, settings, ratings, streak) came after the moment
 * the last accepted upload took its copy of the state.
 * @param {{ changedAt: number, uploadedAt: number, pending: boolean }} o  times in milliseconds
 */
export function hasUnsyncedChanges({ changedAt, uploadedAt, pending }) {
  return Boolean(pending) || (Number(changedAt) || 0) > (Number(uploadedAt) || 0);
}

/**
 * Ids whose record in `after` differs from the one in `before` (added, or replaced by another
 * copy with other content): what a merge brought in. The echo of this device's own upload is
 * another copy of the same content and does not count.
 * @param {{ id?: unknown }[]} before
 * @param {{ id?: unknown }[]} after
 * @returns {string[]}
 */
export function changedIds(before, after) {
  const was = _byId(_arr(before));
  const differs = (it) => {
    const old = was.get(String(it.id));
    if (old === it) return false;
    if (!old) return true;
    // Every change a person makes stamps the record, so equal stamps are one version.
    if (typeof old.updatedAt === 'string' && typeof it.updatedAt === 'string') return old.updatedAt !== it.updatedAt;
    return JSON.stringify(old) !== JSON.stringify(it);
  };
  return _arr(after).filter((it) => _hasId(it) && differs(it)).map((it) => String(it.id));
}

/**
 * True when a merged list holds a record the cloud's list lacks or holds in another copy (the
 * local one won): the cloud is behind this device.
 * @param {{ id?: unknown }[]} merged
 * @param {{ id?: unknown }[]|null|undefined} cloud
 */
export function aheadOfCloud(merged, cloud) {
  const C = _byId(_arr(cloud));
  return _arr(merged).some((it) => _hasId(it) && C.get(String(it.id)) !== it);
}

// Cloud sync of the signed-in user's planner: one document per user (`users/{uid}`), uploaded
// shortly after each local change, merged item by item when another device's version arrives
// (snapshot listener, with a poll as a safety net), and the first synchronisation after
// sign-in. The rules themselves are pure, in sync-logic.js; this module moves the data.
//
// No user action waits for the store's acknowledgement: the client holds writes while offline,
// and an upload that failed, or that a merge cancelled, is tried again after the merge and at
// each poll while local changes wait.
import { S, save } from '../core/state.js';
import { CFG, applyCloudCFG } from '../core/cfg.js';
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { setApplyingRemote } from '../core/sync-flags.js';
import { safeCallFor } from '../core/global.js';
import { noteCloudTasks } from '../core/undo.js';
import { flushIfPending } from '../notes/editor-save.js';
import { toast } from '../frame/toast.js';
import { acct } from './account-state.js';
import { authLogText } from './account-logic.js';
import { serverTimestamp } from './cloud-store.js';
import * as logic from './sync-logic.js';
import { sync } from './sync-state.js';
import { setSyncState, showSyncedIndicator } from './sync-status.js';

const LOG = '[Sync]';
const _safe = safeCallFor(LOG);

/** Uploads wait this long after the last request, in milliseconds. */
export const SYNC_DELAY_MS = 150;
/** A failed listener is set up again after this long, in milliseconds. */
export const LISTENER_RETRY_MS = 5000;
/** The poll reads the document at most this often, in milliseconds. */
export const POLL_MIN_GAP_MS = 10_000;
export const SYNC_FAILED_TEXT = 'Cloud sync failed — using local data';

/** Store errors that mean the write was refused (not that the network is away). */
const REFUSED = new Set(['permission-denied', 'invalid-argument', 'resource-exhausted', 'failed-precondition', 'unauthenticated', 'out-of-range']);

// Local changes are counted; an accepted upload records the count its copy of the state held.
let _changes = 0;
let _uploaded = 0;
/** Uploads queued or running. */
let _running = 0;
/** Uploads run one after another, each taking its copy of the state when it starts. */
let _chain = Promise.resolve(true);
/** @type {((ok: boolean) => void)|null} settles the caller of a debounced upload */
let _settleTimer = null;
let _listenerRetry = 0;
/** Refusal causes already shown in a toast. */
const _toasted = new Set();

const _isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** The signed-in user's document, or null without a user or store. */
export function userDoc() {
  const uid = acct.user?.uid;
  if (!uid || !acct.db) return null;
  return acct.db.collection('users').doc(uid);
}

function _local() {
  return {
    tasks: S.tasks,
    tags: S.tags,
    notes: S.notes,
    ratings: store.getJSON(KEY.ratings),
    streak: store.getJSON(KEY.streak),
    cfg: CFG,
    email: acct.user?.email ?? null,
  };
}

const _dialogOpen = () => Boolean(document.querySelector('.overlay.open'));
const _settingsOpen = () => S.mode === 'settings';

/** Cancels the pending debounced upload; true when there was one. */
function _cancelTimer() {
  if (!sync.timer) return false;
  clearTimeout(sync.timer);
  sync.timer = null;
  _settleTimer?.(false);
  _settleTimer = null;
  return true;
}

function _uploadFailed(e) {
  const code = String(e?.code ?? '').replace(/^firestore\//, '');
  console.warn(`${LOG} Upload failed: ${authLogText(e)}`);
  setSyncState('offline');
  if (REFUSED.has(code) && !_toasted.has(code)) {
    _toasted.add(code);
    toast(`Cloud sync failed — ${e?.message || code}`, 'err');
  }
}

/** One upload of the whole state, merged into the document (the listed fields replaced whole). */
async function _uploadNow() {
  const ref = userDoc();
  if (!ref) return false;
  const upTo = _changes;
  setSyncState('syncing');
  try {
    await ref.set(logic.userDocData(_local(), serverTimestamp()), { merge: true });
    _uploaded = Math.max(_uploaded, upTo);
    _toasted.clear();
    setSyncState(sync.pendingRemote ? 'pending' : 'idle');
    return true;
  } catch (e) {
    _uploadFailed(e);
    return false;
  }
}

function _queueUpload() {
  _running += 1;
  const run = async () => {
    try {
      return await _uploadNow();
    } finally {
      _running -= 1;
    }
  };
  _chain = _chain.then(run, run);
  // Changes whose own upload a merge cancelled while this one ran go up after it.
  _chain.then((ok) => { if (ok) _retryUnsynced(); });
  return _chain;
}

/** An upload at once or after the short delay; resolves with whether it was accepted. */
function _requestUpload(immediate) {
  _cancelTimer();
  if (immediate) return _queueUpload();
  return new Promise((resolve) => {
    _settleTimer = resolve;
    sync.timer = setTimeout(() => {
      sync.timer = null;
      _settleTimer = null;
      resolve(_queueUpload());
    }, SYNC_DELAY_MS);
  });
}

/**
 * Uploads the state after a local change: after 150 ms of quiet, or at once with `immediate`.
 * Does nothing without a signed-in user and a store.
 * @param {boolean} [immediate]
 * @returns {Promise<boolean>} whether the upload was accepted
 */
export function syncToCloud(immediate = false) {
  if (!userDoc()) return Promise.resolve(false);
  _changes += 1;
  return _requestUpload(immediate === true);
}

/** Whether local changes still wait for the cloud. */
export function _hasUnsyncedChanges() {
  return logic.hasUnsyncedChanges({ changedAt: _changes, uploadedAt: _uploaded, pending: Boolean(sync.timer) || _running > 0 });
}

/** Tries the waiting changes again (after a merge, at a poll). */
function _retryUnsynced() {
  if (userDoc() && !sync.timer && _running === 0 && _changes > _uploaded) _requestUpload(false);
}

/** Puts a merged state in force; the caller holds the applying flag. */
function _adopt(merged) {
  noteCloudTasks(logic.changedIds(S.tasks, merged.tasks));
  S.tasks = merged.tasks;
  S.tags = merged.tags;
  S.notes.folders = merged.notes.folders;
  S.notes.pages = merged.notes.pages;
}

/**
 * A remote document merged into local state: tasks and pages item by item, folders merged, tags,
 * ratings and streak taken whole, settings (unless `settings` is false) over the local ones;
 * then the clean-up, save (neither stamped nor uploaded), render and the tick.
 */
function _mergeIn(d, { settings }) {
  flushIfPending(); // a note typed a moment ago counts before the other device's copy
  setApplyingRemote(true);
  try {
    const merged = logic.mergeRemote(_local(), { ...d, cfg: undefined });
    _adopt(merged);
    if (_isPlain(d.ratings)) store.setJSON(KEY.ratings, d.ratings);
    if (_isPlain(d.streak)) {
      store.setJSON(KEY.streak, d.streak);
      _safe('updateStreakDisplay', Number(d.streak.count) || 0);
    }
    if (settings && _isPlain(d.cfg)) applyCloudCFG(d.cfg);
    save();
    _safe('render');
  } finally {
    setApplyingRemote(false);
  }
  showSyncedIndicator();
}

/**
 * Merges a remote document into local state, unless it is older than the last one applied.
 * @param {any} d  the document's data
 */
export function applyRemoteData(d) {
  if (!_isPlain(d)) return;
  const cloudMs = logic.cloudStampMs(d.updatedAt);
  if (logic.isStaleRemote(cloudMs, sync.lastAppliedCloudTs)) return;
  if (cloudMs) sync.lastAppliedCloudTs = cloudMs;
  sync.pendingRemote = null;
  _cancelTimer(); // it would carry the state from before the merge; the retry below sends it again
  try {
    _mergeIn(d, { settings: !_settingsOpen() });
    setSyncState('idle');
  } catch (e) {
    console.warn(`${LOG} Applying a remote version failed: ${authLogText(e)}`);
  }
  _retryUnsynced();
}

/** A remote version: applied now, or held (dot `pending`) while a dialog is open. */
function _receive(d) {
  if (_dialogOpen()) {
    sync.pendingRemote = d;
    setSyncState('pending');
    return;
  }
  applyRemoteData(d);
}

/** The first synchronisation of a device whose local data is newer: merge first, then upload. */
async function _firstSyncLocal(d) {
  setApplyingRemote(true);
  try {
    const local = _local();
    const merged = logic.firstSyncMerge(local, d);
    _adopt(merged);
    S.tags = merged.tags;
    store.setJSON(KEY.ratings, merged.ratings);
    save();
    _safe('render');
  } finally {
    setApplyingRemote(false);
  }
  _changes += 1;
  return _requestUpload(true);
}

/**
 * The first synchronisation after sign-in and after the network returns. Answers true when it
 * completed, false after a failure (then the state is `offline` and local data stays).
 */
export async function syncFromCloud() {
  const ref = userDoc();
  if (!ref) return undefined;
  setSyncState('syncing');
  try {
    const snap = await ref.get();
    const d = snap.exists ? snap.data() : null;
    const cloudMs = logic.cloudStampMs(d?.updatedAt);
    const plan = logic.firstSyncPlan({
      doc: d, tasks: S.tasks, pages: S.notes?.pages, localMs: logic.localStampMs(store.get(KEY.lastModified)), cloudMs,
    });
    if (plan === 'create' || plan === 'local') {
      _cancelTimer();
      const ok = plan === 'create' ? await _requestUpload(true) : await _firstSyncLocal(d);
      if (!ok) throw Object.assign(new Error('the upload was not accepted'), { code: 'upload' });
    } else {
      if (cloudMs) sync.lastAppliedCloudTs = cloudMs;
      _cancelTimer();
      _mergeIn(d, { settings: true });
      if (acct.user?.email && !d.email) ref.set({ email: acct.user.email }, { merge: true }).catch(() => {});
      // Work this device did while away (kept by the merge) is sent on.
      if (logic.aheadOfCloud(S.tasks, d.tasks) || logic.aheadOfCloud(S.notes.pages, d.notes?.pages)) {
        _changes += 1;
        _requestUpload(false);
      }
    }
    setSyncState('idle');
    return true;
  } catch (e) {
    console.warn(`${LOG} First sync failed: ${authLogText(e)}`);
    setSyncState('offline');
    toast(SYNC_FAILED_TEXT, 'err');
    return false;
  }
}

function _stopListener() {
  clearTimeout(_listenerRetry);
  if (typeof sync.unsub === 'function') {
    try {
      sync.unsub();
    } catch (e) {
      console.warn(`${LOG} Stopping the listener failed: ${authLogText(e)}`);
    }
  }
  sync.unsub = null;
}

/** (Re)starts the real-time listener on the user's document. */
export function setupCloudListener() {
  _stopListener();
  const ref = userDoc();
  if (!ref) return;
  const uid = acct.user.uid;
  sync.unsub = ref.onSnapshot((snap) => {
    if (!snap?.exists || snap.metadata?.hasPendingWrites) return;
    if (acct.user?.uid !== uid) return;
    _receive(snap.data());
  }, (e) => {
    console.warn(`${LOG} Listener failed: ${authLogText(e)}`);
    setSyncState('offline');
    _listenerRetry = setTimeout(() => {
      if (acct.user?.uid === uid) setupCloudListener();
    }, LISTENER_RETRY_MS);
  });
}

/** The poll: reads the document (at most every 10 s, while shown) and applies a newer version. */
export async function _pullCloudIfNeeded() {
  const ref = userDoc();
  if (!ref || document.visibilityState === 'hidden') return;
  const now = Date.now();
  if (now - sync.lastCloudPull < POLL_MIN_GAP_MS) return;
  sync.lastCloudPull = now;
  try {
    const snap = await ref.get();
    if (snap.exists) {
      const d = snap.data();
      if (logic.cloudStampMs(d?.updatedAt) > sync.lastAppliedCloudTs) _receive(d);
    }
  } catch {}
  _retryUnsynced();
}

/** Sign-out or another account: no upload pending, no listener, nothing of the last account's. */
export function stopSync() {
  _cancelTimer();
  _stopListener();
  sync.lastAppliedCloudTs = 0;
  sync.pendingRemote = null;
  _changes = _uploaded = 0;
  _toasted.clear();
  setSyncState('idle');
}

/** The store's clean-up of soft-deleted tasks and pages, on the local state. */
export function _pruneSoftDeleted() {
  const pruned = logic._pruneSoftDeleted({ tasks: S.tasks, notes: S.notes });
  S.tasks = pruned.tasks;
  S.notes.pages = pruned.notes.pages;
}

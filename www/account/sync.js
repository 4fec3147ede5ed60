// Cloud sync of the signed-in user's planner: one document per user (`users/{uid}`). Every upload
// is a transaction: it reads the cloud's version, merges this device's state into it against the
// device's base (sync-merge.js) and writes the result, retried by the client when another write
// came first. Remote versions (snapshot listener, with a poll as a safety net) are merged the same
// way. The steps themselves are in sync-engine.js; this module drives them and moves the data.
//
// Nothing is handed to the client to hold while offline: an upload that cannot run (offline, or
// the transaction failed) leaves the changes marked unsynced, and they go up when the network
// returns, at the next poll and after the next remote version.
import { S, save } from '../core/state.js';
import { CFG, applyCloudCFG } from '../core/cfg.js';
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { setApplyingRemote } from '../core/sync-flags.js';
import { noteCloudTasks } from '../core/undo.js';
import { flushIfPending } from '../notes/editor-save.js';
import { toast } from '../frame/toast.js';
import { render } from '../frame/render.js';
import { updateStreakDisplay } from '../progress/streak-widget.js';
import { acct } from './account-state.js';
import { authLogText } from './account-logic.js';
import { serverTimestamp } from './cloud-store.js';
import * as logic from './sync-logic.js';
import { canonical } from './sync-merge.js';
import { createSyncEngine } from './sync-engine.js';
import { sync } from './sync-state.js';
import { setSyncState, showSyncedIndicator } from './sync-status.js';

const LOG = '[Sync]';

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
/** Which side a conflict without stamps goes to in the next upload (the first sync's choice). */
let _prefer = 'cloud';
/** A cloud version's settings were left unapplied (the panel was open): the poll applies them. */
let _settingsHeld = false;

const _isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const _offline = () => globalThis.navigator?.onLine === false;

/** Runs a view's step after remote data was applied; a failure there is logged, never thrown into sync. */
function _guarded(what, fn) {
  try {
    fn();
  } catch (e) {
    console.warn(`${LOG} Updating ${what} failed: ${authLogText(e)}`);
  }
}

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
  };
}

const _same = (a, b) => canonical(a ?? null) === canonical(b ?? null);

/** Puts a merged state in force (the caller holds the applying flag). */
function _writeLocal(st, { settings }) {
  noteCloudTasks(logic.changedIds(S.tasks, st.tasks));
  S.tasks = st.tasks;
  S.tags = st.tags;
  S.notes.folders = st.notes.folders;
  S.notes.pages = st.notes.pages;
  if (!_same(store.getJSON(KEY.ratings), st.ratings)) store.setJSON(KEY.ratings, st.ratings);
  if (st.streak && !_same(store.getJSON(KEY.streak), st.streak)) {
    store.setJSON(KEY.streak, st.streak);
    _guarded('the streak display', () => updateStreakDisplay(Number(st.streak.count) || 0));
  }
  if (settings && !_same({ ...CFG, ...st.cfg }, { ...CFG })) applyCloudCFG(st.cfg);
}

const _engine = createSyncEngine({
  readLocal: _local,
  writeLocal: _writeLocal,
  getJSON: (k) => store.getJSON(k),
  setJSON: (k, v) => (v === null ? store.remove(k) : store.setJSON(k, v)),
  now: () => Date.now(),
});

const _dialogOpen = () => Boolean(document.querySelector('.overlay.open'));
const _settingsOpen = () => S.mode === 'settings';

/** Runs `fn` with remote data being applied: then save (neither stamped nor uploaded) and render. */
function _applying(fn) {
  flushIfPending(); // a note typed a moment ago counts before the other device's copy
  setApplyingRemote(true);
  try {
    const out = fn();
    save();
    _guarded('the redraw', () => render());
    return out;
  } finally {
    setApplyingRemote(false);
  }
}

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

/**
 * One upload as a transaction: the cloud's version read, this device's state merged into it, the
 * result written over it; then the result is put in force here.
 */
async function _uploadNow() {
  const ref = userDoc();
  if (!ref) return false;
  const uid = acct.user.uid;
  if (_offline()) {
    setSyncState('offline');
    return false;
  }
  const upTo = _changes;
  setSyncState('syncing');
  try {
    let attempt = null;
    await acct.db.runTransaction(async (tx) => {
      const snap = await tx.get(ref);
      if (acct.user?.uid !== uid) throw Object.assign(new Error('the account changed'), { code: 'cancelled' });
      const doc = snap.exists ? snap.data() : null;
      attempt = _engine.prepareUpload(uid, doc, { serverNow: serverTimestamp(), email: acct.user?.email ?? null, prefer: _prefer });
      const data = logic.withoutUndefined(attempt.write);
      // An update replaces each field whole (a merged set would keep map entries this write dropped).
      if (doc) tx.update(ref, data);
      else tx.set(ref, data);
    });
    if (acct.user?.uid !== uid) return false;
    const settings = !_settingsOpen();
    _applying(() => attempt.commit({ settings }));
    _settingsHeld = !settings;
    _prefer = 'cloud';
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
  // Changes made while this one ran go up after it.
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
 * The change is stamped at once (tags, folders, ratings, settings, streak). Does nothing without
 * a signed-in user and a store.
 * @param {boolean} [immediate]
 * @returns {Promise<boolean>} whether the upload was accepted
 */
export function syncToCloud(immediate = false) {
  if (!userDoc()) return Promise.resolve(false);
  _changes += 1;
  try {
    _engine.observe();
  } catch (e) {
    console.warn(`${LOG} Noting a change failed: ${authLogText(e)}`);
  }
  return _requestUpload(immediate === true);
}

/** Whether local changes still wait for the cloud. */
export function _hasUnsyncedChanges() {
  return logic.hasUnsyncedChanges({ changedAt: _changes, uploadedAt: _uploaded, pending: Boolean(sync.timer) || _running > 0 });
}

/** Tries the waiting changes again (after a merge, at a poll, when the network returns). */
function _retryUnsynced() {
  if (userDoc() && !sync.timer && _running === 0 && _changes > _uploaded) _requestUpload(false);
}

/** Marks the state as ahead of the cloud and sends it. */
function _sendAhead() {
  _changes += 1;
  return _requestUpload(false);
}

/**
 * Merges a remote version into local state (settings unless `settings` is false); answers whether
 * this device holds what the cloud lacks.
 */
function _mergeIn(d, { settings, prefer = 'cloud' }) {
  const uid = acct.user.uid;
  const ahead = _applying(() => _engine.applyRemote(uid, d, { settings, prefer }));
  _settingsHeld = !settings;
  showSyncedIndicator();
  return ahead;
}

/**
 * Merges a remote document into local state, unless it is older than the last one applied.
 * @param {any} d  the document's data
 */
export function applyRemoteData(d) {
  if (!_isPlain(d) || !acct.user) return;
  const cloudMs = logic.cloudStampMs(d.updatedAt);
  if (logic.isStaleRemote(cloudMs, sync.lastAppliedCloudTs)) return;
  if (cloudMs) sync.lastAppliedCloudTs = cloudMs;
  sync.pendingRemote = null;
  _cancelTimer(); // it would carry the state from before the merge; sent again below
  let ahead = false;
  try {
    ahead = _mergeIn(d, { settings: !_settingsOpen() });
    setSyncState('idle');
  } catch (e) {
    console.warn(`${LOG} Applying a remote version failed: ${authLogText(e)}`);
  }
  if (ahead) _sendAhead();
  else _retryUnsynced();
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

/**
 * The first synchronisation after sign-in and after the network returns. Answers true when it
 * completed, false after a failure (then the state is `offline` and local data stays).
 */
export async function syncFromCloud() {
  const ref = userDoc();
  if (!ref) return undefined;
  const uid = acct.user.uid;
  setSyncState('syncing');
  try {
    const snap = await ref.get();
    const d = snap.exists ? snap.data() : null;
    const cloudMs = logic.cloudStampMs(d?.updatedAt);
    const plan = logic.firstSyncPlan({
      doc: d, tasks: S.tasks, pages: S.notes?.pages, localMs: logic.localStampMs(store.get(KEY.lastModified)), cloudMs,
    });
    _cancelTimer();
    let ok = true;
    if (plan === 'create') {
      _changes += 1;
      ok = await _requestUpload(true);
    } else {
      if (cloudMs) sync.lastAppliedCloudTs = Math.max(sync.lastAppliedCloudTs, cloudMs);
      // Without a base, conflicts this device cannot date go to the newer side.
      const prefer = plan === 'local' && !_engine.hasBase(uid) ? 'local' : 'cloud';
      const ahead = _mergeIn(d, { settings: true, prefer });
      if (acct.user?.email && !d.email) ref.set({ email: acct.user.email }, { merge: true }).catch(() => {});
      // Work this device did while away (kept by the merge) goes up now.
      if (ahead || _changes > _uploaded) {
        _prefer = prefer;
        _changes += 1;
        ok = await _requestUpload(true);
      }
    }
    if (!ok) throw Object.assign(new Error('the upload was not accepted'), { code: 'upload' });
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

/**
 * The poll: reads the document (at most every 10 s, while shown) and applies a newer version, or
 * the same one when its settings waited for the settings panel to close.
 */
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
      const newer = logic.cloudStampMs(d?.updatedAt) > sync.lastAppliedCloudTs;
      if (newer || (_settingsHeld && !_settingsOpen())) _receive(d);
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
  _prefer = 'cloud';
  _settingsHeld = false;
  _toasted.clear();
  setSyncState('idle');
}

/**
 * Another account's data is about to replace the plan: the base and the sync record of this one
 * are forgotten, so nothing here counts as deleted or changed against the next account.
 */
export function forgetSyncBase() {
  _engine.forget();
}

/**
 * The clean-up of soft-deleted tasks and pages. Deletion marks leave the cloud only after the
 * cloud held them for the keep period (by its own clock), and this device drops its copy when the
 * next cloud version no longer has it; so here nothing is removed by this device's clock.
 */
export function _pruneSoftDeleted() {
  return false;
}

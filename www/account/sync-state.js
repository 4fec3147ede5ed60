// Cloud sync's module state. The page reaches each field under its global name (`_syncTimer`,
// `_syncUnsub`, `_lastAppliedCloudTs`, `_pendingRemoteUpdate`, `_syncState`, `_lastCloudPull`).

/** @typedef {'idle'|'syncing'|'offline'|'pending'} SyncState */

export const sync = {
  /** @type {ReturnType<typeof setTimeout>|null} the pending debounced upload */
  timer: null,
  /** @type {(() => void)|null} stops the snapshot listener */
  unsub: null,
  /** `updatedAt` in milliseconds of the last cloud version applied */
  lastAppliedCloudTs: 0,
  /** @type {any} the latest remote document that arrived while a dialog was open */
  pendingRemote: null,
  /** @type {SyncState} */
  state: 'idle',
  /** time of the last poll, in milliseconds */
  lastCloudPull: 0,
};

/** Global name → field of `sync`. */
export const SYNC_GLOBALS = Object.freeze({
  _syncTimer: 'timer',
  _syncUnsub: 'unsub',
  _lastAppliedCloudTs: 'lastAppliedCloudTs',
  _pendingRemoteUpdate: 'pendingRemote',
  _syncState: 'state',
  _lastCloudPull: 'lastCloudPull',
});

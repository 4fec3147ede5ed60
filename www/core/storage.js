// The one way to the application's stored `kelt_` keys.
//
// Inside the desktop shell they live in the shell's file store, because the web view's local
// storage refuses more than about 5 MB and a long-kept plan grows past that. The stored values
// arrive with the bridge before the page's first read; reads come from memory; a write goes to
// memory at once and on to the shell, which puts it on disk off the page's thread. A write the
// disk refuses (full, read-only) shows one error toast while the fault lasts, and the next write
// that lands stores again every value the fault held back. On the first start with the file
// store, the keys found only in local storage are copied into it once; local storage is left as
// it was (an older version still reads it) and is no longer read.
//
// In a plain browser the keys stay in local storage. A write it refuses (quota full, storage
// unavailable) shows the same error toast once; the caller's state in memory survives, and the
// next write it accepts is followed by every value held back.
//
// The three integration tokens are never stored here (tokens.js keeps them).
import { KEY_PREFIX, isStorableKey as _storable } from './storage-keys.js';
import { safeCall } from './global.js';
import { afterPaint } from './dom.js';

/** The error toast of a write the disk refused. */
export const STORE_FAULT_MSG = "Couldn't save your changes — the disk may be full or read-only";
/** The toast once every held-back value is stored again. */
export const STORE_RECOVERED_MSG = 'Your changes are saved again';

const _ls = () => globalThis.localStorage;

/** @type {{ take: Function, set: Function, remove: Function, import: Function } | null | undefined} */
let _shell; // the shell's file store; null in a plain browser; undefined until first use
/** @type {Map<string, string>} the stored values (desktop) */
const _mem = new Map();
/** Keys whose latest write was refused → the number of that write. */
const _refused = new Map();
/** Plain browser: the values local storage refused (undefined: a removal), by key. */
const _heldBack = new Map();
/** Desktop: writes handed to the shell and not yet answered. */
const _inFlight = new Set();
let _writeNo = 0;
let _faultShown = false;
let _catchingUp = false;
/** Desktop: at most this long after `setJSONSoon` its text is made and handed to the shell. */
export const WRITE_WITHIN_MS = 200;
/** Desktop: keys whose JSON text is still to be made → what makes their value. */
const _soon = new Map();
let _soonPlanned = false;

/** True inside the desktop shell (its file store), decided once, before the first read or write. */
function _inShell() {
  if (_shell === undefined) _open();
  return _shell !== null;
}

function _open() {
  const store = globalThis.__KELTO__?.store;
  _shell = store && typeof store.take === 'function' ? store : null;
  if (!_shell) return;
  const data = _shell.take() ?? {};
  for (const [k, v] of Object.entries(data.values ?? {})) if (typeof v === 'string') _mem.set(k, v);
  if (data.fresh) _importLocalStorage();
  // Whatever waits for its text goes to the shell when the page is hidden or left, and before the
  // shell quits (it calls this and waits for the answer).
  globalThis.addEventListener?.('pagehide', flushSoon);
  globalThis.document?.addEventListener('visibilitychange', () => { if (document.hidden) flushSoon(); });
  globalThis.__keltoBeforeQuit = () => {
    flushSoon();
    return whenStored();
  };
}

/** First start with the file store: the keys kept so far in local storage are copied over once. */
function _importLocalStorage() {
  /** @type {Record<string, string>} */
  const entries = {};
  try {
    const ls = _ls();
    for (let i = 0; i < ls.length; i++) {
      const k = ls.key(i);
      if (!_storable(k) || _mem.has(k)) continue;
      const v = ls.getItem(k);
      if (v !== null) entries[k] = v;
    }
  } catch {}
  const moved = Object.keys(entries);
  for (const k of moved) _mem.set(k, entries[k]);
  const no = ++_writeNo;
  _send(() => _shell.import(entries))
    .then(
      () => { if (moved.length) console.info(`[Storage] ${moved.length} keys moved from local storage to the file store`); },
      (e) => { for (const k of moved) _wasRefused(k, no, e); });
}

/** Calls the shell now; a throw becomes a rejection. */
function _send(fn) {
  try {
    return Promise.resolve(fn());
  } catch (e) {
    return Promise.reject(e);
  }
}

/** Hands the current value of `key` (or its removal) to the shell; settles when that is on disk. */
function _writeThrough(key) {
  const no = ++_writeNo;
  const text = _mem.get(key);
  const done = _send(() => (text === undefined ? _shell.remove(key) : _shell.set(key, text)))
    .then(() => _landed(key, no), (e) => _wasRefused(key, no, e));
  _inFlight.add(done);
  done.finally(() => _inFlight.delete(done));
  return done;
}

/** Plain browser: writes `text` (undefined removes); true when local storage took it. */
function _lsWrite(key, text) {
  const no = ++_writeNo;
  try {
    if (text === undefined) _ls().removeItem(key);
    else _ls().setItem(key, text);
  } catch (e) {
    _heldBack.set(key, text);
    _wasRefused(key, no, e);
    return false;
  }
  _heldBack.delete(key);
  _landed(key, no);
  return true;
}

/** Settles once every write made so far has landed or failed (at once in a plain browser). */
export function whenStored() {
  flushSoon();
  return Promise.allSettled([..._inFlight]).then(() => undefined);
}

/**
 * Stores the JSON of what `make()` returns. Inside the shell the text is made once the page is idle,
 * at most WRITE_WITHIN_MS later, and at once when the key is read, the page is hidden or left, or the
 * shell quits: the interaction that changed a large plan does not wait for its text. In a plain
 * browser it is stored at once. True when accepted.
 * @param {string} key
 * @param {() => unknown} make  called when the text is made: the value as it is then
 */
export function setJSONSoon(key, make) {
  if (!_inShell() || !_storable(key)) return setJSON(key, make());
  _soon.set(key, make);
  if (_soonPlanned) return true;
  _soonPlanned = true;
  const run = () => {
    if (!_soonPlanned) return;
    _soonPlanned = false;
    flushSoon();
  };
  if (globalThis.requestIdleCallback) {
    requestIdleCallback(run, { timeout: WRITE_WITHIN_MS });
  } else {
    // Without idle callbacks: just after the next frame is drawn, and at the latest within the bound.
    afterPaint(run);
    setTimeout(run, WRITE_WITHIN_MS);
  }
  return true;
}

/** Makes and hands over now every value `setJSONSoon` left waiting. */
export function flushSoon() {
  for (const key of [..._soon.keys()]) _flushKey(key);
}

function _flushKey(key) {
  const make = _soon.get(key);
  if (!make) return;
  _soon.delete(key);
  if (!setJSON(key, make())) console.error(`[Storage] ${key} could not be stored as JSON`);
}

function _wasRefused(key, no, e) {
  if ((_refused.get(key) ?? 0) < no) _refused.set(key, no);
  if (_faultShown) return;
  _faultShown = true;
  console.error(`[Storage] ${key} was not stored: ${e?.message ?? e}`);
  safeCall('toast', STORE_FAULT_MSG, 'err');
}

function _landed(key, no) {
  if ((_refused.get(key) ?? Infinity) <= no) _refused.delete(key);
  if (_refused.size === 0) {
    if (_faultShown) {
      _faultShown = false;
      console.info('[Storage] every change is stored again');
      safeCall('toast', STORE_RECOVERED_MSG, 'success');
    }
    return;
  }
  // The disk takes writes again: store every value the fault held back (whole values, so the
  // latest state of each key lands).
  if (_catchingUp) return;
  _catchingUp = true;
  if (_inShell()) {
    Promise.all([..._refused.keys()].map(_writeThrough)).finally(() => { _catchingUp = false; });
    return;
  }
  try {
    for (const [k, text] of [..._heldBack]) if (!_lsWrite(k, text)) break;
  } finally {
    _catchingUp = false;
  }
}

/** The stored text of a key; null when absent or unreadable. */
export function get(key) {
  if (_inShell()) {
    _flushKey(key);
    return _mem.get(key) ?? null;
  }
  try {
    return _ls().getItem(key);
  } catch {
    return null;
  }
}

/**
 * Stores text under a key; true when accepted, false when the write failed (plain browser) or the
 * key cannot be stored (a token, or not an application key, inside the shell).
 */
export function set(key, value) {
  try {
    const text = String(value);
    if (!_inShell()) return _lsWrite(key, text);
    if (!_storable(key)) return false;
    _soon.delete(key);
    _mem.set(key, text);
    _writeThrough(key);
    return true;
  } catch {
    return false;
  }
}

/** Removes a key; false when that failed. */
export function remove(key) {
  try {
    if (!_inShell()) return _lsWrite(key, undefined);
    if (!_storable(key)) return true; // never stored here
    _soon.delete(key);
    _mem.delete(key);
    _writeThrough(key);
    return true;
  } catch {
    return false;
  }
}

/** The parsed JSON of a key; `fallback` when absent, unreadable or not JSON. */
export function getJSON(key, fallback = null) {
  const raw = get(key);
  if (raw === null) return fallback;
  try {
    return JSON.parse(raw);
  } catch {
    return fallback;
  }
}

/** Stores a value as JSON text (no indentation); false when it could not be written. */
export function setJSON(key, value) {
  let text;
  try {
    text = JSON.stringify(value);
  } catch {
    return false;
  }
  return text === undefined ? false : set(key, text);
}

/** Every stored key that begins with `prefix` (default: every key of the application). */
export function keys(prefix = KEY_PREFIX) {
  if (_inShell()) return [...new Set([..._mem.keys(), ..._soon.keys()])].filter((k) => k.startsWith(prefix));
  const out = [];
  try {
    const ls = _ls();
    for (let i = 0; i < ls.length; i++) {
      const k = ls.key(i);
      if (k !== null && k.startsWith(prefix)) out.push(k);
    }
  } catch {}
  return out;
}

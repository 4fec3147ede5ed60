// The one way to local storage. Failures (storage full, unavailable, refused) are swallowed:
// the caller's state in memory survives, and its next write simply tries again.
import { KEY_PREFIX } from './storage-keys.js';

const _ls = () => globalThis.localStorage;

/** The stored text of a key; null when absent or unreadable. */
export function get(key) {
  try {
    return _ls().getItem(key);
  } catch {
    return null;
  }
}

/** Stores text under a key; false when the write failed. */
export function set(key, value) {
  try {
    _ls().setItem(key, String(value));
    return true;
  } catch {
    return false;
  }
}

/** Removes a key; false when that failed. */
export function remove(key) {
  try {
    _ls().removeItem(key);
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

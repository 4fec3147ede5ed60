// Stored documents that cannot be read are never silently overwritten: before the page starts over
// with defaults, the unreadable text is copied aside under `<key>_unreadable`.
import * as store from './storage.js';

/** The key that keeps the unreadable text of `key`. */
export const unreadableKey = (key) => `${key}_unreadable`;

/**
 * Copies text that could not be read aside; a copy of the same text already there is left alone.
 * @returns {boolean} false when the copy could not be written
 */
export function keepUnreadable(key, text) {
  const aside = unreadableKey(key);
  if (store.get(aside) === text) return true;
  return store.set(aside, text);
}

/**
 * The parsed document of `key` when it is JSON and `valid` accepts it; otherwise `fallback`, with
 * the text copied aside and one log line. An absent key is simply the fallback.
 * @template T
 * @param {string} key
 * @param {(doc: unknown) => boolean} valid
 * @param {T} fallback
 * @param {string} area  log prefix, e.g. "[Settings]"
 * @returns {unknown | T}
 */
export function readStoredDoc(key, valid, fallback, area) {
  const raw = store.get(key);
  if (raw === null) return fallback;
  let doc;
  try {
    doc = JSON.parse(raw);
  } catch {
    doc = undefined;
  }
  if (doc !== undefined && valid(doc)) return doc;
  const kept = keepUnreadable(key, raw);
  console.warn(`${area} stored ${key} is unreadable; defaults in force${kept ? `, a copy is kept as ${unreadableKey(key)}` : ''}`);
  return fallback;
}

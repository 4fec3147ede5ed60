// The planner file: every stored `kelt_` key (never a token) as its stored text, in the format the
// shell's daily backups use too, so a backup restores like an export.
import { isStorableKey as plannerKey } from './storage-keys.js';

export const PLANNER_FORMAT = 'kelto-planner';
/** Files larger than this are not read (a long-kept plan is a few megabytes). */
export const PLANNER_FILE_MAX = 64 * 1024 * 1024;

/**
 * The file's text for stored values.
 * @param {Record<string, string>} values key → stored text
 * @param {Date} created
 */
export function plannerDocument(values, created) {
  /** @type {Record<string, string>} */
  const keys = {};
  for (const k of Object.keys(values).sort()) if (plannerKey(k) && typeof values[k] === 'string') keys[k] = values[k];
  return JSON.stringify({ format: PLANNER_FORMAT, version: 1, created: created.toISOString(), keys });
}

/**
 * Reads a planner file. Keys that are not application keys (or are tokens) are left out; the file
 * must hold the planner itself.
 * @param {string} text
 * @returns {{ created: Date | null, values: Record<string, string> }}
 * @throws {Error} when the text is not a planner file
 */
export function parsePlannerFile(text) {
  let doc;
  try {
    doc = JSON.parse(text);
  } catch {
    throw new Error('not JSON');
  }
  if (!doc || typeof doc !== 'object' || doc.format !== PLANNER_FORMAT) throw new Error('not a planner file');
  if (!doc.keys || typeof doc.keys !== 'object' || Array.isArray(doc.keys)) throw new Error('no stored keys');
  /** @type {Record<string, string>} */
  const values = {};
  for (const [k, v] of Object.entries(doc.keys)) if (plannerKey(k) && typeof v === 'string') values[k] = v;
  if (typeof values.kelt_v2 !== 'string') throw new Error('no planner data');
  const created = typeof doc.created === 'string' ? new Date(doc.created) : null;
  return { created: created && !Number.isNaN(created.getTime()) ? created : null, values };
}

/** The name offered for an export made on `date` (local calendar date). */
export function exportFileName(date) {
  const p = (n) => String(n).padStart(2, '0');
  return `kelto-planner-${date.getFullYear()}-${p(date.getMonth() + 1)}-${p(date.getDate())}.json`;
}

/** The file's date as the confirmation names it: "Tuesday, December 15, 2026". */
export function fileDateText(created) {
  if (!created) return 'an unknown date';
  return created.toLocaleDateString('en-US', { weekday: 'long', month: 'long', day: 'numeric', year: 'numeric' });
}

// The user's settings (`CFG`) and the settings document `kelt_cfg`.
import { safeCallFor } from './global.js';
import { KEY } from './storage-keys.js';
import * as store from './storage.js';
import { readStoredDoc } from './unreadable.js';
import { setHStart, setHEnd } from './timeline.js';
import { _isSignedIn, isApplyingRemote } from './sync-flags.js';

/** @typedef {import('./types.js').Settings} Settings */

/** The defaults of every settings field (never changed; `CFG` starts as a copy). */
export const CFG_DEFAULTS = Object.freeze({
  themeId: 'kelt',
  fontId: 'instrument',
  startView: 'week',
  timeFormat: '12h',
  dayStart: 6,
  dayEnd: 23,
  defaultDuration: 30,
  autoBreak: false,
  longBreakEvery: 4,
  confetti: true,
  sounds: true,
  notifications: false,
  taskReminders: true,
  notifTaskLead: 10,
  notifMorning: true,
  notifMorningTime: '08:00',
  notifMotivation: true,
  ambient: 'none',
  pomo: Object.freeze({ work: 25, short: 5, long: 15 }),
  lightMode: false,
  grainOpacity: 0,
  cardStyle: 'e1',
  personality: 'pip',
  workStart: 9,
  workEnd: 17,
  workDays: Object.freeze([1, 2, 3, 4, 5]),
});

const _fresh = () => JSON.parse(JSON.stringify(CFG_DEFAULTS));

/** @type {Settings} The settings in force; one object for the life of the page. */
export const CFG = _fresh();

const POMO_FIELDS = ['work', 'short', 'long'];
const NON_EMPTY_ONLY = new Set(['themeId', 'startView']);

function _isObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

/** A stored number as a number (numeric text too); undefined when it is none. */
function _num(v) {
  const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
  return typeof n === 'number' && Number.isFinite(n) ? n : undefined;
}

/**
 * A stored field value in the type of its default, or undefined when it has another type (a
 * damaged document or another version must not put text where the timeline expects hours).
 */
function _typed(k, v) {
  const def = CFG_DEFAULTS[k];
  if (typeof def === 'number') return _num(v);
  if (k === 'workDays') {
    return Array.isArray(v) && v.every((d) => Number.isInteger(d) && d >= 0 && d <= 6) ? v : undefined;
  }
  return typeof v === typeof def ? v : undefined;
}

/** Copies the settings of a stored document onto `CFG` (fields of the table only, in their types). */
function _mergeStored(stored) {
  for (const k of Object.keys(CFG_DEFAULTS)) {
    if (!(k in stored)) continue;
    const v = stored[k];
    if (k === 'pomo') {
      if (!_isObject(v)) continue;
      for (const f of POMO_FIELDS) {
        const n = _num(v[f]);
        if (n !== undefined && n > 0) CFG.pomo[f] = n;
      }
      continue;
    }
    const typed = _typed(k, v);
    if (typed === undefined) continue;
    if (NON_EMPTY_ONLY.has(k) && !typed) continue;
    CFG[k] = typed;
  }
}

function _syncTimeline() {
  const start = CFG.dayStart ?? 6;
  setHStart(start);
  // A stored end at or before the start (e.g. from another device) would leave no grid at all.
  setHEnd(Math.max(start + 1, CFG.dayEnd ?? 23));
}

const _guarded = safeCallFor('[Settings]');

/** Fills `CFG` from `kelt_cfg` (defaults for what is missing or unreadable) and applies it. */
export function loadCFG() {
  Object.assign(CFG, _fresh());
  const stored = readStoredDoc(KEY.cfg, _isObject, null, '[Settings]');
  if (stored) _mergeStored(stored);
  _syncTimeline();
  _guarded('applyTheme', CFG.themeId);
  _guarded('applyFont', CFG.fontId);
  _guarded('applyGrain', CFG.grainOpacity);
}

/**
 * Settings from another device: its fields over `CFG` (each in its type; fields it lacks stay),
 * stored, the day range and the look applied again. No upload: this is not a local change.
 * @param {Record<string, unknown>} doc
 */
export function applyCloudCFG(doc) {
  if (!_isObject(doc)) return;
  _mergeStored(doc);
  store.setJSON(KEY.cfg, CFG);
  _syncTimeline();
  _guarded('applyTheme', CFG.themeId);
  _guarded('applyFont', CFG.fontId);
  _guarded('applyGrain', CFG.grainOpacity);
}

/** Stores `CFG`, then starts what follows a settings change (upload when signed in, reminders). */
export function saveCFG() {
  store.setJSON(KEY.cfg, CFG);
  _syncTimeline();
  if (_isSignedIn() && !isApplyingRemote()) _guarded('syncToCloud');
  _guarded('scheduleNotifRebuild');
}

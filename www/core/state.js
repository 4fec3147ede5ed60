// The application state `S` and the state document `kelt_v2`: load, save and new tasks.
import { has, safeCallFor } from './global.js';
import { KEY } from './storage-keys.js';
import * as store from './storage.js';
import { uid } from './text.js';
import { keepUnreadable } from './unreadable.js';
import { _isSignedIn, isApplyingRemote } from './sync-flags.js';

/** @typedef {import('./types.js').Task} Task */
/** @typedef {import('./types.js').Tag} Tag */
/** @typedef {import('./types.js').AppState} AppState */
/** @typedef {import('./types.js').RecRule} RecRule */

/** Version of the planner page (independent of the shell's). */
export const APP_VERSION = 'v2.9.57';

/** Tags of a planner whose stored document has none. */
export const DEFAULT_TAGS = Object.freeze([
  Object.freeze({ id: 'tg-work', name: 'Work', color: '#2e4d7a' }),
  Object.freeze({ id: 'tg-personal', name: 'Personal', color: '#4d6b47' }),
  Object.freeze({ id: 'tg-health', name: 'Health', color: '#7a5c2a' }),
  Object.freeze({ id: 'tg-urgent', name: 'Urgent', color: '#7a3232' }),
  Object.freeze({ id: 'tg-creative', name: 'Creative', color: '#2a6070' }),
]);

const _defaultTags = () => DEFAULT_TAGS.map((t) => ({ ...t }));
const _narrow = () => typeof globalThis.innerWidth === 'number' && globalThis.innerWidth <= 768;

/** @type {AppState} The application state; one object for the life of the page. */
export const S = {
  view: _narrow() ? 'day' : 'week',
  cur: new Date(),
  tasks: [],
  tags: [],
  editId: null,
  editLinkedNote: null,
  selTags: [],
  selRecur: 'none',
  selWds: [],
  ctxId: null,
  ctxDate: null,
  pomo: {
    mode: 'work',
    durations: { work: 1500, short: 300, long: 900 },
    left: 1500,
    running: false,
    interval: null,
    sessions: 0,
  },
  mode: 'planner',
  notes: { folders: [], pages: [] },
  activeNoteId: null,
  activeFolderId: null,
  _noteViewRead: false,
  notesFocusMode: false,
  notesSidebarOpen: true,
};

// Text of a state document that could not be read and whose copy could not be written yet;
// every save tries the copy again.
let _unsavedBackup = null;

const _isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** The stored document when it has the expected shape; null otherwise. */
function _readable(doc) {
  if (!_isObject(doc)) return null;
  if (doc.tasks !== undefined && !Array.isArray(doc.tasks)) return null;
  if (doc.tags !== undefined && !Array.isArray(doc.tags)) return null;
  if (doc.notes !== undefined && doc.notes !== null && !_isObject(doc.notes)) return null;
  return doc;
}

/** Copies unreadable state text aside under `kelt_v2_unreadable`, so the next save cannot destroy it. */
const _backupUnreadable = (text) => keepUnreadable(KEY.v2, text);

/** Fills `S.tasks`, `S.tags` and `S.notes` from `kelt_v2`; defaults when absent or unreadable. */
export function load() {
  const raw = store.get(KEY.v2);
  let doc = null;
  if (raw !== null) {
    try {
      doc = _readable(JSON.parse(raw));
    } catch {
      doc = null;
    }
    if (!doc) {
      const kept = _backupUnreadable(raw);
      _unsavedBackup = kept ? null : raw;
      console.warn(kept
        ? `[State] stored planner data (${KEY.v2}) is unreadable; starting empty, a copy is kept as ${KEY.v2Unreadable}`
        : `[State] stored planner data (${KEY.v2}) is unreadable; starting empty, its copy to ${KEY.v2Unreadable} failed and is retried on save`);
    }
  }
  if (doc) {
    S.tasks = doc.tasks ?? [];
    S.tags = doc.tags ?? _defaultTags();
    if (doc.notes) {
      S.notes.folders = Array.isArray(doc.notes.folders) ? doc.notes.folders : [];
      S.notes.pages = Array.isArray(doc.notes.pages) ? doc.notes.pages : [];
    }
  } else {
    S.tasks = [];
    S.tags = _defaultTags();
  }
}

const _guarded = safeCallFor('[State]');

/**
 * Persists tasks, tags and notes, then starts what follows a change: the planner re-render mark
 * (outside planner mode), the cloud upload when signed in, and the reminder rebuild.
 * @param {{ immediate?: boolean }} [opts] immediate: upload at once instead of after the short delay
 */
export function save(opts = {}) {
  if (_unsavedBackup !== null && _backupUnreadable(_unsavedBackup)) _unsavedBackup = null;
  // The plan's text is made just after this interaction is drawn (a large plan takes tens of ms).
  const written = store.setJSONSoon(KEY.v2, () => ({ tasks: S.tasks, tags: S.tags, notes: S.notes }));
  if (written && !isApplyingRemote()) store.set(KEY.lastModified, String(Date.now()));

  if (S.mode !== 'planner') {
    if (has('markPlannerDirty')) _guarded('markPlannerDirty');
    else if ('_plannerDirty' in globalThis) globalThis._plannerDirty = true;
  }
  if (_isSignedIn() && !isApplyingRemote()) {
    if (opts?.immediate) _guarded('syncToCloud', true);
    else _guarded('syncToCloud');
  }
  _guarded('scheduleNotifRebuild');
}

/**
 * A new task with a fresh id.
 * @param {string} title
 * @param {string} [desc]
 * @param {string|null} [date] YYYY-MM-DD
 * @param {string|null} [startTime] HH:MM
 * @param {number} [duration] minutes
 * @param {string[]} [tags] tag ids
 * @param {RecRule} [rec]
 * @returns {Task}
 */
export function mk(title, desc, date, startTime, duration, tags, rec) {
  const now = new Date().toISOString();
  return {
    id: uid(),
    title,
    desc,
    date,
    startTime,
    duration,
    tags: tags ?? [],
    rec,
    completed: false,
    actualMinutes: null,
    createdAt: now,
    updatedAt: now,
  };
}

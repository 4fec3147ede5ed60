// "Export planner…" and "Restore from file…": the whole planner (every stored key but the tokens)
// as one file, and back. Inside the desktop shell the export goes through its save dialog and a
// restore first has the shell back up the planner as it is, so the restore itself can be undone
// from that backup; in a plain browser the export is a download. Both read a file through the
// page's file picker, and nothing is replaced before the user confirms the file's date.
import { create } from '../core/dom.js';
import { safeCall, safeCallFor } from '../core/global.js';
import { S, load, save } from '../core/state.js';
import { loadCFG } from '../core/cfg.js';
import { _clearUndo } from '../core/undo.js';
import * as store from '../core/storage.js';
import { plannerDocument, parsePlannerFile, exportFileName, fileDateText, PLANNER_FILE_MAX } from '../core/planner-file.js';
import { plannerOverlay } from '../planner/planner-overlay.js';
import { reloadKeys } from './keys.js';

export const RESTORE_OVERLAY_ID = 'restore-overlay';
const _guarded = safeCallFor('[Restore]');
const _shell = () => globalThis.__KELTO__;

/** The file read and waiting for the user's confirmation. */
let _pending = null;

/** Every stored key the file carries, with its text. */
function _storedValues() {
  /** @type {Record<string, string>} */
  const values = {};
  for (const k of store.keys()) {
    const v = store.get(k);
    if (v !== null) values[k] = v;
  }
  return values;
}

/** Saves the planner as a file: the shell's save dialog, or a download in a plain browser. */
export async function exportPlanner() {
  const shell = _shell();
  try {
    if (typeof shell?.invoke === 'function') {
      const { path } = (await shell.invoke('planner_export')) ?? {};
      if (!path) return false;
    } else {
      const blob = new Blob([plannerDocument(_storedValues(), new Date())], { type: 'application/json' });
      const url = URL.createObjectURL(blob);
      const a = create('a', { href: url, download: exportFileName(new Date()), hidden: true });
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 0);
    }
  } catch (e) {
    console.error('[Export]', e?.message ?? e);
    safeCall('toast', "Couldn't export the planner", 'err');
    return false;
  }
  safeCall('toast', 'Planner exported', 'success');
  return true;
}

/** Asks for a planner file, then for confirmation. */
export function restorePlanner() {
  const input = create('input', { type: 'file', accept: '.json,application/json', hidden: true });
  input.addEventListener('change', () => {
    const file = input.files?.[0];
    input.remove();
    if (file) _readFile(file);
  });
  document.body.append(input);
  input.click();
}

async function _readFile(file) {
  if (file.size > PLANNER_FILE_MAX) {
    safeCall('toast', 'This file is too large to be a Kelto planner', 'err');
    return;
  }
  let text;
  try {
    text = await file.text();
  } catch (e) {
    console.error('[Restore] cannot read the file:', e?.message ?? e);
    safeCall('toast', "Couldn't read that file", 'err');
    return;
  }
  offerRestore(text);
}

/** Reads a planner file's text and asks whether to restore it; false when it is not one. */
export function offerRestore(text) {
  let parsed;
  try {
    parsed = parsePlannerFile(text);
  } catch (e) {
    console.warn('[Restore] not a planner file:', e.message);
    safeCall('toast', 'This file is not a Kelto planner', 'err');
    return false;
  }
  _pending = parsed;
  const ov = plannerOverlay(RESTORE_OVERLAY_ID, 'restore-overlay', _buildDialog);
  ov.querySelector('.restore-date').textContent = fileDateText(parsed.created);
  ov.querySelector('.restore-note').textContent = _shell()
    ? 'Your planner as it is now is backed up first.'
    : 'Export your planner first if you may want it back.';
  safeCall('genieOpen', RESTORE_OVERLAY_ID); // focus starts on "Cancel": Enter never replaces the plan
  return true;
}

function _buildDialog() {
  return create('div', { class: 'modal restore-modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'restore-title' }, [
    create('h2', { class: 'restore-title serif', id: 'restore-title' }, 'Restore planner?'),
    create('p', { class: 'restore-text' }, ['Your planner will be replaced by the one saved on ', create('strong', { class: 'restore-date' }), '.']),
    create('p', { class: 'restore-note' }),
    create('div', { class: 'md-actions' }, [
      create('button', { type: 'button', class: 'md-btn md-cancel restore-cancel', onclick: () => { _pending = null; safeCall('closeModal', RESTORE_OVERLAY_ID); } }, 'Cancel'),
      create('button', { type: 'button', class: 'md-btn md-move restore-ok', onclick: () => confirmRestore() }, 'Restore'),
    ]),
  ]);
}

/** The dialog's "Restore": backs up (desktop), replaces the stored keys and reloads the planner. */
export async function confirmRestore() {
  const file = _pending;
  _pending = null;
  safeCall('closeModal', RESTORE_OVERLAY_ID);
  if (!file) return false;
  if (!(await backupBeforeReplace())) {
    safeCall('toast', "Couldn't back up your planner, so nothing was restored", 'err');
    return false;
  }
  if (!_replaceStored(file.values)) {
    safeCall('toast', "Couldn't restore the planner — there is no room to store it", 'err');
    return false;
  }
  await store.whenStored();
  if (S.mode === 'settings') safeCall('cancelSettings');
  _reloadEverything();
  safeCall('toast', `Planner restored from ${fileDateText(file.created)}`, 'success');
  return true;
}

/** Writes every value of the file; on a refusal, puts back what was already replaced. */
function _replaceStored(values) {
  /** @type {[string, string | null][]} */
  const before = [];
  for (const [k, v] of Object.entries(values)) {
    before.push([k, store.get(k)]);
    if (store.set(k, v)) continue;
    for (const [bk, old] of before.reverse()) {
      if (old === null) store.remove(bk);
      else store.set(bk, old);
    }
    return false;
  }
  return true;
}

/** Everything read from storage at start, read again: plan, settings, key bindings. */
function _reloadEverything() {
  loadCFG();
  load();
  reloadKeys();
  _clearUndo();
  _guarded('applyPomoSettings');
  _guarded('updateTimerUI');
  save({ immediate: true });
  _guarded('render');
}

/** Where a plain browser keeps its one backup before a replace (the newest only). */
export const BROWSER_BACKUP_KEY = 'kelt_backup_before_replace';
/** A larger copy is not kept: local storage holds about 5 MB, and the plan itself must still fit. */
export const BROWSER_BACKUP_MAX = 1_000_000;

/**
 * A copy of the planner before an import, a sign-in or an account switch replaces local data: the
 * shell's backup on the desktop, resolving false when it could not be made; in a plain browser the
 * newest copy under one stored key (no download), kept when it is small enough (best effort).
 */
export async function backupBeforeReplace() {
  const shell = _shell();
  if (typeof shell?.invoke !== 'function') {
    const values = _storedValues();
    delete values[BROWSER_BACKUP_KEY]; // the older copy is replaced, never nested
    const text = plannerDocument(values, new Date());
    if (text.length <= BROWSER_BACKUP_MAX) store.set(BROWSER_BACKUP_KEY, text);
    else {
      store.remove(BROWSER_BACKUP_KEY);
      console.warn(`[Backup] The planner (${text.length} characters) is too large to keep a copy in the browser`);
    }
    return true;
  }
  try {
    // The copy is made from the stored keys: every change made so far is handed over first.
    await store.whenStored();
    await shell.invoke('backup_now');
    return true;
  } catch (e) {
    console.error('[Backup]', e?.message ?? e);
    return false;
  }
}

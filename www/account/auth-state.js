// The reaction to every change of the signed-in user (with the guard that keeps one account's
// data out of another's document), the recovery of data filed under an earlier user id, and
// sign-out.
import { call, has, safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { _clearUndo } from '../core/undo.js';
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { setApplyingRemote } from '../core/sync-flags.js';
import { clearTokens } from '../desktop/tokens.js';
import { toast } from '../frame/toast.js';
import { acct } from './account-state.js';
import { authLogText, docScore, needsTokenRefresh, pickMigrationSource, SWITCH_REMOVED_KEYS } from './account-logic.js';
import * as cloudStore from './cloud-store.js';
import { _silentRefreshGoogleToken } from './google-token.js';
import { askDiscardUnsynced } from './signout-confirm.js';
import { forgetSyncBase, stopSync } from './sync.js';

const LOG = '[Auth]';
const _safe = safeCallFor('[Sync]');

/** Wait after sign-in before the calendar is looked at, in milliseconds. */
export const GCAL_AFTER_SIGNIN_MS = 800;
/** How long sign-out waits for the pending upload, in milliseconds. */
export const SIGNOUT_UPLOAD_WAIT_MS = 4000;
/** Reload after sign-out, in milliseconds. */
export const SIGNOUT_RELOAD_MS = 400;

/** Reports are handled one at a time, in order. */
let _userChain = Promise.resolve();
/** The first report after start restores the earlier session; later ones are new sign-ins. */
let _restored = false;
let _signingOut = false;

/** Empties tasks, tags and notes and starts the pomodoro over (uploads must be blocked). */
function _emptyPlanner() {
  S.tasks = [];
  S.tags = [];
  S.notes.folders = [];
  S.notes.pages = [];
  S.activeNoteId = null;
  S.activeFolderId = null;
  call('resetPomodoro');
}

/**
 * Another user signs in within this run: the previous account's data goes before anything syncs,
 * with its undo steps (an undo would write them into the new account) and its sync base.
 */
async function _switchGuard() {
  stopSync();
  _clearUndo();
  setApplyingRemote(true);
  try {
    await call('backupBeforeReplace');
  } catch (e) {
    console.warn(`${LOG} Backup before the account switch failed: ${e?.message ?? e}`);
  }
  try {
    forgetSyncBase();
    _emptyPlanner();
    call('save');
    for (const k of SWITCH_REMOVED_KEYS) store.remove(k);
  } finally {
    setApplyingRemote(false);
  }
  call('render');
}

/** After sign-in with the calendar import on: refresh an old token, then fetch. */
function _calendarAfterSignIn() {
  if (store.get(KEY.gcalEnabled) !== '1') return;
  setTimeout(async () => {
    try {
      if (needsTokenRefresh(Date.now(), Boolean(acct.gcalToken), store.get(KEY.gcalTokenTime))) {
        if (await _silentRefreshGoogleToken()) {
          call('updateGcalUI');
          call('updateGcalSettingsUI');
        }
      }
      if (acct.gcalToken) await call('fetchGcalEvents');
    } catch (e) {
      console.warn(`[GCal] ${e?.message ?? e}`);
    }
  }, GCAL_AFTER_SIGNIN_MS);
}

async function _userChanged(user) {
  const restoring = !_restored;
  _restored = true;
  acct.user = user || null;
  call('renderAuthWidget');
  if (!user) {
    stopSync();
    return;
  }
  if (acct.prevUid && acct.prevUid !== user.uid) await _switchGuard();
  else if (!restoring && acct.prevUid !== user.uid) await call('backupBeforeReplace');
  acct.prevUid = user.uid;
  await _checkUidMigration();
  if (acct.user?.uid !== user.uid) return; // signed out or switched meanwhile
  await _safe('syncFromCloud');
  _safe('setupCloudListener');
  _calendarAfterSignIn();
}

/** The reaction to a change of user (the authentication service's listener). */
export function onAuthStateChanged(user) {
  _userChain = _userChain
    .then(() => _userChanged(user))
    .catch((e) => console.warn(`${LOG} Handling the user change failed: ${authLogText(e)}`));
  return _userChain;
}

/**
 * Recovers data filed under an earlier user id for the same verified e-mail; answers whether it
 * copied anything.
 */
export async function _checkUidMigration() {
  const user = acct.user;
  if (!user?.uid || !user.email || !user.emailVerified || !acct.db) return false;
  try {
    const own = await cloudStore.getUserDoc(user.uid);
    if (own && docScore(own) > 0) return false;
    const docs = await cloudStore.usersByEmail(user.email, 5);
    const from = pickMigrationSource(docs, user.uid);
    if (!from) return false;
    const ts = cloudStore.serverTimestamp();
    await cloudStore.setUserDoc(user.uid, { ...from.data, email: user.email, migratedFrom: from.id, migratedAt: ts, updatedAt: ts });
    console.info(`[UidMigration] Data of an earlier account (${from.id}) copied to ${user.uid}`);
    toast('Account data restored successfully', 'success');
    return true;
  } catch (e) {
    console.warn(`[UidMigration] ${authLogText(e)}`);
    return false;
  }
}

/** Uploads what is pending, waiting a few seconds at most; true when nothing is left unsynced. */
async function _uploadPending() {
  if (!has('syncToCloud') && !has('_hasUnsyncedChanges')) return true;
  let uploaded = true;
  if (has('syncToCloud')) {
    let timer = 0;
    const wait = new Promise((resolve) => { timer = setTimeout(() => resolve(false), SIGNOUT_UPLOAD_WAIT_MS); });
    try {
      const r = await Promise.race([Promise.resolve(call('syncToCloud', true)), wait]);
      uploaded = r !== false;
    } catch (e) {
      console.warn(`[Sync] Upload before sign-out failed: ${authLogText(e)}`);
      uploaded = false;
    } finally {
      clearTimeout(timer);
    }
  }
  let unsynced = false;
  try {
    unsynced = Boolean(await call('_hasUnsyncedChanges'));
  } catch {
    unsynced = true;
  }
  return uploaded && !unsynced;
}

function _removeLocalKeys() {
  for (const k of store.keys()) store.remove(k);
}

/** Signs out and resets the application: every local key, the tokens and the data go. */
export async function authSignOut() {
  if (!acct.auth || _signingOut) return;
  _signingOut = true;
  try {
    if (!(await _uploadPending()) && !(await askDiscardUnsynced())) return;
    stopSync();
    setApplyingRemote(true);
    acct.prevUid = acct.user?.uid ?? acct.prevUid;
    await acct.auth.signOut();
    _removeLocalKeys();
    acct.gcalToken = null;
    await clearTokens();
    _emptyPlanner();
    setApplyingRemote(false);
    toast('Signed out — app reset to defaults', 'info');
    await store.whenStored();
    setTimeout(async () => {
      _removeLocalKeys(); // and whatever a page timer wrote since
      await store.whenStored();
      globalThis.location.reload();
    }, SIGNOUT_RELOAD_MS);
  } catch (e) {
    setApplyingRemote(false);
    console.warn(`${LOG} Sign-out failed: ${authLogText(e)}`);
    toast(`Sign-out failed: ${e?.message || 'please try again'}`, 'err');
  } finally {
    _signingOut = false;
  }
}

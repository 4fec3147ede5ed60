// Accounts: puts this subsystem's names on the global object (one step) and starts the cloud
// service when the page's start-up asks for it (`initFirebase`).
import { expose, exposeLive } from '../core/global.js';
import { acct, ACCOUNT_GLOBALS } from './account-state.js';
import { friendlyAuthError } from './account-logic.js';
import { startCloud, firebaseReady } from './cloud.js';
import * as overlay from './auth-overlay.js';
import * as widget from './auth-widget.js';
import * as authState from './auth-state.js';
import * as google from './google-token.js';
import * as feedback from './feedback.js';
import { sync, SYNC_GLOBALS } from './sync-state.js';
import * as cloudSync from './sync.js';
import { _mergeById, _mergeFolders } from './sync-logic.js';
import { setSyncState, showSyncedIndicator, updateSyncDot } from './sync-status.js';

for (const [name, field] of Object.entries(ACCOUNT_GLOBALS)) {
  // A value put there before this module ran (a stand-in of the host) is kept.
  if (globalThis[name] !== undefined && acct[field] === null) acct[field] = globalThis[name];
  exposeLive(name, () => acct[field], (v) => { acct[field] = v; });
}
for (const [name, field] of Object.entries(SYNC_GLOBALS)) exposeLive(name, () => sync[field], (v) => { sync[field] = v; });

/** Start: loads the cloud client when this build is configured for it; never holds up the page. */
export function initFirebase() {
  widget.renderAuthWidget();
  return startCloud({ onUser: authState.onAuthStateChanged, redraw: widget.renderAuthWidget });
}

expose({
  initFirebase,
  firebaseReady,
  friendlyAuthError,
  openAuth: overlay.openAuth,
  switchAuthTab: overlay.switchAuthTab,
  authWithEmail: overlay.authWithEmail,
  authForgotPassword: overlay.authForgotPassword,
  authWithGoogle: overlay.authWithGoogle,
  authWithApple: overlay.authWithApple,
  onAuthStateChanged: authState.onAuthStateChanged,
  _checkUidMigration: authState._checkUidMigration,
  authSignOut: authState.authSignOut,
  renderAuthWidget: widget.renderAuthWidget,
  toggleProfileDropdown: widget.toggleProfileDropdown,
  closeProfileDropdown: widget.closeProfileDropdown,
  _restoreGoogleToken: google._restoreGoogleToken,
  _extractGoogleToken: google._extractGoogleToken,
  _reAuthWithCalendarScope: google._reAuthWithCalendarScope,
  _silentRefreshGoogleToken: google._silentRefreshGoogleToken,
  openFeedbackModal: feedback.openFeedbackModal,
  submitFeedback: feedback.submitFeedback,
  closeFeedbackModal: feedback.closeFeedbackModal,
  userDoc: cloudSync.userDoc,
  syncToCloud: cloudSync.syncToCloud,
  syncFromCloud: cloudSync.syncFromCloud,
  applyRemoteData: cloudSync.applyRemoteData,
  setupCloudListener: cloudSync.setupCloudListener,
  _pullCloudIfNeeded: cloudSync._pullCloudIfNeeded,
  _hasUnsyncedChanges: cloudSync._hasUnsyncedChanges,
  _pruneSoftDeleted: cloudSync._pruneSoftDeleted,
  _mergeById,
  _mergeFolders,
  setSyncState,
  showSyncedIndicator,
  updateSyncDot,
});

// The Google OAuth access token that the Google Calendar import uses: restored at start, taken
// from a Google sign-in result, refreshed silently where a phone shell offers that, and obtained
// through the calendar consent when the user connects the calendar.
import { has, safeCallFor } from '../core/global.js';
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { getToken, setToken } from '../desktop/tokens.js';
import { toast } from '../frame/toast.js';
import { acct } from './account-state.js';
import { firebaseReady } from './cloud.js';
import { authLogText } from './account-logic.js';

const LOG = '[GCal]';
export const CALENDAR_SCOPE = 'https://www.googleapis.com/auth/calendar.readonly';
const _safe = safeCallFor(LOG);

/** Loads a stored token into `GCAL_TOKEN` (start). */
export async function _restoreGoogleToken() {
  // Only a profile that once kept a token asks the credential store: a locked store can prompt.
  if (!store.get(KEY.gcalTokenTime)) return false;
  const t = await getToken(KEY.gcalToken);
  if (t) acct.gcalToken = t;
  return Boolean(t);
}

/** Keeps a fresh token: memory, credential store and the time it was obtained. */
async function _keepToken(token) {
  acct.gcalToken = token;
  store.set(KEY.gcalTokenTime, String(Date.now()));
  await setToken(KEY.gcalToken, token);
}

function _refreshCalendarDisplays() {
  _safe('updateGcalUI');
  _safe('updateGcalSettingsUI');
}

/** The access token of a Google sign-in result, from its credential or the one derived from it. */
function _tokenOf(result) {
  const direct = result?.credential?.accessToken;
  if (direct) return direct;
  try {
    return globalThis.firebase?.auth?.GoogleAuthProvider?.credentialFromResult?.(result)?.accessToken || null;
  } catch {
    return null;
  }
}

/** Takes the Google token from a sign-in result; answers whether there was one. */
export async function _extractGoogleToken(result) {
  const token = _tokenOf(result);
  if (!token) {
    toast('Calendar auth succeeded but token was not returned. Try signing out and back in with Google.', 'info');
    return false;
  }
  await _keepToken(token);
  _refreshCalendarDisplays();
  return true;
}

/**
 * Asks the phone shell's native sign-in for a fresh token without a prompt. The desktop and a plain
 * browser have no such bridge: the answer is "no" at once.
 */
export async function _silentRefreshGoogleToken() {
  return false;
}

/** The Google provider for a sign-in; with the calendar scope when asked. */
export function googleProvider({ calendar = false, consent = false } = {}) {
  const p = new globalThis.firebase.auth.GoogleAuthProvider();
  if (calendar) p.addScope(CALENDAR_SCOPE);
  if (consent) p.setCustomParameters({ prompt: 'consent' });
  return p;
}

/** Connects Google Calendar: a silent refresh first, else the provider's consent. */
export async function _reAuthWithCalendarScope() {
  if (!firebaseReady()) return;
  if (await _silentRefreshGoogleToken()) {
    _refreshCalendarDisplays();
    await _safe('fetchGcalEvents', true);
    return;
  }
  // Inside the desktop shell the consent runs in the user's browser (the calendar import's own).
  if (globalThis.__KELTO__ && has('_gcalBrowserConsent')) {
    await _safe('_gcalBrowserConsent');
    return;
  }
  try {
    const result = await acct.auth.signInWithPopup(googleProvider({ calendar: true, consent: true }));
    if (await _extractGoogleTokenQuietly(result)) {
      toast('Google Calendar connected!', 'success');
      await _safe('fetchGcalEvents', true);
    } else {
      toast('Calendar auth succeeded but no token — check browser console for details', 'info');
    }
  } catch (e) {
    if (e?.code === 'auth/popup-closed-by-user') return;
    console.warn(`${LOG} Calendar consent failed: ${authLogText(e)}`);
    toast(`Calendar auth failed: ${e?.message || e?.code || 'unknown error'}`, 'err');
  }
}

async function _extractGoogleTokenQuietly(result) {
  const token = _tokenOf(result);
  if (!token) {
    console.warn(`${LOG} The consent returned no access token`);
    return false;
  }
  await _keepToken(token);
  _refreshCalendarDisplays();
  return true;
}

// The Google Calendar token as the import sees it: `GCAL_TOKEN` in memory, `kelt_gcal_token` in the
// credential store (never local storage) and `kelt_gcal_token_time`. Never logged.
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { deleteToken, setToken } from '../desktop/tokens.js';
import { needsTokenRefresh } from '../account/account-logic.js';

/** The token in memory, or null. */
export function gcalToken() {
  const t = globalThis.GCAL_TOKEN;
  return typeof t === 'string' && t ? t : null;
}

/** True when the token is older than 55 minutes by `kelt_gcal_token_time` (or that time is missing). */
export function gcalTokenStale(now = Date.now()) {
  return needsTokenRefresh(now, true, store.get(KEY.gcalTokenTime));
}

/** Keeps a fresh token: memory, credential store and the time it was obtained. */
export async function keepGcalToken(token) {
  globalThis.GCAL_TOKEN = token;
  store.set(KEY.gcalTokenTime, String(Date.now()));
  await setToken(KEY.gcalToken, token);
}

/** Forgets the token: memory, credential store and its time. */
export async function forgetGcalToken() {
  globalThis.GCAL_TOKEN = null;
  store.remove(KEY.gcalTokenTime);
  await deleteToken(KEY.gcalToken);
}

// Connecting Google Calendar from the desktop shell. The account service's popup sign-in does not
// work from the shell's own origin, so the consent runs in the user's browser: Google's consent
// page for the read-only calendar scope (asked every time, PKCE S256, a fresh `state` kept as
// `kelt_oauth_state_gcal`) sends the browser to the maker's callback page, which comes back as a
// `kelto://` link; the deep-link listener hands a link whose state matches to
// `_handleGcalRedirect`, and the code is traded at the maker's token exchange.
//
// The PKCE verifier stays in memory only: a link that arrives after a restart asks to connect again.
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { toast } from '../frame/toast.js';
import { openInBrowser } from '../desktop/opener.js';
import { deepLinkParams } from '../desktop/deeplink-logic.js';
import { exchangeCode } from './exchange.js';
import { GCAL_TEXTS, gcalConsentUrl, gcalTokenOf, pkceChallenge, randomUrlText } from './gcal-logic.js';
import { gcalDesktopSettings } from './calendar-shell.js';
import { keepGcalToken } from './gcal-token.js';
import { fetchGcalEvents } from './gcal.js';
import { updateGcalSettingsUI, updateGcalUI } from './calendar-settings-view.js';

const LOG = '[GCal]';

/** The consent waiting for its link: its state and PKCE verifier. @type {{ state: string, verifier: string } | null} */
let _pending = null;

const _message = (e) => (typeof e === 'string' ? e : e?.message || String(e));

/** Opens Google's calendar consent in the browser; answers whether it opened. */
export async function _gcalBrowserConsent() {
  const settings = gcalDesktopSettings();
  if (!settings) {
    toast(GCAL_TEXTS.unavailable, 'info');
    return false;
  }
  let url;
  try {
    const state = randomUrlText(32);
    const verifier = randomUrlText(48);
    const challenge = await pkceChallenge(verifier);
    url = gcalConsentUrl({ clientId: settings.clientId, redirectUri: settings.redirectUri, state, challenge });
    _pending = { state, verifier };
    store.set(KEY.oauthStateGcal, state);
  } catch (e) {
    console.warn(`${LOG} Could not prepare the calendar consent: ${_message(e)}`);
    toast(`Calendar auth failed: ${_message(e)}`, 'err');
    return false;
  }
  try {
    await openInBrowser(url);
  } catch (e) {
    _pending = null;
    store.remove(KEY.oauthStateGcal);
    console.warn(`${LOG} Could not open the browser: ${_message(e)}`);
    toast(`Could not open browser: ${_message(e)}`, 'err');
    return false;
  }
  toast(GCAL_TEXTS.browserOpened, 'info');
  return true;
}

/**
 * The consent came back: `url` is the callback address with its code and state. A state that is
 * not the pending one changes nothing; the state is used once.
 * @param {string} url
 */
export async function _handleGcalRedirect(url) {
  const { code, state } = deepLinkParams(String(url ?? ''));
  const expected = store.get(KEY.oauthStateGcal);
  if (!code || !state || state !== expected) {
    console.warn(`${LOG} A consent link without the pending state was ignored`);
    return false;
  }
  store.remove(KEY.oauthStateGcal);
  const pending = _pending;
  _pending = null;
  const settings = gcalDesktopSettings();
  if (!pending || pending.state !== state || !settings) {
    toast(GCAL_TEXTS.expired, 'err');
    return false;
  }
  let data;
  try {
    // The exchange's errors carry only the status and the provider's error code.
    data = await exchangeCode('google', code, settings.redirectUri, { code_verifier: pending.verifier });
  } catch (e) {
    console.warn(`${LOG} The calendar consent could not be completed: ${_message(e)}`);
    toast(`Calendar auth failed: ${_message(e)}`, 'err');
    return false;
  }
  const { token, granted } = gcalTokenOf(data);
  if (!token) {
    console.warn(`${LOG} The consent returned no access token`);
    toast(GCAL_TEXTS.noToken, 'info');
    return false;
  }
  if (!granted) {
    toast(GCAL_TEXTS.notGranted, 'err');
    return false;
  }
  await keepGcalToken(token);
  store.set(KEY.gcalEnabled, '1');
  updateGcalUI();
  updateGcalSettingsUI();
  toast(GCAL_TEXTS.connectedToast, 'success');
  await fetchGcalEvents(true);
  return true;
}

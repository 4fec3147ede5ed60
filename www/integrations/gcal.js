// Google Calendar import: the settings switch, the Integrations modal's Connect / Disconnect, the
// import itself (its retry and busy flags), and handing over to the authorisation.
//
// Only an action of the user starts an authorisation (a browser or a popup): an import that runs
// by itself (after sign-in, after a token refresh) and finds no usable token forgets it and leaves
// the settings reading "Waiting for authentication…" until the user acts.
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { call } from '../core/global.js';
import { toast } from '../frame/toast.js';
import { CAL_SOURCES, readChoice } from './calendar-merge.js';
import { GCAL_TEXTS, gcalCalendarIds, gcalEventsUrl, gcalItems, gcalWindow } from './gcal-logic.js';
import { mergeCalendarItems } from './calendar-import.js';
import { _isDesktopShell, gcalAvailable } from './calendar-shell.js';
import { forgetGcalToken, gcalToken, gcalTokenStale } from './gcal-token.js';
import { _gcalBrowserConsent } from './gcal-consent.js';
import { closeCalendarOptions, setGcalSyncBusy, updateGcalSettingsUI, updateGcalUI } from './calendar-settings-view.js';

const LOG = '[GCal]';

let _busy = false;

/** True while a Google import runs. */
export const isGcalBusy = () => _busy;

const _message = (e) => (typeof e === 'string' ? e : e?.message || String(e));

function _refreshDisplays() {
  updateGcalUI();
  updateGcalSettingsUI();
}

/** A silent token refresh where the platform has one; answers whether a fresh token came. */
async function _silentRefresh() {
  try {
    return (await call('_silentRefreshGoogleToken')) === true && Boolean(gcalToken());
  } catch (e) {
    console.warn(`${LOG} Silent refresh failed: ${_message(e)}`);
    return false;
  }
}

/**
 * Starts the authorisation: inside the shell the consent in the browser, elsewhere the account's
 * popup. Resolves once it has been handed over (not when the user has finished).
 */
export async function startGcalAuth() {
  try {
    if (_isDesktopShell()) {
      await _gcalBrowserConsent();
      return;
    }
    if (call('firebaseReady') !== true) {
      toast(GCAL_TEXTS.unavailable, 'info');
      return;
    }
    await call('_reAuthWithCalendarScope');
  } catch (e) {
    console.warn(`${LOG} Authorisation failed: ${_message(e)}`);
    toast(`Calendar auth failed: ${_message(e)}`, 'err');
  }
}

/**
 * An import needs the user's authorisation: the displays show it; when the user asked for this
 * import the authorisation starts (without holding up the import's end), otherwise it waits.
 */
function _needAuthorisation(interactive) {
  _refreshDisplays();
  if (interactive) startGcalAuth();
  else console.info(`${LOG} Waiting for the user to connect Google Calendar again`);
}

/**
 * Imports the events of the chosen Google calendars (or `primary`) from 7 days back to 30 ahead.
 * @param {boolean} [retry]  this run follows a refresh or an authorisation: it never starts another
 * @param {{ interactive?: boolean }} [opts]  interactive: the user asked for it, so it may start an
 *   authorisation
 */
export async function fetchGcalEvents(retry = false, opts = {}) {
  const again = retry === true;
  const interactive = opts?.interactive === true;
  if (!_busy) {
    _busy = true;
    setGcalSyncBusy(true);
  }
  try {
    await _importGcal(again, interactive);
  } catch (e) {
    console.warn(`${LOG} Sync failed: ${_message(e)}`);
    toast(GCAL_TEXTS.failed, 'err');
  } finally {
    _busy = false;
    setGcalSyncBusy(false);
  }
}

/** Asks every calendar at once; answers their event lists and whether any refused the token. */
async function _readCalendars(ids, token) {
  const win = gcalWindow(new Date());
  let authNeeded = false;
  let answered = 0;
  const lists = await Promise.all(ids.map(async (id) => {
    const res = await fetch(gcalEventsUrl(id, win), { headers: { Authorization: `Bearer ${token}` } });
    if (res.status === 401 || res.status === 403) {
      authNeeded = true;
      return [];
    }
    if (!res.ok) {
      console.warn(`${LOG} Calendar ${id} answered ${res.status}`);
      return [];
    }
    const body = await res.json();
    answered += 1;
    return Array.isArray(body?.items) ? body.items : [];
  }));
  return { lists, authNeeded, answered };
}

async function _importGcal(retry, interactive) {
  const token = gcalToken();
  if (!token) {
    if (store.get(KEY.gcalEnabled) === '1' && !retry) _needAuthorisation(interactive);
    return;
  }
  if (!retry && gcalTokenStale()) {
    if (await _silentRefresh()) return fetchGcalEvents(true, { interactive });
    await forgetGcalToken();
    _needAuthorisation(interactive);
    return;
  }
  const ids = gcalCalendarIds(readChoice(store.get(KEY.gcalCalids)));
  const { lists, authNeeded, answered } = await _readCalendars(ids, token);
  if (authNeeded && !retry) {
    await forgetGcalToken();
    if (await _silentRefresh()) return fetchGcalEvents(true, { interactive });
    if (interactive) toast(GCAL_TEXTS.permission, 'info');
    _needAuthorisation(interactive);
    return;
  }
  if (authNeeded && !answered) {
    // Refused again right after a fresh token: no second authorisation, and no "up to date".
    toast(GCAL_TEXTS.failed, 'err');
    return;
  }
  mergeCalendarItems(gcalItems(lists), CAL_SOURCES.gcal, { prefix: GCAL_TEXTS.resultPrefix, upToDate: GCAL_TEXTS.upToDate });
}

/** Switching off (settings switch or Disconnect): the flag and the token go; imported tasks stay. */
async function _switchOff(message) {
  store.remove(KEY.gcalEnabled);
  try {
    await forgetGcalToken();
  } finally {
    closeCalendarOptions('gcal');
    _refreshDisplays();
    toast(message, 'info');
  }
}

/**
 * The settings switch "Google Calendar".
 * @param {boolean} enabled
 */
export async function toggleGcalSetting(enabled) {
  try {
    if (!enabled) {
      await _switchOff(GCAL_TEXTS.disabled);
      return;
    }
    if (!gcalAvailable()) {
      toast(GCAL_TEXTS.unavailable, 'info');
      updateGcalSettingsUI();
      return;
    }
    store.set(KEY.gcalEnabled, '1');
    _refreshDisplays();
    if (!gcalToken()) await startGcalAuth();
    else await fetchGcalEvents(false, { interactive: true });
  } catch (e) {
    console.warn(`${LOG} ${_message(e)}`);
    toast(GCAL_TEXTS.failed, 'err');
  }
}

/** The Integrations modal's button: Disconnect with a token, else Connect. */
export async function gcalToggle() {
  try {
    if (gcalToken()) {
      await _switchOff(GCAL_TEXTS.disconnectedToast);
      return;
    }
    if (!gcalAvailable()) {
      toast(GCAL_TEXTS.unavailable, 'info');
      return;
    }
    store.set(KEY.gcalEnabled, '1');
    _refreshDisplays();
    await startGcalAuth();
  } catch (e) {
    console.warn(`${LOG} ${_message(e)}`);
    toast(GCAL_TEXTS.failed, 'err');
  }
}

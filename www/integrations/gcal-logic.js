// Google Calendar rules: the web API's addresses, the import window, which calendars to read, how
// an event becomes a calendar item, the picker's first choice, the texts, and the desktop consent
// (the consent page's address, its PKCE values and the settings it needs). No DOM, no storage.
import { CAL_SOURCES, NO_TITLE, defaultChoice, localDateTime, minutesBetween, randomSourceKey, safeColour } from './calendar-merge.js';

/** @typedef {import('./calendar-merge.js').CalendarItem} CalendarItem */

export const GCAL_API = 'https://www.googleapis.com/calendar/v3';
export const GCAL_LIST_URL = `${GCAL_API}/users/me/calendarList?fields=items(id,summary,backgroundColor,accessRole)`;
export const GCAL_CONSENT_URL = 'https://accounts.google.com/o/oauth2/v2/auth';
export const GCAL_SCOPE = 'https://www.googleapis.com/auth/calendar.readonly';
export const GCAL_MAX_RESULTS = 200;
export const GCAL_DAYS_BACK = 7;
export const GCAL_DAYS_FORWARD = 30;
/** Minutes of an all-day event, or of one without an end time. */
export const GCAL_UNTIMED_MINUTES = 60;
export const GCAL_DEFAULT_COLOUR = '#4285F4';
/** Calendars left out of the first choice (by name, lower-cased). */
export const GCAL_SKIP_WORDS = Object.freeze(['holiday', 'birthday', 'contact']);

/** Words of the Google Calendar controls and messages. */
export const GCAL_TEXTS = Object.freeze({
  name: 'Google Calendar',
  rowSub: 'Read events from your Google calendars into your plan.',
  details: 'Google Calendar details',
  connected: '✓ Connected — events sync on sign-in',
  waiting: 'Waiting for authentication…',
  unavailable: "Google Calendar isn't available in this build",
  modalConnected: '✓ Connected',
  notConnected: 'Not connected',
  explain: 'Connect your Google account to bring your calendar events into your plan. Kelto only reads your calendars; it never changes them.',
  connect: 'Connect',
  disconnect: 'Disconnect',
  choose: 'Choose Calendars',
  syncNow: 'Sync Now',
  syncing: 'Syncing…',
  optionsHead: 'Which calendars to include',
  disabled: 'Google Calendar disabled',
  disconnectedToast: 'Google Calendar disconnected',
  upToDate: 'Calendar is up to date',
  failed: 'Calendar sync failed',
  permission: 'Calendar permission needed — signing in again…',
  signInFirst: 'Sign in to Google first',
  noCalendars: 'No calendars found',
  connectedToast: 'Google Calendar connected!',
  resultPrefix: 'Calendar:',
  untitledCalendar: 'Untitled',
  browserOpened: 'Continue in your browser to connect Google Calendar',
  noToken: 'Calendar auth succeeded but no token — check browser console for details',
  notGranted: 'Calendar auth failed: calendar access was not granted',
  expired: 'Calendar auth failed: that sign-in has expired — connect again',
});

/**
 * The import window: local midnight 7 days before today to local midnight 30 days after, as ISO
 * 8601 UTC timestamps.
 * @param {Date} [now]
 */
export function gcalWindow(now = new Date()) {
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  return {
    timeMin: new Date(y, m, d - GCAL_DAYS_BACK).toISOString(),
    timeMax: new Date(y, m, d + GCAL_DAYS_FORWARD).toISOString(),
  };
}

/** The calendars to read: the stored choice when it names any, else `primary`. */
export function gcalCalendarIds(choice) {
  return Array.isArray(choice) && choice.length ? choice : ['primary'];
}

/**
 * The events request of one calendar (ids such as `#contacts@…` are encoded).
 * @param {string} calendarId
 * @param {{ timeMin: string, timeMax: string }} win
 */
export function gcalEventsUrl(calendarId, win) {
  const q = `timeMin=${encodeURIComponent(win.timeMin)}&timeMax=${encodeURIComponent(win.timeMax)}` +
    `&singleEvents=true&orderBy=startTime&maxResults=${GCAL_MAX_RESULTS}`;
  return `${GCAL_API}/calendars/${encodeURIComponent(calendarId)}/events?${q}`;
}

const _DAY_RE = /^\d{4}-\d{2}-\d{2}$/;

/**
 * The item an event becomes; null for an event without a usable start (a cancelled instance has
 * none). An all-day start (`start.date`) is kept as the date it names: read as a time it would be
 * UTC midnight, a day early west of Greenwich.
 * @param {any} ev  one entry of the API's `items`
 * @param {() => string} [randomKey]
 * @returns {CalendarItem|null}
 */
export function gcalEventToItem(ev, randomKey = randomSourceKey) {
  if (!ev || typeof ev !== 'object') return null;
  const startTimeText = ev.start?.dateTime;
  const startDay = ev.start?.date;
  let date;
  let startTime = null;
  let duration = GCAL_UNTIMED_MINUTES;
  if (startTimeText) {
    const start = new Date(String(startTimeText));
    if (Number.isNaN(start.getTime())) return null;
    ({ date, startTime } = localDateTime(start));
    const end = ev.end?.dateTime ? new Date(String(ev.end.dateTime)) : null;
    const mins = minutesBetween(start, end);
    if (mins !== null && mins >= 0) duration = mins;
  } else if (startDay) {
    if (!_DAY_RE.test(String(startDay))) return null;
    date = String(startDay);
  } else {
    return null;
  }
  return {
    sourceId: CAL_SOURCES.gcal.prefix + (ev.id ? String(ev.id) : randomKey()),
    title: ev.summary ? String(ev.summary) : NO_TITLE,
    date,
    startTime,
    duration,
    notes: ev.description ? String(ev.description) : '',
  };
}

/**
 * Every calendar's events in order, as items; events without a start are skipped.
 * @param {any[][]} lists  the `items` of each calendar, in calendar order
 * @param {() => string} [randomKey]
 * @returns {CalendarItem[]}
 */
export function gcalItems(lists, randomKey = randomSourceKey) {
  const out = [];
  for (const list of lists) {
    if (!Array.isArray(list)) continue;
    for (const ev of list) {
      const item = gcalEventToItem(ev, randomKey);
      if (item) out.push(item);
    }
  }
  return out;
}

/**
 * The calendars of a calendar-list answer, for the picker: id, name ("Untitled" when missing) and
 * a colour that is safe in a style (`#4285F4` when missing or not a plain hex colour).
 * @param {any} body  the answer's JSON
 * @returns {{ id: string, title: string, colour: string }[]}
 */
export function gcalCalendars(body) {
  const items = Array.isArray(body?.items) ? body.items : [];
  return items
    .filter((c) => c && typeof c === 'object' && c.id)
    .map((c) => ({
      id: String(c.id),
      title: c.summary ? String(c.summary) : GCAL_TEXTS.untitledCalendar,
      colour: safeColour(c.backgroundColor, GCAL_DEFAULT_COLOUR),
    }));
}

/** The first choice: every calendar but holidays, birthdays and contacts. */
export const gcalDefaultChoice = (calendars) => defaultChoice(calendars, GCAL_SKIP_WORDS);

// ---- desktop consent -------------------------------------------------------------------------

/**
 * What the desktop consent needs from the deployment configuration: the Google client id, the
 * maker's callback page (the redirect address) and its token exchange; null when any is missing.
 * @param {Record<string, any>} config
 * @returns {{ clientId: string, redirectUri: string, endpoint: string } | null}
 */
export function gcalConsentSettings(config) {
  const text = (v) => (typeof v === 'string' ? v.trim() : '');
  const clientId = text(config?.google?.clientId);
  const redirectUri = text(config?.site?.callbackPage);
  const endpoint = text(config?.tokenExchange?.endpoint);
  return clientId && redirectUri && endpoint ? { clientId, redirectUri, endpoint } : null;
}

/** Base64url text of bytes, without padding. */
export function base64Url(bytes) {
  let bin = '';
  for (const b of bytes) bin += String.fromCharCode(b);
  return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/**
 * Random base64url text of `n` random bytes (32 bytes give 43 characters: a PKCE verifier or a
 * state value).
 * @param {number} n
 * @param {{ getRandomValues: (a: Uint8Array) => Uint8Array }} [rng]
 */
export function randomUrlText(n = 32, rng = globalThis.crypto) {
  return base64Url(rng.getRandomValues(new Uint8Array(n)));
}

/**
 * The PKCE S256 challenge of a verifier: base64url of its SHA-256.
 * @param {string} verifier
 * @param {SubtleCrypto} [subtle]
 */
export async function pkceChallenge(verifier, subtle = globalThis.crypto.subtle) {
  const digest = await subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return base64Url(new Uint8Array(digest));
}

/**
 * Google's consent page for the read-only calendar scope, asking every time (`prompt=consent`)
 * and bound to this request by `state` and the PKCE challenge.
 * @param {{ clientId: string, redirectUri: string, state: string, challenge: string }} o
 */
export function gcalConsentUrl({ clientId, redirectUri, state, challenge }) {
  const q = new URLSearchParams({
    client_id: clientId,
    redirect_uri: redirectUri,
    response_type: 'code',
    scope: GCAL_SCOPE,
    prompt: 'consent',
    state,
    code_challenge: challenge,
    code_challenge_method: 'S256',
  });
  return `${GCAL_CONSENT_URL}?${q}`;
}

/**
 * The access token of a token answer; null when there is none, or when the answer names the scopes
 * it granted and the calendar scope is not among them.
 * @param {Record<string, any>|null} data
 * @returns {{ token: string|null, granted: boolean }}
 */
export function gcalTokenOf(data) {
  const token = typeof data?.access_token === 'string' && data.access_token ? data.access_token : null;
  const scope = typeof data?.scope === 'string' ? data.scope : null;
  const granted = scope === null || scope.split(/\s+/).includes(GCAL_SCOPE);
  return { token, granted };
}

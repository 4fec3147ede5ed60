// What the user sees of sync: the status dot beside the profile pill, the offline banner across
// the top of the window (shown while the network is unreachable, whatever the last sync did) and
// the brief synced tick near the lower right corner.
import { byId, create } from '../core/dom.js';
import { sync } from './sync-state.js';

/** State → the dot's extra class and its tooltip. */
export const SYNC_DOT = Object.freeze({
  idle: ['', 'Synced ✓'],
  syncing: ['syncing', 'Syncing…'],
  offline: ['offline', 'Offline'],
  pending: ['pending', 'Update ready — will apply when you close this window'],
});

export const BANNER_TEXT = 'Offline — changes saved locally';
const BANNER_ID = 'offline-banner';
const BANNER_LEAVE_MS = 300;
const TICK_ID = 'synced-indicator';
export const TICK_SHOW_MS = 2000;
const TICK_LEAVE_MS = 400;

// Fixed markup: a signal with a stroke through it, and a tick.
const SIGNAL_OFF = '<svg viewBox="0 0 20 20" aria-hidden="true"><path d="M3 8.2a10 10 0 0 1 14 0M5.6 11a6.2 6.2 0 0 1 8.8 0M8.2 13.8a2.5 2.5 0 0 1 3.6 0" fill="none" stroke="currentColor" stroke-width="1.7" stroke-linecap="round"/><circle cx="10" cy="16.2" r="1.2" fill="currentColor"/><path d="M3.5 3.5l13 13" stroke="currentColor" stroke-width="1.8" stroke-linecap="round"/></svg>';
const TICK = '<svg viewBox="0 0 20 20" aria-hidden="true"><path d="M5 10.4 8.4 13.6 15 6.6" fill="none" stroke="currentColor" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/></svg>';

/** Draws the dot for the current state (it exists only while someone is signed in). */
export function updateSyncDot() {
  const dot = byId('auth-sync-dot');
  if (!dot) return;
  const [cls, tip] = SYNC_DOT[sync.state] ?? SYNC_DOT.idle;
  dot.className = cls ? `auth-sync-dot ${cls}` : 'auth-sync-dot';
  dot.title = tip;
  dot.setAttribute('role', 'status');
  dot.setAttribute('aria-label', tip);
}

const _online = () => globalThis.navigator?.onLine !== false;

let _bannerTimer = 0;

/** Shows the offline banner (sliding in from above) or slides it out and removes it. */
export function showOfflineBanner(show) {
  let el = byId(BANNER_ID);
  if (show) {
    clearTimeout(_bannerTimer);
    if (el) {
      el.classList.remove('leaving');
      return;
    }
    el = create('div', { id: BANNER_ID, class: 'offline-banner', role: 'status' });
    el.innerHTML = SIGNAL_OFF;
    el.append(create('span', {}, [BANNER_TEXT]));
    document.body.append(el);
    return;
  }
  if (!el || el.classList.contains('leaving')) return;
  el.classList.add('leaving');
  _bannerTimer = setTimeout(() => el.remove(), BANNER_LEAVE_MS);
}

/**
 * Sets the sync state: the dot follows it, and the banner follows whether the network is
 * reachable (not whether the last sync failed).
 * @param {import('./sync-state.js').SyncState} state
 */
export function setSyncState(state) {
  sync.state = state in SYNC_DOT ? state : 'idle';
  updateSyncDot();
  showOfflineBanner(!_online());
}

let _tickTimers = [];

/** The synced tick: fades and grows in, stays two seconds, then fades out; a new one replaces it. */
export function showSyncedIndicator() {
  for (const t of _tickTimers) clearTimeout(t);
  byId(TICK_ID)?.remove();
  const el = create('div', { id: TICK_ID, class: 'synced-indicator', role: 'status', 'aria-label': 'Synced' });
  el.innerHTML = TICK;
  document.body.append(el);
  _tickTimers = [
    setTimeout(() => el.classList.add('leaving'), TICK_SHOW_MS),
    setTimeout(() => el.remove(), TICK_SHOW_MS + TICK_LEAVE_MS),
  ];
}

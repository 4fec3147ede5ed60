// The page's start-up, in a fixed order, and its page-wide timers and lifecycle hooks. Each step
// is recorded in `__bootTrace` (step names, in the order they ran) so the order can be observed.
// Steps of subsystems that are not present are skipped (`call`), and a failing step is logged
// without stopping the start-up.
import { byId, $, $$ } from '../core/dom.js';
import { call } from '../core/global.js';
import { S } from '../core/state.js';
import { CFG, loadCFG } from '../core/cfg.js';
import { load } from '../core/state.js';
import { KEY } from '../core/storage-keys.js';
import * as store from '../core/storage.js';
import { render } from './render.js';
import { markViewButtons, _installZoomWheel } from './nav.js';
import { applyModeChrome } from './mode.js';
import { updateSliderPill } from './controls.js';
import { toast } from './toast.js';
import { installDayRollover } from './rollover.js';

/** Delays and periods of the start-up and of the page timers, in milliseconds. */
export const BOOT_TIMING = Object.freeze({
  reschedulePrompt: 1500,
  focusForecast: 2500,
  upcomingCheck: 60_000,
  appleCal: 1200,
  reminderSchedule: 1800,
  notion: 2000,
  slack: 2200,
  recap: 3000,
  weekRefresh: 60_000,
  recapCheck: 5 * 60_000,
  cloudPoll: 30_000,
  googleRefresh: 50 * 60_000,
});

/** Names of the start-up steps, in the order they ran. */
export const __bootTrace = [];

let _booted = false;

function _step(name, fn) {
  __bootTrace.push(name);
  try {
    return fn?.();
  } catch (e) {
    console.warn(`[Boot] ${name} failed:`, e);
    return undefined;
  }
}

/** Runs `fn` after `ms`, recording `name` in the trace when it runs. */
function _later(name, ms, fn) {
  return setTimeout(() => _step(name, fn), ms);
}

function _guard(area, fn) {
  return (...args) => {
    try {
      const r = fn(...args);
      if (r && typeof r.catch === 'function') r.catch((e) => console.warn(`[${area}]`, e));
    } catch (e) {
      console.warn(`[${area}]`, e);
    }
  };
}

const _enabled = (key) => store.get(key) === '1';

/** Places the sliding highlights of the view switcher, the mode switcher and the settings groups. */
function _placeSliders() {
  updateSliderPill($('.view-toggle'), true);
  updateSliderPill(byId('mode-toggle'), true);
  for (const el of $$('#settings-view .seg, .cfg-seg')) updateSliderPill(el, true);
}

/** Shows the first-run introduction when it has never been finished. */
function _maybeOnboard() {
  if (store.get(KEY.onboarded)) return;
  const ob = byId('onboard-overlay');
  if (!ob) return;
  __bootTrace.push('onboarding');
  ob.classList.add('open');
  call('_obGo', 0);
}

function _reveal() {
  _step('reveal', () => {
    try {
      render();
    } catch (e) {
      console.warn('revealApp render error:', e);
    }
    _maybeOnboard();
    requestAnimationFrame(() => requestAnimationFrame(() => {
      document.body.classList.remove('app-booting');
      __bootTrace.push('revealed');
    }));
  });
}

// Google token: when the import is on, refresh it silently; on success refresh the displays and fetch.
async function _refreshGoogle() {
  if (!_enabled(KEY.gcalEnabled)) return;
  const ok = await call('_silentRefreshGoogleToken');
  if (!ok) return;
  call('updateGcalUI');
  call('updateGcalSettingsUI');
  await call('fetchGcalEvents');
}

/**
 * Week view once a minute, so the now line moves; the vertical scroll is kept, the strip centred.
 * A minute that finds a drag, a sideways pull or its settle running is skipped; the next catches up.
 */
function _weekTick() {
  if (document.visibilityState === 'hidden') return;
  if (S.mode !== 'planner' || S.view !== 'week' || call('_weekBusy')) return;
  const scroller = $('#main-content .week-scroll, #main-content [data-week-scroll]');
  call('renderWeek', scroller ? scroller.scrollTop : undefined, 0);
}

let _cloudPoll = 0;

function _cloudPollWhileShown() {
  const shown = document.visibilityState !== 'hidden';
  if (shown && !_cloudPoll) _cloudPoll = setInterval(_guard('Sync', () => call('_pullCloudIfNeeded')), BOOT_TIMING.cloudPoll);
  else if (!shown && _cloudPoll) {
    clearInterval(_cloudPoll);
    _cloudPoll = 0;
  }
}

/** The page's periodic timers and lifecycle hooks. */
function _installPageHooks() {
  installDayRollover();
  // Hidden in the tray, the page wakes at most once a minute: the week's now line waits for the
  // window to show, and the cloud poll runs only while the window is shown.
  setInterval(_guard('Week', _weekTick), BOOT_TIMING.weekRefresh);
  setInterval(_guard('Recap', () => call('checkDailyRecapToast')), BOOT_TIMING.recapCheck);
  _cloudPollWhileShown();
  setInterval(_guard('GCal', _refreshGoogle), BOOT_TIMING.googleRefresh);

  document.addEventListener('visibilitychange', _guard('Sync', () => {
    _cloudPollWhileShown();
    if (document.visibilityState !== 'visible') return;
    _guard('Week', _weekTick)();
    _guard('Sync', () => call('_pullCloudIfNeeded'))();
    _guard('Sync', () => call('setupCloudListener'))();
    _guard('GCal', _refreshGoogle)();
    _guard('Reminders', () => call('initNotificationsOnBoot'))();
  }));
  addEventListener('offline', _guard('Sync', () => call('setSyncState', 'offline')));
  addEventListener('online', _guard('Sync', async () => {
    call('setSyncState', 'idle');
    if (!globalThis._fbUser) return;
    const ok = await call('syncFromCloud');
    if (ok !== false) toast('Back online — changes synced', 'success');
  }));
}

// Delayed starts measured from the moment the document has finished loading.
function _afterLoad() {
  _later('appleCal', BOOT_TIMING.appleCal, () => {
    call('updateAppleCalSettingsUI');
    if (_enabled(KEY.applecalEnabled)) _guard('AppleCal', () => call('fetchAppleCalEvents'))();
  });
  _later('reminderSchedule', BOOT_TIMING.reminderSchedule, () => call('initNotificationsOnBoot'));
  _later('notion', BOOT_TIMING.notion, () => {
    call('updateNotionSettingsUI');
    if (_enabled(KEY.notionEnabled)) _guard('Notion', () => call('fetchNotionData'))();
  });
  _later('slack', BOOT_TIMING.slack, () => call('updateSlackSettingsUI'));
}

/** Starts the page. Runs once; later calls do nothing. */
export function boot() {
  if (_booted) return;
  _booted = true;
  globalThis.__bootTrace = __bootTrace;

  _step('loadCFG', loadCFG);
  _step('ambient', () => call('_initAmbient', CFG.ambient));
  _step('grain', () => call('initGrain'));
  _step('load', load);
  _step('startView', () => {
    if (['day', 'week', 'month'].includes(CFG.startView)) S.view = CFG.startView;
  });
  _step('timerLengths', () => call('applyPomoSettings'));
  _step('theme', () => {
    call('applyTheme');
    call('applyFont', CFG.fontId);
  });
  _step('timerDisplay', () => call('updateTimerUI'));
  _step('notifications', () => call('setupNotifications'));
  _step('streak', () => call('checkAndUpdateStreak'));
  _step('timers', () => {
    _later('reschedulePrompt', BOOT_TIMING.reschedulePrompt, () => call('checkReschedulePrompt'));
    _later('focusForecast', BOOT_TIMING.focusForecast, () => call('checkFocusForecast'));
    setInterval(_guard('Reminders', () => call('checkUpcomingTasks')), BOOT_TIMING.upcomingCheck);
  });
  _step('render', () => {
    applyModeChrome();
    markViewButtons(true);
    render();
  });
  _step('sliders', () => requestAnimationFrame(() => _step('slidersPlaced', _placeSliders)));
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', _reveal, { once: true });
  else _reveal();
  _step('cloud', () => {
    call('_restoreGoogleToken');
    call('initFirebase');
  });

  _installPageHooks();
  _installZoomWheel();
  addEventListener('resize', () => requestAnimationFrame(_placeSliders));
  document.fonts?.ready.then(() => requestAnimationFrame(_placeSliders)).catch(() => {});
  if (document.readyState === 'complete') _afterLoad();
  else addEventListener('load', _afterLoad, { once: true });
  _later('recap', BOOT_TIMING.recap, () => call('checkDailyRecapToast'));
  __bootTrace.push('booted');
}

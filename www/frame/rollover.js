// The planner follows the calendar while it stays open: at midnight, after the machine wakes on a
// later day, or when the clock or the zone changes, "today" moves on everywhere without a restart.
// Checks: a timer aimed at the next midnight, once a minute, and whenever the page is shown again.
import { S } from '../core/state.js';
import { fmtDate, parseDate } from '../core/time.js';
import { safeCallFor } from '../core/global.js';
import { rolloverStep, msToNextDay } from './rollover-logic.js';
import { BOOT_TIMING } from './boot.js';

const CHECK_MS = 60_000;
const _safe = safeCallFor('[Day]');

let _today = '';
let _midnight = 0;
let _installed = false;

/** Names run after the day changed: reminders and the once-a-day prompts, where they exist. */
const NEW_DAY_CALLS = ['scheduleNotifRebuild', 'checkAndUpdateStreak', 'checkDailyRecapToast'];

/** The carry-over prompt comes as long after the day change as after a start, and waits while a dialog is open. */
let _promptTimer = 0;
/** So does the weekly forecast, after the prompt (it holds itself while a dialog is open). */
let _forecastTimer = 0;

function _reschedPromptLater() {
  clearTimeout(_promptTimer);
  const ms = BOOT_TIMING.reschedulePrompt;
  _promptTimer = setTimeout(function run() {
    if (document.querySelector('.overlay.open')) _promptTimer = setTimeout(run, ms);
    else _safe('checkReschedulePrompt');
  }, ms);
}

function _armMidnight() {
  clearTimeout(_midnight);
  _midnight = setTimeout(checkDayRollover, msToNextDay(new Date()));
}

/** Moves the page to the new day when the local date changed since the last check; true if it did. */
export function checkDayRollover() {
  const now = fmtDate(new Date());
  const shown = fmtDate(S.cur instanceof Date ? S.cur : parseDate(String(S.cur)));
  const step = rolloverStep(_today, now, shown);
  _today = now;
  _armMidnight();
  if (!step.changed) return false;
  console.info(`[Day] the date changed to ${now}`);
  if (step.shownDay !== shown) S.cur = parseDate(step.shownDay);
  _safe('render');
  for (const name of NEW_DAY_CALLS) _safe(name);
  _reschedPromptLater();
  clearTimeout(_forecastTimer);
  _forecastTimer = setTimeout(() => _safe('checkFocusForecast'), BOOT_TIMING.focusForecast);
  return true;
}

/** Starts following the calendar (once). */
export function installDayRollover() {
  if (_installed) return;
  _installed = true;
  _today = fmtDate(new Date());
  _armMidnight();
  // Once a minute also catches a clock or zone change; a page hidden in the tray checks no more often.
  setInterval(checkDayRollover, CHECK_MS);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') checkDayRollover();
  });
  addEventListener('focus', checkDayRollover);
}

// The sidebar pomodoro timer: its operations on `S.pomo` and the end of a session.
import { S } from '../core/state.js';
import { CFG } from '../core/cfg.js';
import { safeCallFor } from '../core/global.js';
import { MODES, breakAfter, longEvery, pomoDurations, sessionDoneText } from './timer-logic.js';
import { updateTimerUI, updatePomoDots, markPomoMode, showPlayState } from './pomo-ui.js';

/** Delay before the next session starts by itself (`CFG.autoBreak`). */
export const AUTO_START_MS = 800;

let _autoTimer = null;

const _full = (kind = S.pomo.mode) => S.pomo.durations?.[kind] ?? pomoDurations(CFG)[kind];

const _safe = safeCallFor('[Pomodoro]');

/**
 * Switches the timer to a session kind, paused, at its full length.
 * @param {'work'|'short'|'long'} kind
 */
export function setPomoMode(kind) {
  if (!Object.hasOwn(MODES, kind)) return;
  pauseTimer();
  S.pomo.mode = kind;
  S.pomo.left = _full(kind);
  markPomoMode(kind, true);
  updateTimerUI();
}

/** Starts a paused timer, pauses a running one. */
export function toggleTimer() {
  if (S.pomo.running) pauseTimer();
  else startTimer();
}

/** Starts the countdown: one tick every second. */
export function startTimer() {
  clearTimeout(_autoTimer);
  if (S.pomo.running && S.pomo.interval) return;
  clearInterval(S.pomo.interval);
  S.pomo.running = true;
  S.pomo.interval = setInterval(tick, 1000);
  showPlayState(true);
  updateTimerUI();
}

/** Stops the countdown; the remaining time is kept. */
export function pauseTimer() {
  clearTimeout(_autoTimer);
  S.pomo.running = false;
  clearInterval(S.pomo.interval);
  S.pomo.interval = null;
  showPlayState(false);
}

/** Pauses and starts the current kind afresh. */
export function resetTimer() {
  pauseTimer();
  S.pomo.left = _full();
  updateTimerUI();
}

/** Ends the session now, exactly as if it had run out (a skipped focus session counts). */
export function skipTimer() {
  pauseTimer();
  timerDone();
}

/** One second of the countdown. */
export function tick() {
  S.pomo.left -= 1;
  updateTimerUI();
  if (S.pomo.left <= 0) timerDone();
}

function _autoStart() {
  if (!CFG.autoBreak) return;
  clearTimeout(_autoTimer);
  // Started by itself only while still paused: a session the user started meanwhile keeps running.
  _autoTimer = setTimeout(() => {
    if (!S.pomo.running) toggleTimer();
  }, AUTO_START_MS);
}

/** The end of a session: chime, count, toast, notification, next kind, optional auto-start, beep. */
export function timerDone() {
  pauseTimer();
  _safe('playSound', 'timer_end');
  if (S.pomo.mode === 'work') {
    S.pomo.sessions += 1;
    updatePomoDots();
    const n = S.pomo.sessions;
    const next = breakAfter(n, longEvery(CFG));
    const text = sessionDoneText(n, next, _safe('_persContext', 'sessionDone') || '');
    _safe('toast', text, 'success');
    if (CFG.notifications) _safe('sendNotification', text, 'Pomodoro Complete!');
    setPomoMode(next);
  } else {
    const text = 'Break over! Time to focus.';
    _safe('toast', text, 'info');
    if (CFG.notifications) _safe('sendNotification', text, 'Break Over');
    setPomoMode('work');
  }
  _autoStart();
  _safe('beep');
}

/**
 * Saved settings: lengths from the settings; a paused timer shows its kind's new full length,
 * a running one keeps its remaining time.
 */
export function applyPomoSettings() {
  S.pomo.durations = pomoDurations(CFG);
  if (!S.pomo.running) S.pomo.left = _full();
  updateTimerUI();
}

/** A new account (or none): the timer stops and starts over at a focus session, count 0. */
export function resetPomodoro() {
  pauseTimer();
  S.pomo.durations = pomoDurations(CFG);
  S.pomo.sessions = 0;
  S.pomo.mode = 'work';
  S.pomo.left = S.pomo.durations.work;
  markPomoMode('work', false);
  updatePomoDots();
  updateTimerUI();
}

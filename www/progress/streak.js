// The daily streak on the page: the day-complete rule after a completion, crediting today, the
// check at start-up and at every change of date.
import { has, safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { CFG } from '../core/cfg.js';
import { fmtDate } from '../core/time.js';
import { _dateKey } from '../planner/recurrence.js';
import { completedDayOf, creditToday, settleStreak, streakDoneOn } from './streak-logic.js';
import { loadStreak, saveStreak } from './progress-store.js';
import { offerGraceCard } from './grace.js';
import { updateStreakDisplay } from './streak-widget.js';

/** Delays of the day-complete rule and of the grace offer, in milliseconds. */
export const STREAK_TIMING = Object.freeze({ fireworks: 120, ratingWithoutFireworks: 400, graceOffer: 2000 });

const _safe = safeCallFor('[Streak]');
const _today = () => fmtDate(new Date());
const _tasks = () => (Array.isArray(S.tasks) ? S.tasks : []);

let _graceTimer = 0;

/**
 * The day-complete rule, run after every completion toggle: when the task is now done on the
 * date (its own date when none is given) and so is every task that counts for that date, the
 * fireworks play (or the rating card comes), the personality cheers and today is credited.
 * @param {import('../core/types.js').Task} task
 * @param {string|Date} [date]
 * @returns {boolean} true when the day was complete
 */
export function maybeConfetti(task, date) {
  let ds = null;
  try {
    ds = completedDayOf(task, date, _tasks());
  } catch (e) {
    console.warn('[Streak] the day-complete check failed:', e);
  }
  if (!ds) return false;
  if (CFG.confetti !== false && has('launchConfetti')) {
    setTimeout(() => _safe('launchConfetti', ds), STREAK_TIMING.fireworks);
  } else {
    setTimeout(() => _safe('checkDayRatingPrompt', ds), STREAK_TIMING.ratingWithoutFireworks);
  }
  _safe('toast', _safe('_persContext', 'allDone') ?? '', 'success');
  bumpStreakToday();
  return true;
}

/**
 * Credits today to the streak (once a day), stores it and refreshes the counter.
 * @returns {boolean} true when the streak changed
 */
export function bumpStreakToday() {
  try {
    const { record, changed } = creditToday(loadStreak(), _today(), _tasks());
    if (!changed) return false;
    saveStreak(record);
    updateStreakDisplay(record.count);
    return true;
  } catch (e) {
    console.error('[Streak] crediting today failed:', e);
    _safe('toast', 'Could not update your streak', 'err');
    return false;
  }
}

/**
 * Settles the streak at start-up and whenever the date changes: a gap of free or graced days
 * keeps it; a broken streak of two days or more with a grace day left this month brings the
 * grace card two seconds later (nothing changes before the answer); any other break resets it.
 */
export function checkAndUpdateStreak() {
  try {
    const { action, record } = settleStreak(loadStreak(), _today(), _tasks());
    if (action === 'reset') saveStreak(record);
    updateStreakDisplay(record.count);
    clearTimeout(_graceTimer);
    if (action === 'offerGrace') _graceTimer = setTimeout(offerGraceCard, STREAK_TIMING.graceOffer);
  } catch (e) {
    console.error('[Streak] the streak check failed:', e);
    _safe('toast', 'Could not check your streak', 'err');
  }
}

/**
 * Whether a date counts as done for the streak (credited or graced).
 * @param {string|Date} date
 */
export function isDayStreakDone(date) {
  return streakDoneOn(loadStreak(), _dateKey(date));
}

// Progress and motivation: puts this subsystem's names on the global object (one step).
import { expose } from '../core/global.js';
import { PERSONALITIES, PERS_CONTEXTS } from './personalities.js';
import * as pers from './personality-view.js';
import * as durationHistory from './duration-history.js';
import { maybeConfetti, bumpStreakToday, checkAndUpdateStreak, isDayStreakDone } from './streak.js';
import { renderStreakWidget, updateStreakDisplay } from './streak-widget.js';
import { checkDayRatingPrompt, submitRating, dismissRating } from './rating.js';
import { loadRatings } from './progress-store.js';
import { openRecap, setRecapPeriod, fmtMins } from './recap.js';
import { checkDailyRecapToast } from './evening.js';

expose({
  PERSONALITIES, PERS_CONTEXTS, ...pers, ...durationHistory,
  maybeConfetti, bumpStreakToday, checkAndUpdateStreak, isDayStreakDone, renderStreakWidget, updateStreakDisplay,
  checkDayRatingPrompt, submitRating, dismissRating, loadRatings, openRecap, setRecapPeriod, fmtMins, checkDailyRecapToast,
});

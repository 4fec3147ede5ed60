// The day rating: the stored ratings `kelt_ratings` (date → 1 to 5 stars), the rating card's
// texts, quotes and timing, and what a submitted rating does. Pure: no DOM, no storage.
import { isDateKey } from './streak-logic.js';

/** @typedef {Record<string, number>} Ratings  YYYY-MM-DD → whole stars, 1 to 5 */

export const MIN_STARS = 1;
export const MAX_STARS = 5;

/** Fixed texts of the rating card. */
export const RATING_CARD = Object.freeze({
  title: 'You crushed it.',
  question: 'How was today?',
  hint: 'Rate your productivity for the day',
});

/** Timing of the rating card, in milliseconds. */
export const RATING_TIMING = Object.freeze({
  starPopMs: 60,     // the stars pop in one after another
  starLightMs: 80,   // a submitted rating lights stars 1 to n one after another
  closeAfterMs: 1400,
  fadeMs: 380,
});

/** @typedef {{ text: string, by: string }} RatingQuote */

/** @type {ReadonlyArray<Readonly<RatingQuote>>} One is drawn at random for each card. */
export const RATING_QUOTES = Object.freeze([
  { text: 'Every task, done. Somewhere a to-do list is weeping quietly into its checkboxes.',
    by: '— The Society of Abandoned Sticky Notes, est. whenever someone last cleaned a desk' },
  { text: 'You finished the whole day. Procrastination has filed a formal complaint.',
    by: "— Gerald, Procrastination's lawyer, currently on his fourth coffee break" },
  { text: 'A perfect day. Scientists will study this and still not understand it.',
    by: '— Institute of Unlikely Achievements, funded entirely by vending-machine change' },
  { text: 'Look at you, completing things. Tell nobody, or they will ask you to do more.',
    by: '— Your Inner Couch Potato, part-time philosopher, full-time horizontal' },
  { text: 'The list is empty and the day is yours. Spend it wisely, or on snacks.',
    by: '— Chef Crumbles, food critic who has only ever reviewed biscuits' },
  { text: 'All done before the day was. That is how legends start, or at least naps.',
    by: '— Sir Reginald Snoozeworth, knighted for services to the afternoon lie-down' },
  { text: 'Nothing left to tick. Even the timer wants your autograph.',
    by: '— A Tomato-Shaped Kitchen Timer, retired, still ticking out of habit' },
].map((q) => Object.freeze(q)));

/** One quote drawn uniformly at random. */
export function pickQuote(rand = Math.random) {
  return RATING_QUOTES[Math.min(RATING_QUOTES.length - 1, Math.floor(rand() * RATING_QUOTES.length))];
}

/** Whether `n` is a whole number of stars from 1 to 5. */
export function isStars(n) {
  return Number.isInteger(n) && n >= MIN_STARS && n <= MAX_STARS;
}

/** Whether a parsed `kelt_ratings` document can be read as ratings at all (any object). */
export function isRatingsDoc(doc) {
  return doc !== null && typeof doc === 'object' && !Array.isArray(doc);
}

/**
 * The ratings from whatever was stored: anything that is not an object gives none; entries whose
 * key is not a date or whose value is not 1 to 5 whole stars are left out.
 * @param {unknown} doc
 * @returns {Ratings}
 */
export function normalizeRatings(doc) {
  /** @type {Ratings} */
  const out = {};
  if (!isRatingsDoc(doc)) return out;
  for (const [k, v] of Object.entries(/** @type {object} */ (doc))) {
    if (isDateKey(k) && isStars(v)) out[k] = v;
  }
  return out;
}

/** The confirmation of a rating, e.g. "Logged: 4 stars for today" or "Logged: 1 star for today". */
export function ratingToast(n) {
  return `Logged: ${n} star${n > 1 ? 's' : ''} for today`;
}

/**
 * A submitted rating: the ratings with `n` stored for the open card's date (replacing an earlier
 * rating of that date) and the confirmation toast; null when no card is open or `n` is not 1 to
 * 5 whole stars, so nothing is stored.
 * @param {Ratings} ratings
 * @param {string|null} cardDate  the date of the open rating card, null when none is open
 * @param {number} n
 * @returns {{ ratings: Ratings, toast: string } | null}
 */
export function applyRating(ratings, cardDate, n) {
  if (!isDateKey(cardDate) || !isStars(n)) return null;
  return { ratings: { ...ratings, [/** @type {string} */ (cardDate)]: n }, toast: ratingToast(n) };
}

const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
const MONTHS_SHORT = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** A date as long weekday, short month and day in English, e.g. "Monday, Dec 14"; '' when not a date. */
export function ratingDateLabel(ds) {
  if (!isDateKey(ds)) return '';
  const [y, m, d] = ds.split('-').map(Number);
  const wd = new Date(y, m - 1, d).getDay();
  return `${WEEKDAYS[wd]}, ${MONTHS_SHORT[m - 1]} ${d}`;
}

// The rating card that follows a completed day: a quote, "How was today?" and five stars. One
// card at a time; a day completed while it is open moves it to that day. A rating lights its
// stars, is stored for the card's day (replacing an earlier one) and the card fades away.
import { byId, create, delegate, $$ } from '../core/dom.js';
import { safeCallFor } from '../core/global.js';
import { _dateKey } from '../planner/recurrence.js';
import { plannerOverlay, overlayOpen } from '../planner/planner-overlay.js';
import { MAX_STARS, RATING_CARD, RATING_TIMING, applyRating, pickQuote, ratingDateLabel } from './rating-logic.js';
import { isDateKey } from './streak-logic.js';
import { loadRatings, saveRatings } from './progress-store.js';
import { icon } from './icons.js';

export const RATING_OVERLAY_ID = 'rating-overlay';

const _safe = safeCallFor('[Rating]');

/** The day the open card rates; null once rated or closed. */
let _cardDate = null;
/** Timers of the card's closing and of the stars lighting up. */
let _timers = [];

const _clearTimers = () => {
  for (const t of _timers) clearTimeout(t);
  _timers = [];
};
const _later = (fn, ms) => _timers.push(setTimeout(fn, ms));

function _build() {
  const stars = Array.from({ length: MAX_STARS }, (_, i) => {
    const n = i + 1;
    const el = create('button', {
      type: 'button', class: 'rt-star', 'aria-label': `${n} star${n > 1 ? 's' : ''}`, dataset: { stars: String(n) },
    }, [icon('star', 'rt-star-ic')]);
    el.style.setProperty('--i', String(i));
    return el;
  });
  const modal = create('div', { class: 'modal rt-modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'rt-title' }, [
    create('button', { type: 'button', class: 'modal-x rt-x', 'aria-label': 'Close', title: 'Close', dataset: { act: 'close' } }, '×'),
    create('h2', { class: 'rt-title serif', id: 'rt-title' }, RATING_CARD.title),
    create('p', { class: 'rt-date', id: 'rt-date' }),
    create('figure', { class: 'rt-quote' }, [
      create('blockquote', { class: 'rt-quote-text', id: 'rt-quote-text' }),
      create('figcaption', { class: 'rt-quote-by', id: 'rt-quote-by' }),
    ]),
    create('p', { class: 'rt-question' }, RATING_CARD.question),
    create('div', { class: 'rt-stars', id: 'rt-stars', role: 'group', 'aria-label': RATING_CARD.question }, stars),
    create('p', { class: 'rt-hint' }, RATING_CARD.hint),
  ]);
  delegate(modal, 'click', '[data-stars], [data-act]', (e, el) => {
    if (el.dataset.act === 'close') dismissRating();
    else submitRating(Number(el.dataset.stars));
  });
  return modal;
}

/** Puts the stars back to unlit and lets them pop in again, one after another. */
function _resetStars(ov) {
  const row = ov.querySelector('.rt-stars');
  if (!row) return;
  row.classList.remove('rt-rated', 'rt-pop');
  for (const s of $$('.rt-star', row)) s.classList.remove('rt-lit');
  void (/** @type {HTMLElement} */ (row).offsetWidth); // restart the pop-in
  row.classList.add('rt-pop');
}

/**
 * Opens the rating card for a completed date (also when that date was rated before); an open
 * card moves to the new date instead of a second card opening.
 * @param {string|Date} date
 */
export function checkDayRatingPrompt(date) {
  const ds = _dateKey(date);
  if (!isDateKey(ds)) return false;
  try {
    const ov = plannerOverlay(RATING_OVERLAY_ID, 'rt-overlay', _build);
    _clearTimers();
    const wasOpen = overlayOpen(RATING_OVERLAY_ID) && !ov.classList.contains('rt-leaving');
    ov.classList.remove('rt-leaving');
    _cardDate = ds;
    const quote = pickQuote();
    byId('rt-date').textContent = ratingDateLabel(ds);
    byId('rt-quote-text').textContent = quote.text;
    byId('rt-quote-by').textContent = quote.by;
    _resetStars(ov);
    if (!wasOpen) _safe('genieOpen', RATING_OVERLAY_ID);
    return true;
  } catch (e) {
    console.error('[Rating] the rating card failed:', e);
    _safe('toast', 'Could not open the day rating', 'err');
    return false;
  }
}

/**
 * Stores `n` stars for the open card's day, lights stars 1 to n one after another, confirms in
 * a toast and closes the card 1.4 s later. Ignored without an open card (or once it was rated).
 * @param {number} n
 */
export function submitRating(n) {
  if (!_cardDate || !overlayOpen(RATING_OVERLAY_ID)) return false;
  const result = applyRating(loadRatings(), _cardDate, n);
  if (!result) return false;
  _cardDate = null;
  saveRatings(result.ratings);
  const row = byId('rt-stars');
  row?.classList.add('rt-rated');
  $$('.rt-star', row || undefined).forEach((s, i) => {
    if (i < n) _later(() => s.classList.add('rt-lit'), i * RATING_TIMING.starLightMs);
  });
  _safe('toast', result.toast, 'success');
  _later(_fadeOut, RATING_TIMING.closeAfterMs);
  return true;
}

/** The card's ×: closes without storing anything. */
export function dismissRating() {
  _cardDate = null;
  _clearTimers();
  _fadeOut();
}

/** Fades the card out, then hands it to the page's closing (which lets held cloud updates in). */
function _fadeOut() {
  const ov = byId(RATING_OVERLAY_ID);
  if (!ov || !overlayOpen(RATING_OVERLAY_ID) || ov.classList.contains('rt-leaving')) return;
  ov.classList.add('rt-leaving');
  _later(() => {
    _cardDate = null;
    _safe('closeModal', RATING_OVERLAY_ID);
  }, RATING_TIMING.fadeMs);
}

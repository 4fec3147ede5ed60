// The evening card: from 18:00, once a day, a small card at the bottom centre reports how much of
// today's scheduled work is done. It leaves by itself after 12 s; "View" opens the Recap.
import { byId, create, delegate } from '../core/dom.js';
import { S } from '../core/state.js';
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { EVENING_CARD, eveningCard, ringOffset } from './recap-logic.js';
import { openRecap } from './recap.js';

export const EVENING_CARD_ID = 'evening-card';
const LEAVE_MS = 300;

/** The date the card was last shown while the page ran. */
let _shownDate = null;
let _hideTimer = 0;

function _ring(rate) {
  const { ringBox: box, ringRadius: r, ringCirc: circ } = EVENING_CARD;
  const c = box / 2;
  const el = create('span', { class: 'ev-ring', 'aria-hidden': 'true' });
  // Fixed markup and numbers only.
  el.innerHTML = `<svg viewBox="0 0 ${box} ${box}" width="${box}" height="${box}">`
    + `<circle class="ev-ring-track" cx="${c}" cy="${c}" r="${r}" fill="none" stroke-width="4"/>`
    + `<circle class="ev-ring-arc" cx="${c}" cy="${c}" r="${r}" fill="none" stroke-width="4" stroke-linecap="round"`
    + ` transform="rotate(-90 ${c} ${c})" stroke-dasharray="${circ}" stroke-dashoffset="${ringOffset(rate, circ).toFixed(2)}" style="--circ:${circ}"/></svg>`
    + `<span class="ev-ring-pct">${Math.round(rate)}</span>`;
  return el;
}

function _hide() {
  clearTimeout(_hideTimer);
  const el = byId(EVENING_CARD_ID);
  if (!el || el.classList.contains('ev-leaving')) return;
  el.classList.add('ev-leaving');
  setTimeout(() => el.remove(), LEAVE_MS);
}

function _show(card) {
  byId(EVENING_CARD_ID)?.remove();
  const el = create('div', { id: EVENING_CARD_ID, class: 'ev-card', role: 'status', 'aria-live': 'polite' }, [
    _ring(card.rate),
    create('div', { class: 'ev-text' }, [
      create('strong', { class: 'ev-title' }, card.title),
      create('span', { class: 'ev-sub' }, card.subtitle),
    ]),
    create('button', { type: 'button', class: 'ev-view', dataset: { act: 'view' } }, EVENING_CARD.view),
    create('button', { type: 'button', class: 'ev-x', 'aria-label': 'Close', title: 'Close', dataset: { act: 'close' } }, EVENING_CARD.close),
  ]);
  delegate(el, 'click', '[data-act]', (e, btn) => {
    _hide();
    if (btn.dataset.act === 'view') openRecap(btn);
  });
  document.body.append(el);
  _hideTimer = setTimeout(_hide, EVENING_CARD.hideAfterMs);
}

/**
 * Shows the evening card when it is 18:00 or later, today has scheduled tasks and the card has
 * not been shown today (on this run or, as stored, on an earlier one).
 * @returns {boolean} true when the card came
 */
export function checkDailyRecapToast() {
  try {
    const card = eveningCard({
      now: new Date(), tasks: S.tasks || [], storedDate: store.get(KEY.recapToastDate), shownDate: _shownDate,
    });
    if (!card) return false;
    _show(card);
    _shownDate = card.today;
    store.set(KEY.recapToastDate, card.today);
    return true;
  } catch (e) {
    console.warn('[Recap] the evening card failed:', e);
    return false;
  }
}

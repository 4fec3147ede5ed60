// The grace card: offered when a streak of two days or more broke and this month's grace day is
// still there. "Use Grace Day" bridges the whole gap; the other button leaves everything as it
// is, so the offer comes back at the next start. One card at a time, above the other dialogs.
import { byId, create, delegate } from '../core/dom.js';
import { safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { CFG } from '../core/cfg.js';
import { fmtDate } from '../core/time.js';
import { plannerOverlay, overlayOpen } from '../planner/planner-overlay.js';
import { GRACE_CARD, graceCardLine, graceCardTexts, graceRemaining, settleStreak, useGraceDay } from './streak-logic.js';
import { loadStreak, saveStreak } from './progress-store.js';
import { updateStreakDisplay } from './streak-widget.js';
import { icon } from './icons.js';

export const GRACE_OVERLAY_ID = 'grace-overlay';

const _safe = safeCallFor('[Streak]');
const _today = () => fmtDate(new Date());

function _build() {
  const modal = create('div', { class: 'modal gc-modal', role: 'alertdialog', 'aria-modal': 'true', 'aria-labelledby': 'gc-title', 'aria-describedby': 'gc-question' }, [
    icon('shield', 'gc-icon', { role: 'img', 'aria-label': GRACE_CARD.icon }),
    create('h2', { class: 'gc-title serif', id: 'gc-title' }, GRACE_CARD.title),
    create('p', { class: 'gc-question', id: 'gc-question' }),
    create('p', { class: 'gc-line', id: 'gc-line' }),
    create('div', { class: 'gc-actions' }, [
      create('button', { type: 'button', class: 'md-btn md-move gc-use', dataset: { act: 'use' } }, GRACE_CARD.use),
      create('button', { type: 'button', class: 'md-btn md-cancel gc-decline', dataset: { act: 'decline' } }, GRACE_CARD.decline),
    ]),
    create('p', { class: 'gc-sign', id: 'gc-sign' }),
  ]);
  delegate(modal, 'click', '[data-act]', (e, el) => {
    if (el.dataset.act === 'use') _useGrace();
    else _decline();
  });
  return modal;
}

/**
 * Shows the grace card when the streak is still broken and a grace day remains (the streak
 * may have changed since the offer was planned); never a second card over the first.
 * @returns {boolean} true when the card is showing
 */
export function offerGraceCard() {
  try {
    if (overlayOpen(GRACE_OVERLAY_ID)) return true;
    const today = _today();
    const rec = loadStreak();
    if (settleStreak(rec, today, Array.isArray(S.tasks) ? S.tasks : []).action !== 'offerGrace') return false;
    // First in the page, so Escape closes it before any dialog it came up over.
    plannerOverlay(GRACE_OVERLAY_ID, 'gc-overlay', _build, { first: true });
    const texts = graceCardTexts(CFG.personality);
    byId('gc-question').textContent = texts.question;
    byId('gc-line').textContent = graceCardLine(graceRemaining(rec, today), rec.count);
    byId('gc-sign').textContent = texts.signature;
    _safe('genieOpen', GRACE_OVERLAY_ID);
    return true;
  } catch (e) {
    console.error('[Streak] the grace card failed:', e);
    _safe('toast', 'Could not offer a grace day', 'err');
    return false;
  }
}

const _close = () => _safe('closeModal', GRACE_OVERLAY_ID);

function _useGrace() {
  if (!overlayOpen(GRACE_OVERLAY_ID)) return; // a second click while it closes
  try {
    const rec = useGraceDay(loadStreak(), _today());
    saveStreak(rec);
    _close();
    _safe('toast', graceCardTexts(CFG.personality).confirmation, 'success');
    updateStreakDisplay(rec.count);
  } catch (e) {
    console.error('[Streak] using the grace day failed:', e);
    _close();
    _safe('toast', 'Could not use the grace day', 'err');
  }
}

function _decline() {
  if (!overlayOpen(GRACE_OVERLAY_ID)) return;
  _close();
  _safe('toast', GRACE_CARD.declineToast, 'info');
}

// The Recap dialog: this week's or this month's figures, computed afresh each time they are drawn.
// Opening always starts on the week; switching tabs slides the body from its old height to the new.
import { byId, create, delegate } from '../core/dom.js';
import { safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { fmtDate } from '../core/time.js';
import { plannerOverlay, overlayOpen } from '../planner/planner-overlay.js';
import { RECAP_TEXTS, recapFigures, recapPeriodOf } from './recap-logic.js';
import { loadRatings, loadStreak } from './progress-store.js';
import { recapBody } from './recap-view.js';

export { fmtMins } from './recap-logic.js';

export const RECAP_OVERLAY_ID = 'recap-overlay';
const HEIGHT_MS = 320;

const _safe = safeCallFor('[Recap]');

let _heightTimer = 0;

function _build() {
  const tab = (p) => create('button', {
    type: 'button', role: 'tab', class: `rc-tab-${p}`, dataset: { period: p }, 'aria-controls': 'rc-body',
  }, RECAP_TEXTS.tabs[p]);
  const modal = create('div', { class: 'modal rc-modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'rc-title' }, [
    create('button', { type: 'button', class: 'modal-x rc-x', 'aria-label': 'Close', title: 'Close', dataset: { act: 'close' } }, '×'),
    create('header', { class: 'rc-head' }, [
      create('h2', { class: 'rc-title serif', id: 'rc-title' }, RECAP_TEXTS.title),
      create('div', { class: 'seg cfg-seg rc-tabs', id: 'rc-tabs', role: 'tablist', 'aria-label': RECAP_TEXTS.title }, [tab('week'), tab('month')]),
    ]),
    create('div', { class: 'rc-body', id: 'rc-body', role: 'tabpanel' }),
  ]);
  delegate(modal, 'click', '[data-period], [data-act]', (e, el) => {
    if (el.dataset.act === 'close') _safe('closeModal', RECAP_OVERLAY_ID);
    else setRecapPeriod(el.dataset.period);
  });
  return modal;
}

/**
 * Opens the Recap on this week.
 * @param {Element} [sourceEl]  the element the dialog grows out of
 */
export function openRecap(sourceEl) {
  try {
    plannerOverlay(RECAP_OVERLAY_ID, 'rc-overlay', _build);
    const wasOpen = overlayOpen(RECAP_OVERLAY_ID);
    _draw('week', false);
    if (wasOpen) return;
    _safe('playSound', 'open');
    _safe('genieOpen', RECAP_OVERLAY_ID, sourceEl instanceof Element ? sourceEl : undefined);
    requestAnimationFrame(() => _safe('updateSliderPill', byId('rc-tabs'), true));
  } catch (e) {
    console.error('[Recap] opening failed:', e);
    _safe('toast', 'Could not open the recap', 'err');
  }
}

/**
 * Shows the week ("week") or the month ("month") in the open Recap.
 * @param {string} p
 */
export function setRecapPeriod(p) {
  try {
    if (!byId('rc-body')) return;
    _draw(recapPeriodOf(p), overlayOpen(RECAP_OVERLAY_ID));
  } catch (e) {
    console.error('[Recap] drawing failed:', e);
    _safe('toast', 'Could not show the recap', 'err');
  }
}

/** Draws a period; `animate`: the body moves from its old height to the new one. */
function _draw(period, animate) {
  const body = byId('rc-body');
  const tabs = byId('rc-tabs');
  const btn = tabs?.querySelector(`[data-period="${period}"]`);
  if (btn) _safe('setSegActive', tabs, btn, !animate);
  const figures = recapFigures({
    period, today: fmtDate(new Date()), tasks: S.tasks || [], tags: S.tags || [], streak: loadStreak(), ratings: loadRatings(),
  });
  const from = body.offsetHeight; // layout size: the opening morph scales the dialog
  clearTimeout(_heightTimer);
  body.style.transition = 'none';
  body.style.height = '';
  body.dataset.period = period;
  body.replaceChildren(recapBody(figures));
  if (!animate) return;
  const to = body.offsetHeight;
  if (Math.abs(to - from) < 1) return;
  body.style.height = `${from}px`;
  void body.offsetHeight;
  body.style.transition = `height ${HEIGHT_MS}ms var(--ease-out)`;
  body.style.height = `${to}px`;
  _heightTimer = setTimeout(() => {
    body.style.transition = '';
    body.style.height = '';
  }, HEIGHT_MS + 20);
}

// The weekly Focus Forecast: on the first start of a Monday (or when a planner left open reaches
// one) a dialog previews the coming seven days: load per day, overloaded days, the best morning
// for deep work and a button to lay out today. Its buttons and × record the day as handled;
// Escape and the backdrop only hide it, so it returns at the next start that Monday.
import { byId, create, delegate } from '../core/dom.js';
import { safeCallFor, has } from '../core/global.js';
import { S } from '../core/state.js';
import { CFG } from '../core/cfg.js';
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { fmtDate } from '../core/time.js';
import { buildForecast, forecastDecision, FORECAST_TEXTS, FORECAST_RETRY_MS, FORECAST_FADE_MS } from './forecast-logic.js';

export const FORECAST_OVERLAY_ID = 'forecast-overlay';
const ONBOARD_OVERLAY_ID = 'onboard-overlay';

const _safe = safeCallFor('[Forecast]');

/** The pending look while another dialog is open. */
let _retry = 0;

const _today = () => fmtDate(new Date());

const _isOpen = (el) => !!el && el.classList.contains('open') && !el.classList.contains('closing');

/** True while the forecast is on screen. */
const _showing = () => _isOpen(byId(FORECAST_OVERLAY_ID));

/** Any other dialog open (the carry-over prompt above all): the forecast waits for it. */
function _otherDialogOpen() {
  for (const ov of document.querySelectorAll('.overlay.open')) {
    if (ov.id !== FORECAST_OVERLAY_ID && ov.id !== ONBOARD_OVERLAY_ID) return true;
  }
  return false;
}

/**
 * Opens the forecast when it is due: a Monday, not dismissed today, no introduction showing, and
 * a planner that has been used. While another dialog is open it looks again every 3 s.
 * Returns true when the forecast is showing.
 */
export function checkFocusForecast() {
  clearTimeout(_retry);
  _retry = 0;
  try {
    if (_showing()) return true;
    const decision = forecastDecision({
      today: _today(),
      last: store.get(KEY.forecastLast),
      lastModified: store.get(KEY.lastModified),
      onboardingOpen: _isOpen(byId(ONBOARD_OVERLAY_ID)),
      reschedOpen: _otherDialogOpen(),
    });
    if (decision === 'retry') _retry = setTimeout(checkFocusForecast, FORECAST_RETRY_MS);
    if (decision !== 'show') return false;
    showFocusForecast();
    return _showing();
  } catch (e) {
    console.error('[Forecast] could not look at the week:', e);
    return false;
  }
}

// ---- the dialog --------------------------------------------------------------------------------

function _bar(bar, day) {
  const cls = ['fc-day', bar.isWork ? 'fc-work' : 'fc-off', bar.isToday && 'fc-today', day.overloaded && 'fc-over',
    bar.heavyPct > 0 && bar.heavyPct === bar.heightPct && 'fc-all-heavy']
    .filter(Boolean).join(' ');
  const fill = create('span', { class: 'fc-bar' });
  fill.style.height = `${bar.heightPct}%`;
  const heavy = create('span', { class: 'fc-heavy' });
  heavy.style.height = `${bar.heavyPct}%`;
  return create('li', { class: cls, dataset: { date: bar.date } }, [
    create('span', { class: 'fc-track', 'aria-hidden': 'true' }, [fill, bar.heavyPct > 0 ? heavy : null]),
    create('span', { class: 'fc-hours' }, bar.label),
    create('span', { class: 'fc-name' }, bar.short),
  ]);
}

/** Spoken summary of one day for the chart's list. */
const _dayLabel = (d) => `${d.long}: ${d.count} ${d.count === 1 ? 'task' : 'tasks'}, ${Math.round(d.totalMins / 60)}h` +
  `${d.overloaded ? ', overloaded' : ''}`;

function _build(f) {
  const headline = create('p', { class: `fc-headline fc-tone-${f.headline.tone}` }, [
    create('span', { class: 'fc-tone' }, f.headline.text),
    create('span', { class: 'fc-detail' }, f.headline.detail),
  ]);
  if (f.headline.color) headline.style.setProperty('--fc-tone', f.headline.color);
  const bars = f.bars.map((bar, i) => {
    const li = _bar(bar, f.days[i]);
    li.setAttribute('aria-label', _dayLabel(f.days[i]));
    return li;
  });
  // The × comes last, so the dialog opens with "Dismiss" focused.
  const modal = create('div', { class: 'modal fc-modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'fc-title' }, [
    create('header', { class: 'fc-head' }, [
      create('h2', { class: 'fc-title serif', id: 'fc-title' }, FORECAST_TEXTS.title),
      headline,
    ]),
    create('ol', { class: 'fc-chart', 'aria-label': 'The next seven days' }, bars),
    f.badges.length ? create('div', { class: 'fc-badges' }, f.badges.map((b) => create('span', { class: 'fc-badge' }, b))) : null,
    create('p', { class: 'fc-suggest' }, [create('strong', { class: 'fc-suggest-label' }, FORECAST_TEXTS.suggestionLabel), ' ', f.suggestion]),
    create('div', { class: 'fc-foot' }, [
      create('button', { type: 'button', class: 'md-btn md-cancel fc-dismiss', dataset: { act: 'close' } }, FORECAST_TEXTS.dismiss),
      create('button', { type: 'button', class: 'md-btn md-move fc-auto', dataset: { act: 'auto' } }, FORECAST_TEXTS.autoToday),
    ]),
    create('button', { type: 'button', class: 'modal-x fc-x', 'aria-label': 'Close', title: 'Close', dataset: { act: 'close' } }, '×'),
  ]);
  delegate(modal, 'click', '[data-act]', (e, el) => {
    if (el.dataset.act === 'auto') _autoToday();
    else closeForecast();
  });
  const ov = create('div', { id: FORECAST_OVERLAY_ID, class: 'overlay fc-overlay' }, [modal]);
  // The backdrop only hides it, like Escape: nothing is recorded.
  ov.addEventListener('click', (e) => {
    if (e.target === ov) _safe('closeModal', ov);
  });
  return ov;
}

/** Builds the forecast of today and the next six days and opens it above every ordinary dialog. */
export function showFocusForecast() {
  try {
    const forecast = buildForecast({
      tasks: S.tasks || [],
      today: new Date(),
      settings: { workStart: CFG.workStart, workEnd: CFG.workEnd, workDays: CFG.workDays },
    });
    byId(FORECAST_OVERLAY_ID)?.remove();
    // First in the page, so the page's Escape closes it before any dialog beneath.
    document.body.prepend(_build(forecast));
    _safe('genieOpen', FORECAST_OVERLAY_ID);
  } catch (e) {
    console.error('[Forecast] could not build the forecast:', e);
    byId(FORECAST_OVERLAY_ID)?.remove();
    _safe('toast', 'Could not show the Focus Forecast', 'err');
  }
}

/** Fades the forecast out, removes it and records today as handled. */
export function closeForecast() {
  const ov = byId(FORECAST_OVERLAY_ID);
  if (ov && !ov.classList.contains('fc-gone')) {
    ov.classList.add('fc-gone');
    if (ov.classList.contains('open')) _safe('closeModal', ov);
    setTimeout(() => ov.remove(), FORECAST_FADE_MS);
  }
  store.set(KEY.forecastLast, _today());
}

/** "Auto-schedule today": closes, shows today (as "Today" does), then lays it out. */
function _autoToday() {
  closeForecast();
  if (has('goToday')) _safe('goToday');
  else S.cur = new Date();
  _safe('triggerSmartSchedule');
}

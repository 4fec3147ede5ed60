// The first-run introduction: six slides over the whole window on the very first start. Two of
// them set the personality and the working hours, each kept the moment it is chosen; the last
// "Continue" marks the introduction done for this machine, and it never comes back.
//
// While it shows, nothing beneath it reacts to the keyboard: no shortcut, and Escape does not
// close it; Tab stays inside it and ← / → step the slides. Once dismissed it keeps no listener
// and, hidden, no animation.
import { byId, $, $$, create, delegate } from '../core/dom.js';
import { esc } from '../core/text.js';
import { CFG, saveCFG } from '../core/cfg.js';
import { fmtDate } from '../core/time.js';
import { KEY } from '../core/storage-keys.js';
import * as store from '../core/storage.js';
import { safeCallFor } from '../core/global.js';
import { deployConfig } from '../desktop/deploy.js';
import { openInBrowser } from '../desktop/opener.js';
import { persGeneralMsg, persIdOf } from '../progress/personalities.js';
import {
  OB_SLIDES, OB_LAST, OB_PERS_SLIDE, OB_HOURS_SLIDE, OB_PERSONALITIES, OB_FIRST_PREVIEW, OB_WEEKDAYS,
  clampSlide, swipeStep, hourLabel, hourChoices, hourValue, workFormOf, toggledDays, weekdayValue,
  webAddress, quoted,
} from './onboarding-logic.js';

export const OB_OVERLAY_ID = 'onboard-overlay';
/** From the last "Continue" to the overlay being hidden (its fade). */
const HIDE_MS = 350;
/** The work-hours form is filled this long after the document is ready. */
const FILL_DELAY_MS = 100;
/** The two links of the footer and the deployment configuration's `site` entries behind them. */
const LINKS = [['termsPage', 'Terms of Use'], ['privacyPage', 'Privacy Policy']];

const _safe = safeCallFor('[Onboarding]');

/** The slide shown (0 … 5). */
let _cur = 0;
/** The personality the preview line speaks for ('pip' while it shows the first line). */
let _previewFor = 'pip';
/** Where a one-finger touch began, while it lasts. */
let _touch = null;
/** Ends every listener the introduction installed while it shows. */
let _listening = null;
let _hideTimer = 0;

// ---- markup --------------------------------------------------------------------------------

const _svg = (body) => `<svg viewBox="0 0 24 24" width="24" height="24" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false">${body}</svg>`;

/** Line drawings: one per slide and one per personality. */
const ICONS = {
  tomato: '<circle cx="12" cy="13.5" r="7"/><path d="M12 6.5c0-1.5.7-2.6 2.2-3.1"/><path d="M8.8 7.2c1.1.8 2.1.8 3.2 0 1.1.8 2.1.8 3.2 0"/><path d="M12 10.8v2.9l1.9 1.2"/>',
  sync: '<path d="M18.8 9A7.2 7.2 0 0 0 5.6 7.6"/><path d="M5.2 15a7.2 7.2 0 0 0 13.2 1.4"/><path d="M19 4.5V9h-4.5"/><path d="M5 19.5V15h4.5"/>',
  note: '<path d="M7 3.5h7l4 4v13H7z"/><path d="M14 3.5v4h4"/><path d="M9.6 11.5h5"/><path d="m9.6 15.6 1.6 1.6 3.2-3.4"/>',
  calendar: '<rect x="4" y="5.5" width="16" height="14.5" rx="2.5"/><path d="M4 10h16"/><path d="M8.5 3.5v4"/><path d="M15.5 3.5v4"/><path d="M8 13.8h2"/><path d="M12 13.8h2"/><path d="M8 16.8h2"/>',
  chat: '<path d="M5.2 5.5h13.6c.9 0 1.7.8 1.7 1.7v8.1c0 .9-.8 1.7-1.7 1.7H11l-4.6 3.5V17H5.2c-.9 0-1.7-.8-1.7-1.7V7.2c0-.9.8-1.7 1.7-1.7z"/><path d="M8.6 11.3h.01"/><path d="M12 11.3h.01"/><path d="M15.4 11.3h.01"/>',
  clock: '<circle cx="12" cy="12" r="8.5"/><path d="M12 7.5V12l3 2"/>',
  pip: '<rect x="5" y="8" width="14" height="11" rx="3"/><path d="M12 8V5.2"/><path d="M12 4h.01"/><path d="M9.5 12.6h.01"/><path d="M14.5 12.6h.01"/><path d="M10 16h4"/>',
  khaos: '<path d="M13.5 3 5.5 13.5h6L10.5 21l8-10.5h-6z"/>',
  atlas: '<path d="M2.8 19.5 9.4 8.2l4.1 7 2.6-4.2 5.1 8.5z"/><path d="m7.7 11.1 1.7 1.5 1.6-1.3"/>',
  aura: '<path d="M5 19c0-8 5-13.5 14-14 .2 9-5.2 14-14 14z"/><path d="M5 19c3-4 6-6.5 9.5-8.5"/>',
  blair: '<circle cx="12" cy="12" r="8.5"/><path d="m8 8.9 2.4-.9"/><path d="M13.8 9.4h2.4"/><path d="M8.7 11.6h1.9"/><path d="M13.5 11.6h1.9"/><path d="M9.2 15.4h5.6"/>',
};

function _artHtml(icon) {
  return `<div class="ob-art" aria-hidden="true">
      <span class="ob-orb ob-orb-a"></span><span class="ob-orb ob-orb-b"></span><span class="ob-orb ob-orb-c"></span>
      <span class="ob-ring"></span><span class="ob-line"></span><span class="ob-diamond"></span>
      <span class="ob-icon">${_svg(ICONS[icon] || '')}</span>
    </div>`;
}

function _persHtml() {
  const buttons = OB_PERSONALITIES.map((p) => `<button type="button" class="ob-pers-btn" data-ob-pers="${esc(p.id)}"
      aria-pressed="false" onclick="_obSetPers('${esc(p.id)}', this)">
      <span class="ob-pers-icon">${_svg(ICONS[p.id] || '')}</span>
      <span class="ob-pers-name">${esc(p.name)}</span><span class="ob-pers-word">${esc(p.word)}</span>
    </button>`).join('');
  return `<div class="ob-extra">
    <div class="ob-pers" role="group" aria-label="Personality">${buttons}</div>
    <p class="ob-preview" id="ob-pers-preview" aria-live="polite">${esc(quoted(OB_FIRST_PREVIEW))}</p>
  </div>`;
}

const _optionsHtml = (hours) => hours.map((h) => `<option value="${esc(h)}">${esc(hourLabel(h))}</option>`).join('');

function _hoursHtml() {
  const days = OB_WEEKDAYS.map((d) => `<button type="button" class="ob-day" data-day="${esc(d.day)}" aria-pressed="false"
      aria-label="${esc(d.name)}" title="${esc(d.name)}" onclick="_obToggleWorkDay(${esc(d.day)}, this)">${esc(d.letter)}</button>`).join('');
  const select = (id, label, fn) => `<label class="ob-field" for="${id}"><span class="ob-field-label">${esc(label)}</span>
      <select id="${id}" class="ob-select" onchange="${fn}(this.value)">${_optionsHtml(hourChoices())}</select></label>`;
  return `<div class="ob-extra ob-hours">
    <div class="ob-hours-row">${select('ob-work-start', 'Starts', '_obSetWorkStart')}${select('ob-work-end', 'Ends', '_obSetWorkEnd')}</div>
    <div class="ob-field"><span class="ob-field-label" id="ob-days-label">Work Days</span>
      <div class="ob-days" id="ob-work-days" role="group" aria-labelledby="ob-days-label">${days}</div>
    </div>
  </div>`;
}

function _slideHtml(s, i) {
  const extra = i === OB_PERS_SLIDE ? _persHtml() : i === OB_HOURS_SLIDE ? _hoursHtml() : '';
  return `<section class="ob-slide${extra ? ' ob-slide-form' : ''}" data-slide="${esc(i)}" role="group"
      aria-roledescription="slide" aria-label="${esc(`${i + 1} of ${OB_SLIDES.length}`)}">
    ${_artHtml(s.icon)}
    <div class="ob-copy">
      <p class="ob-tag">${esc(s.tag)}</p>
      <h2 class="ob-title serif"><span>${esc(s.title[0])}</span><span>${esc(s.title[1])}</span></h2>
      <p class="ob-desc">${esc(s.desc)}</p>
    </div>
    ${extra}
  </section>`;
}

function _overlayHtml() {
  const dots = OB_SLIDES.map((_, i) => `<button type="button" class="ob-dot" data-ob-dot="${esc(i)}"
      aria-label="${esc(`Slide ${i + 1} of ${OB_SLIDES.length}`)}" onclick="_obGo(${esc(i)})"></button>`).join('');
  const links = LINKS.map(([key, label]) => `<button type="button" class="ob-link" data-ob-link="${esc(key)}" hidden>${esc(label)}</button>`).join('');
  return `<div class="ob-shell">
    <div class="ob-carousel"><div class="ob-track" id="ob-track">${OB_SLIDES.map(_slideHtml).join('')}</div></div>
    <footer class="ob-foot">
      <div class="ob-dots" role="group" aria-label="Slides">${dots}</div>
      <button type="button" class="ob-next" id="ob-next" onclick="_obNext()">Continue</button>
      <div class="ob-links" hidden>${links}</div>
    </footer>
  </div>`;
}

/** The introduction's overlay, built on first use. */
function _overlay() {
  let ov = byId(OB_OVERLAY_ID);
  if (ov || !document.body) return ov;
  ov = create('div', { id: OB_OVERLAY_ID, class: 'overlay onboard-overlay', role: 'dialog', 'aria-modal': 'true', 'aria-label': 'Welcome to Kelto' });
  ov.innerHTML = _overlayHtml();
  delegate(ov, 'click', '[data-ob-link]', (_e, btn) => _openLink(btn.dataset.obLink));
  document.body.appendChild(ov);
  return ov;
}

// ---- slides ----------------------------------------------------------------------------------

const _isOpen = (ov) => !!ov?.classList.contains('open');

/**
 * Shows the slide at `index` (clamped to 0 … 5): the track shifts it into view, its dot and the
 * slide are marked, and it fades in. The personality and work-hours slides show the settings in
 * force each time they come up.
 * @param {number} index
 */
export function _obGo(index) {
  const ov = _overlay();
  if (!ov) return;
  _cur = clampSlide(index);
  const track = byId('ob-track');
  if (track) track.style.transform = `translateX(${-100 * _cur}%)`;
  for (const slide of $$('.ob-slide', ov)) {
    const on = Number(slide.dataset.slide) === _cur;
    slide.classList.toggle('active', on);
    slide.inert = !on;
    slide.setAttribute('aria-hidden', String(!on));
  }
  for (const dot of $$('.ob-dot', ov)) {
    const on = Number(dot.dataset.obDot) === _cur;
    dot.classList.toggle('active', on);
    if (on) dot.setAttribute('aria-current', 'step');
    else dot.removeAttribute('aria-current');
  }
  if (_cur === OB_PERS_SLIDE) _showPersonality();
  if (_cur === OB_HOURS_SLIDE) _obInitWorkHours();
  _showLinks(ov);
  if (_isOpen(ov)) {
    _listen(ov);
    _keepFocus(ov);
  }
}

/** The next slide; on the last one, the end of the introduction. */
export function _obNext() {
  if (_cur >= OB_LAST) _obDismiss();
  else _obGo(_cur + 1);
}

/**
 * Ends the introduction for good on this machine: it is marked done, today's Focus Forecast is
 * counted as handled, and the overlay fades out and is hidden.
 */
export function _obDismiss() {
  store.set(KEY.onboarded, '1');
  store.set(KEY.forecastLast, fmtDate(new Date()));
  const ov = byId(OB_OVERLAY_ID);
  if (!ov || ov.classList.contains('ob-leaving')) return;
  ov.classList.add('ob-leaving');
  clearTimeout(_hideTimer);
  _hideTimer = setTimeout(() => {
    if (ov.contains(document.activeElement)) document.activeElement.blur();
    ov.classList.remove('open', 'ob-leaving');
    ov.hidden = true;
    _unlisten();
  }, HIDE_MS);
}

// ---- personality ----------------------------------------------------------------------------

function _markPersonality(id) {
  for (const b of $$('[data-ob-pers]')) {
    const on = b.dataset.obPers === id;
    b.classList.toggle('active', on);
    b.setAttribute('aria-pressed', String(on));
  }
}

function _setPreview(text) {
  const line = byId('ob-pers-preview');
  if (line) line.textContent = quoted(text);
}

/** The personality slide coming up: the one in force is marked and the preview speaks for it. */
function _showPersonality() {
  const id = persIdOf(CFG.personality);
  _markPersonality(id);
  if (id !== _previewFor) {
    _previewFor = id;
    _setPreview(persGeneralMsg(id));
  }
}

/**
 * Chooses the personality that speaks in messages: marked, previewed with one of its general
 * messages, and kept at once.
 * @param {string} id  pip, khaos, atlas, aura or blair
 * @param {Element} [_button]  the pressed button (the mark is found by the id)
 */
export function _obSetPers(id, _button) {
  if (!OB_PERSONALITIES.some((p) => p.id === id)) return;
  CFG.personality = id;
  _markPersonality(id);
  _previewFor = id;
  _setPreview(persGeneralMsg(id));
  saveCFG();
}

// ---- work hours -----------------------------------------------------------------------------

function _fillHours(select, hour) {
  const want = hourChoices(hour).map(String);
  const have = Array.from(select.options, (o) => o.value);
  if (want.join() !== have.join()) select.innerHTML = _optionsHtml(want.map(Number));
  select.value = String(hour);
}

function _styleDays(days) {
  for (const b of $$('#ob-work-days [data-day]')) {
    const on = days.includes(Number(b.dataset.day));
    b.classList.toggle('on', on);
    b.setAttribute('aria-pressed', String(on));
  }
}

/**
 * Fills the work-hours form from the settings: start (9 when unset or 0), end (17 when unset or 0)
 * and the marked work days (Monday to Friday when unset). Does nothing without the form.
 */
export function _obInitWorkHours() {
  const start = byId('ob-work-start');
  const end = byId('ob-work-end');
  if (!start || !end || !byId('ob-work-days')) return;
  const form = workFormOf(CFG);
  _fillHours(start, form.start);
  _fillHours(end, form.end);
  _styleDays(form.days);
}

/** Work starts at the chosen hour (a whole hour; anything else keeps the settings as they are). */
export function _obSetWorkStart(value) {
  const h = hourValue(value);
  if (h === null) return;
  CFG.workStart = h;
  saveCFG();
}

/** Work ends at the chosen hour (a whole hour; anything else keeps the settings as they are). */
export function _obSetWorkEnd(value) {
  const h = hourValue(value);
  if (h === null) return;
  CFG.workEnd = h;
  saveCFG();
}

/**
 * Adds a weekday (0 = Sunday) to the work days or takes it out; the list stays in ascending order
 * and may become empty.
 * @param {number} day
 * @param {Element} [_button]  the pressed button (every day button is restyled from the settings)
 */
export function _obToggleWorkDay(day, _button) {
  const d = weekdayValue(day);
  if (d === null) return;
  CFG.workDays = toggledDays(CFG.workDays, d);
  saveCFG();
  _styleDays(CFG.workDays);
}

// ---- links ----------------------------------------------------------------------------------

const _linkAddress = (key) => webAddress(deployConfig().site?.[key]);

/** Each link shows only with an address configured for it. */
function _showLinks(ov) {
  let any = false;
  for (const b of $$('[data-ob-link]', ov)) {
    b.hidden = !_linkAddress(b.dataset.obLink);
    any ||= !b.hidden;
  }
  const box = $('.ob-links', ov);
  if (box) box.hidden = !any;
}

function _openLink(key) {
  const url = _linkAddress(key);
  if (!url) return;
  openInBrowser(url).catch((e) => _safe('toast', `Could not open your browser: ${e?.message || e}`, 'err'));
}

// ---- keyboard, touch and focus ----------------------------------------------------------------

function _focusables(ov) {
  return $$('button, select, input, a[href], [tabindex]:not([tabindex="-1"])', ov)
    .filter((el) => !el.disabled && !el.closest('[inert], [hidden]') && el.getClientRects().length);
}

/** Focus stays in the introduction, on "Continue" unless it is on another of its controls. */
function _keepFocus(ov) {
  const active = document.activeElement;
  if (active && active !== document.body && ov.contains(active) && !active.closest('[inert]')) return;
  byId('ob-next')?.focus({ preventScroll: true });
}

function _cycleFocus(ov, step) {
  const list = _focusables(ov);
  if (!list.length) return;
  const at = list.indexOf(document.activeElement);
  const next = at < 0 ? (step > 0 ? 0 : list.length - 1) : (at + step + list.length) % list.length;
  list[next].focus({ preventScroll: true });
}

/** Keys while the introduction shows: handled here, and never passed on to the page beneath. */
function _onKey(e) {
  const ov = byId(OB_OVERLAY_ID);
  if (!_isOpen(ov)) return;
  e.stopImmediatePropagation();
  if (e.key === 'Escape') {
    e.preventDefault();
  } else if (e.key === 'Tab') {
    e.preventDefault();
    if (!ov.classList.contains('ob-leaving')) _cycleFocus(ov, e.shiftKey ? -1 : 1);
  } else if ((e.key === 'ArrowLeft' || e.key === 'ArrowRight') && !e.altKey && !e.ctrlKey && !e.metaKey && !e.shiftKey) {
    // A focused hour list keeps its own arrow keys.
    if (e.target instanceof Element && e.target.closest('select')) return;
    e.preventDefault();
    if (!ov.classList.contains('ob-leaving')) _obGo(_cur + (e.key === 'ArrowRight' ? 1 : -1));
  }
}

function _onTouchStart(e) {
  const t = e.touches.length === 1 ? e.touches[0] : null;
  _touch = t ? { x: t.clientX, y: t.clientY } : null;
}

function _onTouchEnd(e) {
  const t = e.changedTouches[0];
  const from = _touch;
  _touch = null;
  if (!from || !t) return;
  const step = swipeStep(t.clientX - from.x, t.clientY - from.y);
  if (step) _obGo(_cur + step);
}

function _listen(ov) {
  if (_listening) return;
  _listening = new AbortController();
  const { signal } = _listening;
  addEventListener('keydown', _onKey, { capture: true, signal });
  const carousel = $('.ob-carousel', ov) || ov;
  carousel.addEventListener('touchstart', _onTouchStart, { passive: true, signal });
  carousel.addEventListener('touchend', _onTouchEnd, { passive: true, signal });
  carousel.addEventListener('touchcancel', () => { _touch = null; }, { passive: true, signal });
}

function _unlisten() {
  _listening?.abort();
  _listening = null;
  _touch = null;
}

// ---- start -------------------------------------------------------------------------------------

function _whenReady(fn) {
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', fn, { once: true });
  else fn();
}

// Built before the start-up's reveal looks for it, and only while the introduction is due.
if (typeof document !== 'undefined' && !store.get(KEY.onboarded)) {
  _whenReady(() => {
    if (!_overlay()) return;
    setTimeout(_obInitWorkHours, FILL_DELAY_MS);
  });
}

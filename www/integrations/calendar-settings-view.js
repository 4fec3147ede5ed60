// The calendar controls: the Google Calendar and Apple Calendar blocks of the settings panel's
// Integrations section, their calendar pickers, the "Sync Now" buttons' busy look, and the
// Integrations modal (`integ-overlay`). Views only: they read the stored keys and the token and
// call the controllers; calendar names and colours arrive validated and are shown as text.
import { byId, create, $$ } from '../core/dom.js';
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { genieOpen, closeModal } from '../frame/modal.js';
import { integSlot } from './section.js';
import { GCAL_TEXTS } from './gcal-logic.js';
import { APPLECAL_TEXTS } from './applecal-logic.js';
import { _supportsAppleCal, gcalAvailable, platformKnown } from './calendar-shell.js';
import { gcalToken } from './gcal-token.js';
import { fetchGcalEvents, gcalToggle, isGcalBusy, toggleGcalSetting } from './gcal.js';
import { cachedGcalCalendars, onGcalPickerChange, openGcalPicker, renderGcalPicker } from './gcal-picker.js';
import {
  fetchAppleCalEvents, isAppleCalBusy, onAppleCalPickerChange, openAppleCalPicker, toggleAppleCalSetting,
} from './applecal.js';

export const INTEG_OVERLAY_ID = 'integ-overlay';

/** Whether each picker was opened in this run: an opened options block stays open on redraws. */
const _optionsOpen = { gcal: false, applecal: false };

// Fixed markup (no outside text): a small calendar glyph.
const CAL_ICON = '<svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true"><rect x="2" y="3" width="12" height="11" rx="2" fill="none" stroke="currentColor" stroke-width="1.5"/><path d="M2 6.5h12M5.5 1.5v3M10.5 1.5v3" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"/></svg>';

function _icon(kind) {
  const el = create('span', { class: `cal-icon cal-icon-${kind}`, 'aria-hidden': 'true' });
  el.innerHTML = CAL_ICON;
  return el;
}

const _btn = (attrs, text) => create('button', { type: 'button', class: 'cfg-btn cal-btn', ...attrs }, [text]);

function _switch(id, onchange) {
  return create('label', { class: 'cfg-switch' }, [
    create('input', { type: 'checkbox', role: 'switch', id, onchange: (e) => onchange(e.currentTarget.checked) }),
    create('span', { class: 'cfg-switch-track', 'aria-hidden': 'true' }),
  ]);
}

const _show = (el, on) => {
  if (el) el.hidden = !on;
};

// ---- the "Sync Now" buttons --------------------------------------------------------------------

/**
 * Puts a "Sync Now" button into its busy look (disabled, a spinner and "Syncing…"), remembering its
 * text, or back to its remembered text ("Sync Now" when none).
 * @param {HTMLButtonElement} btn
 * @param {boolean} busy
 * @param {{ syncNow: string, syncing: string }} texts
 */
function _paintSync(btn, busy, texts) {
  if (busy) {
    if (btn.dataset.busy !== '1') btn.dataset.label = btn.textContent || texts.syncNow;
    btn.dataset.busy = '1';
    btn.disabled = true;
    btn.setAttribute('aria-busy', 'true');
    btn.replaceChildren(create('span', { class: 'cal-spinner', 'aria-hidden': 'true' }), texts.syncing);
    return;
  }
  const text = btn.dataset.label || texts.syncNow;
  delete btn.dataset.busy;
  delete btn.dataset.label;
  btn.disabled = false;
  btn.removeAttribute('aria-busy');
  btn.replaceChildren(text);
}

/** Every Google "Sync Now" button: busy or back to normal. */
export function setGcalSyncBusy(busy) {
  for (const btn of $$('[data-gcal-sync]')) _paintSync(btn, busy, GCAL_TEXTS);
}

/** Apple's "Sync Now" button: busy or back to normal. */
export function setAppleSyncBusy(busy) {
  for (const btn of $$('[data-applecal-sync]')) _paintSync(btn, busy, APPLECAL_TEXTS);
}

// ---- calendar pickers ---------------------------------------------------------------------------

/**
 * Fills a picker list: one row per calendar with its tick box, colour dot and name (as text).
 * @param {'gcal'|'applecal'} kind
 * @param {{ id: string, title: string, colour: string, checked: boolean }[]} rows
 */
export function showCalendarOptions(kind, rows) {
  const list = byId(`cfg-${kind}-list`);
  if (!list) return;
  const onChange = kind === 'gcal' ? onGcalPickerChange : onAppleCalPickerChange;
  list.replaceChildren(...rows.map((r) => {
    const dot = create('span', { class: 'cal-dot', 'aria-hidden': 'true' });
    dot.style.backgroundColor = r.colour; // a validated #rgb or #rrggbb
    return create('label', { class: 'cal-pick-row' }, [
      create('input', { type: 'checkbox', class: 'cal-check', value: r.id, checked: r.checked, onchange: () => onChange() }),
      dot,
      create('span', { class: 'cal-name', dir: 'auto' }, [r.title]),
    ]);
  }));
  _optionsOpen[kind] = true;
  _show(byId(`cfg-${kind}-options`), true);
}

/** The ids ticked in a picker, in list order. */
export function checkedCalendarIds(kind) {
  return $$(`#cfg-${kind}-list .cal-check`).filter((i) => i.checked).map((i) => i.value);
}

function _options(kind, head) {
  return create('div', { class: 'cal-options', id: `cfg-${kind}-options`, hidden: true }, [
    create('div', { class: 'cal-options-head' }, [head]),
    create('div', { class: 'cal-list', id: `cfg-${kind}-list`, role: 'group', 'aria-label': head }),
  ]);
}

// ---- Google Calendar in settings ----------------------------------------------------------------

function _gcalBlock() {
  return [
    create('div', { class: 'cfg-row cal-row', id: 'cfg-gcal-row' }, [
      create('div', { class: 'cfg-row-text' }, [
        create('label', { class: 'cfg-label', for: 'cfg-gcal' }, [GCAL_TEXTS.name]),
        create('span', { class: 'cfg-sub', id: 'cfg-gcal-sub' }, [GCAL_TEXTS.rowSub]),
      ]),
      create('div', { class: 'cfg-row-control cal-row-control' }, [
        create('button', {
          type: 'button', class: 'cal-info-btn', id: 'cfg-gcal-info', title: GCAL_TEXTS.details, 'aria-label': GCAL_TEXTS.details,
          onclick: (e) => openIntegrations(e.currentTarget),
        }, ['i']),
        _switch('cfg-gcal', (on) => toggleGcalSetting(on)),
      ]),
    ]),
    create('div', { class: 'cal-status', id: 'cfg-gcal-status', hidden: true }, [
      create('span', { class: 'cal-msg', id: 'cfg-gcal-msg', role: 'status' }),
      create('div', { class: 'cal-btns' }, [
        _btn({ id: 'cfg-gcal-connect', onclick: () => gcalToggle() }, GCAL_TEXTS.connect),
        _btn({ id: 'cfg-gcal-choose', onclick: () => openGcalPicker() }, GCAL_TEXTS.choose),
        _btn({ id: 'cfg-gcal-sync', 'data-gcal-sync': '', onclick: () => fetchGcalEvents(false, { interactive: true }) }, GCAL_TEXTS.syncNow),
      ]),
    ]),
    _options('gcal', GCAL_TEXTS.optionsHead),
  ];
}

/** The Google Calendar block of settings: switch, status line and buttons, calendar options. */
export function updateGcalSettingsUI() {
  const slot = integSlot('gcal');
  if (!slot) return;
  if (!byId('cfg-gcal-row')) slot.replaceChildren(..._gcalBlock());
  const available = gcalAvailable();
  const enabled = available && store.get(KEY.gcalEnabled) === '1';
  const token = Boolean(gcalToken());
  const sw = /** @type {HTMLInputElement} */ (byId('cfg-gcal'));
  sw.checked = enabled;
  sw.disabled = !available;
  byId('cfg-gcal-row').classList.toggle('cal-off', !available);
  byId('cfg-gcal-sub').textContent = available ? GCAL_TEXTS.rowSub : GCAL_TEXTS.unavailable;
  _show(byId('cfg-gcal-status'), enabled);
  const msg = byId('cfg-gcal-msg');
  msg.textContent = token ? GCAL_TEXTS.connected : GCAL_TEXTS.waiting;
  msg.classList.toggle('ok', token);
  _show(byId('cfg-gcal-connect'), !token);
  _show(byId('cfg-gcal-choose'), token);
  _show(byId('cfg-gcal-sync'), token);
  setGcalSyncBusy(isGcalBusy());
  const open = _optionsOpen.gcal && enabled && token;
  _show(byId('cfg-gcal-options'), open);
  const cached = cachedGcalCalendars();
  if (open && cached && !byId('cfg-gcal-list').childElementCount) renderGcalPicker(cached);
}

// ---- Apple Calendar in settings -----------------------------------------------------------------

function _appleBlock() {
  return [
    create('div', { class: 'cfg-row cal-row', id: 'cfg-applecal-row' }, [
      create('div', { class: 'cfg-row-text' }, [
        create('label', { class: 'cfg-label', for: 'cfg-applecal' }, [APPLECAL_TEXTS.name]),
        create('span', { class: 'cfg-sub' }, [APPLECAL_TEXTS.rowSub]),
      ]),
      create('div', { class: 'cfg-row-control' }, [_switch('cfg-applecal', (on) => toggleAppleCalSetting(on))]),
    ]),
    create('div', { class: 'cal-status', id: 'cfg-applecal-status', hidden: true }, [
      create('span', { class: 'cal-msg ok', id: 'cfg-applecal-msg', role: 'status' }, [APPLECAL_TEXTS.connected]),
      create('div', { class: 'cal-btns' }, [
        _btn({ id: 'cfg-applecal-choose', onclick: () => openAppleCalPicker() }, APPLECAL_TEXTS.choose),
        _btn({ id: 'cfg-applecal-sync', 'data-applecal-sync': '', onclick: () => fetchAppleCalEvents() }, APPLECAL_TEXTS.syncNow),
      ]),
    ]),
    _options('applecal', APPLECAL_TEXTS.optionsHead),
  ];
}

function _drawApple() {
  if (!_supportsAppleCal()) {
    byId('cfg-integ-applecal')?.remove();
    return;
  }
  const slot = integSlot('applecal');
  if (!slot) return;
  if (!byId('cfg-applecal-row')) slot.replaceChildren(..._appleBlock());
  const enabled = store.get(KEY.applecalEnabled) === '1';
  /** @type {HTMLInputElement} */ (byId('cfg-applecal')).checked = enabled;
  _show(byId('cfg-applecal-status'), enabled);
  setAppleSyncBusy(isAppleCalBusy());
  _show(byId('cfg-applecal-options'), _optionsOpen.applecal && enabled);
}

/**
 * The Apple Calendar block of settings (`cfg-applecal-row`), shown only where Apple Calendar can be
 * read; drawn at once from what is known and again once the shell has answered.
 */
export function updateAppleCalSettingsUI() {
  _drawApple();
  return platformKnown()
    .then(() => _drawApple())
    .catch((e) => console.warn('[AppleCal] The settings rows could not be drawn:', e));
}

/** Closes an options block (its source was switched off). */
export function closeCalendarOptions(kind) {
  _optionsOpen[kind] = false;
  _show(byId(`cfg-${kind}-options`), false);
  byId(`cfg-${kind}-list`)?.replaceChildren();
}

// ---- the Integrations modal ---------------------------------------------------------------------

function _overlay() {
  let ov = byId(INTEG_OVERLAY_ID);
  if (ov) return ov;
  ov = create('div', { class: 'overlay cal-overlay', id: INTEG_OVERLAY_ID }, [
    create('div', { class: 'modal cal-modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'cal-modal-title' }, [
      create('h2', { class: 'cal-modal-title serif', id: 'cal-modal-title' }, ['Integrations']),
      create('div', { class: 'cal-card' }, [
        create('div', { class: 'cal-card-head' }, [
          _icon('gcal'),
          create('div', { class: 'cal-card-name' }, [
            create('strong', {}, [GCAL_TEXTS.name]),
            create('span', { class: 'cal-card-status', id: 'integ-gcal-status', role: 'status' }),
          ]),
          create('button', { type: 'button', class: 'cfg-btn cal-btn', id: 'integ-gcal-btn', onclick: () => gcalToggle() }),
        ]),
        create('p', { class: 'cal-desc', id: 'integ-gcal-desc' }),
      ]),
      create('button', {
        type: 'button', class: 'modal-x', 'aria-label': 'Close', title: 'Close', onclick: () => closeModal(INTEG_OVERLAY_ID),
      }, ['×']),
    ]),
  ]);
  ov.addEventListener('click', (e) => {
    if (e.target === ov) closeModal(ov);
  });
  document.body.append(ov);
  return ov;
}

/** The Google Calendar connection as the Integrations modal shows it (when it exists). */
export function updateGcalUI() {
  if (!byId(INTEG_OVERLAY_ID)) return;
  const token = Boolean(gcalToken());
  const available = gcalAvailable();
  const status = byId('integ-gcal-status');
  status.textContent = token ? GCAL_TEXTS.modalConnected : GCAL_TEXTS.notConnected;
  status.classList.toggle('ok', token);
  const btn = /** @type {HTMLButtonElement} */ (byId('integ-gcal-btn'));
  btn.textContent = token ? GCAL_TEXTS.disconnect : GCAL_TEXTS.connect;
  btn.classList.toggle('cal-btn-primary', !token);
  btn.disabled = !token && !available;
  const desc = byId('integ-gcal-desc');
  desc.textContent = available ? GCAL_TEXTS.explain : GCAL_TEXTS.unavailable;
  _show(desc, !token);
}

/**
 * Opens the Integrations modal, grown out of `sourceEl`.
 * @param {Element} [sourceEl]
 */
export function openIntegrations(sourceEl) {
  _overlay();
  updateGcalUI();
  genieOpen(INTEG_OVERLAY_ID, sourceEl);
}

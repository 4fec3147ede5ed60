// The settings panel: a full-window view with a section list on the left. Appearance choices are
// previewed at once and kept only by "Save"; the light-mode switch, the personality and the
// ambient sound take effect and are stored at once.
import { byId, $, $$ } from '../core/dom.js';
import { call, has, safeCall } from '../core/global.js';
import { S } from '../core/state.js';
import { CFG, saveCFG } from '../core/cfg.js';
import { KEY } from '../core/storage-keys.js';
import * as store from '../core/storage.js';
import { setHStart, setHEnd } from '../core/timeline.js';
import { switchMode } from '../frame/mode.js';
import { render } from '../frame/render.js';
import { toast } from '../frame/toast.js';
import { setSegActive, updateSliderPill } from '../frame/controls.js';
import { applyTheme, themeById, cardStyleOf } from './themes.js';
import { applyFont, fontById, _loadAllFonts } from './fonts.js';
import { applyGrain } from './grain.js';
import { settingsFromPanel, sortedDays } from './settings-logic.js';
import { AMBIENT_LABELS, CFG_SECTIONS, PERSONALITY_BUTTONS, _panelHtml, _personalityDesc } from './settings-view.js';

const NAV_OFFSET = 8;
const TRACK_SLACK = 40;
const TRACK_IDLE_MS = 60;
const SHORTCUTS_DELAY_MS = 180;

/**
 * Scratch state of the open panel (never stored).
 * @type {null | { themeId: string, prevThemeId: string, prevFontId: string, fontId: string, prevGrain: number,
 *   startView: string, timeFormat: string, defaultDuration: number, cardStyle: string, workDays: number[],
 *   ambient: string, returnMode: string }}
 */
let _s = null;
let _trackTimer = null;
let _navLock = null;
/** Where the navigation item's scroll ends (scrollTop). */
let _navTarget = 0;

// ---- opening and closing -------------------------------------------------------------------

/**
 * Opens the settings view, every control filled from the settings in force.
 * @param {Element} [_sourceEl]
 */
export function openSettings(_sourceEl) {
  if (_s && S.mode === 'settings') return;
  call('playSound', 'open');
  for (const tip of $$('.ob-tip, .onboard-tip')) tip.remove();
  store.set(KEY.obTipsDone, '1');
  _s = {
    themeId: themeById(CFG.themeId).id,
    prevThemeId: CFG.themeId,
    prevFontId: CFG.fontId,
    fontId: fontById(CFG.fontId).id,
    prevGrain: CFG.grainOpacity,
    startView: ['day', 'week', 'month'].includes(CFG.startView) ? CFG.startView : 'week',
    timeFormat: CFG.timeFormat === '24h' ? '24h' : '12h',
    defaultDuration: [15, 30, 45, 60].includes(Number(CFG.defaultDuration)) ? Number(CFG.defaultDuration) : 30,
    cardStyle: cardStyleOf(CFG.cardStyle),
    workDays: sortedDays(CFG.workDays),
    ambient: Object.hasOwn(AMBIENT_LABELS, CFG.ambient) ? CFG.ambient : 'none',
    returnMode: S.mode === 'settings' ? 'planner' : S.mode,
  };
  const view = byId('settings-view');
  if (!view) return;
  view.innerHTML = _panelHtml(_s);
  _loadAllFonts();
  safeCall('syncAutostartSwitch');
  // The Integrations section's rows belong to their services, which draw them into it.
  safeCall('updateNotionSettingsUI');
  safeCall('updateSlackSettingsUI');
  safeCall('updateGcalSettingsUI');
  safeCall('updateAppleCalSettingsUI');
  const scroll = byId('cfg-scroll');
  scroll?.addEventListener('scroll', _onPanelScroll, { passive: true });
  switchMode('settings');
  requestAnimationFrame(() => {
    for (const seg of $$('.cfg-seg', view)) updateSliderPill(seg, true);
    // The panel opens at its top, unless a navigation item was already chosen (a busy page can
    // draw this frame after the user's first click).
    if (scroll && !_navLock) scroll.scrollTop = 0;
  });
}

function _restorePreviews() {
  applyTheme(CFG.themeId);
  applyFont(CFG.fontId);
  applyGrain(CFG.grainOpacity);
}

function _leave() {
  const back = _s?.returnMode || 'planner';
  _s = null;
  clearTimeout(_trackTimer);
  _navLock = null;
  switchMode(back);
}

/** Leaves the panel without saving: the theme, font and grain in force when it opened come back. */
export function cancelSettings() {
  if (!_s) {
    if (S.mode === 'settings') switchMode('planner');
    return;
  }
  _restorePreviews();
  _leave();
}

/** Second name of cancelSettings. */
export const closeSettingsView = cancelSettings;

/** The "Shortcuts" item: leave the panel, then open the help dialog on its shortcuts. */
export function _cfgOpenShortcuts() {
  cancelSettings();
  setTimeout(() => call('openShortcuts'), SHORTCUTS_DELAY_MS);
}

const _val = (id) => byId(id)?.value;
const _on = (id) => !!byId(id)?.checked;

/** Stores every choice of the panel and returns to the mode it was opened from. */
export function saveSettings() {
  if (!_s) return;
  // 1. Scratch choices.
  CFG.themeId = _s.themeId;
  CFG.fontId = _s.fontId;
  CFG.startView = _s.startView;
  CFG.timeFormat = _s.timeFormat;
  CFG.defaultDuration = _s.defaultDuration;
  // 2–7. Fields of the panel, with their fallbacks.
  const v = settingsFromPanel({
    dayStart: _val('cfg-day-start'), dayEnd: _val('cfg-day-end'),
    workStart: _val('cfg-work-start'), workEnd: _val('cfg-work-end'), workDays: _s.workDays,
    work: _val('cfg-pomo-work'), short: _val('cfg-pomo-short'), long: _val('cfg-pomo-long'), longBreakEvery: _val('cfg-long-every'),
    autoBreak: _on('cfg-auto-break'), confetti: _on('cfg-confetti'), sounds: _on('cfg-sounds'),
    notifications: _on('cfg-notifications'), taskReminders: _on('cfg-task-reminders'), notifTaskLead: _val('cfg-notif-lead'),
    notifMorning: _on('cfg-notif-morning'), notifMorningTime: _val('cfg-notif-morning-time'), notifMotivation: _on('cfg-notif-motivation'),
    grainOpacity: _val('cfg-grain'), cardStyle: _s.cardStyle,
  });
  const { pomo, ...rest } = v;
  Object.assign(CFG, rest);
  CFG.pomo = { ...CFG.pomo, ...pomo };
  CFG.ambient = _s.ambient;
  setHStart(CFG.dayStart);
  setHEnd(CFG.dayEnd);
  applyGrain(CFG.grainOpacity);
  // 8. Theme and timer lengths (a paused sidebar timer starts its kind afresh).
  applyTheme(CFG.themeId);
  applyFont(CFG.fontId);
  _applyTimerLengths();
  // 9. Notification permission, asked once.
  if (CFG.notifications || CFG.taskReminders || CFG.notifMorning || CFG.notifMotivation) _askNotifPermission();
  // 10. Store, return, redraw, confirm.
  saveCFG();
  _leave();
  render();
  toast('Settings saved ✓', 'success');
}

function _applyTimerLengths() {
  safeCall('applyPomoSettings');
}

function _askNotifPermission() {
  try {
    // The reminders module asks the platform scheduler where one exists, else the page.
    if (has('requestNotifPermission')) {
      Promise.resolve(call('requestNotifPermission')).catch(() => {});
      return;
    }
    const N = globalThis.Notification;
    if (!N || N.permission !== 'default' || typeof N.requestPermission !== 'function') return;
    Promise.resolve(N.requestPermission())
      .then((answer) => { if (answer === 'granted') call('scheduleNotifRebuild'); })
      .catch(() => {});
  } catch {}
}

// ---- navigation list ---------------------------------------------------------------------

function _markNav(id) {
  for (const b of $$('#cfg-nav .cfg-nav-item[data-section]')) {
    const on = b.dataset.section === id;
    b.classList.toggle('active', on);
    if (on) b.setAttribute('aria-current', 'true');
    else b.removeAttribute('aria-current');
    if (on && (globalThis.innerWidth || 0) <= 768) b.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }
}

/**
 * Scrolls the panel so the item's section sits 8 px below its top.
 * @param {HTMLElement} btn  a navigation item carrying data-section
 */
export function cfgNavTo(btn) {
  const id = btn?.dataset?.section;
  const sec = id && byId(`cfg-sec-${id}`);
  const scroll = byId('cfg-scroll');
  if (!sec || !scroll) return;
  call('playSound', 'nav');
  _markNav(id);
  const top = sec.getBoundingClientRect().top - scroll.getBoundingClientRect().top + scroll.scrollTop - NAV_OFFSET;
  const target = Math.max(0, Math.min(top, scroll.scrollHeight - scroll.clientHeight));
  if (Math.abs(target - scroll.scrollTop) < 1) return;
  _navLock = id;
  _navTarget = target;
  setTimeout(() => { if (_navLock === id) _navLock = null; }, 1200);
  scroll.scrollTo({ top, behavior: 'smooth' });
}

function _onPanelScroll() {
  clearTimeout(_trackTimer);
  _trackTimer = setTimeout(() => {
    const scroll = byId('cfg-scroll');
    if (!scroll) return;
    if (_navLock) {
      const settled = Math.abs(scroll.scrollTop - _navTarget) < 2;
      _navLock = null;
      // The scroll a navigation item started has settled on its section (which keeps its mark even
      // where it cannot reach the top); a scroll of the user's own after it marks what is in view.
      if (settled) return;
    }
    const top = scroll.getBoundingClientRect().top;
    let current = CFG_SECTIONS[0][0];
    for (const [id] of CFG_SECTIONS) {
      const sec = byId(`cfg-sec-${id}`);
      if (sec && sec.getBoundingClientRect().top - top <= TRACK_SLACK) current = id;
    }
    // At the very bottom the last sections cannot reach the top: the last one is the one in view.
    if (scroll.scrollTop + scroll.clientHeight >= scroll.scrollHeight - 2) current = CFG_SECTIONS.at(-1)[0];
    _markNav(current);
  }, TRACK_IDLE_MS);
}

// ---- controls --------------------------------------------------------------------------------

function _markIn(containerId, attr, value) {
  const box = byId(containerId);
  if (!box) return;
  for (const b of box.querySelectorAll(`[${attr}]`)) {
    const on = b.getAttribute(attr) === String(value);
    b.classList.toggle('active', on);
    b.setAttribute('aria-pressed', String(on));
  }
}

function _segPick(segId, value) {
  const seg = byId(segId);
  const btn = seg && Array.from(seg.querySelectorAll(':scope > button')).find((b) => b.dataset.value === String(value));
  if (btn) setSegActive(seg, btn);
}

/** Previews a theme (stored by "Save"). */
export function selectTheme(id) {
  if (!_s) return;
  _s.themeId = themeById(id).id;
  applyTheme(_s.themeId);
  _markIn('cfg-theme-grid', 'data-theme', _s.themeId);
  for (const seg of $$('#settings-view .cfg-seg')) updateSliderPill(seg, true);
}

/** Switches light mode; applied and stored at once, kept when the panel is cancelled. */
export function toggleLightMode() {
  CFG.lightMode = !CFG.lightMode;
  saveCFG();
  applyTheme(_s ? _s.themeId : CFG.themeId);
  const sw = byId('cfg-light');
  if (sw) sw.checked = !!CFG.lightMode;
}

/** Previews an accent font (stored by "Save"). */
export function selectFont(id) {
  if (!_s) return;
  _s.fontId = fontById(id).id;
  applyFont(_s.fontId);
  _markIn('cfg-font-grid', 'data-font', _s.fontId);
}

/** Previews a grain level and shows it beside the slider (stored by "Save"). */
export function previewGrain(value) {
  const p = Math.max(0, Math.min(100, Math.round(Number(value)) || 0));
  applyGrain(p);
  const slider = byId('cfg-grain');
  if (slider && Number(slider.value) !== p) slider.value = String(p);
  const label = byId('cfg-grain-val');
  if (label) label.textContent = `${p}%`;
}

/** Chooses a card style (stored by "Save"). */
export function setCfgCardStyle(value) {
  if (!_s) return;
  _s.cardStyle = cardStyleOf(value);
  _markIn('cfg-card-style', 'data-cs', _s.cardStyle);
}

/** Chooses the start view (stored by "Save"). */
export function setCfgView(view) {
  if (!_s || !['day', 'week', 'month'].includes(view)) return;
  _s.startView = view;
  _segPick('cfg-start-view', view);
}

/** Chooses the time format (stored by "Save"). */
export function setCfgTF(format) {
  if (!_s || !['12h', '24h'].includes(format)) return;
  _s.timeFormat = format;
  _segPick('cfg-time-format', format);
}

/** Chooses the default task length (stored by "Save"). */
export function setCfgDur(minutes) {
  const m = Number(minutes);
  if (!_s || ![15, 30, 45, 60].includes(m)) return;
  _s.defaultDuration = m;
  _segPick('cfg-default-dur', m);
}

/** Toggles a work day (0 = Sunday); the days stay in ascending order. */
export function toggleWorkDay(weekday) {
  if (!_s) return;
  const d = Number(weekday);
  _s.workDays = _s.workDays.includes(d) ? _s.workDays.filter((x) => x !== d) : sortedDays([..._s.workDays, d]);
  const btn = $(`#cfg-work-days [data-wd="${d}"]`);
  if (btn) {
    const on = _s.workDays.includes(d);
    btn.classList.toggle('active', on);
    btn.setAttribute('aria-pressed', String(on));
  }
}

/** The personality picker: applied and stored at once. */
export function _cfgPersonality(id) {
  if (!PERSONALITY_BUTTONS.some(([p]) => p === id)) return;
  if (has('setPersonality')) {
    try {
      call('setPersonality', id);
    } catch (e) {
      console.warn('[Settings] personality change failed', e);
    }
  } else {
    CFG.personality = id;
    saveCFG();
  }
  const seg = byId('cfg-personality');
  const btn = seg?.querySelector(`[data-personality="${id}"]`);
  if (btn) setSegActive(seg, btn);
  const desc = byId('cfg-personality-desc');
  if (desc) desc.textContent = _personalityDesc(id);
}

/** The ambient picker: the sound of focus mode, applied and stored at once. */
export function _cfgAmbient(kind) {
  if (!Object.hasOwn(AMBIENT_LABELS, kind)) return;
  if (_s) _s.ambient = kind;
  try {
    call('setAmbient', kind);
  } catch (e) {
    console.warn('[Settings] ambient change failed', e);
  }
  CFG.ambient = kind;
  saveCFG();
  const seg = byId('cfg-ambient');
  const btn = seg?.querySelector(`[data-ambient="${kind}"]`);
  if (btn) setSegActive(seg, btn);
}

const NOTIF_TOGGLES = {
  taskReminders: ['onTaskRemindersToggled', 'cfg-row-notif-lead'],
  notifMorning: ['onMorningToggled', 'cfg-row-morning-time'],
  notifMotivation: ['onMotivationToggled', null],
};

/** A reminder switch: shows or hides its dependent row and lets the reminders ask for permission. */
export function _cfgNotifToggle(field, input) {
  const [hook, rowId] = NOTIF_TOGGLES[field] || [];
  if (!hook) return;
  if (rowId) {
    const row = byId(rowId);
    if (row) row.hidden = !input?.checked;
  }
  try {
    call(hook, input?.checked, input);
  } catch (e) {
    console.warn(`[Settings] ${hook} failed`, e);
  }
}

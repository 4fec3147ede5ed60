// The settings panel: a full-window view with a section list on the left. Appearance choices are
// previewed at once and kept only by "Save"; the light-mode switch, the personality and the
// ambient sound take effect and are stored at once.
import { byId, $, $$ } from './dom.js';
import { call, has } from './global.js';
import { esc } from './text.js';
import { S, APP_VERSION } from './state.js';
import { CFG, saveCFG } from './cfg.js';
import { KEY } from './storage-keys.js';
import * as store from './storage.js';
import { setHStart, setHEnd } from './timeline.js';
import { switchMode } from './mode.js';
import { render } from './render.js';
import { toast } from './toast.js';
import { setSegActive, updateSliderPill } from './controls.js';
import { THEMES, CARD_STYLES, applyTheme, themeById, cardStyleOf } from './themes.js';
import { FONTS, applyFont, fontById, _loadAllFonts } from './fonts.js';
import { applyGrain } from './grain.js';
import {
  hourOptions, clampToMenu, settingsFromPanel, sortedDays, versionLine, LEAD_CHOICES, POMO_RANGES,
} from './settings-logic.js';

/** Sections of the panel in navigation order. */
export const CFG_SECTIONS = Object.freeze([
  ['appearance', 'Appearance'],
  ['view', 'View'],
  ['calendar', 'Calendar'],
  ['pomodoro', 'Pomodoro'],
  ['behaviour', 'Behaviour'],
  ['integrations', 'Integrations'],
]);

const PERSONALITY_BUTTONS = Object.freeze([['pip', 'Pip'], ['khaos', 'KHAOS'], ['atlas', 'Atlas'], ['aura', 'Aura'], ['blair', 'Blair']]);
const AMBIENT_LABELS = Object.freeze({ none: 'Off', noise: 'Noise', rain: 'Rain', cafe: 'Café' });
const WEEKDAY_LETTERS = ['S', 'M', 'T', 'W', 'T', 'F', 'S'];
const WEEKDAY_NAMES = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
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

// ---- building --------------------------------------------------------------------------------

const _sw = (id, checked, attrs = '') =>
  `<label class="cfg-switch"><input type="checkbox" role="switch" id="${id}"${checked ? ' checked' : ''} ${attrs}><span class="cfg-switch-track" aria-hidden="true"></span></label>`;

function _row(label, control, { sub = '', id = '', hidden = false, cls = '' } = {}) {
  const forId = /id="([^"]+)"/.exec(control)?.[1];
  const lab = forId ? `<label class="cfg-label" for="${forId}">${esc(label)}</label>` : `<span class="cfg-label">${esc(label)}</span>`;
  return `<div class="cfg-row ${cls}"${id ? ` id="${id}"` : ''}${hidden ? ' hidden' : ''}>
    <div class="cfg-row-text">${lab}${sub ? `<span class="cfg-sub">${esc(sub)}</span>` : ''}</div>
    <div class="cfg-row-control">${control}</div></div>`;
}

function _seg(id, items, current, fn, label) {
  const btns = items.map(([v, text]) => {
    const on = String(v) === String(current);
    return `<button type="button" role="tab" class="${on ? 'active' : ''}" aria-selected="${on}" data-value="${esc(v)}" onclick="${fn}(${typeof v === 'number' ? v : `'${esc(v)}'`})">${esc(text)}</button>`;
  }).join('');
  return `<div class="seg cfg-seg" id="${id}" role="tablist" aria-label="${esc(label)}">${btns}</div>`;
}

function _hourSelect(id, field, value, fallback) {
  const v = clampToMenu(field, value, fallback);
  const opts = hourOptions(field).map(([h, text]) => `<option value="${h}"${h === v ? ' selected' : ''}>${esc(text)}</option>`).join('');
  return `<select class="cfg-select" id="${id}">${opts}</select>`;
}

function _numInput(id, field, value) {
  const [lo, hi] = POMO_RANGES[field];
  return `<input type="number" class="cfg-num" id="${id}" min="${lo}" max="${hi}" step="1" value="${esc(value)}" inputmode="numeric">`;
}

function _themeCards() {
  return THEMES.map((t) => {
    const on = t.id === _s.themeId;
    const dots = t.swatches.map((c) => `<span class="theme-dot" style="background:${esc(c)}"></span>`).join('');
    return `<button type="button" class="theme-card${on ? ' active' : ''}" data-theme="${esc(t.id)}" aria-pressed="${on}"
      style="--tc-bg:${esc(t.bg1)};--tc-bg0:${esc(t.bg0)};--tc-accent:${esc(t.accent)}" onclick="selectTheme('${esc(t.id)}')">
      <span class="theme-swatches">${dots}</span><span class="theme-name">${esc(t.name)}</span></button>`;
  }).join('');
}

function _fontCards() {
  return FONTS.map((f) => {
    const on = f.id === _s.fontId;
    const fam = /\s/.test(f.family) ? `'${f.family}'` : f.family;
    return `<button type="button" class="font-card${on ? ' active' : ''}" data-font="${esc(f.id)}" aria-pressed="${on}" onclick="selectFont('${esc(f.id)}')">
      <span class="font-sample" style="font-family:${esc(fam)}, serif;font-style:${f.italic ? 'italic' : 'normal'};font-weight:${f.weight}">Kelto</span>
      <span class="font-name">${esc(f.name)}</span></button>`;
  }).join('');
}

function _cardStyleCards() {
  return CARD_STYLES.map((c) => {
    const on = c.id === _s.cardStyle;
    return `<button type="button" class="cs-option${on ? ' active' : ''}" data-cs="${esc(c.id)}" aria-pressed="${on}" onclick="setCfgCardStyle('${esc(c.id)}')">
      <span class="cs-preview" aria-hidden="true"><span class="cs-mock cs-mock-a"><i></i><b></b></span><span class="cs-mock cs-mock-b"><i></i><b></b></span></span>
      <span class="cs-name">${esc(c.name)}</span></button>`;
  }).join('');
}

function _personalityButtons() {
  return PERSONALITY_BUTTONS.map(([id, name]) => {
    const on = id === (CFG.personality || 'pip');
    return `<button type="button" role="tab" class="${on ? 'active' : ''}" aria-selected="${on}" data-personality="${id}" onclick="_cfgPersonality('${id}')">${esc(name)}</button>`;
  }).join('');
}

/** The personality's one-line description (from the personalities table when it is loaded). */
function _personalityDesc(id) {
  const table = globalThis.PERSONALITIES;
  const rec = Array.isArray(table) ? table.find((p) => p?.id === id) : table?.[id];
  return rec?.desc || rec?.description || '';
}

function _ambientKinds() {
  const kinds = Array.isArray(globalThis.AMBIENT_KINDS) ? globalThis.AMBIENT_KINDS : Object.keys(AMBIENT_LABELS);
  return kinds.filter((k) => Object.hasOwn(AMBIENT_LABELS, k));
}

function _ambientButtons() {
  return _ambientKinds().map((k) => {
    const on = k === _s.ambient;
    return `<button type="button" role="tab" class="${on ? 'active' : ''}" aria-selected="${on}" data-ambient="${k}" onclick="_cfgAmbient('${k}')">${esc(AMBIENT_LABELS[k])}</button>`;
  }).join('');
}

function _leadSelect() {
  const cur = Number.isFinite(Number(CFG.notifTaskLead)) ? Math.max(0, Math.min(60, Math.round(Number(CFG.notifTaskLead)))) : 10;
  const choices = LEAD_CHOICES.includes(cur) ? LEAD_CHOICES : [...LEAD_CHOICES, cur].sort((a, b) => a - b);
  const opts = choices.map((m) => `<option value="${m}"${m === cur ? ' selected' : ''}>${m === 0 ? 'At start time' : `${m} min before`}</option>`).join('');
  return `<select class="cfg-select" id="cfg-notif-lead">${opts}</select>`;
}

function _section(id, title, sub, body) {
  return `<section class="cfg-section" id="cfg-sec-${id}" data-section="${id}" aria-labelledby="cfg-h-${id}">
    <h2 class="cfg-section-title serif" id="cfg-h-${id}">${esc(title)}</h2>${sub ? `<p class="cfg-section-sub">${esc(sub)}</p>` : ''}
    <div class="cfg-card">${body}</div></section>`;
}

function _panelHtml() {
  const p = CFG.pomo || {};
  const grain = Math.max(0, Math.min(100, Math.round(Number(CFG.grainOpacity)) || 0));
  const nav = CFG_SECTIONS.map(([id, title], i) =>
    `<button type="button" class="cfg-nav-item${i === 0 ? ' active' : ''}" data-section="${id}" onclick="cfgNavTo(this)">${esc(title)}</button>`).join('');
  const desktop = !!globalThis.__KELTO__;

  const appearance = [
    _row('Light Mode', _sw('cfg-light', CFG.lightMode, 'onchange="toggleLightMode()"'), { sub: 'A bright paper look; your accent colour stays.' }),
    `<div class="cfg-block"><div class="cfg-block-head"><span class="cfg-label">Theme</span></div>
      <div class="theme-grid" id="cfg-theme-grid">${_themeCards()}</div></div>`,
    `<div class="cfg-block"><div class="cfg-block-head"><span class="cfg-label">Accent Font</span><span class="cfg-sub">Used for headings, dates and dialog titles.</span></div>
      <div class="font-grid" id="cfg-font-grid">${_fontCards()}</div></div>`,
    `<div class="cfg-block"><div class="cfg-block-head cfg-block-head-row"><label class="cfg-label" for="cfg-grain">Film Grain</label>
      <span class="cfg-value" id="cfg-grain-val">${grain}%</span></div>
      <span class="cfg-sub">A fine analogue texture laid over the whole window.</span>
      <input type="range" class="cfg-range" id="cfg-grain" min="0" max="100" step="1" value="${grain}" oninput="previewGrain(this.value)"></div>`,
    `<div class="cfg-block"><div class="cfg-block-head"><span class="cfg-label">Card Style</span><span class="cfg-sub">Choose how event cards look in your queue.</span></div>
      <div class="cs-grid" id="cfg-card-style">${_cardStyleCards()}</div></div>`,
  ].join('');

  const view = _row('Default view', _seg('cfg-start-view', [['week', 'Week'], ['day', 'Day'], ['month', 'Month']], _s.startView, 'setCfgView', 'Default view'),
    { sub: 'What the planner shows when it starts.' });

  const workDays = WEEKDAY_LETTERS.map((l, d) => {
    const on = _s.workDays.includes(d);
    return `<button type="button" class="wd-btn${on ? ' active' : ''}" data-wd="${d}" aria-pressed="${on}" aria-label="${WEEKDAY_NAMES[d]}" onclick="toggleWorkDay(${d})">${l}</button>`;
  }).join('');
  const calendar = [
    _row('Day starts', _hourSelect('cfg-day-start', 'dayStart', CFG.dayStart, 6), { sub: 'First hour on the timeline.' }),
    _row('Day ends', _hourSelect('cfg-day-end', 'dayEnd', Math.max(Number(CFG.dayEnd) || 23, (Number(CFG.dayStart) || 0) + 1), 23), { sub: 'Last hour on the timeline.' }),
    _row('Work starts', _hourSelect('cfg-work-start', 'workStart', CFG.workStart, 9), { sub: 'Auto-schedule places tasks inside working hours.' }),
    _row('Work ends', _hourSelect('cfg-work-end', 'workEnd', Math.max(Number(CFG.workEnd) || 17, (Number(CFG.workStart) || 0) + 1), 17)),
    _row('Work days', `<div class="wd-group" id="cfg-work-days" role="group" aria-label="Work days">${workDays}</div>`),
    _row('Time format', _seg('cfg-time-format', [['12h', '12h'], ['24h', '24h']], _s.timeFormat, 'setCfgTF', 'Time format')),
    _row('Default length', _seg('cfg-default-dur', [[15, '15m'], [30, '30m'], [45, '45m'], [60, '60m']], _s.defaultDuration, 'setCfgDur', 'Default length'),
      { sub: 'Length of a new task.' }),
  ].join('');

  const pomodoro = [
    _row('Focus session', _numInput('cfg-pomo-work', 'work', p.work ?? 25), { sub: 'Minutes' }),
    _row('Short break', _numInput('cfg-pomo-short', 'short', p.short ?? 5), { sub: 'Minutes' }),
    _row('Long break', _numInput('cfg-pomo-long', 'long', p.long ?? 15), { sub: 'Minutes' }),
    _row('Long break after', _numInput('cfg-long-every', 'longBreakEvery', CFG.longBreakEvery ?? 4), { sub: 'Sessions' }),
    _row('Auto-start breaks', _sw('cfg-auto-break', CFG.autoBreak), { sub: 'Start the next session by itself.' }),
  ].join('');

  const behaviour = [
    _row('Day complete fireworks', _sw('cfg-confetti', CFG.confetti), { sub: 'Celebrate when every task of a day is done.' }),
    _row('Sound effects', _sw('cfg-sounds', CFG.sounds)),
    _row('Focus ambience', `<div class="seg cfg-seg" id="cfg-ambient" role="tablist" aria-label="Focus ambience">${_ambientButtons()}</div>`,
      { sub: 'Background sound while in focus mode.' }),
    `<div class="cfg-block"><div class="cfg-block-head"><span class="cfg-label">Notification personality</span><span class="cfg-sub">Choose who talks to you</span></div>
      <div class="seg cfg-seg cfg-seg-wide" id="cfg-personality" role="tablist" aria-label="Notification personality">${_personalityButtons()}</div>
      <p class="cfg-pers-desc" id="cfg-personality-desc">${esc(_personalityDesc(CFG.personality || 'pip'))}</p></div>`,
    _row('Timer notifications', _sw('cfg-notifications', CFG.notifications), { sub: 'When a focus session or break ends.' }),
    _row('Task reminders', _sw('cfg-task-reminders', CFG.taskReminders, 'onchange="_cfgNotifToggle(\'taskReminders\', this)"'), { sub: 'Before scheduled tasks start.' }),
    _row('Remind me', _leadSelect(), { id: 'cfg-row-notif-lead', hidden: !CFG.taskReminders, cls: 'cfg-row-sub' }),
    _row('Morning kickoff', _sw('cfg-notif-morning', CFG.notifMorning, 'onchange="_cfgNotifToggle(\'notifMorning\', this)"'), { sub: 'A nudge to plan your day.' }),
    _row('Kickoff time', `<input type="time" class="cfg-time" id="cfg-notif-morning-time" value="${esc(CFG.notifMorningTime || '08:00')}">`,
      { id: 'cfg-row-morning-time', hidden: !CFG.notifMorning, cls: 'cfg-row-sub' }),
    _row('Motivation nudge', _sw('cfg-notif-motivation', CFG.notifMotivation, 'onchange="_cfgNotifToggle(\'notifMotivation\', this)"'), { sub: 'An afternoon word of encouragement.' }),
  ].join('');

  return `<div class="cfg-shell" role="region" aria-label="Settings">
    <header class="cfg-head">
      <button type="button" class="cfg-back" onclick="cancelSettings()" aria-label="Back without saving"><span aria-hidden="true">‹</span> Back</button>
      <h1 class="cfg-title serif">Settings</h1>
      <button type="button" class="cfg-save" onclick="saveSettings()">Save</button>
    </header>
    <div class="cfg-body">
      <nav class="cfg-nav" id="cfg-nav" aria-label="Settings sections">${nav}
        <div class="cfg-nav-label">More</div>
        <button type="button" class="cfg-nav-item cfg-nav-more" onclick="_cfgOpenShortcuts()">Shortcuts</button>
        <button type="button" class="cfg-nav-item cfg-nav-more cfg-nav-save" onclick="saveSettings()">Save Changes</button>
      </nav>
      <div class="cfg-scroll" id="cfg-scroll">
        ${_section('appearance', 'Appearance', '', appearance)}
        ${_section('view', 'View', '', view)}
        ${_section('calendar', 'Calendar', '', calendar)}
        ${_section('pomodoro', 'Pomodoro', '', pomodoro)}
        ${_section('behaviour', 'Behaviour', '', behaviour)}
        ${_section('integrations', 'Integrations', 'Bring events and items from other apps into your plan.', '<div class="cfg-integrations" id="cfg-integrations"></div>')}
        <div class="cfg-version" id="cfg-version">${esc(versionLine(APP_VERSION, desktop))}</div>
      </div>
    </div></div>`;
}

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
  view.innerHTML = _panelHtml();
  _loadAllFonts();
  const scroll = byId('cfg-scroll');
  scroll?.addEventListener('scroll', _onPanelScroll, { passive: true });
  switchMode('settings');
  requestAnimationFrame(() => {
    for (const seg of $$('.cfg-seg', view)) updateSliderPill(seg, true);
    if (scroll) scroll.scrollTop = 0;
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
  const pomo = S.pomo;
  if (!pomo) return;
  pomo.durations = { work: CFG.pomo.work * 60, short: CFG.pomo.short * 60, long: CFG.pomo.long * 60 };
  if (!pomo.running) pomo.left = pomo.durations[pomo.mode] ?? pomo.durations.work;
  try {
    call('updateTimerUI');
  } catch (e) {
    console.warn('[Settings] timer redraw failed', e);
  }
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
  setTimeout(() => { if (_navLock === id) _navLock = null; }, 1200);
  scroll.scrollTo({ top, behavior: 'smooth' });
}

function _onPanelScroll() {
  clearTimeout(_trackTimer);
  _trackTimer = setTimeout(() => {
    const scroll = byId('cfg-scroll');
    if (!scroll) return;
    if (_navLock) {
      // The scroll a navigation item started has settled on its section.
      _navLock = null;
      return;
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

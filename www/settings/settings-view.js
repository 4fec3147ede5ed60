// The settings panel's markup: every section built as one string from the settings in force and
// the panel's scratch choices. No state, no listeners: the controller (settings-panel.js) owns those.
import { esc } from '../core/text.js';
import { APP_VERSION } from '../core/state.js';
import { CFG } from '../core/cfg.js';
import { THEMES, CARD_STYLES } from './themes.js';
import { FONTS } from './fonts.js';
import { hourOptions, clampToMenu, versionLine, LEAD_CHOICES, POMO_RANGES } from './settings-logic.js';

export const PERSONALITY_BUTTONS = Object.freeze([['pip', 'Pip'], ['khaos', 'KHAOS'], ['atlas', 'Atlas'], ['aura', 'Aura'], ['blair', 'Blair']]);
export const AMBIENT_LABELS = Object.freeze({ none: 'Off', noise: 'Noise', rain: 'Rain', cafe: 'Café' });
const WEEKDAY_LETTERS = ['S', 'M', 'T', 'W', 'T', 'F', 'S'];
const WEEKDAY_NAMES = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

/** Sections of the panel in navigation order. */
export const CFG_SECTIONS = Object.freeze([
  ['appearance', 'Appearance'],
  ['view', 'View'],
  ['calendar', 'Calendar'],
  ['pomodoro', 'Pomodoro'],
  ['behaviour', 'Behaviour'],
  ['integrations', 'Integrations'],
]);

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

function _themeCards(s) {
  return THEMES.map((t) => {
    const on = t.id === s.themeId;
    const dots = t.swatches.map((c) => `<span class="theme-dot" style="background:${esc(c)}"></span>`).join('');
    return `<button type="button" class="theme-card${on ? ' active' : ''}" data-theme="${esc(t.id)}" aria-pressed="${on}"
      style="--tc-bg:${esc(t.bg1)};--tc-bg0:${esc(t.bg0)};--tc-accent:${esc(t.accent)}" onclick="selectTheme('${esc(t.id)}')">
      <span class="theme-swatches">${dots}</span><span class="theme-name">${esc(t.name)}</span></button>`;
  }).join('');
}

function _fontCards(s) {
  return FONTS.map((f) => {
    const on = f.id === s.fontId;
    const fam = /\s/.test(f.family) ? `'${f.family}'` : f.family;
    return `<button type="button" class="font-card${on ? ' active' : ''}" data-font="${esc(f.id)}" aria-pressed="${on}" onclick="selectFont('${esc(f.id)}')">
      <span class="font-sample" style="font-family:${esc(fam)}, serif;font-style:${f.italic ? 'italic' : 'normal'};font-weight:${f.weight}">Kelto</span>
      <span class="font-name">${esc(f.name)}</span></button>`;
  }).join('');
}

function _cardStyleCards(s) {
  return CARD_STYLES.map((c) => {
    const on = c.id === s.cardStyle;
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
export function _personalityDesc(id) {
  const table = globalThis.PERSONALITIES;
  const rec = Array.isArray(table) ? table.find((p) => p?.id === id) : table?.[id];
  return rec?.desc || rec?.description || '';
}

function _ambientKinds() {
  const kinds = Array.isArray(globalThis.AMBIENT_KINDS) ? globalThis.AMBIENT_KINDS : Object.keys(AMBIENT_LABELS);
  return kinds.filter((k) => Object.hasOwn(AMBIENT_LABELS, k));
}

function _ambientButtons(s) {
  return _ambientKinds().map((k) => {
    const on = k === s.ambient;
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

/** The whole panel for the scratch choices `s` of an opening. */
export function _panelHtml(s) {
  const p = CFG.pomo || {};
  const grain = Math.max(0, Math.min(100, Math.round(Number(CFG.grainOpacity)) || 0));
  const nav = CFG_SECTIONS.map(([id, title], i) =>
    `<button type="button" class="cfg-nav-item${i === 0 ? ' active' : ''}" data-section="${id}" onclick="cfgNavTo(this)">${esc(title)}</button>`).join('');
  const desktop = !!globalThis.__KELTO__;

  const appearance = [
    _row('Light Mode', _sw('cfg-light', CFG.lightMode, 'onchange="toggleLightMode()"'), { sub: 'A bright paper look; your accent colour stays.' }),
    `<div class="cfg-block"><div class="cfg-block-head"><span class="cfg-label">Theme</span></div>
      <div class="theme-grid" id="cfg-theme-grid">${_themeCards(s)}</div></div>`,
    `<div class="cfg-block"><div class="cfg-block-head"><span class="cfg-label">Accent Font</span><span class="cfg-sub">Used for headings, dates and dialog titles.</span></div>
      <div class="font-grid" id="cfg-font-grid">${_fontCards(s)}</div></div>`,
    `<div class="cfg-block"><div class="cfg-block-head cfg-block-head-row"><label class="cfg-label" for="cfg-grain">Film Grain</label>
      <span class="cfg-value" id="cfg-grain-val">${grain}%</span></div>
      <span class="cfg-sub">A fine analogue texture laid over the whole window.</span>
      <input type="range" class="cfg-range" id="cfg-grain" min="0" max="100" step="1" value="${grain}" oninput="previewGrain(this.value)"></div>`,
    `<div class="cfg-block"><div class="cfg-block-head"><span class="cfg-label">Card Style</span><span class="cfg-sub">Choose how event cards look in your queue.</span></div>
      <div class="cs-grid" id="cfg-card-style">${_cardStyleCards(s)}</div></div>`,
  ].join('');

  const view = _row('Default view', _seg('cfg-start-view', [['week', 'Week'], ['day', 'Day'], ['month', 'Month']], s.startView, 'setCfgView', 'Default view'),
    { sub: 'What the planner shows when it starts.' });

  const workDays = WEEKDAY_LETTERS.map((l, d) => {
    const on = s.workDays.includes(d);
    return `<button type="button" class="wd-btn${on ? ' active' : ''}" data-wd="${d}" aria-pressed="${on}" aria-label="${WEEKDAY_NAMES[d]}" onclick="toggleWorkDay(${d})">${l}</button>`;
  }).join('');
  const calendar = [
    _row('Day starts', _hourSelect('cfg-day-start', 'dayStart', CFG.dayStart, 6), { sub: 'First hour on the timeline.' }),
    _row('Day ends', _hourSelect('cfg-day-end', 'dayEnd', Math.max(Number(CFG.dayEnd) || 23, (Number(CFG.dayStart) || 0) + 1), 23), { sub: 'Last hour on the timeline.' }),
    _row('Work starts', _hourSelect('cfg-work-start', 'workStart', CFG.workStart, 9), { sub: 'Auto-schedule places tasks inside working hours.' }),
    _row('Work ends', _hourSelect('cfg-work-end', 'workEnd', Math.max(Number(CFG.workEnd) || 17, (Number(CFG.workStart) || 0) + 1), 17)),
    _row('Work days', `<div class="wd-group" id="cfg-work-days" role="group" aria-label="Work days">${workDays}</div>`),
    _row('Time format', _seg('cfg-time-format', [['12h', '12h'], ['24h', '24h']], s.timeFormat, 'setCfgTF', 'Time format')),
    _row('Default length', _seg('cfg-default-dur', [[15, '15m'], [30, '30m'], [45, '45m'], [60, '60m']], s.defaultDuration, 'setCfgDur', 'Default length'),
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
    _row('Focus ambience', `<div class="seg cfg-seg" id="cfg-ambient" role="tablist" aria-label="Focus ambience">${_ambientButtons(s)}</div>`,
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
    // The shell keeps the login entry; the switch is filled from it once the panel shows (syncAutostartSwitch).
    desktop ? _row('Start at login', _sw('cfg-autostart', false, 'onchange="toggleAutostart(this)"'),
      { sub: 'Open Kelto in the tray when you log in.', id: 'cfg-row-autostart' }) : '',
    _row('Planner data', `<div class="cfg-data-btns"><button type="button" class="cfg-btn" id="cfg-export" onclick="exportPlanner()">Export planner…</button>
      <button type="button" class="cfg-btn" id="cfg-restore" onclick="restorePlanner()">Restore from file…</button></div>`,
      { sub: desktop ? 'Every task, tag, note and setting in one file. A backup is also kept each day.' : 'Every task, tag, note and setting in one file.', cls: 'cfg-row-data' }),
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


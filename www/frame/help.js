// The "Help & Guide" dialog: a guide to the planner and the list of keyboard shortcuts, where
// the seven rebindable ones can be changed.
import { deployConfig } from '../desktop/deploy.js';
import { openInBrowser } from '../desktop/opener.js';
import { byId } from '../core/dom.js';
import { call } from '../core/global.js';
import { esc } from '../core/text.js';
import { genieOpen, closeModal, overlayClick } from './modal.js';
import { setSegActive, updateSliderPill } from './controls.js';
import { KEYS, FIXED_KEYS, cancelRebind, _rebinding } from '../settings/keys.js';

export const HELP_OVERLAY_ID = 'help-overlay';
const TABS = ['guide', 'shortcuts'];
const SUPPORT_SUBJECT = 'Kelto support';

/** Guide sections: a title and a paragraph each (key names come from the bindings in force). */
export function guideSections(keys = KEYS) {
  const k = (id) => keys[id]?.display || '';
  return [
    ['Your views', `Week shows seven days side by side on one timeline, with each day's unscheduled tasks above it; Month shows the whole month at a glance, and a click on a day opens it. Focus jumps straight into a distraction-free timer on today's first open task. Use the arrows beside the date, or ← and →, to move through time, and Today to come back.`],
    ['Adding and managing tasks', `Press ${k('newTask')} or "+ New Task" to open the editor: give the task a title, a day, an optional start time and a length, tags, subtasks and a repeat rule. Drag a block to move it, drag its lower edge to change its length, or drag across an empty part of the timeline to create one. Right-click any task for quick actions such as moving it to tomorrow, logging the time it really took or deleting it. Press \` anywhere for quick add: type "standup tomorrow 9am 30min" and Kelto fills in the rest.`],
    ['Someday list', `Not every idea needs a date. Park a task in Someday and it waits there, undated, until you drag it onto a day or give it one in the editor.`],
    ['Auto-schedule', `Let the planner arrange a day for you: it places the day's unscheduled tasks into free time inside your working hours, hardest first, and leaves calendar events where they are. Once a day, yesterday's unfinished tasks are offered for today.`],
    ['Tags and difficulty', `Tags colour your tasks and let you filter the queue; add, rename and recolour them from the sidebar. Rate a task easy, medium, hard or dreaded so auto-schedule can put the heavy lifting where your energy is.`],
    ['Focus mode', `Focus mode shows one task, a countdown and its subtasks, with an optional ambient sound. Press ${k('toggleTimer')} to start or pause the sidebar Pomodoro timer at any time; after a few focus sessions you earn a long break.`],
    ['Notes', `Switch to Notes for pages and folders beside your plan. Format as you type, link pages with [[double brackets]], turn a line into a task, and export a page as Markdown, text, HTML or PDF. Search (Ctrl+K) looks through tasks and notes at once.`],
    ['Focus forecast', `At the start of the week the planner looks ahead and tells you how full your days are, so you can lighten a heavy day before it arrives.`],
    ['Streaks and recap', `Finish every task of a day to grow your streak and set off the fireworks. Rate your day afterwards; the recap shows what you completed, how long tasks took and how your week compares.`],
    ['Calendar sync', `Bring in events from Google Calendar or Apple Calendar, and pages or messages from Notion and Slack, under Settings → Integrations. Import is one-way: nothing is ever written back, and imported events stay fixed in your plan.`],
    ['Work hours', `Set when your day and your working hours start and end, and which days you work, under Settings → Calendar. The timeline and auto-schedule both follow them.`],
    ['Keyboard shortcuts', `${k('newTask')} new task, ${k('goToday')} today, ${k('viewDay')} focus, ${k('viewWeek')} week, ${k('viewMonth')} month, ${k('toggleTimer')} timer, ${k('showHelp')} or / this list. J and K step through the time blocks on screen and E opens the highlighted one. Every rebindable shortcut can be changed on the Shortcuts tab.`],
    ['Settings and themes', `Pick one of sixteen colour themes or light mode, an accent font, a card style and a touch of film grain. Every choice previews at once and is kept when you press Save; Back leaves everything as it was.`],
  ];
}

function _guideHtml() {
  return guideSections().map(([title, text]) =>
    `<section class="help-sec"><h3 class="help-sec-title">${esc(title)}</h3><p>${esc(text)}</p></section>`).join('');
}

function _ensureDialog() {
  let ov = byId(HELP_OVERLAY_ID);
  if (ov) return ov;
  ov = document.createElement('div');
  ov.className = 'overlay help-overlay';
  ov.id = HELP_OVERLAY_ID;
  ov.addEventListener('click', (e) => {
    if (e.target === ov) {
      cancelRebind();
      overlayClick(e, HELP_OVERLAY_ID);
    }
  });
  ov.innerHTML = `<div class="modal help-modal" role="dialog" aria-modal="true" aria-labelledby="help-title">
    <div class="help-head">
      <h2 class="help-title serif" id="help-title">Help &amp; Guide</h2>
      <button type="button" class="help-close" aria-label="Close" onclick="_closeHelp()">×</button>
    </div>
    <div class="seg cfg-seg help-tabs" id="help-tabs" role="tablist" aria-label="Help">
      <button type="button" role="tab" data-tab="guide" aria-controls="help-guide" onclick="switchHelpTab('guide')">Guide</button>
      <button type="button" role="tab" data-tab="shortcuts" aria-controls="help-shortcuts" onclick="switchHelpTab('shortcuts')">Shortcuts</button>
    </div>
    <div class="help-body">
      <div class="help-panel help-guide" id="help-guide" role="tabpanel">${_guideHtml()}</div>
      <div class="help-panel help-shortcuts" id="help-shortcuts" role="tabpanel" hidden></div>
    </div>
    <div class="help-foot"><button type="button" class="help-support" id="help-support" onclick="_contactSupport()">Contact Support</button></div>
  </div>`;
  document.body.appendChild(ov);
  return ov;
}

/**
 * Opens the help dialog on a tab ("guide" or "shortcuts").
 * @param {string} [tab]
 * @param {Element} [sourceEl]  the element the dialog grows out of
 */
export function openHelp(tab = 'guide', sourceEl) {
  const ov = _ensureDialog();
  const support = byId('help-support');
  if (support) support.hidden = !_supportAddress();
  const guide = byId('help-guide');
  if (guide) guide.innerHTML = _guideHtml();
  if (ov.classList.contains('open')) {
    switchHelpTab(tab);
    return;
  }
  call('playSound', 'open');
  switchHelpTab(tab, true);
  genieOpen(HELP_OVERLAY_ID, sourceEl instanceof Element ? sourceEl : undefined);
  requestAnimationFrame(() => updateSliderPill(byId('help-tabs'), true));
}

/** Opens the help dialog on its Shortcuts tab. */
export function openShortcuts() {
  openHelp('shortcuts');
}

/** Closes the help dialog (a waiting rebind is dropped). */
export function _closeHelp() {
  cancelRebind();
  closeModal(HELP_OVERLAY_ID);
}

/** Shows one tab of the help dialog. */
export function switchHelpTab(tab, instant = false) {
  const t = TABS.includes(tab) ? tab : 'guide';
  if (t !== 'shortcuts') cancelRebind();
  const tabs = byId('help-tabs');
  const btn = tabs?.querySelector(`[data-tab="${t}"]`);
  if (btn) setSegActive(tabs, btn, instant);
  for (const id of TABS) {
    const panel = byId(`help-${id}`);
    if (panel) panel.hidden = id !== t;
  }
  if (t === 'shortcuts') renderShortcutsPanel();
  const body = byId(`help-${t}`)?.parentElement;
  if (body) body.scrollTop = 0;
}

/** Draws the shortcut rows: the seven bindings with a ✎ button each, then the fixed keys. */
export function renderShortcutsPanel() {
  const box = byId('help-shortcuts');
  if (!box) return;
  const waiting = _rebinding();
  const rows = Object.entries(KEYS).map(([id, b]) => {
    const on = id === waiting;
    return `<div class="sc-row${on ? ' rebinding' : ''}" data-key-id="${esc(id)}">
      <span class="sc-label">${esc(b.label)}</span>
      <kbd class="key-cap${on ? ' waiting' : ''}">${on ? 'press a key…' : esc(b.display)}</kbd>
      <button type="button" class="sc-edit" title="Change shortcut" aria-label="Change shortcut for ${esc(b.label)}" onclick="startRebind('${esc(id)}')">✎</button>
    </div>`;
  }).join('');
  const fixed = FIXED_KEYS.map((f) => `<div class="sc-row sc-fixed"><span class="sc-label">${esc(f.label)}</span><kbd class="key-cap">${esc(f.display)}</kbd><span class="sc-edit-space"></span></div>`).join('');
  box.innerHTML = `<div class="sc-list">${rows}</div><div class="sc-sep" role="separator"></div><div class="sc-list">${fixed}</div>
    <p class="sc-hint">Press ✎, then the new key. Esc keeps the old one.</p>`;
  if (waiting) box.querySelector(`[data-key-id="${waiting}"] .sc-edit`)?.focus({ preventScroll: true });
}

// ---- support -----------------------------------------------------------------------------

/** The maker's support address from the deployment configuration; empty when not configured. */
export function _supportAddress() {
  const addr = String(deployConfig().site?.supportEmail || '').trim();
  return /^[^\s@<>"'(),;:\\]+@[^\s@<>"'(),;:\\]+\.[^\s@<>"'(),;:\\]+$/.test(addr) ? addr : '';
}

/** Opens a new e-mail to the support address. */
export function _contactSupport() {
  const addr = _supportAddress();
  if (!addr) return;
  const url = `mailto:${addr}?subject=${encodeURIComponent(SUPPORT_SUBJECT)}`;
  openInBrowser(url).catch((e) => call('toast', `Could not open your mail app: ${e?.message || e}`, 'err'));
}

/** Keeps a waiting rebind from outliving its dialog. */
export function _helpOpen() {
  return !!byId(HELP_OVERLAY_ID)?.classList.contains('open');
}

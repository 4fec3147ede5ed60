// The three application modes: planner, notes and settings. Returning to an unchanged planner
// reuses its markup; a change made elsewhere (save outside planner mode) marks it for a full render.
import { byId, $, create } from '../core/dom.js';
import { has, safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { render, renderPeriod } from './render.js';
import { setSegActive, updateSliderPill } from './controls.js';

export const APP_MODES = ['planner', 'notes', 'settings'];
const MODE_ORDER = { planner: 0, notes: 1, settings: 2 };
const MODE_VIEWS = { planner: 'main-content', notes: 'notes-view', settings: 'settings-view' };
const EASE_OUT = 'cubic-bezier(0.22, 1, 0.36, 1)';

/** Set by `save` while the mode is not `planner`: the next switch back renders the planner fully. */
export let _plannerDirty = false;

/** Marks the planner for a full render on the next switch back to it. */
export function markPlannerDirty() {
  _plannerDirty = true;
}

/** For the page's live global `_plannerDirty`. */
export function _setPlannerDirty(v) {
  _plannerDirty = Boolean(v);
}

let _modeTimer = null;

function _slideIn(el, dir, ms) {
  if (!el?.animate) return;
  el.animate([{ opacity: 0, transform: `translateX(${40 * dir}px)` }, { opacity: 1, transform: 'none' }], { duration: ms, easing: EASE_OUT });
}

const _safe = safeCallFor('[Frame]');

/** Applies the body classes, header controls, sidebar sections and visible view of `S.mode`. */
export function applyModeChrome() {
  const mode = S.mode;
  const body = document.body;
  for (const m of APP_MODES) body.classList.toggle(`mode-${m}`, m === mode);
  body.classList.toggle('settings-open', mode === 'settings');
  if (mode !== 'settings') {
    const tab = byId(`modetab-${mode}`);
    if (tab) setSegActive(byId('mode-toggle'), tab);
    const planner = byId('sb-planner-content');
    const notes = byId('sb-notes-content');
    if (planner) planner.hidden = mode !== 'planner';
    if (notes) notes.hidden = mode !== 'notes';
  }
  for (const [m, id] of Object.entries(MODE_VIEWS)) {
    const el = byId(id);
    if (el) el.hidden = m !== mode;
  }
}

/**
 * Switches between `planner`, `notes` and `settings`.
 * @param {string} mode
 */
export function switchMode(mode) {
  if (!APP_MODES.includes(mode) || mode === S.mode) return;
  const prev = S.mode;
  S.mode = mode;
  clearTimeout(_modeTimer);
  applyModeChrome();
  const dir = MODE_ORDER[mode] > MODE_ORDER[prev] ? 1 : -1;

  if (mode === 'planner') {
    const mc = byId('main-content');
    const full = _plannerDirty || !mc || !mc.firstElementChild;
    _plannerDirty = false;
    // The header's view switcher was hidden: put its highlight back in place.
    updateSliderPill($('.view-toggle'), true);
    if (full) {
      if (mc) mc.style.opacity = '0';
      _modeTimer = setTimeout(() => {
        if (mc) mc.style.opacity = '';
        render();
        _slideIn(mc, dir, 280);
      }, 16);
    } else {
      renderPeriod();
      _safe('renderTagsSidebar');
      _slideIn(mc, dir, 280);
    }
    return;
  }
  if (mode === 'notes') {
    if (has('renderNotes')) _safe('renderNotes');
    else _placeholder('notes-view', 'Notes', 'Your notes will appear here.');
    _slideIn(byId('notes-view'), dir, 380);
    return;
  }
  if (!byId('settings-view')?.firstElementChild) _placeholder('settings-view', 'Settings', 'Your settings will appear here.');
  _slideIn(byId('settings-view'), dir, 380);
}

/** A calm placeholder in a view whose subsystem has not drawn it. */
function _placeholder(id, title, sub) {
  const el = byId(id);
  if (!el || el.firstElementChild) return;
  el.replaceChildren(create('div', { class: 'view-empty' }, [
    create('div', { class: 'view-empty-mark', 'aria-hidden': 'true' }, ['✦']),
    create('div', { class: 'view-empty-title serif' }, [title]),
    create('div', { class: 'view-empty-sub' }, [sub]),
  ]));
}

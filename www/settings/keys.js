// Keyboard: the seven rebindable shortcuts, their stored form `kelt_keys`, rebinding, and the one
// key handler of the whole document.
import { call, has } from '../core/global.js';
import { KEY } from '../core/storage-keys.js';
import * as store from '../core/storage.js';
import { readStoredDoc } from '../core/unreadable.js';
import { kbNavNext, kbNavPrev, kbOpenFocused } from '../frame/kbnav.js';

/**
 * @typedef {object} KeyBinding
 * @property {string} key      compared with KeyboardEvent.key
 * @property {string} display  what the user sees in the key cap
 * @property {string} label
 */

/** @type {Readonly<Record<string, Readonly<KeyBinding>>>} In the order the handler and the list use. */
export const DEFAULT_KEYS = Object.freeze({
  newTask: Object.freeze({ key: 'n', display: 'N', label: 'New Task' }),
  goToday: Object.freeze({ key: 't', display: 'T', label: 'Go to Today' }),
  viewDay: Object.freeze({ key: 'd', display: 'D', label: 'Day View' }),
  viewWeek: Object.freeze({ key: 'w', display: 'W', label: 'Week View' }),
  viewMonth: Object.freeze({ key: 'm', display: 'M', label: 'Month View' }),
  toggleTimer: Object.freeze({ key: ' ', display: 'Space', label: 'Toggle Timer' }),
  showHelp: Object.freeze({ key: '?', display: '?', label: 'Show Shortcuts' }),
});

/** Fixed rows of the shortcuts list, after the rebindable ones. */
export const FIXED_KEYS = Object.freeze([
  { label: 'Navigate Back', display: '←' },
  { label: 'Navigate Forward', display: '→' },
  { label: 'Undo Last Action', display: 'Ctrl+Z' },
  { label: 'Close Modal', display: 'Esc' },
]);

/**
 * The bindings in force: the defaults with any readable stored key and display laid over them.
 * Labels always come from the defaults; unknown ids are ignored.
 * @param {unknown} stored  the parsed `kelt_keys` document
 * @returns {Record<string, KeyBinding>}
 */
export function mergeKeys(stored) {
  const out = {};
  for (const [id, def] of Object.entries(DEFAULT_KEYS)) {
    out[id] = { ...def };
    const s = stored && typeof stored === 'object' && !Array.isArray(stored) ? stored[id] : null;
    if (s && typeof s === 'object' && typeof s.key === 'string' && s.key !== '') {
      out[id].key = s.key;
      out[id].display = typeof s.display === 'string' && s.display ? s.display : keyDisplay(s.key);
    }
  }
  return out;
}

/** What a key value looks like in a key cap: "Space", upper case for one character, else its name. */
export function keyDisplay(key) {
  if (key === ' ') return 'Space';
  return [...key].length === 1 ? key.toUpperCase() : key;
}

const _storedKeys = () => readStoredDoc(KEY.keys, (d) => d !== null && typeof d === 'object' && !Array.isArray(d), null, '[Keys]');

/** @type {Record<string, KeyBinding>} */
export const KEYS = mergeKeys(_storedKeys());

/** Reads the stored bindings again (after the stored keys were replaced, as by a restore). */
export function reloadKeys() {
  Object.assign(KEYS, mergeKeys(_storedKeys()));
}

/** Stores every binding (`key` and `display`) under `kelt_keys`. */
export function saveKeys() {
  const doc = {};
  for (const [id, b] of Object.entries(KEYS)) doc[id] = { key: b.key, display: b.display };
  store.setJSON(KEY.keys, doc);
}

// ---- rebinding -------------------------------------------------------------------------------

let _rebindId = null;

/** The id of the binding waiting for a key, or null. */
export const _rebinding = () => _rebindId;

/** Starts waiting for a new key for a binding (any earlier wait is dropped). */
export function startRebind(id) {
  if (!Object.hasOwn(KEYS, id)) return;
  cancelRebind();
  _rebindId = id;
  call('renderShortcutsPanel');
}

/** Stops waiting; the key cap shows the binding's display again. */
export function cancelRebind() {
  if (_rebindId === null) return;
  _rebindId = null;
  call('renderShortcutsPanel');
}

/** Sets the waiting binding to a key, stores all bindings and confirms. */
export function finishRebind(key, display) {
  const id = _rebindId;
  if (id === null || typeof key !== 'string' || key === '') return;
  _rebindId = null;
  KEYS[id].key = key;
  KEYS[id].display = display || keyDisplay(key);
  saveKeys();
  call('renderShortcutsPanel');
  call('toast', `"${KEYS[id].label}" → ${KEYS[id].display}`, 'success');
}

const MODIFIERS = new Set(['Control', 'Meta', 'Alt', 'Shift', 'AltGraph', 'CapsLock', 'Fn', 'OS']);

/** Step 1 of key handling: while a rebind waits, every key goes to it and nowhere else. */
function _rebindKey(e) {
  if (_rebindId === null) return;
  // The rebind lives in the help dialog (reached by name: help imports this module).
  if (!call('_helpOpen')) {
    // The dialog closed under a waiting rebind: the wait ends with it.
    _rebindId = null;
    return;
  }
  e.preventDefault();
  e.stopImmediatePropagation();
  if (e.key === 'Escape') return cancelRebind();
  if (MODIFIERS.has(e.key) || e.key === 'Dead' || e.key === 'Unidentified') return;
  finishRebind(e.key, keyDisplay(e.key));
}

// ---- the document key handler ----------------------------------------------------------------

const NON_TEXT_INPUTS = new Set(['checkbox', 'radio', 'range', 'button', 'submit', 'reset', 'color', 'file', 'image']);

/** True while the key lands in a text field, text area, menu or editable area. */
export function _isTyping(el) {
  if (!el || el.nodeType !== 1) return false;
  if (el.isContentEditable) return true;
  const tag = el.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return tag === 'INPUT' && !NON_TEXT_INPUTS.has(String(el.type).toLowerCase());
}

/** Space and Enter on a focused control belong to that control (keyboard access). */
function _activatesControl(e) {
  if (e.key !== ' ' && e.key !== 'Enter') return false;
  const el = e.target;
  return !!(el && el.closest && el.closest('button, a[href], summary, input, [role="button"], [role="tab"], [role="switch"], [role="radio"], [role="checkbox"]'));
}

const _same = (a, b) => String(a).toLowerCase() === String(b).toLowerCase();
const _wide = () => (globalThis.innerWidth || 0) > 768;

function _openOverlays() {
  return Array.from(document.querySelectorAll('.overlay.open'));
}

const PLANNER_ACTIONS = {
  newTask: () => (has('openAddTaskModal') ? call('openAddTaskModal') : call('openTaskModal', null)),
  goToday: () => call('goToday'),
  viewDay: () => call('openFocusMode'),
  viewWeek: () => _wide() && call('setView', 'week'),
  viewMonth: () => _wide() && call('setView', 'month'),
};

/** The fixed keys of the planner, tested after the rebindable ones. */
const FIXED_ACTIONS = {
  f: () => call('enterFocusMode'),
  arrowleft: () => call('navigate', -1),
  arrowright: () => call('navigate', 1),
  j: () => kbNavNext(),
  k: () => kbNavPrev(),
  e: () => kbOpenFocused(),
};

/**
 * The document's key handler; decides in a fixed order and stops at the first step that applies.
 * @param {KeyboardEvent} e
 */
export function handleKeydown(e) {
  if (e.defaultPrevented && _rebindId === null) return;
  if (_rebindId !== null) return _rebindKey(e);
  const mod = e.ctrlKey || e.metaKey;
  const typing = _isTyping(e.target);

  if (e.key === 'Escape') {
    const first = _openOverlays()[0];
    if (first) call('closeModal', first.id);
    call('closeCtx');
    if (!first && globalThis.S?.mode === 'settings') call('cancelSettings');
    return;
  }

  if (mod && !e.altKey && (e.key === 'z' || e.key === 'Z') && !e.shiftKey) {
    // Text fields keep their own undo of typing; the task undo runs everywhere else.
    if (typing) return;
    e.preventDefault();
    call('popUndo');
    return;
  }

  if (mod || e.altKey) return;

  if (e.key === '`' && !typing) {
    e.preventDefault();
    call('openQuickAdd');
    return;
  }

  if (typing || _activatesControl(e)) return;

  if (e.key === KEYS.toggleTimer.key) {
    e.preventDefault();
    call('toggleTimer');
    return;
  }
  if (e.key === KEYS.showHelp.key || e.key === '/') {
    e.preventDefault();
    call('openShortcuts');
    return;
  }

  if (globalThis.S?.mode !== 'planner') return;
  // With a dialog open, the planner's own keys wait until it is closed.
  if (_openOverlays().length) return;

  for (const [id, run] of Object.entries(PLANNER_ACTIONS)) {
    if (_same(e.key, KEYS[id].key)) {
      e.preventDefault();
      run();
      return;
    }
  }
  const fixed = FIXED_ACTIONS[e.key.toLowerCase()];
  if (fixed) {
    e.preventDefault();
    fixed();
  }
}

let _installed = false;

/** Installs the document key handler (and the rebind capture in front of every other listener). */
export function _installKeyHandler() {
  if (_installed || typeof document === 'undefined') return;
  _installed = true;
  window.addEventListener('keydown', _rebindKey, true);
  document.addEventListener('keydown', handleKeydown);
}

// The handler is in place as soon as the page's modules have loaded.
_installKeyHandler();

// Tags: the tag manager dialog (create, rename, recolour, delete), the floating colour picker of
// theme-matched swatches, and the sidebar's tag list with its counts. Tags are not tasks: they are
// saved directly; taking a deleted tag off the tasks goes through the task store.
import { safeCallFor } from '../core/global.js';
import { byId, create, delegate } from '../core/dom.js';
import { S, save } from '../core/state.js';
import { writeTasks } from '../core/task-store.js';
import { uid } from '../core/text.js';
import { TAG_OVERLAY_ID } from '../frame/modal.js';
import { getThemeSwatches } from '../settings/themes.js';
import { plannerOverlay, overlayOpen } from './planner-overlay.js';

/** The picker of the new tag's colour; an existing tag's picker is "tag:" + its id. */
export const NEW_TAG_PICKER = 'new';
const TAG_PICKER_PREFIX = 'tag:';
const FALLBACK_COLOR = '#7c5cfc';
const DELETE_ARM_MS = 3000;
const CP_WIDTH = 150;
const CP_GAP = 6;
const CP_EDGE = 8;
const HEX_RE = /^#[0-9a-f]{6}$/i;

const _safe = safeCallFor('[Tags]');

/** Colour chosen for the next new tag. */
let _newColor = FALLBACK_COLOR;
/** Tag ids whose delete button asks "Sure?", each with the timer that disarms it. */
const _armed = new Map();
/** The picker that is open, or null. */
let _openPicker = null;

const _tags = () => (Array.isArray(S.tags) ? S.tags : (S.tags = []));
const _tag = (id) => _tags().find((t) => t && t.id === id) || null;
const _hex = (c) => (HEX_RE.test(String(c)) ? String(c) : FALLBACK_COLOR);
const _pickerOf = (tagId) => TAG_PICKER_PREFIX + tagId;
const _tagIdOf = (pickerId) => (String(pickerId).startsWith(TAG_PICKER_PREFIX) ? String(pickerId).slice(TAG_PICKER_PREFIX.length) : null);

/** The first theme-matched colour, or #7c5cfc when the theme offers none. */
function _firstSwatch() {
  const list = _swatches();
  return list[0] || FALLBACK_COLOR;
}

function _swatches() {
  try {
    return getThemeSwatches().filter((c) => HEX_RE.test(c));
  } catch (e) {
    console.warn('[Tags] theme colours unavailable:', e);
    return [];
  }
}

/**
 * At most two visible characters (grapheme clusters), so an emoji is never cut in half.
 * @param {string} text
 */
export function _clipEmoji(text) {
  const s = String(text ?? '').trim();
  if (!s) return '';
  const parts = typeof Intl.Segmenter === 'function'
    ? Array.from(new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(s), (g) => g.segment)
    : Array.from(s);
  return parts.slice(0, 2).join('');
}

/** The tag's label: its emoji (when any) before its name. */
function _label(tag, cls) {
  return create('span', { class: cls }, [
    tag.emoji ? create('span', { class: 'tag-emoji' }, String(tag.emoji)) : null,
    create('span', { class: 'tag-name' }, String(tag.name ?? '')),
  ]);
}

function _paint(el, color) {
  el.style.setProperty('--c', _hex(color));
}

// ---- the manager ------------------------------------------------------------------------------

function _buildModal() {
  const name = create('input', {
    type: 'text', id: 'tag-new-name', class: 'tm-input', placeholder: 'e.g. Work, Fitness…', autocomplete: 'off',
  });
  const emoji = create('input', { type: 'text', id: 'tag-new-emoji', class: 'tm-input tag-emoji-input', autocomplete: 'off', 'aria-describedby': 'tag-emoji-hint' });
  const chip = create('button', { type: 'button', id: 'tag-new-color', class: 'tag-chip', dataset: { cp: NEW_TAG_PICKER }, 'aria-label': 'Colour of the new tag' });
  const list = create('div', { id: 'tag-mgmt-list', class: 'tag-mgmt-list' });
  const modal = create('div', { class: 'modal tag-modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'tag-modal-title' }, [
    create('h2', { class: 'tag-modal-title serif', id: 'tag-modal-title' }, 'Manage Tags'),
    list,
    create('div', { class: 'tag-new' }, [
      create('div', { class: 'tag-field' }, [create('label', { class: 'tm-label', for: 'tag-new-name' }, 'New Tag Name'), name]),
      create('div', { class: 'tag-new-row' }, [
        create('div', { class: 'tag-field' }, [create('span', { class: 'tm-label' }, 'Color'), chip]),
        create('div', { class: 'tag-field tag-field-grow' }, [
          create('label', { class: 'tm-label', for: 'tag-new-emoji' }, 'Emoji (optional)'),
          emoji,
          create('span', { class: 'tag-hint', id: 'tag-emoji-hint' }, 'One emoji or leave blank'),
        ]),
      ]),
      create('button', { type: 'button', class: 'tm-btn tm-primary tag-add-btn', dataset: { act: 'add' } }, '+ Add Tag'),
    ]),
    create('button', { type: 'button', class: 'modal-x tag-x', 'aria-label': 'Close', title: 'Close', dataset: { act: 'close' } }, '×'),
  ]);

  name.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      addTag();
    }
  });
  emoji.addEventListener('input', () => {
    const clipped = _clipEmoji(emoji.value);
    if (clipped !== emoji.value.trim()) emoji.value = clipped;
  });
  delegate(modal, 'click', '[data-act], [data-cp]', (e, el) => {
    if (el.dataset.cp) toggleTagCP(el.dataset.cp);
    else if (el.dataset.act === 'add') addTag();
    else if (el.dataset.act === 'close') _safe('closeModal', TAG_OVERLAY_ID);
    else if (el.dataset.act === 'del') deleteTag(el.dataset.id);
  });
  // A rename is saved when it is committed (Enter or leaving the field), not on every key.
  delegate(list, 'change', '.tag-name-input', (e, el) => updateTagName(el.dataset.id, el.value));
  delegate(list, 'keydown', '.tag-name-input', (e, el) => {
    if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      el.blur();
    }
  });
  return modal;
}

/**
 * Opens the tag manager: every tag as a row, and the form for a new one (its colour the first
 * theme-matched one). It lies above the task editor when opened from there.
 * @param {Element} [sourceEl]
 */
export function openTagModal(sourceEl) {
  try {
    // First in the page, so the page's Escape closes it before an editor it was opened over.
    const ov = plannerOverlay(TAG_OVERLAY_ID, 'tag-overlay', _buildModal, { first: true });
    if (!ov.dataset.watched) {
      ov.dataset.watched = '1';
      // Closing the dialog by any path takes its colour picker with it.
      new MutationObserver(() => {
        if (!overlayOpen(TAG_OVERLAY_ID)) _closeCP();
      }).observe(ov, { attributes: true, attributeFilter: ['class'] });
    }
    _closeCP();
    byId('tag-new-name').value = '';
    byId('tag-new-emoji').value = '';
    _newColor = _firstSwatch();
    _paint(byId('tag-new-color'), _newColor);
    renderTagMgmtList();
    _safe('genieOpen', TAG_OVERLAY_ID, sourceEl instanceof Element ? sourceEl : undefined);
  } catch (e) {
    console.error('[Tags] could not open the tag manager:', e);
  }
}

function _delButton(tag, cls) {
  const armed = _armed.has(tag.id);
  return create('button', {
    type: 'button', class: `${cls} tag-del${armed ? ' armed' : ''}`, dataset: { act: 'del', id: tag.id },
    title: 'Delete tag', 'aria-label': armed ? `Really delete ${tag.name}?` : `Delete ${tag.name}`,
  }, armed ? 'Sure?' : '✕');
}

/** Draws the manager's rows: colour chip, name field and delete button per tag. */
export function renderTagMgmtList() {
  const list = byId('tag-mgmt-list');
  if (!list) return;
  const tags = _tags().filter((t) => t && t.id);
  if (!tags.length) {
    list.replaceChildren(create('div', { class: 'tag-mgmt-empty' }, 'No tags yet.'));
    return;
  }
  list.replaceChildren(...tags.map((tag) => {
    const chip = create('button', {
      type: 'button', class: 'tag-chip', dataset: { cp: _pickerOf(tag.id) }, 'aria-label': `Colour of ${tag.name}`,
    }, tag.emoji ? create('span', { class: 'tag-emoji' }, String(tag.emoji)) : null);
    _paint(chip, tag.color);
    const name = create('input', {
      type: 'text', class: 'tm-input tag-name-input', dataset: { id: tag.id }, 'aria-label': 'Tag name', autocomplete: 'off',
    });
    name.value = String(tag.name ?? '');
    return create('div', { class: 'tag-row', dataset: { id: tag.id } }, [chip, name, _delButton(tag, 'tag-row-del')]);
  }));
}

/** "+ Add Tag": a tag with the typed name, the chosen colour and the emoji (blank: none). */
export function addTag() {
  const nameEl = byId('tag-new-name');
  const name = (nameEl?.value ?? '').trim();
  if (!name) {
    _safe('toast', 'Enter a tag name', 'err');
    nameEl?.focus();
    return;
  }
  const emojiEl = byId('tag-new-emoji');
  _tags().push({ id: uid(), name, color: _hex(_newColor), emoji: _clipEmoji(emojiEl?.value) });
  nameEl.value = '';
  if (emojiEl) emojiEl.value = '';
  _newColor = _firstSwatch();
  const chip = byId('tag-new-color');
  if (chip) _paint(chip, _newColor);
  save();
  renderTagMgmtList();
  _safe('render');
  _safe('toast', `Tag "${name}" added!`, 'success');
}

/**
 * Renames a tag (trimmed). A blank name is refused and the old one comes back.
 * @returns {boolean} whether the tag now has that name
 */
export function updateTagName(id, name) {
  const tag = _tag(id);
  if (!tag) return false;
  const field = Array.from(document.querySelectorAll('.tag-name-input')).find((el) => el.dataset.id === tag.id);
  const v = String(name ?? '').trim();
  if (!v) {
    if (field) field.value = String(tag.name ?? '');
    _safe('toast', 'Enter a tag name', 'err');
    return false;
  }
  if (field) field.value = v;
  if (v === tag.name) return true;
  tag.name = v;
  save();
  _safe('render');
  return true;
}

/** Recolours a tag: every block and card of it follows. */
export function updateTagColor(id, colour) {
  const tag = _tag(id);
  if (!tag || !HEX_RE.test(String(colour))) return;
  tag.color = String(colour);
  save();
  const chip = document.querySelector(`#tag-mgmt-list [data-cp="${CSS.escape(_pickerOf(tag.id))}"]`);
  if (chip) _paint(chip, tag.color);
  _safe('render');
}

/** Shows "Sure?" on the delete buttons of armed tags (manager and sidebar alike). */
function _drawArmed() {
  for (const btn of document.querySelectorAll('.tag-del[data-id]')) {
    const armed = _armed.has(btn.dataset.id);
    btn.classList.toggle('armed', armed);
    btn.textContent = armed ? 'Sure?' : '✕';
  }
}

/**
 * The first press asks "Sure?" for 3 seconds; a second press within them removes the tag from
 * the list and from every task. Nothing to undo: the tag itself is not a task.
 */
export function deleteTag(id) {
  const tag = _tag(id);
  if (!tag) return;
  if (!_armed.has(tag.id)) {
    _armed.set(tag.id, setTimeout(() => {
      _armed.delete(tag.id);
      _drawArmed();
    }, DELETE_ARM_MS));
    _drawArmed();
    return;
  }
  clearTimeout(_armed.get(tag.id));
  _armed.delete(tag.id);
  if (_openPicker === _pickerOf(tag.id)) _closeCP();
  const tags = _tags();
  tags.splice(tags.indexOf(tag), 1);
  // Saves the tag list too, and re-renders.
  writeTasks('untag', () => {
    const touched = [];
    for (const t of S.tasks || []) {
      if (t && Array.isArray(t.tags) && t.tags.includes(tag.id)) {
        t.tags = t.tags.filter((x) => x !== tag.id);
        touched.push(t);
      }
    }
    return touched;
  }, { undo: false });
  renderTagMgmtList();
  _safe('toast', 'Tag deleted', 'info');
}

// ---- the colour picker ------------------------------------------------------------------------

/**
 * Where the picker goes: 6 px above its chip, right edges aligned; below the chip when above
 * would come within 8 px of the window's top; always 8 px inside the left and right edges.
 * @param {{top: number, bottom: number, right: number}} chip  the chip's rectangle
 * @param {{width: number, height: number}} size  the picker's
 * @param {{width: number, height: number}} win
 */
export function _placePicker(chip, size, win) {
  let top = chip.top - CP_GAP - size.height;
  const below = top < CP_EDGE;
  if (below) top = chip.bottom + CP_GAP;
  const left = Math.max(CP_EDGE, Math.min(chip.right - size.width, win.width - CP_EDGE - size.width));
  return { left, top, below };
}

function _pickerEl() {
  let cp = byId('tag-cp');
  if (cp) return cp;
  cp = create('div', { id: 'tag-cp', class: 'tag-cp', role: 'dialog', 'aria-label': 'Tag colour', hidden: true },
    create('div', { class: 'tag-cp-grid', role: 'listbox', 'aria-label': 'Colours' }));
  cp.style.width = `${CP_WIDTH}px`;
  delegate(cp, 'click', '[data-color]', (e, el) => pickTagColor(cp.dataset.for, el.dataset.color));
  document.body.append(cp);
  return cp;
}

const _chipFor = (pickerId) => document.querySelector(`#${TAG_OVERLAY_ID} [data-cp="${CSS.escape(String(pickerId))}"]`);

function _currentColor(pickerId) {
  if (pickerId === NEW_TAG_PICKER) return _newColor;
  return _tag(_tagIdOf(pickerId))?.color ?? '';
}

function _onOutsidePress(e) {
  const t = e.target;
  if (t instanceof Element && (t.closest('#tag-cp') || t.closest('[data-cp]'))) return;
  _closeCP();
}

function _closeCP() {
  _openPicker = null;
  document.removeEventListener('mousedown', _onOutsidePress, true);
  const cp = byId('tag-cp');
  if (cp) cp.hidden = true;
  for (const c of document.querySelectorAll('.tag-chip.cp-open')) c.classList.remove('cp-open');
}

/** Opens the colour picker of a chip (closing any other), or closes it when it is open. */
export function toggleTagCP(pickerId) {
  const id = String(pickerId);
  if (_openPicker === id) {
    _closeCP();
    return;
  }
  _closeCP();
  const chip = _chipFor(id);
  if (!chip) return;
  const cp = _pickerEl();
  cp.dataset.for = id;
  renderTagCPSwatches(id);
  cp.hidden = false;
  const r = chip.getBoundingClientRect();
  const pos = _placePicker(r, { width: cp.offsetWidth, height: cp.offsetHeight }, { width: innerWidth, height: innerHeight });
  cp.style.left = `${pos.left}px`;
  cp.style.top = `${pos.top}px`;
  cp.classList.toggle('below', pos.below);
  chip.classList.add('cp-open');
  _openPicker = id;
  document.addEventListener('mousedown', _onOutsidePress, true);
  cp.querySelector('.tag-cp-sw.on, .tag-cp-sw')?.focus({ preventScroll: true });
}

/** Fills a picker with the sixteen theme-matched colours, the current one marked. */
export function renderTagCPSwatches(pickerId) {
  const cp = _pickerEl();
  const current = _currentColor(String(pickerId)).toLowerCase();
  const grid = cp.querySelector('.tag-cp-grid');
  grid.replaceChildren(..._swatches().map((c) => {
    const on = c.toLowerCase() === current;
    const sw = create('button', {
      type: 'button', class: 'tag-cp-sw' + (on ? ' on' : ''), dataset: { color: c }, role: 'option', 'aria-selected': String(on), 'aria-label': c, title: c,
    });
    _paint(sw, c);
    return sw;
  }));
}

/** A colour chosen: the picker closes, the chip takes it, and the new tag keeps it or the tag changes. */
export function pickTagColor(pickerId, colour) {
  const id = String(pickerId);
  if (!HEX_RE.test(String(colour))) return;
  const chip = _chipFor(id);
  _closeCP();
  if (chip) {
    _paint(chip, colour);
    chip.focus({ preventScroll: true });
  }
  if (id === NEW_TAG_PICKER) _newColor = String(colour);
  else updateTagColor(_tagIdOf(id), colour);
}

// ---- the sidebar ------------------------------------------------------------------------------

/** Tasks that are not deleted, and per tag id how many of them carry it (one pass). */
export function _tagCounts(tasks) {
  const perTag = new Map();
  let all = 0;
  for (const t of tasks || []) {
    if (!t || t._deleted) continue;
    all++;
    if (!Array.isArray(t.tags)) continue;
    for (const id of new Set(t.tags)) perTag.set(id, (perTag.get(id) || 0) + 1);
  }
  return { all, perTag };
}

let _sidebarWired = false;

function _wireSidebar(box) {
  if (_sidebarWired) return;
  _sidebarWired = true;
  delegate(box, 'click', '[data-act]', (e, el) => {
    if (el.dataset.act === 'edit') openTagModal(el);
    else if (el.dataset.act === 'del') deleteTag(el.dataset.id);
  });
}

/** The sidebar's tag list: "All Tasks", then each tag with its count, edit and delete buttons. */
export function renderTagsSidebar() {
  const box = byId('tags-list');
  if (!box) return;
  _wireSidebar(box);
  const { all, perTag } = _tagCounts(S.tasks);
  const count = (n) => create('span', { class: 'sb-tag-count' }, String(n));
  const rows = [create('div', { class: 'sb-tag-row sb-tag-all' }, [
    create('span', { class: 'sb-tag-dot', 'aria-hidden': 'true' }),
    create('span', { class: 'sb-tag-label' }, 'All Tasks'),
    count(all),
  ])];
  for (const tag of _tags()) {
    if (!tag || !tag.id) continue;
    const dot = create('span', { class: 'sb-tag-dot', 'aria-hidden': 'true' });
    _paint(dot, tag.color);
    rows.push(create('div', { class: 'sb-tag-row', dataset: { id: tag.id } }, [
      dot,
      _label(tag, 'sb-tag-label'),
      create('span', { class: 'sb-tag-btns' }, [
        create('button', { type: 'button', class: 'sb-tag-btn', dataset: { act: 'edit' }, title: 'Manage tags', 'aria-label': `Edit ${tag.name}` }, '✏'),
        _delButton(tag, 'sb-tag-btn'),
      ]),
      count(perTag.get(tag.id) || 0),
    ]));
  }
  box.replaceChildren(...rows);
}

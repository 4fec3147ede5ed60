// The someday list: tasks parked without a date ("seeds"). A view of its own in the planner, the
// same list as a dialog, the new-seed dialog, and the two ways out of the list: Schedule (today,
// then the editor for a time) and Drop (soft deletion, from the dialog).
import { safeCallFor } from '../core/global.js';
import { byId, create, delegate } from '../core/dom.js';
import { S } from '../core/state.js';
import { addTask, findTask, updateTask, writeTasks } from '../core/task-store.js';
import { uid } from '../core/text.js';
import { fmtDate } from '../core/time.js';
import { _queueBadges } from './day-logic.js';
import { _softDeleteTask } from './editor.js';
import { plannerOverlay, overlayOpen } from './planner-overlay.js';

export const SOMEDAY_OVERLAY_ID = 'someday-overlay';
export const SEED_OVERLAY_ID = 'someday-add-overlay';
const DROP_FADE_MS = 200;
const DIFFICULTIES = [['none', 'None'], ['easy', 'Easy'], ['medium', 'Medium'], ['hard', 'Hard'], ['dreaded', 'Dreaded']];
const HEX_RE = /^#[0-9a-f]{6}$/i;

const _safe = safeCallFor('[Someday]');

/** Difficulty chosen in the new-seed dialog. */
let _seedDifficulty = 'none';

/** The seeds: tasks in the someday list that are not deleted, in task-list order. */
export function _seeds() {
  return (S.tasks || []).filter((t) => t && t.someday && !t._deleted);
}

const _tagsOf = (t) => (Array.isArray(t.tags) ? t.tags : [])
  .map((id) => (S.tags || []).find((g) => g && g.id === id))
  .filter((g) => g && HEX_RE.test(String(g.color)));

// ---- shared pieces -----------------------------------------------------------------------------

/** The dot in the colour of the first tag (muted without one). */
function _dot(t) {
  const first = _tagsOf(t)[0];
  const dot = create('span', { class: 'sd-dot' + (first ? '' : ' sd-dot-none'), 'aria-hidden': 'true' });
  if (first) dot.style.setProperty('--c', first.color);
  return dot;
}

/** The difficulty badge, as the queue draws it. */
function _difficultyBadge(t) {
  const b = _queueBadges(t, { done: false, today: '', focusId: null }).find((x) => x.kind.startsWith('diff-'));
  if (!b) return null;
  const el = create('span', { class: `qi-badge qb-${b.kind}` }, b.text);
  if (b.color) el.style.setProperty('--badge', b.color);
  return el;
}

/** Tag pills: white text on the solid tag colour, emoji before the name. */
function _pills(t) {
  return _tagsOf(t).map((g) => {
    const pill = create('span', { class: 'sd-pill' }, [g.emoji ? create('span', { class: 'sd-pill-emoji' }, g.emoji) : null, String(g.name ?? '')]);
    pill.style.setProperty('--c', g.color);
    return pill;
  });
}

function _texts(t) {
  return [
    create('div', { class: 'sd-item-title' }, String(t.title || 'Untitled')),
    t.desc ? create('div', { class: 'sd-item-desc' }, String(t.desc)) : null,
  ];
}

// ---- the view ----------------------------------------------------------------------------------

function _viewItem(t) {
  const meta = [_difficultyBadge(t), ..._pills(t)].filter(Boolean);
  return create('div', {
    class: 'sd-item', dataset: { id: t.id, entrance: '' }, tabindex: '0', role: 'listitem', title: 'Open in the editor',
  }, [
    _dot(t),
    create('div', { class: 'sd-main' }, [..._texts(t), meta.length ? create('div', { class: 'sd-meta' }, meta) : null]),
    create('button', { type: 'button', class: 'sd-btn sd-schedule', dataset: { act: 'schedule' } }, 'Schedule'),
  ]);
}

function _empty(line1) {
  return create('div', { class: 'sd-empty' }, [
    create('div', { class: 'sd-empty-mark', 'aria-hidden': 'true' }, '☆'),
    create('div', { class: 'sd-empty-l1' }, line1),
    create('div', { class: 'sd-empty-l2' }, 'Tasks you’re not ready to commit to live here.'),
  ]);
}

function _wireView(view) {
  delegate(view, 'click', '[data-act], .sd-item[data-id]', (e, el) => {
    const act = el.dataset.act;
    const id = el.closest('.sd-item[data-id]')?.dataset.id;
    if (act === 'add') openSomedayAddModal(el);
    else if (act === 'schedule') promoteSomeday(id);
    else if (!act && id) _safe('openTaskModal', id, el);
  });
  delegate(view, 'keydown', '.sd-item[data-id]', (e, el) => {
    if (e.target !== el || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    _safe('openTaskModal', el.dataset.id, el);
  });
  delegate(view, 'contextmenu', '.sd-item[data-id]', (e, el) => _safe('showCtx', e, el.dataset.id));
}

/** Draws the someday list into the main content (the planner's `someday` view). */
export function renderSomedayView() {
  const host = byId('main-content');
  if (!host) return;
  const seeds = _seeds();
  const items = [];
  for (const t of seeds) {
    try {
      items.push(_viewItem(t));
    } catch (e) {
      console.error(`[Someday] seed ${t?.id ?? '?'} could not be drawn:`, e);
    }
  }
  const view = create('div', { class: 'sd-view' }, [
    create('header', { class: 'sd-head' }, [
      create('h2', { class: 'sd-title serif' }, 'Someday'),
      create('p', { class: 'sd-sub' }, 'Seeds, not commitments. No dates, no pressure.'),
    ]),
    seeds.length ? create('div', { class: 'sd-list', role: 'list' }, items) : _empty('Nothing here yet'),
    create('button', { type: 'button', class: 'sd-add', dataset: { act: 'add' } }, '+ Add a seed'),
  ]);
  _wireView(view);
  host.replaceChildren(view);
}

// ---- the dialog --------------------------------------------------------------------------------

function _buildListModal() {
  const modal = create('div', { class: 'modal sd-modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'sd-modal-title' }, [
    create('div', { class: 'sd-modal-head' }, [
      create('h2', { class: 'sd-modal-title serif', id: 'sd-modal-title' }, 'Someday'),
      create('p', { class: 'sd-sub' }, 'Seeds, not commitments. When one of these is ready, drag it into your day.'),
    ]),
    create('div', { class: 'sd-dlist', id: 'sd-dlist' }),
    create('div', { class: 'sd-foot' }, [
      create('button', { type: 'button', class: 'tm-btn tm-ghost', dataset: { act: 'close' } }, 'Close'),
      create('span', { class: 'sd-gap' }),
      create('button', { type: 'button', class: 'tm-btn tm-primary', dataset: { act: 'new' } }, '+ Add to Someday'),
    ]),
  ]);
  delegate(modal, 'click', '[data-act]', (e, el) => {
    const id = el.closest('.sd-drow[data-id]')?.dataset.id;
    const act = el.dataset.act;
    if (act === 'close') _safe('closeModal', SOMEDAY_OVERLAY_ID);
    else if (act === 'new') {
      _safe('closeModal', SOMEDAY_OVERLAY_ID);
      _safe('openTaskModal', null);
    } else if (act === 'schedule') promoteSomeday(id);
    else if (act === 'drop') archiveSomeday(id);
  });
  return modal;
}

function _dialogRow(t) {
  return create('div', { class: 'sd-drow', dataset: { id: t.id } }, [
    _dot(t),
    create('div', { class: 'sd-main' }, _texts(t)),
    create('div', { class: 'sd-drow-btns' }, [
      create('button', { type: 'button', class: 'sd-btn sd-schedule', dataset: { act: 'schedule' } }, 'Schedule'),
      create('button', { type: 'button', class: 'sd-btn sd-drop', dataset: { act: 'drop' } }, 'Drop'),
    ]),
  ]);
}

function _drawDialogList() {
  const box = byId('sd-dlist');
  if (!box) return;
  const seeds = _seeds();
  box.replaceChildren(...(seeds.length ? seeds.map(_dialogRow) : [_empty('Nothing here yet.')]));
}

/** The someday list as a dialog, always showing the current list. */
export function openSomedayList(sourceEl) {
  try {
    plannerOverlay(SOMEDAY_OVERLAY_ID, 'sd-overlay', _buildListModal);
    _drawDialogList();
    _safe('genieOpen', SOMEDAY_OVERLAY_ID, sourceEl instanceof Element ? sourceEl : undefined);
  } catch (e) {
    console.error('[Someday] could not open the list:', e);
  }
}

// ---- a new seed --------------------------------------------------------------------------------

function _buildSeedModal() {
  const seg = create('div', { class: 'tm-seg', id: 'sd-seed-diff', role: 'radiogroup', 'aria-label': 'Difficulty' },
    DIFFICULTIES.map(([v, label]) => create('button', {
      type: 'button', class: 'tm-seg-btn', role: 'radio', dataset: { diff: v }, 'aria-checked': 'false',
    }, label)));
  const title = create('input', {
    type: 'text', id: 'sd-seed-title', class: 'tm-input', placeholder: 'Task title', autocomplete: 'off', maxlength: '500',
  });
  title.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      saveSomedaySeed();
    }
  });
  const modal = create('div', { class: 'modal sd-seed-modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'sd-seed-head' }, [
    create('h2', { class: 'sd-modal-title serif', id: 'sd-seed-head' }, 'New Seed'),
    create('div', { class: 'sd-field' }, [create('label', { class: 'tm-label', for: 'sd-seed-title' }, 'What’s on your mind?'), title]),
    create('div', { class: 'sd-field' }, [
      create('label', { class: 'tm-label', for: 'sd-seed-notes' }, 'Notes'),
      create('textarea', { id: 'sd-seed-notes', class: 'tm-input sd-notes', rows: '3', placeholder: 'Optional context...' }),
    ]),
    create('div', { class: 'sd-field' }, [create('span', { class: 'tm-label' }, 'Difficulty'), seg]),
    create('div', { class: 'sd-foot' }, [
      create('span', { class: 'sd-gap' }),
      create('button', { type: 'button', class: 'tm-btn tm-ghost', dataset: { act: 'cancel' } }, 'Cancel'),
      create('button', { type: 'button', class: 'tm-btn tm-primary', dataset: { act: 'save' } }, 'Save Seed'),
    ]),
  ]);
  delegate(modal, 'click', '[data-act], [data-diff]', (e, el) => {
    if (el.dataset.diff) _setSeedDifficulty(el.dataset.diff);
    else if (el.dataset.act === 'cancel') _safe('closeModal', SEED_OVERLAY_ID);
    else if (el.dataset.act === 'save') saveSomedaySeed();
  });
  return modal;
}

function _setSeedDifficulty(level, instant = false) {
  _seedDifficulty = DIFFICULTIES.some(([v]) => v === level) ? level : 'none';
  const seg = byId('sd-seed-diff');
  for (const b of seg.querySelectorAll('[data-diff]')) {
    const on = b.dataset.diff === _seedDifficulty;
    b.classList.toggle('active', on);
    b.setAttribute('aria-checked', String(on));
  }
  _safe('updateSliderPill', seg, instant);
}

/** The new-seed dialog, empty, difficulty "None". */
export function openSomedayAddModal(sourceEl) {
  try {
    plannerOverlay(SEED_OVERLAY_ID, 'sd-seed-overlay', _buildSeedModal);
    byId('sd-seed-title').value = '';
    byId('sd-seed-notes').value = '';
    _safe('genieOpen', SEED_OVERLAY_ID, sourceEl instanceof Element ? sourceEl : undefined);
    _setSeedDifficulty('none', true);
    requestAnimationFrame(() => _safe('updateSliderPill', byId('sd-seed-diff'), true));
  } catch (e) {
    console.error('[Someday] could not open the new seed:', e);
  }
}

/** "Save Seed": a title is needed; the seed joins the end of the list. */
export function saveSomedaySeed() {
  const title = (byId('sd-seed-title')?.value ?? '').trim();
  if (!title) {
    _safe('toast', 'Enter a title', 'err');
    byId('sd-seed-title')?.focus();
    return;
  }
  try {
    addTask('somedayNew', {
      id: uid(),
      title,
      desc: (byId('sd-seed-notes')?.value ?? '').trim(),
      date: null,
      startTime: null,
      duration: 25,
      tags: [],
      subtasks: [],
      ...(_seedDifficulty !== 'none' ? { difficulty: _seedDifficulty } : {}),
      someday: true,
      completed: false,
      moveCount: 0,
    });
    _safe('closeModal', SEED_OVERLAY_ID);
    if (overlayOpen(SOMEDAY_OVERLAY_ID)) _drawDialogList();
    _safe('toast', 'Seed planted', 'success');
  } catch (e) {
    console.error('[Someday] could not save the seed:', e);
    _safe('toast', 'Could not save the seed', 'err');
  }
}

// ---- out of the list ---------------------------------------------------------------------------

/**
 * "Schedule": the seed moves to today and opens in the editor so a time can be chosen.
 * @param {string} id
 */
export function promoteSomeday(id) {
  const task = findTask(id);
  if (!task) return;
  try {
    updateTask('promote', task, (t) => {
      delete t.someday;
      t.date = fmtDate(new Date());
      t.moveCount = 0;
    }, { immediate: true });
    if (overlayOpen(SOMEDAY_OVERLAY_ID)) _safe('closeModal', SOMEDAY_OVERLAY_ID);
    _safe('openTaskModal', task.id);
    _safe('toast', 'Moved to today — set a time', 'success');
  } catch (e) {
    console.error('[Someday] could not schedule the seed:', e);
    _safe('toast', 'Could not schedule the task', 'err');
  }
}

/**
 * "Drop" (dialog): the seed is deleted and its row fades out to the left; the last one closes the
 * dialog.
 * @param {string} id
 */
export function archiveSomeday(id) {
  const task = findTask(id);
  if (!task) return;
  try {
    writeTasks('delete', () => void _softDeleteTask(task.id));
  } catch (e) {
    console.error('[Someday] could not drop the seed:', e);
    _safe('toast', 'Could not drop the task', 'err');
    return;
  }
  _safe('toast', 'Task dropped', 'info');
  const row = Array.from(document.querySelectorAll('#sd-dlist .sd-drow[data-id]')).find((r) => r.dataset.id === task.id);
  if (!row) return;
  row.classList.add('sd-leaving');
  setTimeout(() => {
    row.remove();
    if (!overlayOpen(SOMEDAY_OVERLAY_ID) || document.querySelector('#sd-dlist .sd-drow')) return;
    _drawDialogList();
    _safe('closeModal', SOMEDAY_OVERLAY_ID);
    _safe('toast', 'Someday list cleared', 'info');
  }, DROP_FADE_MS);
}

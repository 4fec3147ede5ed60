// The Focus Queue beside the timeline: the summary card (ring, totals, filter chips, tag row), the
// list of the day's tasks with badges and inline expansion, and completion from the list.
import { call } from '../core/global.js';
import { S } from '../core/state.js';
import { updateTask } from '../core/task-store.js';
import { esc } from '../core/text.js';
import { fmt12 } from '../core/time.js';
import { tagPillStyle } from '../core/colour.js';
import { isTaskDoneOnDate } from './recurrence.js';
import {
  DEFAULT_BLOCK_MINS, RING_DASH, RING_R, _burstDots, _colorVars, _flipShifts, _fmtTotal, _hasStart, _isRecurringTask,
  _queueBadges, _recurLine, _ringOffset, _tagChipFill, _taskColor,
} from './day-logic.js';
import {
  ICON_EDIT, ICON_GCAL, ICON_NOTE, _afterToggle, _elFor, _findTask, _reducedMotion, _rerender,
  _sound, _todayStr, _toggleDone,
} from './day-shared.js';

/** @type {'all'|'remaining'} */
let _queueFilter = 'all';
/** @type {string|null} */
let _queueTagFilter = null;
let _qfTagsExpanded = false;
/** @type {string|null} */
let _qiExpandedId = null;
// Dash offset the ring was last drawn with, so the next render animates from there.
let _lastRingOffset = RING_DASH;

const FLIP_EASE = 'cubic-bezier(0.22,1,0.36,1)';

/** Read-only view of the filter state (tests and the frame). */
export function _queueState() {
  return { filter: _queueFilter, tagFilter: _queueTagFilter, tagsOpen: _qfTagsExpanded, expandedId: _qiExpandedId };
}

/** Every render closes the expanded item. */
export function _resetQueueExpansion() {
  _qiExpandedId = null;
}

/** The filter options handed to the selection. */
export function _queueOpts() {
  return { filter: _queueFilter, tagFilter: _queueTagFilter };
}

const _styleVars = (vars) => Object.entries(vars).map(([k, v]) => `${k}:${v}`).join(';');

function _tagsOf(t) {
  const ids = Array.isArray(t.tags) ? t.tags : [];
  return ids.map((id) => (S.tags || []).find((g) => g && g.id === id)).filter(Boolean);
}

/** A tag pill: emoji before the name, coloured for the current appearance. */
export function _tagPill(tag, cls = 'tag-pill') {
  const emoji = tag.emoji ? `<span class="tp-emoji">${esc(tag.emoji)}</span>` : '';
  return `<span class="${cls}" style="${esc(tagPillStyle(tag.color))}">${emoji}${esc(tag.name)}</span>`;
}

// ---- summary card ---------------------------------------------------------------------------

/**
 * The summary card.
 * @param {{count:number, done:number, pct:number, totalMins:number}} sum
 */
export function _summaryHtml(sum) {
  const target = _ringOffset(sum.pct);
  const tagActive = _queueTagFilter ? ' active' : '';
  const chip = (f, label) =>
    `<button type="button" class="q-chip${_queueFilter === f ? ' active' : ''}" data-act="filter" data-filter="${f}" aria-pressed="${_queueFilter === f}">${label}</button>`;
  const tagChips = (S.tags || [])
    .filter((g) => g && g.id)
    .map((g) => {
      const c = _taskColor({ tags: [g.id] }, [g]);
      const on = _queueTagFilter === g.id ? ' active' : '';
      const emoji = g.emoji ? `${esc(g.emoji)} ` : '';
      return `<button type="button" class="q-tag-chip${on}" data-act="tagfilter" data-tag="${esc(g.id)}" style="background:${_tagChipFill(c)}">${emoji}${esc(g.name)}</button>`;
    })
    .join('');
  return `<div class="q-summary">
  <div class="q-sum-top">
    <div class="q-ring-wrap">
      <svg class="q-ring" viewBox="0 0 80 80" width="80" height="80" aria-hidden="true">
        <circle class="q-ring-track" cx="40" cy="40" r="${RING_R}" fill="none" stroke-width="5"/>
        <circle class="q-ring-bar" cx="40" cy="40" r="${RING_R}" fill="none" stroke-width="5" stroke-linecap="round"
          stroke-dasharray="${RING_DASH}" stroke-dashoffset="${_lastRingOffset}" data-offset="${target}" transform="rotate(-90 40 40)"/>
      </svg>
      <div class="q-ring-pct" role="img" aria-label="${sum.pct}% done"><b>${sum.pct}</b><small>%</small></div>
    </div>
    <div class="q-stats">
      <div class="q-stat"><span class="q-stat-v" data-stat="total">${_fmtTotal(sum.totalMins)}</span><span class="q-stat-l">Total</span></div>
      <div class="q-stat"><span class="q-stat-v" data-stat="tasks">${sum.count}</span><span class="q-stat-l">Tasks</span></div>
      <div class="q-stat"><span class="q-stat-v" data-stat="done">${sum.done}</span><span class="q-stat-l">Done</span></div>
    </div>
  </div>
  <div class="q-chips">
    ${chip('all', 'All')}${chip('remaining', 'Remaining')}
    <button type="button" class="q-chip q-chip-tags${tagActive}${_qfTagsExpanded ? ' open' : ''}" data-act="tagrow" aria-expanded="${_qfTagsExpanded}">Tags <span class="q-caret">▾</span></button>
    <button type="button" class="q-chip q-chip-auto" data-act="auto" title="Auto-schedule unscheduled tasks">Auto</button>
  </div>
  <div class="q-tagrow${_qfTagsExpanded ? ' open' : ''}"${_qfTagsExpanded ? '' : ' style="height:0px" inert'}>
    <div class="q-tagrow-inner">
      <button type="button" class="q-tag-chip q-tag-all${_queueTagFilter ? '' : ' active'}" data-act="tagfilter" data-tag="">All</button>${tagChips}
    </div>
  </div>
</div>`;
}

/** Animates the ring from where it was to its new place (next frame, so the change transitions). */
export function _animateRing(root) {
  const bar = root.querySelector('.q-ring-bar');
  if (!bar) return;
  const target = Number(bar.dataset.offset);
  _lastRingOffset = target;
  requestAnimationFrame(() => {
    bar.style.strokeDashoffset = String(target);
    bar.setAttribute('stroke-dashoffset', String(target));
  });
}

// ---- queue items ----------------------------------------------------------------------------

function _badgeHtml(b) {
  const style = b.color ? ` style="--badge:${b.color}"` : '';
  return `<span class="qi-badge qb-${b.kind}"${style}>${esc(b.text)}</span>`;
}

function _detailHtml(t) {
  const parts = [];
  if (t.desc) parts.push(`<div class="qi-desc">${esc(t.desc)}</div>`);
  const subs = Array.isArray(t.subtasks) ? t.subtasks : [];
  if (subs.length) {
    const rows = subs
      .map((s, i) => {
        const done = !!(s && s.done);
        return `<button type="button" class="qi-sub${done ? ' done' : ''}" data-act="sub" data-idx="${i}" role="checkbox" aria-checked="${done}"><span class="qi-sub-box">${done ? '✓' : ''}</span><span class="qi-sub-text">${esc(s?.text)}</span></button>`;
      })
      .join('');
    parts.push(`<div class="qi-subs">${rows}</div>`);
  }
  const rec = _recurLine(t.rec);
  if (rec) parts.push(`<div class="qi-recur">${esc(rec)}</div>`);
  if (t.notes) parts.push(`<div class="qi-notes">${esc(t.notes)}</div>`);
  parts.push(`<div class="qi-detail-btns"><button type="button" class="qi-dbtn" data-act="edit">Edit</button><button type="button" class="qi-dbtn qi-dbtn-focus" data-act="focus">Focus</button></div>`);
  return parts.join('');
}

/**
 * One queue item.
 * @param {object} t  the task
 * @param {string} ds the shown date
 * @param {{today: string, focusId: string|null}} ctx
 */
export function _queueItemHtml(t, ds, ctx) {
  const done = isTaskDoneOnDate(t, ds);
  const c = _taskColor(t, S.tags);
  const when = _hasStart(t) ? fmt12(t.startTime) : 'Unscheduled';
  const dur = Number(t.duration) || DEFAULT_BLOCK_MINS;
  const badges = _queueBadges(t, { done, today: ctx.today, focusId: ctx.focusId }).map(_badgeHtml).join('');
  const pills = _tagsOf(t).map((g) => _tagPill(g)).join('');
  const rec = _isRecurringTask(t) ? '<span class="qi-rec" title="Recurring">↻</span>' : '';
  const gcal = t.gcalSource ? `<span class="qi-ic" title="Google Calendar event">${ICON_GCAL}</span>` : '';
  const note = t.noteId ? `<span class="qi-ic" title="Has linked note">${ICON_NOTE}</span>` : '';
  return `<div class="qi${done ? ' done' : ''}" data-id="${esc(t.id)}" style="${_styleVars(_colorVars(c))}" tabindex="0" aria-expanded="false">
  <span class="qi-dot" aria-hidden="true"></span>
  <div class="qi-main">
    <div class="qi-title">${rec}<span class="qi-title-text">${esc(t.title || 'Untitled')}</span>${gcal}${note}</div>
    <div class="qi-meta"><span class="qi-when">${esc(when)} · ${dur}m</span>${badges}</div>
    ${pills ? `<div class="qi-tags">${pills}</div>` : ''}
  </div>
  <div class="qi-actions">
    <button type="button" class="qi-edit" data-act="edit" title="Edit task" aria-label="Edit task">${ICON_EDIT}</button>
    <button type="button" class="qi-check${done ? ' checked' : ''}" data-act="check" title="Toggle complete" aria-label="Toggle complete" aria-pressed="${done}">${done ? '✓' : ''}</button>
  </div>
  <div class="qi-detail" hidden><div class="qi-detail-inner">${_detailHtml(t)}</div></div>
</div>`;
}

/** The card that stands for an item that could not be drawn. */
export function _errorCardHtml(t, err) {
  let title = 'unknown';
  let id = '?';
  try {
    if (t && t.title) title = String(t.title);
    if (t && t.id != null) id = String(t.id);
  } catch {}
  const msg = err && err.message ? err.message : String(err);
  return `<div class="qi qi-error" role="alert"><div class="qi-err-msg">Error: ${esc(msg)}</div><div class="qi-err-task">${esc(title)} · ${esc(id)}</div></div>`;
}

const EMPTY_HTML = `<div class="q-empty">
  <div class="q-empty-mark">✦</div>
  <div class="q-empty-l1">Your day is open.</div>
  <div class="q-empty-l2">Add a task to get started.</div>
  <button type="button" class="q-empty-add" data-act="add">+ Add Task</button>
</div>`;

/** The list of queue items (or the empty card). */
export function _queueListHtml(queue, ds) {
  if (!queue.length) return EMPTY_HTML;
  const ctx = { today: _todayStr(), focusId: globalThis._focusTask?.id ?? null };
  return queue
    .map((t) => {
      try {
        return _queueItemHtml(t, ds, ctx);
      } catch (e) {
        console.error('[Day] queue item could not be drawn:', e);
        return _errorCardHtml(t, e);
      }
    })
    .join('');
}

// ---- filters --------------------------------------------------------------------------------

/** Shows all tasks or only the remaining ones. */
export function setQueueFilter(f) {
  _queueFilter = f === 'remaining' ? 'remaining' : 'all';
  _rerender();
}

/** Filters the queue by one tag; null (or empty) clears the filter. */
export function setQueueTagFilter(tagId) {
  _queueTagFilter = tagId ? String(tagId) : null;
  _rerender();
}

/** Opens or closes the row of tag chips. */
export function toggleQfTags() {
  _qfTagsExpanded = !_qfTagsExpanded;
  _sound(_qfTagsExpanded ? 'open' : 'close');
  const root = document.getElementById('main-content') || document;
  const row = root.querySelector('.q-tagrow');
  const chip = root.querySelector('.q-chip-tags');
  chip?.classList.toggle('open', _qfTagsExpanded);
  chip?.setAttribute('aria-expanded', String(_qfTagsExpanded));
  if (!row) return;
  row.classList.toggle('open', _qfTagsExpanded);
  row.inert = !_qfTagsExpanded;
  _animateHeight(row, _qfTagsExpanded, 0);
}

// ---- inline expansion -----------------------------------------------------------------------

/**
 * Animates an element's height between 0 and its natural height; leaves it at automatic height
 * when open. The element is promoted to its own layer only while it moves.
 */
function _animateHeight(el, open, fallback = 80) {
  const end = () => {
    el.removeEventListener('transitionend', onEnd);
    clearTimeout(timer);
    el.style.willChange = '';
    el.style.transition = '';
    if (open) el.style.height = 'auto';
    else if (el.classList.contains('qi-detail')) el.hidden = true;
  };
  const onEnd = (e) => {
    if (e.target === el && e.propertyName === 'height') end();
  };
  let from;
  let to;
  if (open) {
    el.hidden = false;
    el.style.visibility = 'hidden';
    el.style.height = 'auto';
    to = el.scrollHeight || fallback;
    el.style.visibility = '';
    from = 0;
  } else {
    from = el.getBoundingClientRect().height;
    to = 0;
  }
  el.style.transition = 'none';
  el.style.height = `${from}px`;
  void el.offsetHeight;
  el.style.willChange = 'height';
  el.style.transition = '';
  el.style.height = `${to}px`;
  el.addEventListener('transitionend', onEnd);
  const timer = setTimeout(end, 420);
}

/** Opens one queue item's detail area (closing any other first is the caller's job). */
export function expandQueueItem(el) {
  const detail = el?.querySelector('.qi-detail');
  if (!detail) return;
  el.classList.add('expanded');
  el.setAttribute('aria-expanded', 'true');
  _qiExpandedId = el.dataset.id ?? null;
  _sound('open');
  _animateHeight(detail, true, 80);
}

/** Closes a queue item's detail area. */
export function collapseQueueItem(el) {
  const detail = el?.querySelector('.qi-detail');
  if (!detail) return;
  el.classList.remove('expanded');
  el.setAttribute('aria-expanded', 'false');
  if (_qiExpandedId === el.dataset.id) _qiExpandedId = null;
  _animateHeight(detail, false);
}

/** A click on a queue item (not on its buttons) opens or closes its details; one open at a time. */
export function toggleQueueExpand(el, event) {
  if (!el) return;
  if (event?.target instanceof Element && event.target.closest('button, a, input, textarea, select')) return;
  if (el.classList.contains('expanded')) {
    collapseQueueItem(el);
    return;
  }
  const list = el.parentElement;
  for (const open of list ? list.querySelectorAll('.qi.expanded') : []) if (open !== el) collapseQueueItem(open);
  expandQueueItem(el);
}

// ---- actions --------------------------------------------------------------------------------

/** Flips one subtask from the expanded item, in place: no re-render, no change stamp. */
export function toggleQiSubtask(taskId, index) {
  try {
    const t = _findTask(taskId);
    const sub = t && Array.isArray(t.subtasks) ? t.subtasks[Number(index)] : null;
    if (!sub) return;
    // Redrawn in place below, so the open item keeps its height.
    updateTask('subtask', t, () => (sub.done = !sub.done), { render: false });
    _sound('check');
    const item = _elFor(document.getElementById('main-content'), 'qi', taskId);
    const row = item?.querySelector(`.qi-sub[data-idx="${Number(index)}"]`);
    if (row) {
      row.classList.toggle('done', !!sub.done);
      row.setAttribute('aria-checked', String(!!sub.done));
      const box = row.querySelector('.qi-sub-box');
      if (box) box.textContent = sub.done ? '✓' : '';
    }
  } catch (e) {
    console.error('[Day] subtask toggle failed:', e);
  }
}

/** Focus mode on a task of the queue. */
export function startFocusOnTask(taskId) {
  const t = _findTask(taskId);
  if (!t) return;
  S.pomo.taskId = t.id;
  call('enterFocusMode', t.id);
}

function _burst(btn) {
  const r = btn.getBoundingClientRect();
  const layer = document.createElement('div');
  layer.className = 'q-burst';
  layer.style.left = `${r.left + r.width / 2}px`;
  layer.style.top = `${r.top + r.height / 2}px`;
  for (const d of _burstDots()) {
    const dot = document.createElement('span');
    dot.className = 'q-burst-dot';
    dot.style.setProperty('--dx', `${d.dx.toFixed(1)}px`);
    dot.style.setProperty('--dy', `${d.dy.toFixed(1)}px`);
    dot.style.background = d.color;
    layer.append(dot);
  }
  document.body.append(layer);
  setTimeout(() => layer.remove(), 1200);
  btn.classList.remove('bounce');
  void btn.offsetWidth;
  btn.classList.add('bounce');
}

function _itemTops(list) {
  const m = new Map();
  for (const el of list ? list.querySelectorAll('.qi[data-id]') : []) m.set(el.dataset.id, el.getBoundingClientRect().top);
  return m;
}

function _flip(before) {
  const list = document.querySelector('#main-content .q-list');
  if (!list) return;
  const shifts = _flipShifts(before, _itemTops(list));
  if (!shifts.size) return;
  const moved = [];
  for (const el of list.querySelectorAll('.qi[data-id]')) {
    const d = shifts.get(el.dataset.id);
    if (d === undefined) continue;
    el.style.transition = 'none';
    el.style.transform = `translateY(${d}px)`;
    moved.push(el);
  }
  void list.offsetHeight;
  for (const el of moved) {
    el.classList.add('flipping');
    el.style.transition = `transform 0.28s ${FLIP_EASE}`;
    el.style.transform = '';
    setTimeout(() => {
      el.style.transition = '';
      el.classList.remove('flipping');
    }, 300);
  }
}

/** Completion from a queue item's check button: burst, strike, re-order and a toast. */
export function toggleQueueDone(id, date) {
  try {
    const done = _toggleDone(id, date);
    if (!done) return;
    const { t, ds, nowDone } = done;

    const root = document.getElementById('main-content');
    const list = root?.querySelector('.q-list');
    const item = _elFor(list, 'qi', t.id);
    const btn = item?.querySelector('.qi-check');
    if (nowDone && btn) _burst(btn);
    const before = _itemTops(list);
    if (nowDone && item) item.classList.add('completing');

    const delay = nowDone ? 260 : 0;
    const still = _reducedMotion();
    setTimeout(() => {
      _rerender();
      _afterToggle(t, ds, nowDone);
      if (!still) _flip(before);
    }, delay);
    call('toast', nowDone ? '✓ Marked complete' : 'Marked incomplete', 'success');
  } catch (e) {
    console.error('[Day] completion failed:', e);
  }
}

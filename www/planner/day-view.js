// The day view: the hour grid with the day's time blocks on the left, the Focus Queue on the right.
// `render` calls renderDay for the day view; every render rebuilds both panes from the task list.
import { call } from '../core/global.js';
import { S } from '../core/state.js';
import { esc } from '../core/text.js';
import { fmt12, minsToTime, parseDate } from '../core/time.js';
import { H_END, H_PX, H_START } from '../core/timeline.js';
import { getTasksForDate, isTaskDoneOnDate } from './recurrence.js';
import { _onStillBlockPress, _swallowClick, onResizeStart, startDragCreate } from './drag.js';
import { taskTouchEnd, taskTouchStart } from './drag-touch.js';
import {
  MIN_BLOCK_PX, PILLS_MIN_PX, _blockDetail, _blockGeom, _blockMeta, _clickMinutes, _colorVars, _dayHeader, _daySelect, _daySummary,
  _gridHeight, _hourRows, _isRecurringTask, _nowLineTop, _taskColor,
} from './day-logic.js';
import {
  ICON_AUTO, ICON_GCAL, ICON_NOTE, _afterToggle, _dayStr, _elFor, _rerender, _todayStr, _toggleDone,
} from './day-shared.js';
import {
  _animateRing, _queueListHtml, _queueOpts, _resetQueueExpansion, _summaryHtml, _tagPill,
  setQueueFilter, setQueueTagFilter, startFocusOnTask, toggleQfTags, toggleQiSubtask, toggleQueueDone,
  toggleQueueExpand,
} from './day-queue.js';

const _styleVars = (vars) => Object.entries(vars).map(([k, v]) => `${k}:${v}`).join(';');

const _host = () => document.getElementById('main-content');

// ---- timeline -------------------------------------------------------------------------------

/** How the day view draws its blocks; the week view passes its own smaller form. */
export const DAY_BLOCK_LOOK = Object.freeze({ minPx: MIN_BLOCK_PX, pillsMinPx: PILLS_MIN_PX, shortMeta: false });

/**
 * One time block.
 * @param {object} t   the task
 * @param {string} ds  the column's date
 * @param {{minPx: number, pillsMinPx: number, shortMeta: boolean}} [look]
 */
export function _blockHtml(t, ds, look = DAY_BLOCK_LOOK) {
  const { top, height } = _blockGeom(t, H_START, H_PX, look.minPx);
  const done = isTaskDoneOnDate(t, ds);
  const room = _blockDetail(height, look.pillsMinPx);
  const c = _taskColor(t, S.tags);
  const gcal = t.gcalSource ? `<span class="tb-ic" title="Google Calendar event">${ICON_GCAL}</span>` : '';
  const rec = _isRecurringTask(t) ? '↻ ' : '';
  const meta = room.meta ? `<div class="tblock-meta">${esc(_blockMeta(t, done, fmt12, look.shortMeta))}</div>` : '';
  let pills = '';
  if (room.pills) {
    const tags = (Array.isArray(t.tags) ? t.tags : [])
      .map((id) => (S.tags || []).find((g) => g && g.id === id))
      .filter(Boolean)
      .slice(0, 2);
    if (tags.length) pills = `<div class="tblock-tags">${tags.map((g) => _tagPill(g, 'tb-pill')).join('')}</div>`;
  }
  const note = t.noteId ? `<span class="tblock-note" title="Has linked note">${ICON_NOTE}</span>` : '';
  const cls = ['tblock', done ? 'done' : '', room.meta ? '' : 'compact'].filter(Boolean).join(' ');
  const style = `top:${top}px;height:${height}px;${_styleVars(_colorVars(c))}`;
  // No white space between the parts: a week draws thousands of blocks, each text node counts.
  return `<div class="${cls}" data-id="${esc(t.id)}" style="${style}">` +
    `<button type="button" class="tblock-check${done ? ' checked' : ''}" data-act="tb-check" title="Toggle complete" aria-label="Toggle complete" aria-pressed="${done}">${done ? '✓' : ''}</button>` +
    `<div class="tblock-title">${gcal}<span class="tblock-title-text">${esc(rec)}${esc(t.title || 'Untitled')}</span></div>` +
    `${meta}${pills}${note}<div class="tblock-resize" data-act="resize" aria-hidden="true"></div></div>`;
}

function _timelineHtml(scheduled, ds, isToday) {
  const rows = _hourRows(H_START, H_END)
    .map((r) => `<div class="day-hour"><span class="day-hour-label">${r.label}</span></div>`)
    .join('');
  const blocks = scheduled
    .map((t) => {
      try {
        return _blockHtml(t, ds);
      } catch (e) {
        console.error(`[Day] block of task ${t?.id ?? '?'} could not be drawn:`, e);
        return '';
      }
    })
    .join('');
  let now = '';
  if (isToday) {
    const d = new Date();
    const top = _nowLineTop(d.getHours() * 60 + d.getMinutes() + d.getSeconds() / 60, H_START, H_END, H_PX);
    if (top !== null) now = `<div class="day-now-line" style="top:${top}px" aria-hidden="true"></div>`;
  }
  const h = _gridHeight(H_START, H_END, H_PX);
  return `<div class="day-tl-grid" style="min-height:${h}px">
  <div class="day-gutter time-gutter" title="Ctrl + scroll to zoom">${rows}</div>
  <div class="day-col" data-date="${esc(ds)}" style="min-height:${h}px">${blocks}${now}</div>
</div>`;
}

// ---- the view -------------------------------------------------------------------------------

function _build(ds) {
  const date = parseDate(ds);
  const isToday = ds === _todayStr();
  const all = getTasksForDate(ds);
  const isDone = (t) => isTaskDoneOnDate(t, ds);
  const sel = _daySelect(all, isDone, _queueOpts());
  const sum = _daySummary(all, isDone);
  const head = _dayHeader(date, isToday, sum.count, sum.done);

  const root = document.createElement('div');
  root.className = 'day-view';
  root.innerHTML = `<section class="day-tl-pane" aria-label="Timeline">
  <header class="day-tl-head">
    <div class="day-titles">
      <h2 class="day-title serif">${esc(head.title)}</h2>
      <div class="day-sub">${esc(head.sub)}</div>
    </div>
    <button type="button" class="day-auto-btn" data-act="auto" title="Auto-schedule" aria-label="Auto-schedule">${ICON_AUTO}</button>
  </header>
  <div class="day-tl-scroll">${_timelineHtml(sel.scheduled, ds, isToday)}</div>
</section>
<section class="day-q-pane" aria-label="Focus Queue">
  ${_summaryHtml(sum)}
  <div class="q-list" data-date="${esc(ds)}">${_queueListHtml(sel.queue, ds)}</div>
</section>`;
  _wire(root, ds);
  return root;
}

/** The fallback when the view cannot be built: the date and how many tasks it holds. */
function _minimalHtml(ds) {
  let label = ds;
  let count = 0;
  try {
    label = parseDate(ds).toLocaleDateString('en-US', { weekday: 'long', month: 'long', day: 'numeric' });
  } catch {}
  try {
    count = getTasksForDate(ds).length;
  } catch {}
  return `<div class="day-view day-minimal"><div class="q-empty">
  <div class="q-empty-mark">✦</div>
  <div class="q-empty-l1">${esc(label)}</div>
  <div class="q-empty-l2">${count} tasks</div>
</div></div>`;
}

/** Draws the day view for S.cur into the main content area. */
export function renderDay() {
  const host = _host();
  if (!host) return;
  const oldTl = host.querySelector('.day-tl-scroll');
  const oldQ = host.querySelector('.q-list');
  const tlTop = oldTl ? oldTl.scrollTop : 0;
  const qTop = oldQ ? oldQ.scrollTop : 0;
  _resetQueueExpansion();
  document.documentElement.style.setProperty('--h-px', `${H_PX}px`);
  const ds = _dayStr();
  try {
    host.replaceChildren(_build(ds));
  } catch (e) {
    console.error('[Day] the day view could not be built:', e);
    host.innerHTML = _minimalHtml(ds);
    return;
  }
  const root = host.querySelector('.day-view');
  _animateRing(root);
  const apply = () => {
    const tl = root.querySelector('.day-tl-scroll');
    const q = root.querySelector('.q-list');
    if (tl) tl.scrollTop = tlTop > 0 ? tlTop : Math.max(0, (8 - H_START) * H_PX);
    if (q) q.scrollTop = qTop;
  };
  // Set at once (no flash at the top), and again once laid out in the next frame.
  apply();
  requestAnimationFrame(apply);
}

// ---- interactions ---------------------------------------------------------------------------

function _wire(root, ds) {
  root.addEventListener('click', (e) => _onClick(e, root, ds));
  root.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    const qi = e.target instanceof Element && e.target.matches('.qi[data-id]') ? e.target : null;
    if (!qi) return;
    e.preventDefault();
    toggleQueueExpand(qi, e);
  });
  root.addEventListener('contextmenu', (e) => {
    const el = e.target instanceof Element ? e.target.closest('.tblock[data-id], .qi[data-id]') : null;
    if (!el || el.classList.contains('qi-error')) return;
    call('showCtx', e, el.dataset.id);
  });
  root.addEventListener('mousedown', (e) => {
    if (!(e.target instanceof Element)) return;
    const handle = e.target.closest('.tblock-resize');
    if (handle) {
      e.stopPropagation();
      onResizeStart(e, handle.closest('.tblock').dataset.id, ds);
      return;
    }
    if (e.target.closest('.tblock')) {
      _onStillBlockPress(e);
      return;
    }
    const col = e.target.closest('.day-col');
    if (!col || e.button !== 0) return;
    startDragCreate(e, col.dataset.date);
  });
  // Touch: a long press on a block offers to move it to another day.
  root.addEventListener('touchstart', (e) => {
    const block = e.target instanceof Element ? e.target.closest('.day-col .tblock[data-id]') : null;
    if (block) taskTouchStart(e, block.dataset.id);
  }, { passive: true });
  root.addEventListener('touchend', taskTouchEnd);
  root.addEventListener('touchcancel', taskTouchEnd);
  // Ctrl/Cmd + wheel over the gutter zooms: the frame listens for that on every `.time-gutter`.
}

function _onClick(e, root, ds) {
  if (!(e.target instanceof Element)) return;
  // The release that ended a resize, a drag-to-create or a long press is not a click.
  if (_swallowClick) return;
  const act = e.target.closest('[data-act]');
  const qi = e.target.closest('.qi[data-id]');
  const block = e.target.closest('.tblock[data-id]');
  const id = (qi || block)?.dataset.id;
  switch (act?.dataset.act) {
    case 'tb-check':
      e.stopPropagation();
      toggleDayTblockDone(id, ds);
      return;
    case 'resize':
      e.stopPropagation();
      return;
    case 'check':
      toggleQueueDone(id, ds);
      return;
    case 'edit':
      call('openTaskModal', id);
      return;
    case 'focus':
      startFocusOnTask(id);
      return;
    case 'sub':
      toggleQiSubtask(id, act.dataset.idx);
      return;
    case 'filter':
      setQueueFilter(act.dataset.filter);
      return;
    case 'tagrow':
      toggleQfTags();
      return;
    case 'tagfilter':
      setQueueTagFilter(act.dataset.tag || null);
      return;
    case 'auto':
      call('triggerSmartSchedule');
      return;
    case 'add':
      call('openAddTaskModal');
      return;
  }
  if (block) {
    call('openTaskModal', id);
    return;
  }
  if (qi && !qi.classList.contains('qi-error')) {
    toggleQueueExpand(qi, e);
    return;
  }
  const col = e.target.closest('.day-col');
  if (col && root.contains(col)) {
    handleDayClick(e, col.dataset.date);
  }
}

/** Any timeline column that carries its date: the day view's and the week view's. */
export const TIMELINE_COL_SEL = '.day-col[data-date], .week-col[data-date]';

/** A click on empty timeline space: a ripple, then a new task at the quarter hour under the pointer. */
export function handleDayClick(event, date) {
  try {
    const col =
      (event.currentTarget instanceof Element && event.currentTarget.closest(TIMELINE_COL_SEL)) ||
      (event.target instanceof Element && event.target.closest(TIMELINE_COL_SEL));
    if (!col) return;
    const r = col.getBoundingClientRect();
    const y = event.clientY - r.top;
    const ripple = document.createElement('div');
    ripple.className = 'day-ripple';
    ripple.style.top = `${y - 12}px`;
    ripple.style.setProperty('--x', `${event.clientX - r.left}px`);
    col.append(ripple);
    ripple.addEventListener('animationend', () => ripple.remove());
    setTimeout(() => ripple.remove(), 700);
    const mins = _clickMinutes(y, H_START, H_END, H_PX);
    call('openTaskModal', null, date || col.dataset.date, minsToTime(mins));
  } catch (e) {
    console.error('[Day] timeline click failed:', e);
  }
}

/** Completion from a time block's check button. */
export function toggleDayTblockDone(id, date) {
  try {
    const done = _toggleDone(id, date);
    if (!done) return;
    const { t, ds, nowDone } = done;
    const block = nowDone ? _elFor(_host(), 'tblock', t.id) : null;
    if (block && block.isConnected) {
      block.classList.add('completing', 'done');
      const btn = block.querySelector('.tblock-check');
      if (btn) btn.textContent = '✓';
      setTimeout(() => {
        _rerender();
        _afterToggle(t, ds, nowDone);
      }, 300);
    } else {
      _rerender();
      _afterToggle(t, ds, nowDone);
    }
  } catch (e) {
    console.error('[Day] completion failed:', e);
  }
}

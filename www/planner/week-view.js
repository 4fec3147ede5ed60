// The week view: three weeks of day columns on a sideways strip (the shown week in the middle,
// its neighbours just outside), one hour gutter, a header of totals per day, and the shown
// week's unscheduled tasks below. A sideways wheel pulls the strip toward a neighbouring week.
// Each date's tasks are asked for once per render; a redraw of the same weeks keeps every block,
// header and pill whose markup did not change.
import { afterPaint, byId } from '../core/dom.js';
import { patchChildren } from '../core/patch.js';
import { has, safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { findTask, updateTask } from '../core/task-store.js';
import { esc } from '../core/text.js';
import { addDays, fmtDate, parseDate } from '../core/time.js';
import { brighten } from '../core/colour.js';
import { H_END, H_PX, H_START } from '../core/timeline.js';
import { getTasksForDate, isTaskDoneOnDate, _toggleDoneOnDate } from './recurrence.js';
import { _hourRows, _nowLineTop, _scheduledOrder, _taskColor } from './day-logic.js';
import { _afterToggle, _rerender, _todayStr } from './day-shared.js';
import { _blockHtml, handleDayClick } from './day-view.js';
import {
  FALLBACK_PANEL_PX, WEEK_MIN_BLOCK_PX, WEEK_PILLS_MIN_PX, _agedTip, _dateRun, _dayLabel, _detailTitle,
  _headFigures, _inkOn, _pullStep, _settleDir, _sharedHeight, _stripDates, _weekUnscheduled,
} from './week-logic.js';

/** How week blocks are drawn: smaller than the day view's, meta line of start and length only. */
const WEEK_BLOCK_LOOK = Object.freeze({ minPx: WEEK_MIN_BLOCK_PX, pillsMinPx: WEEK_PILLS_MIN_PX, shortMeta: true });
const STRIP_MS = 300;
const SETTLE_WAIT_MS = 50;
const SETTLE_DONE_MS = 305;
const COMPLETE_MS = 380;
const STRIP_EASE = 'cubic-bezier(0.22, 1, 0.36, 1)';

/**
 * The sideways strip: how far it is pulled from the centre (positive toward the next week), the
 * pending settle, and whether it is animating to a neighbouring week.
 */
export const WSTRIP = { rawOffset: 0, endTimer: null, settling: false };

// The spring back to the centre resets the offset when it ends; a new pull cancels that.
let _springTimer = null;
// Where a press on a column started, so the click that ends a drag is not taken as a click.
let _press = null;

const _safe = safeCallFor('[Week]');
const _host = () => byId('main-content');
const _view = () => _host()?.querySelector(':scope > .week-view') ?? null;
const _dayKey = (d) => (d instanceof Date ? fmtDate(d) : String(d));

// ---- building -------------------------------------------------------------------------------

function _headHtml(ds, today, sched) {
  const { wd, day } = _dayLabel(ds);
  const fig = _headFigures(sched, (t) => isTaskDoneOnDate(t, ds), H_START, H_END);
  const { title, weekday } = _detailTitle(ds);
  const cls = ['wk-head', ds === today ? 'today' : '', sched.length ? 'has-tasks' : ''].filter(Boolean).join(' ');
  let stats = '';
  if (fig) {
    stats = `<span class="wk-stats"><span class="wk-total">${esc(fig.total)}</span><span class="wk-done"><span class="wk-sep"> · </span>${esc(fig.done)}</span></span>` +
      (fig.over ? `<span class="wk-over">${esc(fig.over)}</span>` : '') +
      `<span class="wk-bar" aria-hidden="true"><i style="width:${fig.pct}%"></i></span>`;
  }
  return `<button type="button" class="${cls}" data-hdate="${esc(ds)}" title="Add a task on ${esc(weekday)}, ${esc(title)}">` +
    `<span class="wk-day"><span class="wk-wd">${esc(wd)}</span><span class="wk-dn">${day}</span></span>${stats}</button>`;
}

/** The markup of one column's children: its blocks by start time, then the now line on today. */
function _colPieces(ds, sched, isToday) {
  const pieces = [];
  for (const t of sched) {
    try {
      pieces.push(_blockHtml(t, ds, WEEK_BLOCK_LOOK));
    } catch (e) {
      console.error(`[Week] block of task ${t?.id ?? '?'} could not be drawn:`, e);
    }
  }
  const nowTop = isToday ? _nowTop() : null;
  if (nowTop !== null) pieces.push(`<div class="day-now-line week-now-line" style="top:${nowTop}px" aria-hidden="true"></div>`);
  return pieces;
}

const _colClass = (isToday) => `week-col${isToday ? ' today' : ''}`;

function _nowTop() {
  const d = new Date();
  return _nowLineTop(d.getHours() * 60 + d.getMinutes() + d.getSeconds() / 60, H_START, H_END, H_PX);
}

/** The tasks of seven days from `start`: the dates and, per date, its scheduled tasks by start time. */
function _selectWeek(start) {
  const dates = _dateRun(start instanceof Date ? start : parseDate(start), 0, 7);
  const sched = dates.map((ds) => _scheduledOrder(getTasksForDate(ds)));
  return { dates, sched };
}

/** The markup of a week's parts: one header per day, and per day its column's children. */
function _panelParts(sel, today) {
  return {
    heads: sel.dates.map((ds, i) => _headHtml(ds, today, sel.sched[i])),
    cols: sel.dates.map((ds, i) => ({ ds, isToday: ds === today, pieces: _colPieces(ds, sel.sched[i], ds === today) })),
  };
}

/**
 * The headers and columns of seven days from `startDay`.
 * @param {Date|string} startDay
 * @param {string} [today]  YYYY-MM-DD
 * @returns {{dates: string[], heads: string, cols: string, sched: object[][]}}
 */
export function buildWeekPanel(startDay, today = _todayStr()) {
  const sel = _selectWeek(startDay);
  const parts = _panelParts(sel, today);
  const cols = parts.cols
    .map((c) => `<div class="${_colClass(c.isToday)}" data-date="${esc(c.ds)}">${c.pieces.join('')}</div>`)
    .join('');
  return { ...sel, heads: parts.heads.join(''), cols };
}

/**
 * Draws a week's parts into its header panel and its column panel. What is already drawn from the
 * same markup stays; the rest is parsed anew (a week drawn into empty panels is parsed whole).
 */
function _drawPanel(headPanel, colPanel, parts) {
  const root = _host();
  patchChildren(headPanel, parts.heads, root);
  const cols = colPanel.children;
  const same = cols.length === parts.cols.length &&
    parts.cols.every((c, i) => cols[i].dataset.date === c.ds && cols[i].className === _colClass(c.isToday));
  if (!same) {
    colPanel.innerHTML = parts.cols.map((c) => `<div class="${_colClass(c.isToday)}" data-date="${esc(c.ds)}"></div>`).join('');
  }
  parts.cols.forEach((c, i) => patchChildren(cols[i], c.pieces, root));
}

/** The header panel and column panel of the strip's week -1, 0 or 1. */
const _panels = (view, week) => view.querySelectorAll(`.week-panel[data-week="${week}"]`);

// The neighbouring weeks of the last render: their tasks are selected with the shown week (they
// decide the shared height), their markup is added once the page is idle or a pull begins.
let _sides = null;

/** Fills the neighbouring weeks' panels of `view` from the last render's selection (once). */
function _fillSides(view) {
  const p = _sides;
  if (!view || !p || p.view !== view) return;
  _sides = null;
  try {
    for (const [week, sel] of [[-1, p.prev], [1, p.next]]) {
      const [head, cols] = _panels(view, week);
      _drawPanel(head, cols, _panelParts(sel, p.today));
    }
  } catch (e) {
    console.error('[Week] the neighbouring weeks could not be drawn:', e);
  }
}

const _whenIdle = (fn) => (globalThis.requestIdleCallback ? requestIdleCallback(fn, { timeout: 400 }) : afterPaint(fn));

function _unschedHtml(tasks) {
  if (!tasks.length) return '';
  const now = Date.now();
  const pills = tasks.map((t) => {
    const c = _taskColor(t, S.tags);
    const fill = brighten(c, 0.15);
    const tip = _agedTip(t, now);
    const cls = ['unsched-pill', t.completed ? 'done' : '', tip ? 'aged' : ''].filter(Boolean).join(' ');
    const { wd } = _dayLabel(String(t.date));
    return `<button type="button" class="${cls}" data-id="${esc(t.id)}" style="--c:${c};--fill:${fill};--ink:${_inkOn(fill)}"${tip ? ` title="${esc(tip)}"` : ''}>` +
      `<span class="wu-dot${tip ? ' aged' : ''}" aria-hidden="true"></span><span class="wu-text">${esc(t.title || 'Untitled')}</span><span class="wu-day">${esc(wd)}</span></button>`;
  }).join('');
  return `<section class="week-unsched" aria-label="Unscheduled This Week">
  <div class="wu-head"><span class="wu-title">Unscheduled This Week</span><span class="wu-count">${tasks.length}</span></div>
  <div class="wu-pills">${pills}</div>
</section>`;
}

const _stripTransform = (px) => `translateX(calc(-100% / 3 - ${Number(px) || 0}px))`;

/**
 * Draws the week view for the seven days from S.cur. The vertical scroll goes back to
 * `savedScrollTop` (0 included); without one the grid opens at 7:30. The strip is placed at
 * `initialOffset`.
 * @param {number} [savedScrollTop]
 * @param {number} [initialOffset]
 */
export function renderWeek(savedScrollTop, initialOffset) {
  const host = _host();
  if (!host) return;
  const cur = S.cur instanceof Date ? S.cur : parseDate(S.cur);
  const today = _todayStr();
  const [prev, shown, next] = _stripDates(cur).filter((_, i) => i % 7 === 0).map(_selectWeek);
  const height = _sharedHeight([...prev.sched, ...shown.sched, ...next.sched], H_START, H_END, H_PX);
  const mid = _panelParts(shown, today);
  const unsched = _unschedHtml(_weekUnscheduled(S.tasks, shown.dates));
  const offset = Number(initialOffset) || 0;
  WSTRIP.rawOffset = offset;
  clearTimeout(_springTimer);
  _springTimer = null;
  const rows = _hourRows(H_START, H_END).map((r) => `<div class="day-hour"><span class="day-hour-label">${r.label}</span></div>`);
  const transform = _stripTransform(offset);
  // The same strip of weeks drawn again (a task changed, the minute passed): only what changed is
  // parsed anew. Another week, or another day as today, draws the view afresh.
  const key = `${today}|${shown.dates[0]}`;
  let view = _view();
  if (view?.dataset.key !== key || WSTRIP.settling) {
    const panels = '<div class="week-panel side" data-week="-1"></div><div class="week-panel mid" data-week="0"></div><div class="week-panel side" data-week="1"></div>';
    host.innerHTML = `<div class="week-view" data-key="${esc(key)}">
<div class="week-frame">
  <div class="week-scroll">
    <div class="week-top">
      <div class="week-corner" aria-hidden="true"></div>
      <div class="week-clip"><div class="week-strip">${panels}</div></div>
    </div>
    <div class="week-body">
      <div class="week-gutter time-gutter" title="Ctrl + scroll to zoom"></div>
      <div class="week-clip week-cols-clip"><div class="week-strip">${panels}</div></div>
    </div>
  </div>
</div>
<div class="week-unsched-slot"></div>
</div>`;
    view = host.firstElementChild;
    _wire(view);
  }
  view.classList.toggle('pulling', !!offset);
  for (const strip of view.querySelectorAll('.week-strip')) {
    strip.style.transition = 'none';
    strip.style.transform = transform;
  }
  view.querySelector('.week-body').style.height = `${height}px`;
  patchChildren(view.querySelector('.week-gutter'), rows, host);
  _drawPanel(..._panels(view, 0), mid);
  patchChildren(view.querySelector('.week-unsched-slot'), unsched ? [unsched] : [], host);
  // The neighbouring weeks (hidden until a pull) are drawn now when in view, else once idle; a pull
  // that comes first draws them.
  _sides = { view, prev, next, today };
  if (offset) _fillSides(view);
  else _whenIdle(() => _fillSides(view));
  const scroller = view.querySelector('.week-scroll');
  const top = Number.isFinite(savedScrollTop) ? savedScrollTop : Math.max(0, (7.5 - H_START) * H_PX);
  scroller.scrollTop = Math.max(0, top);
}

/**
 * Moves the strip `offsetPx` away from the centre (positive shows more of the next week), over
 * 300 ms when asked. While the strip is off centre the neighbouring weeks are drawn.
 * @param {number} offsetPx
 * @param {boolean} [animated]
 */
export function applyStripOffset(offsetPx, animated = false) {
  const view = _view();
  if (!view) return;
  if (offsetPx) {
    _fillSides(view);
    view.classList.add('pulling');
  }
  const transform = _stripTransform(offsetPx);
  for (const strip of view.querySelectorAll('.week-strip')) {
    strip.style.transition = animated ? `transform ${STRIP_MS}ms ${STRIP_EASE}` : 'none';
    strip.style.transform = transform;
  }
}

// ---- the sideways pull ----------------------------------------------------------------------

function _panelWidth(view = _view()) {
  const w = view?.querySelector('.week-cols-clip')?.clientWidth;
  return w > 0 ? w : FALLBACK_PANEL_PX;
}

const _scrollTop = (view = _view()) => view?.querySelector('.week-scroll')?.scrollTop;

/** Shows the week `weeks` away from the current one, the strip left at `offset`. */
function _shiftWeeks(weeks, offset) {
  S.cur = addDays(S.cur instanceof Date ? S.cur : parseDate(S.cur), 7 * weeks);
  renderWeek(_scrollTop(), offset);
  _safe('renderPeriod', weeks);
}

function _onWheel(e) {
  try {
    if (S.view !== 'week') return;
    const target = e.target instanceof Element ? e.target : null;
    // Ctrl/Cmd over the gutter belongs to the frame's zoom.
    if ((e.ctrlKey || e.metaKey) && target?.closest('.time-gutter')) return;
    let dx = e.deltaX;
    const dy = e.deltaY;
    if (!e.shiftKey && Math.abs(dy) > Math.abs(dx)) return;
    if (e.shiftKey && !dx) dx = dy;
    e.preventDefault();
    if (WSTRIP.settling || !dx) return;
    const view = e.currentTarget;
    const pw = _panelWidth(view);
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? pw : 1;
    clearTimeout(_springTimer);
    _springTimer = null;
    const step = _pullStep(WSTRIP.rawOffset, dx * unit, pw);
    if (step.weeks) _shiftWeeks(step.weeks, step.offset);
    else {
      WSTRIP.rawOffset = step.offset;
      applyStripOffset(step.offset, false);
    }
    clearTimeout(WSTRIP.endTimer);
    WSTRIP.endTimer = setTimeout(_settle, SETTLE_WAIT_MS);
  } catch (err) {
    console.error('[Week] sideways scroll failed:', err);
  }
}

/** The end of a pull: on to the neighbouring week past 38 % of the width, else back to the centre. */
function _settle() {
  WSTRIP.endTimer = null;
  const view = _view();
  if (!view || S.view !== 'week') {
    WSTRIP.rawOffset = 0;
    return;
  }
  const pw = _panelWidth(view);
  const dir = _settleDir(WSTRIP.rawOffset, pw);
  if (dir) {
    WSTRIP.settling = true;
    applyStripOffset(dir * pw, true);
    setTimeout(() => {
      WSTRIP.settling = false;
      WSTRIP.rawOffset = 0;
      try {
        if (S.view === 'week' && _view()) _shiftWeeks(dir, 0);
      } catch (e) {
        console.error('[Week] moving to the next week failed:', e);
      }
    }, SETTLE_DONE_MS);
    return;
  }
  applyStripOffset(0, true);
  _springTimer = setTimeout(() => {
    _springTimer = null;
    WSTRIP.rawOffset = 0;
    _view()?.classList.remove('pulling');
  }, SETTLE_DONE_MS);
}

/**
 * True while something is moving on the week view: a drag, a resize, a drag-to-create, a sideways
 * pull or its settle. The once-a-minute refresh waits for the next minute then.
 */
export function _weekBusy() {
  const g = globalThis;
  return !!(WSTRIP.settling || WSTRIP.endTimer || WSTRIP.rawOffset || _springTimer ||
    g.drag?.id || g._tblockDragging || g.resizing || g.dragCreate);
}

// ---- interactions ---------------------------------------------------------------------------

function _wire(view) {
  view.addEventListener('wheel', _onWheel, { passive: false });
  view.addEventListener('mousedown', _onMouseDown);
  view.addEventListener('click', _onClick);
  view.addEventListener('contextmenu', (e) => {
    const el = e.target instanceof Element ? e.target.closest('.tblock[data-id], .unsched-pill[data-id]') : null;
    if (el && has('showCtx')) _safe('showCtx', e, el.dataset.id);
  });
}

function _onMouseDown(e) {
  try {
    if (!(e.target instanceof Element)) return;
    const block = e.target.closest('.tblock[data-id]');
    const col = e.target.closest('.week-col[data-date]');
    if (block) {
      const handle = e.target.closest('.tblock-resize');
      if (handle) {
        e.stopPropagation();
        _safe('onResizeStart', e, block.dataset.id, col?.dataset.date);
      } else if (!e.target.closest('.tblock-check')) {
        _safe('onTblockMouseDown', e, block.dataset.id);
      }
      return;
    }
    if (!col || e.button !== 0) return;
    _press = { x: e.clientX, y: e.clientY };
    _safe('startDragCreate', e, col.dataset.date);
  } catch (err) {
    console.error('[Week] press failed:', err);
  }
}

/** True for the click that a drag, resize or drag-to-create ends with: it is no click. */
function _releaseOfGesture() {
  const g = globalThis;
  return !!(g._swallowClick || g._tblockDragging || g.dragCreate);
}

function _onClick(e) {
  try {
    if (!(e.target instanceof Element)) return;
    const t = e.target;
    const block = t.closest('.tblock[data-id]');
    if (block) {
      const date = block.closest('.week-col')?.dataset.date;
      if (t.closest('.tblock-check')) {
        e.stopPropagation();
        toggleTblockDone(block.dataset.id, date);
        return;
      }
      if (t.closest('.tblock-resize') || _releaseOfGesture()) return;
      // With the drag helper present, a press released without moving opens the editor there.
      if (!has('onTblockMouseDown')) _safe('openTaskModal', block.dataset.id, block);
      return;
    }
    const head = t.closest('.wk-head[data-hdate]');
    if (head) {
      _safe('setMorphOriginFromEl', head);
      quickAdd(head.dataset.hdate);
      return;
    }
    const pill = t.closest('.unsched-pill[data-id]');
    if (pill) {
      _safe('openTaskModal', pill.dataset.id, pill);
      return;
    }
    const col = t.closest('.week-col[data-date]');
    if (col) {
      const p = _press;
      _press = null;
      const moved = p && Math.hypot(e.clientX - p.x, e.clientY - p.y) > 20;
      if (moved || _releaseOfGesture()) return;
      handleDayClick(e, col.dataset.date);
    }
  } catch (err) {
    console.error('[Week] click failed:', err);
  }
}

/** The block of a task in the column of a date, when it is drawn. */
function _blockIn(ds, id) {
  const col = _view()?.querySelector(`.week-col[data-date="${CSS.escape(ds)}"]`);
  if (!col) return null;
  for (const el of col.querySelectorAll('.tblock[data-id]')) if (el.dataset.id === String(id)) return el;
  return null;
}

/**
 * Completion from a week block's check button: no sound; a block that becomes done strikes through
 * and the week is redrawn 380 ms later (scroll and strip kept).
 * @param {string} id
 * @param {string} [date]  YYYY-MM-DD; default the shown date
 */
export function toggleTblockDone(id, date) {
  try {
    const t = findTask(id);
    if (!t) return;
    const ds = date ? _dayKey(date) : fmtDate(S.cur instanceof Date ? S.cur : parseDate(S.cur));
    const nowDone = updateTask('toggle', t, () => _toggleDoneOnDate(t, ds), { render: false });
    const block = nowDone ? _blockIn(ds, t.id) : null;
    const finish = () => {
      _rerender();
      _afterToggle(t, ds, nowDone);
    };
    if (block) {
      block.classList.add('completing', 'done');
      const btn = block.querySelector('.tblock-check');
      if (btn) {
        btn.textContent = '✓';
        btn.classList.add('checked');
      }
      setTimeout(finish, COMPLETE_MS);
    } else {
      finish();
    }
  } catch (e) {
    console.error('[Week] completion failed:', e);
  }
}

/**
 * Opens the task editor for a new task on a date, at the editor's default time.
 * @param {string|Date} date
 */
export function quickAdd(date) {
  _safe('openTaskModal', null, _dayKey(date));
}

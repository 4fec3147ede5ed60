// The month view: six weeks from the Sunday on or before the 1st, each day with dots and pills of
// its first tasks, and the day detail card that a click on a day opens.
// Each date's tasks are asked for once per draw; a redraw keeps the cells whose markup is unchanged.
import { byId, create } from '../core/dom.js';
import { patchChildren } from '../core/patch.js';
import { safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { esc } from '../core/text.js';
import { brighten } from '../core/colour.js';
import { fmt12, parseDate } from '../core/time.js';
import { getTasksForDate, isTaskDoneOnDate, _weekdayOf } from './recurrence.js';
import { _hasStart, _taskColor } from './day-logic.js';
import { _todayStr } from './day-shared.js';
import { WEEKDAY_SHORT, _dayLabel, _detailTitle, _inkOn, _monthCellPlan, _monthDates } from './week-logic.js';
import { quickAdd } from './week-view.js';

const OVERLAY_ID = 'day-detail-overlay';
const CLOSE_MS = 300;

const _safe = safeCallFor('[Month]');

/** The open card: its date and the cell it grew out of; null when closed. */
let _detail = null;
/** True during the 300 ms a closing card takes; no new card opens meanwhile. */
let _closing = false;

// ---- the grid -------------------------------------------------------------------------------

function _cellHtml(ds, inMonth, today) {
  const tasks = getTasksForDate(ds);
  const plan = _monthCellPlan(tasks.length);
  const { day } = _dayLabel(ds);
  const { title, weekday } = _detailTitle(ds);
  let dots = '';
  let pills = '';
  for (let i = 0; i < plan.dots; i++) {
    const t = tasks[i];
    const c = _taskColor(t, S.tags);
    dots += `<span class="mc-dot" data-id="${esc(t.id)}" style="--c:${c}" title="${esc(t.title || 'Untitled')}"></span>`;
    if (i >= plan.pills) continue;
    const fill = brighten(c, 0.15);
    const done = isTaskDoneOnDate(t, ds);
    pills += `<span class="mc-pill${done ? ' done' : ''}" data-id="${esc(t.id)}" style="--c:${c};--fill:${fill};--ink:${_inkOn(fill)}">${done ? '✓ ' : ''}${esc(t.title || 'Untitled')}</span>`;
  }
  const more = plan.more ? `<span class="mc-more">+${plan.more} more</span>` : '';
  const cls = ['month-cell', inMonth ? '' : 'out', ds === today ? 'today' : '', _weekdayOf(ds) === 0 ? 'sun' : ''].filter(Boolean).join(' ');
  const count = tasks.length;
  const label = `${weekday}, ${title}: ${count ? `${count} task${count === 1 ? '' : 's'}` : 'no tasks'}`;
  return `<div class="${cls}" data-date="${ds}" role="button" tabindex="0" aria-label="${esc(label)}">` +
    `<span class="mc-top"><span class="mc-num">${day}</span>${dots ? `<span class="mc-dots">${dots}</span>` : ''}</span>` +
    (pills ? `<span class="mc-pills">${pills}</span>` : '') + more + '</div>';
}

/**
 * Draws the month of S.cur: 42 days from the Sunday on or before its 1st. Drawn again for the same
 * month and day, only the cells whose markup changed are parsed anew.
 */
export function renderMonth() {
  const host = byId('main-content');
  if (!host) return;
  const cur = S.cur instanceof Date ? S.cur : parseDate(S.cur);
  const y = cur.getFullYear();
  const m = cur.getMonth();
  const prefix = `${y}-${String(m + 1).padStart(2, '0')}-`;
  const today = _todayStr();
  const cells = _monthDates(y, m).map((ds) => _cellHtml(ds, ds.startsWith(prefix), today));
  const key = `${today}|${prefix}`;
  let view = host.querySelector(':scope > .month-view');
  if (view?.dataset.key !== key) {
    const head = WEEKDAY_SHORT.map((d, i) => `<div class="mh-day${i === 0 ? ' sun' : ''}">${d}</div>`).join('');
    host.innerHTML = `<div class="month-view" data-key="${esc(key)}"><div class="month-frame">
  <div class="month-head" aria-hidden="true">${head}</div>
  <div class="month-grid"></div>
</div></div>`;
    view = host.firstElementChild;
    _wire(view);
  }
  patchChildren(view.querySelector('.month-grid'), cells, host);
}

function _wire(view) {
  view.addEventListener('click', (e) => {
    try {
      if (!(e.target instanceof Element)) return;
      const item = e.target.closest('.mc-dot[data-id], .mc-pill[data-id]');
      if (item) {
        e.stopPropagation();
        _safe('openTaskModal', item.dataset.id, item);
        return;
      }
      const cell = e.target.closest('.month-cell[data-date]');
      if (cell) openDayDetail(e, cell.dataset.date);
    } catch (err) {
      console.error('[Month] click failed:', err);
    }
  });
  view.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    const cell = e.target instanceof Element && e.target.matches('.month-cell[data-date]') ? e.target : null;
    if (!cell) return;
    e.preventDefault();
    openDayDetail(e, cell.dataset.date);
  });
}

// ---- the day detail -------------------------------------------------------------------------

function _overlay() {
  let ov = byId(OVERLAY_ID);
  if (ov) return ov;
  ov = create('div', { id: OVERLAY_ID, class: 'overlay day-detail-overlay' });
  ov.innerHTML = '<div class="modal day-detail" role="dialog" aria-modal="true" aria-labelledby="dd-title"></div>';
  ov.addEventListener('click', _onDetailClick);
  document.body.append(ov);
  return ov;
}

function _rowsHtml(ds) {
  const tasks = getTasksForDate(ds);
  if (!tasks.length) return '<div class="dd-empty">No tasks scheduled</div>';
  return tasks.map((t) => {
    const done = isTaskDoneOnDate(t, ds);
    const time = _hasStart(t) ? `<span class="dd-time">${esc(fmt12(t.startTime))}</span>` : '';
    return `<button type="button" class="dd-row${done ? ' done' : ''}" data-id="${esc(t.id)}">` +
      `<span class="dd-dot" style="--c:${_taskColor(t, S.tags)}" aria-hidden="true"></span>` +
      `<span class="dd-task">${esc(t.title || 'Untitled')}</span>${time}</button>`;
  }).join('');
}

function _cellOf(ds) {
  const grid = byId('main-content')?.querySelector('.month-grid');
  return grid?.querySelector(`.month-cell[data-date="${CSS.escape(ds)}"]`) ?? null;
}

/**
 * Opens the day detail of a date, growing out of the clicked cell. Only one is open at a time,
 * and none opens while one is closing.
 * @param {Event|null} event
 * @param {string} date  YYYY-MM-DD
 */
export function openDayDetail(event, date) {
  try {
    if (_detail || _closing) return;
    const ds = String(date);
    const fromEvent = event?.target instanceof Element ? event.target.closest('.month-cell') : null;
    const cell = fromEvent || _cellOf(ds);
    const ov = _overlay();
    const { title, weekday } = _detailTitle(ds);
    ov.firstElementChild.innerHTML = `<header class="dd-head">
  <div class="dd-titles"><h3 id="dd-title" class="dd-title serif">${esc(title)}</h3><div class="dd-weekday">${esc(weekday)}</div></div>
  <button type="button" class="dd-close" data-act="close" aria-label="Close" title="Close">×</button>
</header>
<div class="dd-list">${_rowsHtml(ds)}</div>
<footer class="dd-actions">
  <button type="button" class="dd-btn" data-act="day">Open Day View</button>
  <button type="button" class="dd-btn primary" data-act="add">Add Task</button>
</footer>`;
    _detail = { ds, cell };
    cell?.classList.add('dd-sunk');
    document.addEventListener('keydown', _onKey, true);
    _safe('genieOpen', ov, cell || undefined);
  } catch (e) {
    console.error('[Month] the day detail could not open:', e);
  }
}

/** Closes the day detail (button, backdrop, Escape); focus goes back to its cell. */
export function closeDayDetail() {
  const d = _detail;
  if (!d) return;
  _detail = null;
  _closing = true;
  document.removeEventListener('keydown', _onKey, true);
  setTimeout(() => {
    _closing = false;
  }, CLOSE_MS);
  try {
    d.cell?.classList.remove('dd-sunk');
    _safe('closeModal', OVERLAY_ID);
    const cell = d.cell?.isConnected ? d.cell : _cellOf(d.ds);
    cell?.focus({ preventScroll: true });
  } catch (e) {
    console.error('[Month] the day detail could not close:', e);
  }
}

function _onKey(e) {
  if (e.key !== 'Escape' || !_detail) return;
  e.preventDefault();
  e.stopPropagation();
  closeDayDetail();
}

function _onDetailClick(e) {
  try {
    const ov = e.currentTarget;
    if (e.target === ov) {
      closeDayDetail();
      return;
    }
    if (!(e.target instanceof Element) || !_detail) return;
    const ds = _detail.ds;
    const row = e.target.closest('.dd-row[data-id]');
    if (row) {
      closeDayDetail();
      _safe('openTaskModal', row.dataset.id);
      return;
    }
    switch (e.target.closest('[data-act]')?.dataset.act) {
      case 'close':
        closeDayDetail();
        return;
      case 'day':
        closeDayDetail();
        _safe('goToWeekDay', ds);
        return;
      case 'add':
        closeDayDetail();
        quickAdd(ds);
        return;
    }
  } catch (err) {
    console.error('[Month] day detail action failed:', err);
  }
}

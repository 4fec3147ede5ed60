// Changing tasks on the timelines directly: carrying a block to another time or day (week view),
// dragging a block's bottom edge to change its length and drawing out a span on empty timeline to
// start a new task (both views). Beside it: the landing outline (drag-hint.js), the keyboard nudge
// (drag-keys.js) and the long press of touch screens (drag-touch.js). A gesture lives from the
// press to the release: its listeners sit on the document for that time only, one gesture runs at
// a time, and Escape or a lost release (the window loses focus, or the pointer moves with no button
// held) cancels it without changing anything.
// Columns are any element carrying `data-date`; blocks are `.tblock[data-id]` inside them. A view
// re-rendered mid-gesture is found again by those attributes.
import { exposeLive, has, safeCallFor } from '../core/global.js';
import { create } from '../core/dom.js';
import { S } from '../core/state.js';
import { findTask, updateTask } from '../core/task-store.js';
import { fmt12, minsToTime, timeMins } from '../core/time.js';
import { getHEnd, getHPx, getHStart } from '../core/timeline.js';
import { getTasksForDate, _isRecurring, _shortDateLabel } from './recurrence.js';
import { _showRecurDragPopup } from './recur-popup.js';
import { _blockDetail, _hasStart } from './day-logic.js';
import { openTaskModal } from './editor.js';
import { el as editorEl } from './editor-dom.js';
import { _refreshDurBtn } from './editor-wheels.js';
import * as L from './drag-logic.js';
import { showDropHint, clearDropHint } from './drag-hint.js';

const _safe = safeCallFor('[Drag]');

// ---- state ----------------------------------------------------------------------------------

/** The block being carried: its task (null when idle) and the vertical grab offset in pixels. */
export const drag = { id: null, grabPx: 0 };
/** True from the moment a block drag really starts until one tick after its release. */
export let _tblockDragging = false;
/** While a resize has produced a new length: { taskId, dateStr, newDur }; else null. */
export let resizing = null;
/**
 * While a span is drawn out: { col, dateStr, startY, startClientY, ghost, scrollEl, snappedMins,
 * durationMins }; else null.
 */
export let dragCreate = null;
/**
 * True from the release that ended a move, resize or drag-to-create (or a fired long press) until
 * one tick later: the click that the release produces is not a click. Views' click handlers check it.
 */
export let _swallowClick = false;

/** The running gesture (one at a time): { kind, move(e), up(e), cancel(), stale } or null. */
let _gesture = null;

/** True while a gesture runs. */
export const _gestureRunning = () => _gesture !== null;

const _hStart = () => getHStart();
const _hEnd = () => getHEnd();
const _hPx = () => getHPx();

function _setDragging(v) {
  _tblockDragging = !!v;
}

/** Marks the coming click as the end of a gesture, for one tick. */
function _markRelease() {
  _swallowClick = true;
  setTimeout(() => {
    _swallowClick = false;
  }, 0);
}

/** Sets or clears the mark that the coming click ends a gesture (the long press holds it until
 *  its touch ends). */
export function _setSwallowClick(v) {
  _swallowClick = !!v;
}

/** Redraws the current view: the frame's render, or the view alone while the frame is absent. */
export function _redraw() {
  if (has('render')) _safe('render');
  else if (S.view === 'week') _safe('renderWeek');
  else _safe('renderDay');
}

function _report(what, e) {
  console.error(`[Drag] ${what} failed:`, e);
}

// ---- document listeners of a gesture ---------------------------------------------------------

function _begin(g) {
  _gesture = g;
  document.addEventListener('mousemove', _onMove, true);
  document.addEventListener('mouseup', _onUp, true);
  document.addEventListener('keydown', _onKey, true);
  document.addEventListener('scroll', _onScroll, true);
  window.addEventListener('resize', _onScroll);
  window.addEventListener('blur', _onBlur);
}

function _end() {
  _gesture = null;
  document.removeEventListener('mousemove', _onMove, true);
  document.removeEventListener('mouseup', _onUp, true);
  document.removeEventListener('keydown', _onKey, true);
  document.removeEventListener('scroll', _onScroll, true);
  window.removeEventListener('resize', _onScroll);
  window.removeEventListener('blur', _onBlur);
}

function _onMove(e) {
  const g = _gesture;
  if (!g) return;
  // No button held: the release happened where we could not see it.
  if (e.buttons === 0) {
    _cancel(false);
    return;
  }
  try {
    g.move(e);
  } catch (err) {
    _report(`${g.kind} step`, err);
    _cancel(true);
  }
}

function _onUp(e) {
  const g = _gesture;
  if (!g || e.button !== 0) return;
  _end();
  try {
    g.up(e);
  } catch (err) {
    _report(g.kind, err);
    try {
      g.cancel();
    } catch {}
    _redraw();
  }
}

function _onKey(e) {
  if (e.key !== 'Escape' || !_gesture) return;
  e.preventDefault();
  e.stopPropagation();
  _cancel(true);
}

function _onBlur() {
  _cancel(false);
}

function _onScroll() {
  if (_gesture) _gesture.stale = true;
}

/**
 * Ends the running gesture without changing anything. With the button still held, the release
 * that follows is swallowed too, so it cannot click where it lands.
 */
function _cancel(buttonHeld) {
  const g = _gesture;
  if (!g) return;
  _end();
  try {
    g.cancel();
  } catch (err) {
    _report(`cancelling a ${g.kind}`, err);
  }
  if (buttonHeld) _swallowNextRelease();
}

function _swallowNextRelease() {
  const done = () => {
    document.removeEventListener('mouseup', onUp, true);
    document.removeEventListener('mousedown', done, true);
    window.removeEventListener('blur', done);
  };
  const onUp = () => {
    done();
    _markRelease();
  };
  document.addEventListener('mouseup', onUp, true);
  document.addEventListener('mousedown', done, true);
  window.addEventListener('blur', done);
}

/**
 * A clear layer over the page while a gesture has really started: it carries the gesture's cursor,
 * keeps hover effects and text selection from the page below, and takes the release, so the click
 * it makes lands on no view. (A class on the body would restyle the whole page on a busy plan.)
 */
function _shield(kind) {
  let el = document.getElementById('drag-shield');
  if (!el) {
    el = create('div', { id: 'drag-shield', class: 'drag-shield', 'aria-hidden': 'true' });
    document.body.append(el);
  }
  if (el.dataset.kind !== kind) el.dataset.kind = kind;
}

function _unshield() {
  document.getElementById('drag-shield')?.remove();
}

// ---- columns and blocks ---------------------------------------------------------------------

/** The selector of a column's kind: its first class with a date, so sibling columns match. */
function _colSelector(col) {
  const cls = col.classList[0];
  return cls ? `.${CSS.escape(cls)}[data-date]` : '[data-date]';
}

/** The column of that kind for a date, or null. */
function _findCol(sel, date) {
  for (const c of document.querySelectorAll(sel)) if (c.dataset.date === date) return c;
  return null;
}

/** The block of a task in the column of a date, or null. */
function _findBlock(sel, date, id) {
  const col = _findCol(sel, date);
  if (!col) return null;
  for (const b of col.querySelectorAll('.tblock[data-id]')) if (b.dataset.id === id) return b;
  return null;
}

/** The rectangles that clip an element: its scrolling or clipping ancestors, then the window. */
function _clipsOf(el, cache) {
  const clips = [];
  for (let p = el.parentElement; p && p !== document.body && p !== document.documentElement; p = p.parentElement) {
    let clip = cache.get(p);
    if (clip === undefined) {
      const cs = getComputedStyle(p);
      clip = cs.overflowX !== 'visible' || cs.overflowY !== 'visible' ? p.getBoundingClientRect() : null;
      cache.set(p, clip);
    }
    if (clip) clips.push(clip);
  }
  clips.push({ left: 0, top: 0, right: innerWidth, bottom: innerHeight });
  return clips;
}

/** Reads every column of the gesture's kind once: element, date, box and visible part. */
function _readCols(g) {
  const cache = new Map();
  g.cols = [];
  for (const el of document.querySelectorAll(g.colSel)) {
    const rect = el.getBoundingClientRect();
    g.cols.push({ el, date: el.dataset.date, rect, visible: L._visiblePart(rect, _clipsOf(el, cache)) });
  }
  g.visible = g.cols.map((c) => c.visible);
  g.stale = false;
}

function _colsGone(g) {
  if (!g.cols) return true;
  for (const c of g.cols) if (!c.el.isConnected) return true;
  return false;
}

/** The column under the pointer as { el, date, rect }, or null. */
function _columnUnder(g, x, y) {
  if (g.stale || _colsGone(g)) _readCols(g);
  const i = L._hitColumn(g.visible, x, y);
  return i < 0 ? null : g.cols[i];
}

/** The scrolling container of a column (the nearest ancestor that scrolls vertically). */
function _scrollParent(el) {
  for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
    const o = getComputedStyle(p).overflowY;
    if (o === 'auto' || o === 'scroll') return p;
  }
  return document.scrollingElement;
}


// ---- moving a block (any column carrying a date) ----------------------------------------------

/**
 * Mouse press on a block: starts a possible move. A press that never travels 5 px is a click and
 * opens the task in the editor on release.
 * @param {MouseEvent} event
 * @param {string} taskId
 */
export function onTblockMouseDown(event, taskId) {
  try {
    if (_gesture || event.button !== 0) return;
    const target = event.target instanceof Element ? event.target : null;
    if (!target || target.closest('.tblock-resize, .tblock-check, [data-act="resize"], [data-act="tb-check"]')) return;
    const block = target.closest('.tblock[data-id]');
    const col = block?.closest('[data-date]');
    const task = findTask(taskId ?? block?.dataset.id);
    if (!block || !col || !task) return;
    event.stopPropagation();
    event.preventDefault();
    const rect = block.getBoundingClientRect();
    drag.id = task.id;
    drag.grabPx = rect.height / 2;
    const g = {
      kind: 'move', id: String(task.id), fromDate: col.dataset.date, colSel: _colSelector(col),
      block, rect, grabX: rect.width / 2, x0: event.clientX, y0: event.clientY, len: L._dropLength(task),
      started: false, ghost: null, cols: null, visible: null, stale: false, cands: new Map(),
    };
    g.move = (e) => _moveStep(g, e);
    g.up = (e) => _moveEnd(g, e);
    g.cancel = () => _moveClear(g);
    // The columns and the home date's edges are read now, while the layout is clean, and the
    // floating copy waits hidden: the move that starts the drag only shows it.
    _readCols(g);
    _candsFor(g, g.fromDate);
    g.ghost = _floatingCopy(block, rect);
    _shield('press');
    _begin(g);
  } catch (e) {
    _report('block press', e);
  }
}

const LOOK = ['background-color', 'background-image', 'color', 'border-top', 'border-right', 'border-bottom',
  'border-left', 'border-radius', 'padding', 'font-size', 'font-family', 'line-height'];

/**
 * The floating copy of a carried block, hidden until the drag starts: same look and size, moved
 * by transform only. It leaves the column, whose rules then no longer reach it, so it carries the
 * block's drawn look.
 */
function _floatingCopy(block, rect) {
  const cs = getComputedStyle(block);
  const copy = block.cloneNode(true);
  copy.classList.remove('kb-focus', 'drag-src');
  copy.classList.add('tblock-float');
  copy.removeAttribute('data-id');
  copy.setAttribute('aria-hidden', 'true');
  for (const p of LOOK) copy.style.setProperty(p, cs.getPropertyValue(p));
  copy.style.width = `${rect.width}px`;
  copy.style.height = `${rect.height}px`;
  copy.style.transform = `translate3d(${rect.left}px, ${rect.top}px, 0)`;
  document.body.append(copy);
  return copy;
}

function _dimSource(g) {
  if (!g.block.isConnected) g.block = _findBlock(g.colSel, g.fromDate, g.id) || g.block;
  g.block.classList.add('drag-src');
}

/** Snap edges of a date, read once per gesture. */
function _candsFor(g, date) {
  let c = g.cands.get(date);
  if (!c) {
    c = L._snapCandidates(getTasksForDate(date), g.id);
    g.cands.set(date, c);
  }
  return c;
}

/** The start under the pointer on a column, before the release's clamp. */
function _startOn(g, col, y) {
  return L._dropStart({
    pointerMins: L._pxToMins(y - col.rect.top, _hStart(), _hPx()),
    grabMins: (drag.grabPx / _hPx()) * 60,
    duration: g.len,
    cands: _candsFor(g, col.date),
    hStart: _hStart(),
  });
}

function _moveStep(g, e) {
  const x = e.clientX;
  const y = e.clientY;
  if (!g.started) {
    if (Math.abs(x - g.x0) < L.DRAG_START_PX && Math.abs(y - g.y0) < L.DRAG_START_PX) return;
    g.started = true;
    _setDragging(true);
    _shield('move');
    g.ghost.classList.add('shown');
  }
  if (!g.block.isConnected || !g.block.classList.contains('drag-src')) _dimSource(g);
  g.ghost.style.transform = `translate3d(${x - g.grabX}px, ${y - drag.grabPx}px, 0) scale(1.03)`;
  const col = _columnUnder(g, x, y);
  if (!col) {
    clearDropHint();
    return;
  }
  showDropHint(col.el, _startOn(g, col, y));
}

/** Removes what the move drew: the copy, the dimming, the outline and the cursor. */
function _moveClear(g) {
  g.ghost?.remove();
  g.ghost = null;
  for (const b of document.querySelectorAll('.tblock.drag-src')) b.classList.remove('drag-src');
  _unshield();
  clearDropHint();
  drag.id = null;
  if (_tblockDragging) setTimeout(() => _setDragging(false), 0);
}

function _moveEnd(g, e) {
  const started = g.started;
  const col = started ? _columnUnder(g, e.clientX, e.clientY) : null;
  const time = col ? minsToTime(L._clampDrop(_startOn(g, col, e.clientY), g.len, _hStart(), _hEnd())) : null;
  _moveClear(g);
  _markRelease();
  const task = findTask(g.id);
  if (!task) return;
  if (!started) {
    openTaskModal(task.id, g.block.isConnected ? g.block : undefined);
    return;
  }
  if (col) _commitDrop(task, g.fromDate, col.date, time);
}

/** A move decided: recurring tasks ask how far it reaches, others are moved at once. */
export function _commitDrop(task, fromDate, toDate, time) {
  if (_isRecurring(task)) {
    // Put down where it was picked up: nothing to ask.
    if (toDate === fromDate && time === task.startTime) return;
    _showRecurDragPopup(task, fromDate, toDate, time);
    return;
  }
  _applyTaskDrop(task, task.id, toDate, time);
}

/**
 * Moves a one-off task to a date and time (undoable, saved at once; `updatedAt` and `moveCount`
 * stay), then lets its block settle at its new place.
 * @param {object} task
 * @param {string} taskId
 * @param {string} date  YYYY-MM-DD
 * @param {string} time  HH:MM
 */
export function _applyTaskDrop(task, taskId, date, time) {
  try {
    const t = task || findTask(taskId);
    if (!t) return;
    const changed = t.date !== date || t.startTime !== time;
    if (changed) {
      updateTask('drop', t, (x) => {
        x.date = date;
        x.startTime = time;
      });
    } else {
      _redraw();
    }
    _settle(date, String(t.id));
    if (changed) _safe('toast', `Moved to ${_shortDateLabel(date)} at ${fmt12(time)}`, 'info');
  } catch (e) {
    _report('drop', e);
    _redraw();
    _safe('toast', 'Could not move the task', 'err');
  }
}

/** The short drop-and-bounce of a block at its new place. */
function _settle(date, id) {
  for (const col of document.querySelectorAll('[data-date]')) {
    if (col.dataset.date !== date) continue;
    for (const b of col.querySelectorAll('.tblock[data-id]')) {
      if (b.dataset.id !== id) continue;
      b.classList.add('tblock-settle');
      b.addEventListener('animationend', () => b.classList.remove('tblock-settle'), { once: true });
      return;
    }
  }
}

/**
 * Mouse press on a block that does not move (day view): a press that travels 5 px before its
 * release is no click, so neither the editor nor a new task opens where it ends.
 * @param {MouseEvent} event
 */
export function _onStillBlockPress(event) {
  if (_gesture || event.button !== 0) return;
  const g = { kind: 'press', x0: event.clientX, y0: event.clientY, moved: false, stale: false };
  g.move = (e) => {
    if (Math.abs(e.clientX - g.x0) >= L.DRAG_START_PX || Math.abs(e.clientY - g.y0) >= L.DRAG_START_PX) g.moved = true;
  };
  g.up = () => {
    if (g.moved) _markRelease();
  };
  g.cancel = () => {};
  _begin(g);
}

// ---- resizing (both views) ----------------------------------------------------------------------

/**
 * Mouse press on a block's bottom handle: the length follows the pointer by quarter hours.
 * @param {MouseEvent} event
 * @param {string} taskId
 * @param {string} [date]  the column's date
 */
export function onResizeStart(event, taskId, date) {
  try {
    event.stopPropagation();
    if (_gesture || event.button !== 0) return;
    const task = findTask(taskId);
    if (!task || !_hasStart(task)) return;
    event.preventDefault();
    const target = event.target instanceof Element ? event.target : null;
    const block = target?.closest('.tblock[data-id]');
    const col = block?.closest('[data-date]');
    if (!block || !col) return;
    const base = Number(task.duration) > 0 ? Number(task.duration) : L.DEFAULT_DRAWN_MINS;
    const g = {
      kind: 'resize', id: String(task.id), ds: date || col.dataset.date, colSel: _colSelector(col), block,
      base, y0: event.clientY, startTime: task.startTime, mins: null, tag: null,
    };
    g.move = (e) => _resizeStep(g, e);
    g.up = () => _resizeEnd(g);
    g.cancel = () => _resizeClear(g, true);
    _begin(g);
  } catch (e) {
    _report('resize press', e);
  }
}

function _resizeStep(g, e) {
  const mins = L._resizeLength(g.base, e.clientY - g.y0, _hPx());
  if (!g.block.isConnected) {
    g.block = _findBlock(g.colSel, g.ds, g.id) || g.block;
    g.drawnFor = null;
  }
  resizing = { taskId: g.id, dateStr: g.ds, newDur: mins };
  if (mins === g.mins && g.drawnFor === g.block) return;
  g.mins = mins;
  g.drawnFor = g.block;
  const b = g.block;
  if (!('origHeight' in b.dataset)) {
    // Read before the first write, so no move forces a layout.
    g.blockTop = b.offsetTop;
    b.dataset.origHeight = b.style.height;
    const meta = b.querySelector('.tblock-meta');
    if (meta) b.dataset.origMeta = meta.textContent;
  }
  const height = (mins / 60) * _hPx();
  const room = _blockDetail(height);
  b.classList.add('tblock-resizing');
  b.classList.toggle('rs-no-meta', !room.meta);
  b.classList.toggle('rs-no-pills', !room.pills);
  b.style.height = `${height}px`;
  const meta = b.querySelector('.tblock-meta');
  if (meta) meta.textContent = `${fmt12(g.startTime)} · ${mins}m`;
  // The new length and end on the bottom edge, also for blocks too short for a meta line.
  if (!g.tag || g.tag.parentNode !== b.parentNode) {
    g.tag?.remove();
    g.tag = create('div', { class: 'resize-tag', 'aria-hidden': 'true' });
    b.parentNode?.append(g.tag);
  }
  g.tag.textContent = `${mins}m · ${fmt12(minsToTime(timeMins(g.startTime) + mins))}`;
  g.tag.style.transform = `translateY(${g.blockTop + height}px) translateY(-50%)`;
  _shield('resize');
}

/** Puts the block back as drawn (when `restore`) and removes the resize's marks. */
function _resizeClear(g, restore) {
  resizing = null;
  _unshield();
  g.tag?.remove();
  g.tag = null;
  const b = g.block;
  if (!b) return;
  b.classList.remove('tblock-resizing', 'rs-no-meta', 'rs-no-pills');
  if (restore && 'origHeight' in b.dataset) {
    b.style.height = b.dataset.origHeight;
    const meta = b.querySelector('.tblock-meta');
    if (meta && 'origMeta' in b.dataset) meta.textContent = b.dataset.origMeta;
  }
  delete b.dataset.origHeight;
  delete b.dataset.origMeta;
}

function _resizeEnd(g) {
  const mins = g.mins;
  const task = findTask(g.id);
  const changes = mins !== null && task && mins !== Number(task.duration);
  _resizeClear(g, !changes);
  if (mins === null) return; // pressed and released without moving
  _markRelease();
  if (changes) _commitResize(task, mins);
}

/** A new length decided (mouse or keyboard): undoable, saved, redrawn and confirmed. */
export function _commitResize(task, mins) {
  updateTask('resize', task, (t) => {
    t.duration = mins;
  });
  _safe('toast', `Resized to ${mins}m`, 'info');
}

// ---- drag-to-create (both views) ----------------------------------------------------------------

/**
 * Mouse press on a column: a span drawn out from here opens the editor for a new task with that
 * start and length. A press that never draws more than 20 px is left to the view's click.
 * @param {MouseEvent} event
 * @param {string} [date]  the column's date
 */
export function startDragCreate(event, date) {
  try {
    if (_gesture || _tblockDragging || event.button !== 0) return;
    const target = event.target instanceof Element ? event.target : null;
    if (!target || target.closest('.tblock, .tblock-resize')) return;
    const col = target.closest('[data-date]');
    if (!col) return;
    const rect = col.getBoundingClientRect();
    dragCreate = {
      col, dateStr: date || col.dataset.date, startY: event.clientY - rect.top, startClientY: event.clientY,
      ghost: null, scrollEl: _scrollParent(col), snappedMins: null, durationMins: null,
    };
    const g = { kind: 'create', colSel: _colSelector(col), top: rect.top, stale: false, label: null };
    g.move = (e) => _createStep(g, e);
    g.up = () => _createEnd();
    g.cancel = () => _createClear();
    _begin(g);
  } catch (e) {
    dragCreate = null;
    _report('timeline press', e);
  }
}

function _createStep(g, e) {
  const dc = dragCreate;
  if (!dc) return;
  if (!dc.col.isConnected) {
    dc.col = _findCol(g.colSel, dc.dateStr) || dc.col;
    if (dc.ghost) dc.col.append(dc.ghost);
    g.stale = true;
  }
  if (g.stale) {
    g.top = dc.col.getBoundingClientRect().top;
    g.stale = false;
  }
  const span = L._createSpan(dc.startY, e.clientY - g.top, _hStart(), _hPx());
  if (!span) return; // at 20 px or less the outline keeps its last place
  if (span.start === dc.snappedMins && span.length === dc.durationMins) return;
  dc.snappedMins = span.start;
  dc.durationMins = span.length;
  if (!dc.ghost) {
    g.label = create('span', { class: 'drag-create-label' });
    dc.ghost = create('div', { class: 'drag-create-ghost', 'aria-hidden': 'true' }, [g.label]);
    dc.col.append(dc.ghost);
    _shield('create');
  }
  const hPx = _hPx();
  dc.ghost.style.top = `${L._minsToPx(span.start, _hStart(), hPx)}px`;
  dc.ghost.style.height = `${(span.length / 60) * hPx}px`;
  g.label.textContent = `${fmt12(minsToTime(span.start))} – ${fmt12(minsToTime(span.start + span.length))}`;
}

function _createClear() {
  dragCreate?.ghost?.remove();
  dragCreate = null;
  _unshield();
}

function _createEnd() {
  const dc = dragCreate;
  _createClear();
  if (!dc?.ghost) return; // no span was drawn: the click is the view's
  _markRelease();
  openTaskModal(null, dc.dateStr, minsToTime(dc.snappedMins));
  const dur = editorEl('task-duration');
  if (dur) dur.value = String(dc.durationMins);
  _refreshDurBtn();
}

/** The state of this module under its global names (live: views and other subsystems read them). */
export function _exposeDragState() {
  exposeLive('drag', () => drag, (v) => Object.assign(drag, v));
  exposeLive('_tblockDragging', () => _tblockDragging, _setDragging);
  exposeLive('resizing', () => resizing, (v) => {
    resizing = v;
  });
  exposeLive('dragCreate', () => dragCreate, (v) => {
    dragCreate = v;
  });
  exposeLive('_swallowClick', () => _swallowClick, _setSwallowClick);
}

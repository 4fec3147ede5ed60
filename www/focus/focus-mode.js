// Focus mode: a full-window overlay bound to one task, with its own countdown (the task's length
// first, then breaks and focus sessions of the configured lengths), the task's subtasks, drifting
// particles and the ambient sound. It never touches the sidebar timer.
import { byId, $ } from '../core/dom.js';
import { S } from '../core/state.js';
import { updateTask } from '../core/task-store.js';
import { CFG } from '../core/cfg.js';
import { safeCallFor } from '../core/global.js';
import { esc } from '../core/text.js';
import { fmtDate } from '../core/time.js';
import { MODES, FOCUS_RING_C, FOCUS_RING_R, clockText, firstFocusSecs, focusDots, focusRingOffset, longEvery, nextFocusSession, pickFocusTask, firstOpenTaskOn } from './timer-logic.js';
import { startParticles, stopParticles } from './particles.js';

/** Delay before the particles start after entering. */
export const PARTICLES_AFTER_MS = 500;
const OVERLAY_ID = 'focus-overlay';

/** @type {object|null} The live task record in focus; stays set after leaving, until another is focused. */
let _focusTask = null;
let _focusSecs = 0;
let _focusRunning = false;
/** @type {'work'|'short'|'long'} */
let _focusSession = 'work';
let _focusPomoCount = 0;
let _focusTimer = null;
let _focusStartLen = 0;
let _open = false;
let _particleDelay = null;
/** The element that had keyboard focus before focus mode opened; it gets it back on leaving. */
let _prevFocus = null;

/** Read access for the queue's "In Focus" mark and for tests. */
export const getFocusTask = () => _focusTask;
export const isFocusOpen = () => _open;
/** The focus countdown's state at a glance. */
export function focusState() {
  return { open: _open, taskId: _focusTask?.id ?? null, secs: _focusSecs, running: _focusRunning, session: _focusSession, count: _focusPomoCount, startLen: _focusStartLen };
}

const _safe = safeCallFor('[Focus]');

const ICON_PLAY = '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M8 5v14l11-7z" fill="currentColor"/></svg>';
const ICON_PAUSE = '<svg viewBox="0 0 24 24" aria-hidden="true"><rect x="6" y="5" width="4.2" height="14" rx="1.3" fill="currentColor"/><rect x="13.8" y="5" width="4.2" height="14" rx="1.3" fill="currentColor"/></svg>';
const ICON_SKIP = '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M6 6v12l8.5-6z" fill="currentColor"/><rect x="15.6" y="6" width="2.6" height="12" rx="1" fill="currentColor"/></svg>';

function _overlayHtml() {
  const c = FOCUS_RING_C.toFixed(2);
  return `<canvas class="focus-particles" aria-hidden="true"></canvas>
    <div class="focus-aura" aria-hidden="true"></div>
    <div class="focus-top">
      <span class="focus-brand"><span class="focus-brand-mark">◈</span> Focus mode</span>
      <button type="button" class="focus-close" id="focus-close" title="Leave focus mode (Esc)" aria-label="Leave focus mode" onclick="exitFocusMode()">×</button>
    </div>
    <div class="focus-stage">
      <div class="focus-eyebrow">Focusing on</div>
      <h1 class="focus-title serif" id="focus-title"></h1>
      <div class="focus-ring-wrap" id="focus-ring-wrap">
        <svg class="focus-ring" viewBox="0 0 320 320" aria-hidden="true">
          <circle class="focus-ring-track" cx="160" cy="160" r="${FOCUS_RING_R}"/>
          <circle class="focus-ring-prog" id="focus-ring-prog" cx="160" cy="160" r="${FOCUS_RING_R}" stroke-dasharray="${c}" stroke-dashoffset="${c}" transform="rotate(-90 160 160)"/>
        </svg>
        <div class="focus-center">
          <div class="focus-session" id="focus-session"></div>
          <div class="focus-time" id="focus-time" role="timer" aria-live="off"></div>
          <div class="focus-dots" id="focus-dots" aria-hidden="true"></div>
        </div>
      </div>
      <div class="focus-controls">
        <button type="button" class="focus-ctl focus-skip" id="focus-skip" title="Skip to the next session" aria-label="Skip session" onclick="skipFocusSession()">${ICON_SKIP}</button>
        <button type="button" class="focus-main-btn" id="focus-main-btn" onclick="toggleFocusTimer()"></button>
        <button type="button" class="focus-ctl focus-done" id="focus-done" title="Done — leave focus mode" aria-label="Done, leave focus mode" onclick="closeFocusMode()">✓</button>
      </div>
      <ul class="focus-subtasks" id="focus-subtasks" aria-label="Subtasks"></ul>
    </div>`;
}

function _overlay() {
  let ov = byId(OVERLAY_ID);
  if (ov) return ov;
  ov = document.createElement('div');
  ov.id = OVERLAY_ID;
  ov.className = 'focus-overlay';
  ov.setAttribute('role', 'dialog');
  ov.setAttribute('aria-modal', 'true');
  ov.setAttribute('aria-labelledby', 'focus-title');
  ov.tabIndex = -1;
  ov.hidden = true;
  ov.innerHTML = _overlayHtml();
  document.body.append(ov);
  return ov;
}

function _clearTick() {
  clearInterval(_focusTimer);
  _focusTimer = null;
}

function _startTick() {
  _clearTick();
  _focusTimer = setInterval(_focusTick, 1000);
}

function _focusTick() {
  if (!_focusRunning) return;
  _focusSecs -= 1;
  updateFocusDisplay();
  if (_focusSecs <= 0) advanceFocusSession();
}

/** The subtask rows of the focus task (text escaped). */
function _renderSubtasks() {
  const ul = byId('focus-subtasks');
  if (!ul) return;
  const subs = Array.isArray(_focusTask?.subtasks) ? _focusTask.subtasks : [];
  ul.innerHTML = subs.map((s, i) => {
    const done = !!s?.done;
    return `<li class="focus-sub${done ? ' done' : ''}" role="checkbox" aria-checked="${done}" tabindex="0" data-i="${i}" onclick="toggleFocusSubtask(${i})"
      onkeydown="if(event.key==='Enter'){event.preventDefault();toggleFocusSubtask(${i})}">
      <span class="focus-sub-box" aria-hidden="true">${done ? '✓' : ''}</span><span class="focus-sub-text">${esc(s?.text ?? '')}</span></li>`;
  }).join('');
  const doneCount = subs.filter((s) => s?.done).length;
  ul.dataset.summary = subs.length ? `${doneCount}/${subs.length}` : '';
  ul.hidden = !subs.length;
}

/** Redraws time, label, dots, ring, play state and the break style. */
export function updateFocusDisplay() {
  const ov = byId(OVERLAY_ID);
  if (!ov) return;
  const isBreak = _focusSession !== 'work';
  ov.classList.toggle('focus-break', isBreak);
  ov.classList.toggle('focus-paused', !_focusRunning);
  const time = byId('focus-time');
  if (time) time.textContent = clockText(_focusSecs);
  const label = byId('focus-session');
  if (label) label.textContent = MODES[_focusSession]?.label ?? '';
  const dots = byId('focus-dots');
  if (dots) {
    dots.innerHTML = focusDots(_focusPomoCount, longEvery(CFG)).map((on) => `<span class="focus-dot${on ? ' filled' : ''}"></span>`).join('');
  }
  const ring = byId('focus-ring-prog');
  if (ring) ring.setAttribute('stroke-dashoffset', focusRingOffset(_focusStartLen, _focusSecs));
  const wrap = byId('focus-ring-wrap');
  if (wrap) wrap.classList.toggle('paused', !_focusRunning);
  const btn = byId('focus-main-btn');
  if (btn) {
    btn.innerHTML = _focusRunning ? ICON_PAUSE : ICON_PLAY;
    btn.setAttribute('aria-label', _focusRunning ? 'Pause focus timer' : 'Resume focus timer');
    btn.title = _focusRunning ? 'Pause' : 'Resume';
  }
}

const _today = () => fmtDate(new Date());
const _isDone = (t, d) => {
  const r = _safe('isTaskDoneOnDate', t, d);
  return r === undefined ? !!t.completed : !!r;
};

/** Focus mode on today's first task that is neither completed nor deleted. */
export function openFocusMode() {
  const t = firstOpenTaskOn(S.tasks, _today());
  if (!t) {
    _safe('toast', 'No incomplete tasks for today — add one first!', 'info');
    return;
  }
  enterFocusMode(t.id);
}

/**
 * Enters focus mode on a task, or, without an id, on the first unfinished task of the shown date
 * (scheduled ones first).
 * @param {string} [taskId]
 */
export function enterFocusMode(taskId) {
  const task = pickFocusTask(S.tasks, taskId, fmtDate(S.cur instanceof Date ? S.cur : new Date()), _isDone);
  if (!task) {
    _safe('toast', 'No task to focus on', 'info');
    return;
  }
  _focusTask = task;
  _focusSession = 'work';
  _focusPomoCount = 0;
  _focusSecs = firstFocusSecs(task, CFG);
  _focusStartLen = _focusSecs;
  _focusRunning = true;

  const ov = _overlay();
  const title = byId('focus-title');
  if (title) title.textContent = task.title || 'Untitled task';
  _renderSubtasks();
  updateFocusDisplay();
  const wasOpen = _open;
  _open = true;
  ov.hidden = false;
  void ov.offsetWidth;
  ov.classList.add('open');
  document.documentElement.classList.add('focus-mode-open');
  _startTick();
  _safe('playSound', 'open');
  if (CFG.ambient && CFG.ambient !== 'none') _safe('startAmbient', CFG.ambient);
  clearTimeout(_particleDelay);
  if (wasOpen) stopParticles();
  _particleDelay = setTimeout(() => {
    if (_open) startParticles($('.focus-particles', ov));
  }, PARTICLES_AFTER_MS);
  // Keyboard focus moves into the overlay (not onto a button, so Space stays the timer shortcut).
  if (!wasOpen) {
    _prevFocus = document.activeElement;
    try { ov.focus({ preventScroll: true }); } catch {}
  }
  _safe('render');
}

/** Focus mode on an existing task; an unknown id is ignored. */
export function startFocusOnTask(taskId) {
  const t = S.tasks.find((x) => x && x.id === taskId && !x._deleted);
  if (!t) return;
  enterFocusMode(t.id);
}

/** Leaves focus mode: tick stopped, overlay hidden, scroll bars back, ambient faded, particles off. */
export function exitFocusMode() {
  _clearTick();
  _focusRunning = false;
  clearTimeout(_particleDelay);
  if (!_open) return;
  _open = false;
  const ov = byId(OVERLAY_ID);
  if (ov) {
    ov.classList.remove('open');
    ov.hidden = true;
  }
  document.documentElement.classList.remove('focus-mode-open');
  _safe('stopAmbient');
  _safe('playSound', 'close');
  stopParticles();
  _safe('render');
  const prev = _prevFocus;
  _prevFocus = null;
  if (prev instanceof HTMLElement && prev.isConnected && prev !== document.body) {
    try { prev.focus({ preventScroll: true }); } catch {}
  }
}

/** A second name for leaving focus mode (the ✓ button). */
export const closeFocusMode = exitFocusMode;

/** Pauses or resumes the focus countdown. */
export function toggleFocusTimer() {
  if (!_open) return;
  _focusRunning = !_focusRunning;
  if (_focusRunning) _startTick();
  else _clearTick();
  updateFocusDisplay();
}

/** Ends the current focus-mode session now. */
export function skipFocusSession() {
  if (!_open) return;
  _focusSecs = 0;
  advanceFocusSession();
}

/** The next focus-mode session; the running state is kept, so it counts down at once. */
export function advanceFocusSession() {
  _safe('playSound', 'timer_end');
  const next = nextFocusSession(_focusSession, _focusPomoCount, CFG);
  _focusSession = next.kind;
  _focusPomoCount = next.count;
  _focusSecs = next.secs;
  _focusStartLen = next.secs;
  updateFocusDisplay();
}

/** The focus task as it is in the task list now (an undo replaces the records). */
function _liveFocusTask() {
  if (!_focusTask) return null;
  if (S.tasks.includes(_focusTask)) return _focusTask;
  const t = S.tasks.find((x) => x && x.id === _focusTask.id);
  if (t) _focusTask = t;
  return _focusTask;
}

/** Ticks or unticks the focus task's i-th subtask, then saves and re-renders. */
export function toggleFocusSubtask(i) {
  try {
    const task = _liveFocusTask();
    const sub = task?.subtasks?.[i];
    if (!sub || typeof sub !== 'object') return;
    updateTask('subtask', task, () => (sub.done = !sub.done));
    _safe('playSound', 'check');
    _renderSubtasks();
  } catch (e) {
    console.warn('[Focus] subtask toggle failed:', e);
  }
}

// Escape leaves focus mode and Tab stays inside it, while no dialog is open above it (looked at
// before the page's own key handler closes such a dialog, so one press does one thing).
function _onKey(e) {
  if (!_open || e.defaultPrevented) return;
  if (e.key !== 'Escape' && e.key !== 'Tab') return;
  if (document.querySelector('.overlay.open, .ctx-menu.open, #ctx-menu.open')) return;
  if (e.key === 'Escape') {
    exitFocusMode();
    return;
  }
  const ov = byId(OVERLAY_ID);
  const list = ov ? [...ov.querySelectorAll('button, [tabindex="0"]')].filter((el) => el.getClientRects().length) : [];
  if (!list.length) return;
  const i = list.indexOf(document.activeElement);
  const next = e.shiftKey ? (i <= 0 ? list.length - 1 : i - 1) : (i < 0 || i === list.length - 1 ? 0 : i + 1);
  e.preventDefault();
  list[next].focus();
}

if (typeof addEventListener === 'function' && typeof document !== 'undefined') addEventListener('keydown', _onKey, true);

// The sidebar's "Pomodoro Timer" card: flip digits, progress ring, session dots, mode buttons,
// controls and the "◈ Focus Mode" button. Draws from `S.pomo`; the card markup is fixed text.
import { byId, $, $$ } from '../core/dom.js';
import { S } from '../core/state.js';
import { CFG } from '../core/cfg.js';
import { MODES, POMO_DOTS, POMO_RING_C, POMO_RING_R, clockSlots, litPomoDots, pomoDurations, pomoRingOffset } from './timer-logic.js';

/** Flip timings of a digit slot, in milliseconds. */
const FLIP_SWAP_MS = 95;
const FLIP_IN_CLEAR_MS = 110;
const LABEL_POP_MS = 350;

const ICON_PLAY = '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M8 5.5v13l10.5-6.5z" fill="currentColor"/></svg>';
const ICON_PAUSE = '<svg viewBox="0 0 24 24" aria-hidden="true"><rect x="6.5" y="5.5" width="3.8" height="13" rx="1.2" fill="currentColor"/><rect x="13.7" y="5.5" width="3.8" height="13" rx="1.2" fill="currentColor"/></svg>';
const ICON_RESET = '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M5.5 12a6.5 6.5 0 1 0 2-4.7" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"/><path d="M5 4.5v4h4" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/></svg>';
const ICON_SKIP = '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M6 6.5v11l8-5.5z" fill="currentColor"/><rect x="15.5" y="6.5" width="2.6" height="11" rx="1" fill="currentColor"/></svg>';

const MODE_BUTTONS = [['work', 'Focus'], ['short', 'Short'], ['long', 'Long']];

function _cardHtml() {
  const modes = MODE_BUTTONS.map(([k, l]) =>
    `<button type="button" class="pomo-mode-btn" data-pomo-mode="${k}" role="tab" aria-selected="false" onclick="setPomoMode('${k}')">${l}</button>`).join('');
  const dots = Array.from({ length: POMO_DOTS }, () => '<span class="pomo-dot"></span>').join('');
  const c = POMO_RING_C.toFixed(2);
  return `<div class="pomo-modes" role="tablist" aria-label="Session">${modes}</div>
    <div class="pomo-ring-wrap">
      <svg class="pomo-ring" viewBox="0 0 120 120" aria-hidden="true">
        <circle class="pomo-ring-track" cx="60" cy="60" r="${POMO_RING_R}"/>
        <circle class="pomo-ring-prog" id="pomo-ring-prog" cx="60" cy="60" r="${POMO_RING_R}" stroke-dasharray="${c}" stroke-dashoffset="0" transform="rotate(-90 60 60)"/>
      </svg>
      <div class="pomo-center">
        <div class="pomo-time" id="pomo-time" role="timer" aria-live="off">
          <span class="pomo-group" data-group="min"></span><span class="pomo-sep">:</span><span class="pomo-group" data-group="sec"></span>
        </div>
        <div class="pomo-label" id="pomo-label"></div>
      </div>
    </div>
    <div class="pomo-dots" id="pomo-dots" aria-label="Focus sessions">${dots}</div>
    <div class="pomo-controls">
      <button type="button" class="pomo-ctl" id="pomo-reset" title="Reset" aria-label="Reset timer" onclick="resetTimer()">${ICON_RESET}</button>
      <button type="button" class="pomo-play" id="pomo-play" title="Start" aria-label="Start timer" onclick="toggleTimer()">${ICON_PLAY}</button>
      <button type="button" class="pomo-ctl" id="pomo-skip" title="Skip" aria-label="Skip session" onclick="skipTimer()">${ICON_SKIP}</button>
    </div>
    <button type="button" class="sb-focus-btn" id="sb-focus-btn" onclick="openFocusMode()"><span class="sb-focus-mark">◈</span> Focus Mode</button>`;
}

/** Draws the card into the sidebar's timer slot once; later calls do nothing. */
export function mountPomodoroCard() {
  const body = byId('pomo-card');
  if (!body) return null;
  if (!body.querySelector('#pomo-time')) {
    body.innerHTML = _cardHtml();
    markPomoMode(S.pomo.mode, false);
    showPlayState(!!S.pomo.running);
    updatePomoDots();
  }
  return body;
}

/** Sets a slot's character; a changed character flips out, swaps after 95 ms and flips in. */
function _setSlot(slot, ch, animate) {
  if (slot.dataset.ch === ch) return;
  slot.dataset.ch = ch;
  clearTimeout(slot._swap);
  clearTimeout(slot._clear);
  if (!animate) {
    slot.classList.remove('flip-out', 'flip-in');
    slot.textContent = ch;
    return;
  }
  slot.classList.remove('flip-in');
  slot.classList.add('flip-out');
  slot._swap = setTimeout(() => {
    slot.textContent = slot.dataset.ch;
    slot.classList.remove('flip-out');
    void slot.offsetWidth;
    slot.classList.add('flip-in');
    slot._clear = setTimeout(() => slot.classList.remove('flip-in'), FLIP_IN_CLEAR_MS);
  }, FLIP_SWAP_MS);
}

/** Fills a slot group; a group whose slot count changes is rebuilt without animation. */
function _fillGroup(group, chars) {
  const slots = group.children;
  const animate = slots.length === chars.length;
  if (!animate) {
    group.replaceChildren(...chars.map(() => {
      const s = document.createElement('span');
      s.className = 'pomo-digit';
      return s;
    }));
  }
  chars.forEach((ch, i) => _setSlot(group.children[i], ch, animate));
}

/** Redraws the digits, the ring and the colours of the card. */
export function updateTimerUI() {
  const body = mountPomodoroCard();
  if (!body) return;
  const p = S.pomo;
  const full = p.durations?.[p.mode] ?? pomoDurations(CFG)[p.mode] ?? 1500;
  const { min, sec } = clockSlots(p.left);
  _fillGroup($('[data-group="min"]', body), min);
  _fillGroup($('[data-group="sec"]', body), sec);
  const time = byId('pomo-time');
  if (time) time.setAttribute('aria-label', `${min.join('')} minutes ${sec.join('')} seconds left`);

  const ring = byId('pomo-ring-prog');
  if (ring) ring.setAttribute('stroke-dashoffset', pomoRingOffset(p.left, full).toFixed(2));
  const card = body.closest('.sb-pomo') || body;
  const isWork = p.mode === 'work';
  card.classList.toggle('pomo-work', isWork);
  card.classList.toggle('pomo-break', !isWork);
  card.classList.toggle('pomo-urgent', isWork && p.left < 60);
  card.classList.toggle('pomo-running', !!p.running);
  const label = byId('pomo-label');
  if (label && !label.textContent) label.textContent = MODES[p.mode]?.label ?? '';
}

/** Lights the four session dots for the sessions completed so far. */
export function updatePomoDots() {
  const lit = litPomoDots(S.pomo.sessions);
  $$('#pomo-dots .pomo-dot').forEach((d, i) => d.classList.toggle('lit', i < lit));
  const dots = byId('pomo-dots');
  if (dots) dots.title = `${S.pomo.sessions} focus session${S.pomo.sessions === 1 ? '' : 's'} completed`;
}

/**
 * Marks the mode button of a kind and shows its label (with a short pop when `pop`).
 * @param {'work'|'short'|'long'} kind
 */
export function markPomoMode(kind, pop) {
  for (const b of $$('#pomo-card [data-pomo-mode]')) {
    const on = b.dataset.pomoMode === kind;
    b.classList.toggle('active', on);
    b.setAttribute('aria-selected', String(on));
  }
  const label = byId('pomo-label');
  if (!label) return;
  label.textContent = MODES[kind]?.label ?? '';
  if (!pop) return;
  label.classList.remove('pop');
  void label.offsetWidth;
  label.classList.add('pop');
  clearTimeout(label._pop);
  label._pop = setTimeout(() => label.classList.remove('pop'), LABEL_POP_MS + 50);
}

/** Shows the pause icon while running, the play icon while paused. */
export function showPlayState(running) {
  const btn = byId('pomo-play');
  if (!btn) return;
  btn.innerHTML = running ? ICON_PAUSE : ICON_PLAY;
  btn.title = running ? 'Pause' : 'Start';
  btn.setAttribute('aria-label', running ? 'Pause timer' : 'Start timer');
  btn.classList.toggle('running', running);
  const card = btn.closest('.sb-pomo');
  if (card) card.classList.toggle('pomo-running', running);
}

// Rules shared by the sidebar pomodoro timer and focus mode: session kinds, what follows a
// session, the clock text and the geometry of the progress rings. Pure: no DOM, no state.

/** @typedef {'work'|'short'|'long'} SessionKind */

/** Session kinds, their labels and the `CFG.pomo` field that holds their length. */
export const MODES = Object.freeze({
  work: Object.freeze({ label: 'Focus', setting: 'work', def: 25 }),
  short: Object.freeze({ label: 'Short Break', setting: 'short', def: 5 }),
  long: Object.freeze({ label: 'Long Break', setting: 'long', def: 15 }),
});

/** Radius and circumference of the sidebar ring (120 × 120 box). */
export const POMO_RING_R = 52;
export const POMO_RING_C = 2 * Math.PI * POMO_RING_R;
/** Radius and circumference of the focus-mode ring (320 × 320 box). */
export const FOCUS_RING_R = 148;
export const FOCUS_RING_C = 929.91;

/** The session dots of the sidebar card (always four). */
export const POMO_DOTS = 4;

const _posInt = (v) => (Number.isFinite(Number(v)) && Number(v) >= 1 ? Math.floor(Number(v)) : null);

/** Focus sessions before a long break: the setting, 4 when unset or unusable. */
export function longEvery(cfg) {
  return _posInt(cfg?.longBreakEvery) ?? 4;
}

/**
 * Minutes of a session kind from the settings (the kind's default when unset).
 * @param {SessionKind} kind
 */
export function kindMinutes(cfg, kind) {
  const m = MODES[kind] ?? MODES.work;
  return _posInt(cfg?.pomo?.[m.setting]) ?? m.def;
}

/** Whole seconds of every kind, from the length settings. */
export function pomoDurations(cfg) {
  return { work: kindMinutes(cfg, 'work') * 60, short: kindMinutes(cfg, 'short') * 60, long: kindMinutes(cfg, 'long') * 60 };
}

/**
 * The break that follows a focus session, given the focus sessions counted so far.
 * @returns {'short'|'long'}
 */
export function breakAfter(count, every) {
  const n = _posInt(every) ?? 4;
  return count > 0 && count % n === 0 ? 'long' : 'short';
}

/** The sidebar toast after a focus session: "🍅 2 pomodoros — short break. " and the message. */
export function sessionDoneText(count, next, message) {
  const head = `🍅 ${count} pomodoro${count > 1 ? 's' : ''} — ${next === 'long' ? 'long' : 'short'} break.`;
  return message ? `${head} ${message}` : head;
}

/** Minutes and seconds, each zero-padded to two digits at least ("25:00", "120:00"). */
export function clockText(secs) {
  const s = Math.max(0, Math.floor(Number(secs) || 0));
  return `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
}

/** The characters of the minute and second slot groups ("25:00" → ["2","5"], ["0","0"]). */
export function clockSlots(secs) {
  const [m, s] = clockText(secs).split(':');
  return { min: [...m], sec: [...s] };
}

/** Dash offset of the sidebar ring: it empties as the session runs out. */
export function pomoRingOffset(left, full) {
  const frac = full > 0 ? Math.max(0, Math.min(1, left / full)) : 0;
  return POMO_RING_C * (1 - frac);
}

/** How many of the four sidebar dots are lit after `sessions` focus sessions. */
export function litPomoDots(sessions) {
  const n = Math.floor(Number(sessions) || 0);
  return n <= 0 ? 0 : ((n - 1) % POMO_DOTS) + 1;
}

/** Dash offset of the focus-mode ring, two decimals: it fills as the session runs. */
export function focusRingOffset(startLen, remaining) {
  const frac = startLen > 0 ? Math.max(0, Math.min(1, (startLen - remaining) / startLen)) : 0;
  return (FOCUS_RING_C * (1 - frac)).toFixed(2);
}

/** Filled flags of the focus-mode dots: `every` dots, the first (count mod every) filled. */
export function focusDots(count, every) {
  const n = _posInt(every) ?? 4;
  const filled = count % n;
  return Array.from({ length: n }, (_, i) => i < filled);
}

/** Seconds of the first focus-mode session on a task: its duration, else the focus length. */
export function firstFocusSecs(task, cfg) {
  return (_posInt(task?.duration) ?? kindMinutes(cfg, 'work')) * 60;
}

/**
 * The session after the current focus-mode session.
 * @param {SessionKind} kind  the session that ended
 * @param {number} count      focus sessions completed before it ended
 * @returns {{ kind: SessionKind, count: number, secs: number }}
 */
export function nextFocusSession(kind, count, cfg) {
  if (kind === 'work') {
    const n = count + 1;
    const next = breakAfter(n, longEvery(cfg));
    return { kind: next, count: n, secs: kindMinutes(cfg, next) * 60 };
  }
  return { kind: 'work', count, secs: kindMinutes(cfg, 'work') * 60 };
}

const _live = (t) => t && typeof t === 'object' && !t._deleted;

/**
 * The task focus mode binds to when entered: the task of `taskId` (not deleted), else the first
 * task of the shown date with a start time that is not done there, else the first one not done.
 * @param {object[]} tasks
 * @param {string|null|undefined} taskId
 * @param {string} shownDate  YYYY-MM-DD
 * @param {(t: object, date: string) => boolean} isDone
 */
export function pickFocusTask(tasks, taskId, shownDate, isDone) {
  const list = Array.isArray(tasks) ? tasks : [];
  if (taskId) {
    const t = list.find((x) => _live(x) && x.id === taskId);
    if (t) return t;
  }
  const open = (t) => _live(t) && t.date === shownDate && !isDone(t, shownDate);
  return list.find((t) => open(t) && t.startTime) ?? list.find(open) ?? null;
}

/** The task the "Focus" buttons open on: the first task dated today neither completed nor deleted. */
export function firstOpenTaskOn(tasks, today) {
  const list = Array.isArray(tasks) ? tasks : [];
  return list.find((t) => _live(t) && t.date === today && !t.completed) ?? null;
}

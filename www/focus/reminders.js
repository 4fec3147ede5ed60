// Reminders: the in-page check a few minutes before a scheduled task of today, and the schedule
// mirrored into a local notification scheduler (rebuilt from scratch, debounced, after every
// change). The desktop shell provides no scheduler, so there the rebuild finds none and stops;
// a packaging that has one registers it with `setNotificationScheduler`.
import { byId } from '../core/dom.js';
import { S } from '../core/state.js';
import { CFG } from '../core/cfg.js';
import { safeCallFor } from '../core/global.js';
import { fmtDate } from '../core/time.js';
import { buildNotificationSchedule, dueReminders } from './notif-schedule.js';

/**
 * A local notification scheduler (platform interface).
 * @typedef {object} NotificationScheduler
 * @property {() => boolean} isAvailable
 * @property {() => Promise<'granted'|'denied'|'unsupported'|string>} requestPermission
 * @property {() => Promise<'granted'|'denied'|'prompt'|string>} checkPermission
 * @property {() => Promise<{ id: number }[]>} getPending
 * @property {(ids: number[]) => Promise<void>} cancel
 * @property {(records: import('./notif-schedule.js').ScheduledNotification[]) => Promise<void>} schedule
 */

export const REBUILD_DEBOUNCE_MS = 900;
export const CHECK_EVERY_MS = 60_000;
// A check that comes a little early (timer jitter) still counts as a full minute later.
const CHECK_SLACK_MS = 1_000;

/** @type {NotificationScheduler|null} */
let _scheduler = null;
let _rebuildTimer = null;
let _lastCheck = 0;
/** Task ids reminded during this run of the page. */
const _reminded = new Set();

/**
 * Registers (or, with null, removes) the local notification scheduler.
 * @param {NotificationScheduler|null} impl
 */
export function setNotificationScheduler(impl) {
  _scheduler = impl && typeof impl === 'object' ? impl : null;
}

/** The scheduler when one is registered and available, else null. */
export function _notifScheduler() {
  try {
    return _scheduler && _scheduler.isAvailable() ? _scheduler : null;
  } catch {
    return null;
  }
}

const _safe = safeCallFor('[Notif]');

// ---- in-page reminder --------------------------------------------------------------------

function _persName() {
  const n = _safe('getPersonalityName');
  if (n) return n;
  return globalThis.PERSONALITIES?.[CFG.personality]?.name || 'Kelto';
}

/** The in-page reminder check (every 60 s): tasks of today starting within the next 5 minutes. */
export function checkUpcomingTasks() {
  try {
    const nowMs = Date.now();
    if (_lastCheck && nowMs - _lastCheck < CHECK_EVERY_MS - CHECK_SLACK_MS) return;
    _lastCheck = nowMs;
    const now = new Date(nowMs);
    const today = fmtDate(now);
    const occ = _safe('getTasksForDate', today) || [];
    const isDone = (t) => {
      const r = _safe('isTaskDoneOnDate', t, today);
      return r === undefined ? !!t.completed : !!r;
    };
    for (const { task, minutes } of dueReminders(occ, now, isDone)) {
      if (_reminded.has(task.id)) continue;
      _reminded.add(task.id);
      if (CFG.taskReminders === false) continue;
      const msg = _safe('getPersonalityMsg') || '';
      _safe('sendNotification', `${msg}\n${task.title ?? ''} in ${Math.round(minutes)}min`, _persName());
    }
  } catch (e) {
    console.warn('[Notif] reminder check failed:', e);
  }
}

// ---- the scheduled reminders -------------------------------------------------------------

/** Asks for a rebuild; requests within 900 ms of each other collapse into one. */
export function scheduleNotifRebuild() {
  clearTimeout(_rebuildTimer);
  _rebuildTimer = setTimeout(() => {
    _rebuildTimer = null;
    rebuildNotificationSchedule();
  }, REBUILD_DEBOUNCE_MS);
}

function _pools() {
  const id = CFG.personality;
  const pers = globalThis.PERSONALITIES?.[id];
  const morning = globalThis.PERS_CONTEXTS?.morning?.[id];
  return {
    morningPool: Array.isArray(morning) ? morning : undefined,
    generalPool: pers && Array.isArray(pers.msgs) ? pers.msgs : undefined,
    persName: pers?.name,
  };
}

/** Replaces everything pending in the scheduler with a fresh schedule. Resolves to the count scheduled. */
export async function rebuildNotificationSchedule() {
  const sch = _notifScheduler();
  if (!sch) return 0;
  try {
    if ((await sch.checkPermission()) !== 'granted') return 0;
    const pending = (await sch.getPending()) || [];
    const ids = pending.map((p) => p?.id).filter((id) => id !== undefined && id !== null);
    if (ids.length) await sch.cancel(ids);
    const records = buildNotificationSchedule({ tasks: S.tasks, cfg: CFG, now: new Date(), ..._pools() });
    if (!records.length) return 0;
    await sch.schedule(records);
    return records.length;
  } catch (e) {
    console.warn('[Notif] rebuilding the reminder schedule failed:', e);
    return 0;
  }
}

/** Start-up and return to the page: rebuild when a scheduler exists and permission is granted. */
export async function initNotificationsOnBoot() {
  const sch = _notifScheduler();
  if (!sch) return;
  try {
    if ((await sch.checkPermission()) === 'granted') await rebuildNotificationSchedule();
  } catch (e) {
    console.warn('[Notif] permission check failed:', e);
  }
}

/**
 * After saving settings with any notification kind on: the scheduler's permission where one
 * exists (rebuilding when granted), else the page's when not yet decided.
 */
export async function requestNotifPermission() {
  const sch = _notifScheduler();
  try {
    if (sch) {
      if ((await sch.requestPermission()) === 'granted') scheduleNotifRebuild();
      return;
    }
    const N = globalThis.Notification;
    if (typeof N === 'function' && N.permission === 'default') {
      if ((await N.requestPermission()) === 'granted') scheduleNotifRebuild();
    }
  } catch (e) {
    console.warn('[Notif] permission request failed:', e);
  }
}

// ---- settings toggles --------------------------------------------------------------------

/** Switch ids and dependent rows of the three reminder toggles in the settings panel. */
const TOGGLES = {
  taskReminders: { input: 'cfg-task-reminders', row: 'cfg-row-notif-lead' },
  notifMorning: { input: 'cfg-notif-morning', row: 'cfg-row-morning-time' },
  notifMotivation: { input: 'cfg-notif-motivation', row: null },
};

function _showRow(rowId, on) {
  const row = rowId && typeof document !== 'undefined' ? byId(rowId) : null;
  if (row) row.hidden = !on;
}

async function _toggled(field, on, input) {
  const { input: inputId, row } = TOGGLES[field];
  const el = input && typeof input === 'object' && 'checked' in input ? input : typeof document !== 'undefined' ? byId(inputId) : null;
  const checked = typeof on === 'boolean' ? on : !!el?.checked;
  _showRow(row, checked);
  const sch = _notifScheduler();
  if (!checked || !sch) return checked;
  let answer;
  try {
    answer = await sch.requestPermission();
  } catch (e) {
    console.warn('[Notif] permission request failed:', e);
    answer = 'denied';
  }
  if (answer === 'granted') return true;
  if (el) el.checked = false;
  _showRow(row, false);
  return false;
}

/** "Task reminders" switched: permission from the scheduler when on; the "Remind me" row follows. */
export const onTaskRemindersToggled = (on, input) => _toggled('taskReminders', on, input);
/** "Morning kickoff" switched: permission from the scheduler when on; the "Kickoff time" row follows. */
export const onMorningToggled = (on, input) => _toggled('notifMorning', on, input);
/** "Motivation nudge" switched: permission from the scheduler when on. */
export const onMotivationToggled = (on, input) => _toggled('notifMotivation', on, input);

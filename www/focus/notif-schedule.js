// The reminder schedule handed to a local notification scheduler: reminders ahead of scheduled
// tasks for the next 14 days, a morning kickoff and an afternoon motivation nudge on each of the
// next seven days. Pure: the clock, the settings, the message pools and the random source are
// passed in.

/**
 * @typedef {object} ScheduledNotification
 * @property {number} id     positive 32-bit integer
 * @property {string} title
 * @property {string} body
 * @property {{ at: Date, allowWhileIdle: true }} schedule
 * @property {{ group: 'task'|'morning'|'motivation', taskId?: string, date?: string }} extra
 */

/** Fixed id bases of the daily notifications (day i adds i). */
export const MORNING_ID_BASE = 2_000_000_001;
export const MOTIVATION_ID_BASE = 2_000_001_001;
/** A notification closer than this to now is not scheduled. */
export const MIN_AHEAD_MS = 30_000;
/** Task reminders further ahead than this are left for a later rebuild. */
export const MAX_AHEAD_MS = 14 * 24 * 60 * 60 * 1000;
export const DAYS = 7;
export const MOTIVATION_HOUR = 15;

/** One-line encouragements, used when the personality has no messages of its own. */
export const MOTIVATION_LINES = Object.freeze([
  'Small starts beat big plans — open one task.',
  'One task. One timer. One win.',
  'Progress, not perfection.',
  'Five focused minutes count. Start there.',
  'The hardest part is the first click. Click it.',
  'Pick the smallest next step and take it.',
  'Momentum is built, not found.',
  'Done is a habit. Practise it now.',
  'A short session now beats a long one never.',
  'Your future self is cheering. Start one thing.',
  'Clear one small thing and feel the room get lighter.',
  'Begin badly. Improve while moving.',
  'One pomodoro is enough to change the afternoon.',
  'Focus is a muscle — give it a rep.',
  'Steady beats sudden. Keep the streak alive.',
  'Don’t wait for motivation; let action bring it.',
  'The list gets shorter one tick at a time.',
  'Twenty-five minutes. You can do anything for twenty-five minutes.',
  'Start with the task you keep avoiding — just its first line.',
  'Tiny progress is still progress.',
  'Close the tabs. Open the task.',
  'Keep it simple: one task, start to finish.',
  'A calm mind finishes more than a busy one.',
  'You don’t need more time, just the next ten minutes.',
  'Ship the small version first.',
  'Half an hour of focus beats a day of worry.',
  'Good work starts with a single sentence.',
  'Let the timer carry you. Just begin.',
  'Make it easy to start and hard to stop.',
  'Every finished task is a vote for who you’re becoming.',
  'Slow and steady still crosses the line.',
  'Breathe, choose one thing, press start.',
  'Your plan is ready when you are.',
  'Win the next hour, not the whole day.',
  'Less scrolling, more doing. You’ve got this.',
  'Keep going — the middle is where the work happens.',
  'Good enough and done beats perfect and pending.',
  'Show up for ten minutes and see what happens.',
]);

/** Morning kickoffs (title and body), used when the personality has none. */
export const MORNING_LINES = Object.freeze([
  Object.freeze({ title: 'Good morning', body: 'What’s one thing future-you will thank today-you for?' }),
  Object.freeze({ title: 'Morning', body: 'Start small, stay steady.' }),
  Object.freeze({ title: 'Rise and plan', body: 'Pick today’s one must-do and give it the first pomodoro.' }),
  Object.freeze({ title: 'New day', body: 'A clear plan is half the work. Take two minutes for it.' }),
  Object.freeze({ title: 'Hello, today', body: 'Three tasks that matter beat ten that don’t.' }),
  Object.freeze({ title: 'Fresh start', body: 'Yesterday is done. What gets your best hour today?' }),
  Object.freeze({ title: 'Morning kickoff', body: 'Open your planner, choose a first task, press start.' }),
]);

/**
 * The id of a task reminder: a djb2-style hash (h × 33 + code unit, signed 32-bit) of
 * "task_" + id + "_" + date, as (|h| mod 1,000,000,000) + 1.
 */
export function taskNotifId(taskId, date) {
  const s = `task_${taskId}_${date}`;
  let h = 5381;
  for (let i = 0; i < s.length; i++) h = (h * 33 + s.charCodeAt(i)) | 0;
  return (Math.abs(h) % 1_000_000_000) + 1;
}

/** A start time in reminder form: "14:05" in 24-hour form, else "2:05pm". */
export function reminderTime(hhmm, timeFormat) {
  const [h, m] = String(hhmm).split(':').map(Number);
  const mm = String(m).padStart(2, '0');
  if (timeFormat === '24h') return `${String(h).padStart(2, '0')}:${mm}`;
  return `${h % 12 === 0 ? 12 : h % 12}:${mm}${h >= 12 ? 'pm' : 'am'}`;
}

/**
 * `n` entries drawn at random without repeats; a pool smaller than `n` is filled up by cycling
 * through it from its start.
 */
export function drawDistinct(pool, n, rand = Math.random) {
  const src = Array.isArray(pool) ? pool : [];
  const copy = src.slice();
  const out = [];
  while (out.length < n && copy.length) out.push(copy.splice(Math.floor(rand() * copy.length), 1)[0]);
  for (let k = 0; out.length < n && src.length; k++) out.push(src[k % src.length]);
  return out;
}

const DATE_RE = /^(\d{4})-(\d{2})-(\d{2})$/;
const TIME_RE = /^(\d{1,2}):(\d{2})$/;

/** The local moment of a date at a time, or null for a malformed date or time. */
export function localMoment(date, time) {
  const d = DATE_RE.exec(String(date ?? ''));
  const t = TIME_RE.exec(String(time ?? ''));
  if (!d || !t) return null;
  const [y, mo, da, h, mi] = [+d[1], +d[2], +d[3], +t[1], +t[2]];
  if (h > 23 || mi > 59) return null;
  const at = new Date(y, mo - 1, da, h, mi, 0, 0);
  if (at.getFullYear() !== y || at.getMonth() !== mo - 1 || at.getDate() !== da) return null;
  return at;
}

/** The reminder lead in minutes: `notifTaskLead` clamped to 0..60, 10 when unset or unreadable. */
export function leadMinutes(cfg) {
  const v = cfg?.notifTaskLead;
  if (v === undefined || v === null || v === '' || !Number.isFinite(Number(v))) return 10;
  return Math.max(0, Math.min(60, Math.round(Number(v))));
}

/** Hour and minute of the kickoff time; a part that is not a number counts as 8 and 0. */
export function kickoffTime(cfg) {
  const [hs, ms] = String(cfg?.notifMorningTime || '08:00').split(':');
  const h = Number.parseInt(hs, 10);
  const m = Number.parseInt(ms, 10);
  return {
    h: Number.isNaN(h) ? 8 : Math.max(0, Math.min(23, h)),
    m: Number.isNaN(m) ? 0 : Math.max(0, Math.min(59, m)),
  };
}

const _doneOnOwnDate = (t) => !!t.completed || (Array.isArray(t.completedDates) && t.completedDates.includes(t.date));

/**
 * Task reminders: every task not deleted, not done on its own date, with a date and a start time,
 * whose fire time (start minus the lead) is more than 30 s and at most 14 days away.
 * @returns {ScheduledNotification[]}
 */
export function taskReminderRecords(tasks, cfg, now) {
  const lead = leadMinutes(cfg);
  const nowMs = +now;
  const out = [];
  for (const t of Array.isArray(tasks) ? tasks : []) {
    try {
      if (!t || typeof t !== 'object' || t._deleted || _doneOnOwnDate(t)) continue;
      if (!t.date || !t.startTime) continue;
      const start = localMoment(t.date, t.startTime);
      if (!start) continue;
      const at = new Date(start.getTime() - lead * 60_000);
      const ahead = at.getTime() - nowMs;
      if (ahead <= MIN_AHEAD_MS || ahead > MAX_AHEAD_MS) continue;
      const time = reminderTime(t.startTime, cfg?.timeFormat);
      out.push({
        id: taskNotifId(t.id, t.date),
        title: t.title ? String(t.title) : 'Task starting soon',
        body: lead > 0 ? `Starts in ${lead} min — ${time}` : `Starting now — ${time}`,
        schedule: { at, allowWhileIdle: true },
        extra: { group: 'task', taskId: t.id, date: t.date },
      });
    } catch {
      // an unreadable record gets no reminder
    }
  }
  return out;
}

function _daily(now, h, m, entries, idBase, group, make) {
  const out = [];
  for (let i = 0; i < DAYS; i++) {
    const at = new Date(now.getFullYear(), now.getMonth(), now.getDate() + i, h, m, 0, 0);
    if (at.getTime() - now.getTime() <= MIN_AHEAD_MS) continue;
    const { title, body } = make(entries[i]);
    out.push({ id: idBase + i, title, body, schedule: { at, allowWhileIdle: true }, extra: { group } });
  }
  return out;
}

/**
 * The whole schedule.
 * @param {object} o
 * @param {object[]} o.tasks
 * @param {object} o.cfg                 the settings (`CFG`)
 * @param {Date} o.now
 * @param {{title:string, body:string}[]} [o.morningPool]  the personality's morning pool
 * @param {string[]} [o.generalPool]     the personality's general messages (absent: unknown personality)
 * @param {string} [o.persName]          the personality's display name
 * @param {() => number} [o.rand]
 * @returns {ScheduledNotification[]}
 */
export function buildNotificationSchedule({ tasks, cfg, now, morningPool, generalPool, persName, rand = Math.random }) {
  const out = [];
  if (cfg?.taskReminders !== false) out.push(...taskReminderRecords(tasks, cfg, now));
  if (cfg?.notifMorning !== false) {
    const { h, m } = kickoffTime(cfg);
    const pool = Array.isArray(morningPool) && morningPool.length ? morningPool : MORNING_LINES;
    out.push(..._daily(now, h, m, drawDistinct(pool, DAYS, rand), MORNING_ID_BASE, 'morning', (e) => ({
      title: (e && typeof e === 'object' && e.title) || 'Kelto',
      body: (e && typeof e === 'object' ? e.body : e) || '',
    })));
  }
  if (cfg?.notifMotivation !== false) {
    const pool = Array.isArray(generalPool) && generalPool.length ? generalPool : MOTIVATION_LINES;
    out.push(..._daily(now, MOTIVATION_HOUR, 0, drawDistinct(pool, DAYS, rand), MOTIVATION_ID_BASE, 'motivation', (e) => ({
      title: persName || 'Kelto',
      body: String(e ?? ''),
    })));
  }
  return out;
}

/**
 * Task ids due for an in-page reminder now: occurrences of today with a start time, not done,
 * starting in more than 0 and at most 5 minutes.
 * @param {object[]} occurrences  today's tasks (`getTasksForDate`)
 * @param {Date} now
 * @param {(t: object) => boolean} isDone  done today
 * @returns {{ task: object, minutes: number }[]}
 */
export function dueReminders(occurrences, now, isDone) {
  const out = [];
  const y = now.getFullYear();
  const mo = now.getMonth();
  const d = now.getDate();
  for (const t of Array.isArray(occurrences) ? occurrences : []) {
    if (!t || !t.startTime || isDone(t)) continue;
    const m = TIME_RE.exec(String(t.startTime));
    if (!m || +m[1] > 23 || +m[2] > 59) continue;
    const start = new Date(y, mo, d, +m[1], +m[2], 0, 0);
    const minutes = (start.getTime() - now.getTime()) / 60_000;
    if (minutes > 0 && minutes <= 5) out.push({ task: t, minutes });
  }
  return out;
}

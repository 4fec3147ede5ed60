// The rules behind the settings panel's fields: hour menus and their labels, and how the values
// read from the panel become settings (fallbacks for unreadable entries, ends after starts).

/** Hour range of each hour menu (inclusive). */
export const HOUR_RANGES = Object.freeze({
  dayStart: [0, 12],
  dayEnd: [13, 24],
  workStart: [0, 23],
  workEnd: [1, 24],
});

/** Minutes accepted for each timer length, and sessions before a long break. */
export const POMO_RANGES = Object.freeze({
  work: [1, 120, 25],
  short: [1, 60, 5],
  long: [1, 120, 15],
  longBreakEvery: [1, 10, 4],
});

/** Reminder lead times offered by the "Remind me" menu, in minutes. */
export const LEAD_CHOICES = Object.freeze([0, 5, 10, 15, 30]);

/** "12 AM", "9 AM", "12 PM", "3 PM" …; 24 is "12 AM (next day)". */
export function hourLabel(h) {
  const n = Number(h);
  if (n === 24) return '12 AM (next day)';
  if (n === 0) return '12 AM';
  if (n === 12) return '12 PM';
  return n < 12 ? `${n} AM` : `${n - 12} PM`;
}

/** Every hour of a menu as [value, label]. */
export function hourOptions(field) {
  const [lo, hi] = HOUR_RANGES[field];
  const out = [];
  for (let h = lo; h <= hi; h++) out.push([h, hourLabel(h)]);
  return out;
}

/** The menu value closest to `v` that the menu offers (for filling a menu from a stored value). */
export function clampToMenu(field, v, fallback) {
  const [lo, hi] = HOUR_RANGES[field];
  const n = Math.round(Number(v));
  return Number.isFinite(n) && v !== null && v !== '' ? Math.max(lo, Math.min(hi, n)) : fallback;
}

/** A whole number read from a field, or null when it is not a number. */
export function readInt(v) {
  if (v === null || v === undefined) return null;
  const s = String(v).trim();
  if (s === '') return null;
  const n = Number(s);
  return Number.isFinite(n) ? Math.trunc(n) : null;
}

/**
 * A start hour and an end hour at least one hour later.
 * @returns {[number, number]}
 */
export function hourPair(startRaw, endRaw, defStart, defEnd) {
  const start = readInt(startRaw) ?? defStart;
  const end = Math.max(start + 1, readInt(endRaw) ?? defEnd);
  return [start, end];
}

/** A timer length or session count: the whole number entered within its range, else the default. */
export function pomoValue(field, raw) {
  const [lo, hi, def] = POMO_RANGES[field];
  const n = readInt(raw);
  return n === null ? def : Math.max(lo, Math.min(hi, n));
}

/** The reminder lead clamped to 0…60 minutes; 10 when unreadable. */
export function leadValue(raw) {
  const n = readInt(raw);
  return n === null ? 10 : Math.max(0, Math.min(60, n));
}

/** The kickoff time when it reads HH:MM (a real time of day), else "08:00". */
export function morningTime(raw) {
  const s = String(raw ?? '');
  const m = /^(\d{2}):(\d{2})$/.exec(s);
  return m && Number(m[1]) < 24 && Number(m[2]) < 60 ? s : '08:00';
}

/** Weekday numbers, each once, in ascending order. */
export function sortedDays(days) {
  return [...new Set((days || []).map(Number).filter((d) => Number.isInteger(d) && d >= 0 && d <= 6))].sort((a, b) => a - b);
}

/**
 * The settings read from the panel's fields (steps 2 to 7 of saving), with every fallback applied.
 * @param {Record<string, unknown>} f  raw field values: dayStart, dayEnd, workStart, workEnd, workDays,
 *   work, short, long, longBreakEvery, autoBreak, confetti, sounds, notifications, taskReminders,
 *   notifTaskLead, notifMorning, notifMorningTime, notifMotivation, grainOpacity, cardStyle
 */
export function settingsFromPanel(f) {
  const [dayStart, dayEnd] = hourPair(f.dayStart, f.dayEnd, 6, 23);
  const [workStart, workEnd] = hourPair(f.workStart, f.workEnd, 9, 17);
  const grain = readInt(f.grainOpacity);
  return {
    dayStart, dayEnd, workStart, workEnd,
    workDays: sortedDays(f.workDays),
    pomo: { work: pomoValue('work', f.work), short: pomoValue('short', f.short), long: pomoValue('long', f.long) },
    longBreakEvery: pomoValue('longBreakEvery', f.longBreakEvery),
    autoBreak: !!f.autoBreak,
    confetti: !!f.confetti,
    sounds: !!f.sounds,
    notifications: !!f.notifications,
    taskReminders: !!f.taskReminders,
    notifTaskLead: leadValue(f.notifTaskLead),
    notifMorning: !!f.notifMorning,
    notifMorningTime: morningTime(f.notifMorningTime),
    notifMotivation: !!f.notifMotivation,
    grainOpacity: grain === null ? 0 : Math.max(0, Math.min(100, grain)),
    cardStyle: f.cardStyle || 'e1',
  };
}

/** "Kelto Desktop v2.9.57 (build 2957)": the panel's version line. */
export function versionLine(version, desktop) {
  const digits = String(version).replace(/\D/g, '');
  return `Kelto${desktop ? ' Desktop' : ''} ${version} (build ${digits})`;
}

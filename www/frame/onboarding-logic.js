// The first-run introduction's fixed content and its rules: the six slides, the personality
// picker's entries, the hours of the work-hours form, and the checks on what the form hands in.
// Pure: no DOM, importable by Node.

/** @typedef {{ tag: string, title: [string, string], desc: string, icon: string }} ObSlide */

/** The slides in order. `icon` names the drawing in the slide's illustration. */
export const OB_SLIDES = Object.freeze([
  {
    tag: 'Welcome to Kelto',
    title: ['Pomodoro Planner', '+ Notes'],
    desc: 'A beautiful all-in-one workspace for focused work. Plan your day, take notes, build streaks, and stay in flow.',
    icon: 'tomato',
  },
  {
    tag: 'Seamless Sync',
    title: ['Sync Across', 'Devices'],
    desc: 'Your tasks, notes, and progress stay perfectly in sync across your phone, tablet, and desktop.',
    icon: 'sync',
  },
  {
    tag: 'Notes → Tasks',
    title: ['Add Tasks Straight', 'From Your Notes'],
    desc: 'Highlight text in any note and turn it into a task instantly. Your ideas become action items in one tap.',
    icon: 'note',
  },
  {
    tag: 'Plan Ahead',
    title: ['Easy Weekly &', 'Monthly Planning'],
    desc: 'See your week at a glance, plan months ahead, or park ideas in your Someday list. Auto-schedule arranges tasks into open slots, and Focus Forecast previews your week every Monday.',
    icon: 'calendar',
  },
  {
    tag: 'Your Companion',
    title: ['Choose Your', 'Personality'],
    desc: "Pick who nudges you. They'll show up in your notifications.",
    icon: 'chat',
  },
  {
    tag: 'Your Schedule',
    title: ['Set Your', 'Work Hours'],
    desc: 'Auto-schedule places tasks during your work window. You can change this anytime in Settings.',
    icon: 'clock',
  },
].map((s) => Object.freeze({ ...s, title: Object.freeze(s.title) })));

/** Index of the last slide. */
export const OB_LAST = OB_SLIDES.length - 1;
/** The slide that holds the personality picker, and the one with the work-hours form. */
export const OB_PERS_SLIDE = 4;
export const OB_HOURS_SLIDE = 5;

/** The picker's entries, in its order: id, display name and one-word description. */
export const OB_PERSONALITIES = Object.freeze([
  { id: 'pip', name: 'Pip', word: 'Funny' },
  { id: 'khaos', name: 'KHAOS', word: 'Unhinged' },
  { id: 'atlas', name: 'Atlas', word: 'Coach' },
  { id: 'aura', name: 'Aura', word: 'Gentle' },
  { id: 'blair', name: 'Blair', word: 'Sarcastic' },
].map(Object.freeze));

/** The preview line before anyone is chosen (shown wrapped in double quotes). */
export const OB_FIRST_PREVIEW = "This won't do itself. Trust me, it tried.";

/** Weekday buttons, Sunday (0) to Saturday (6): the letter shown and the name read out. */
export const OB_WEEKDAYS = Object.freeze([
  ['S', 'Sunday'], ['M', 'Monday'], ['T', 'Tuesday'], ['W', 'Wednesday'], ['T', 'Thursday'], ['F', 'Friday'], ['S', 'Saturday'],
].map(([letter, name], day) => Object.freeze({ day, letter, name })));

/** The hours the form offers: 5 AM to 11 PM. */
export const OB_HOURS = Object.freeze(Array.from({ length: 19 }, (_, i) => i + 5));

const DEFAULT_START = 9;
const DEFAULT_END = 17;
const DEFAULT_DAYS = Object.freeze([1, 2, 3, 4, 5]);

/** Swipes shorter than this (in pixels) do not change the slide. */
export const OB_SWIPE_PX = 50;

/** A slide index clamped to 0 … last; anything that is not a number gives 0. */
export function clampSlide(i) {
  const n = Math.trunc(Number(i));
  if (!Number.isFinite(n)) return 0;
  return Math.min(OB_LAST, Math.max(0, n));
}

/**
 * The step a finished touch makes: +1 for a swipe to the left (forward), −1 to the right, 0 for a
 * short or mostly vertical movement.
 * @param {number} dx  end x − start x
 * @param {number} [dy]  end y − start y
 */
export function swipeStep(dx, dy = 0) {
  if (!(Math.abs(dx) > OB_SWIPE_PX) || Math.abs(dy) > Math.abs(dx)) return 0;
  return dx < 0 ? 1 : -1;
}

/** An hour of the day as the form shows it: "5 AM", "12 PM", "11 PM" (midnight "12 AM"). */
export function hourLabel(h) {
  const n = ((h % 24) + 24) % 24;
  if (n === 0) return '12 AM';
  if (n < 12) return `${n} AM`;
  return n === 12 ? '12 PM' : `${n - 12} PM`;
}

/**
 * The hours of one list of the form: 5 to 23, plus `current` when it is another hour of the day
 * (set in the settings panel), so the list shows what is in force.
 */
export function hourChoices(current) {
  if (!Number.isInteger(current) || current < 0 || current > 24 || OB_HOURS.includes(current)) return [...OB_HOURS];
  return [...OB_HOURS, current].sort((a, b) => a - b);
}

/**
 * An hour handed in by the form as a whole number of 0 … 24; null when it is none (empty text, a
 * word, out of range), so the settings keep their value.
 */
export function hourValue(v) {
  if (typeof v === 'string' && v.trim() === '') return null;
  if (typeof v !== 'string' && typeof v !== 'number') return null;
  const n = Math.trunc(Number(v));
  return Number.isFinite(n) && n >= 0 && n <= 24 ? n : null;
}

/** The weekdays stored in the settings when they are a list of weekday numbers; else null. */
function _days(days) {
  return Array.isArray(days) && days.every((d) => Number.isInteger(d) && d >= 0 && d <= 6) ? days : null;
}

/**
 * What the work-hours form shows for the settings: the start (9 when unset or 0), the end (17 when
 * unset or 0) and the work days (Monday to Friday when unset).
 * @param {{ workStart?: unknown, workEnd?: unknown, workDays?: unknown }} cfg
 */
export function workFormOf(cfg) {
  const hour = (v, fallback) => (Number.isInteger(v) && v > 0 ? v : fallback);
  return {
    start: hour(cfg?.workStart, DEFAULT_START),
    end: hour(cfg?.workEnd, DEFAULT_END),
    days: [...(_days(cfg?.workDays) ?? DEFAULT_DAYS)],
  };
}

/**
 * The work days after toggling `day`: removed when present, else added, in ascending order.
 * Settings without a readable list count as Monday to Friday, as the form shows them.
 */
export function toggledDays(days, day) {
  const list = _days(days) ?? DEFAULT_DAYS;
  if (list.includes(day)) return list.filter((d) => d !== day);
  return [...list, day].sort((a, b) => a - b);
}

/** A weekday number 0 … 6 handed in by a button; null otherwise. */
export function weekdayValue(v) {
  const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
  return Number.isInteger(n) && n >= 0 && n <= 6 ? n : null;
}

/** A page address of the deployment configuration when it is an http or https address; else ''. */
export function webAddress(v) {
  if (typeof v !== 'string' || !v.trim()) return '';
  try {
    const { protocol } = new URL(v.trim());
    return protocol === 'https:' || protocol === 'http:' ? v.trim() : '';
  } catch {
    return '';
  }
}

/** A message as the preview line shows it: wrapped in double quotes. */
export const quoted = (text) => `"${text}"`;

// Local-calendar date and time-of-day helpers. Dates are Date objects in the local zone;
// stored dates are YYYY-MM-DD text, times of day HH:MM in 24-hour form.

const pad = (n) => String(n).padStart(2, '0');

/** YYYY-MM-DD of the date's local calendar day. */
export function fmtDate(d) {
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** Local midnight of YYYY-MM-DD; the current date and time for missing or non-text input. */
export function parseDate(s) {
  if (typeof s !== 'string' || !s) return new Date();
  const [y, m, d] = s.split('-').map(Number);
  return new Date(y, m - 1, d);
}

/** A new date n calendar days later (negative goes back), time of day kept. */
export function addDays(d, n) {
  const r = new Date(d);
  r.setDate(r.getDate() + n);
  return r;
}

/** Same local year, month and day. */
export function sameDay(a, b) {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** The Sunday on or before d, time of day kept. */
export function weekStart(d) {
  return addDays(d, -d.getDay());
}

/** Minutes since midnight of HH:MM. */
export function timeMins(t) {
  const [h, m] = String(t).split(':').map(Number);
  return h * 60 + (m || 0);
}

/** HH:MM of a count of minutes; hours are not wrapped (1440 gives 24:00). */
export function minsToTime(m) {
  return `${pad(Math.floor(m / 60))}:${pad(m % 60)}`;
}

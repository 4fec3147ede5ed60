// What the page does when the local calendar day changes while it stays open. Pure: no DOM.

/**
 * The step for a check: `lastDay` is the day the page last saw as today, `nowDay` today's date
 * now (both YYYY-MM-DD) and `shownDay` the shown date. A shown date that was "today" follows the
 * new day; one the user navigated to stays. A clock set back counts as a change too.
 * @returns {{ changed: boolean, shownDay: string }}
 */
export function rolloverStep(lastDay, nowDay, shownDay) {
  if (!lastDay || lastDay === nowDay) return { changed: false, shownDay };
  return { changed: true, shownDay: shownDay === lastDay ? nowDay : shownDay };
}

/** Milliseconds from `now` to one second past the next local midnight (never less than a second). */
export function msToNextDay(now) {
  const next = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 0, 0, 1);
  return Math.max(1000, next.getTime() - now.getTime());
}

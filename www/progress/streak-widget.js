// The streak on screen: the widget (flame and count, the last seven days, the grace days left)
// and the counter refresh that every change of the streak ends with.
import { $$, create } from '../core/dom.js';
import { fmtDate } from '../core/time.js';
import { HOT_STREAK, streakWidgetModel } from './streak-logic.js';
import { loadStreak } from './progress-store.js';
import { icon } from './icons.js';

const STATE_TEXT = { done: 'completed', grace: 'protected by a grace day', none: 'not completed' };

/**
 * The streak widget for the current record: a flame with the count and "day streak", a row of
 * the last seven days (today last, outlined; filled when credited, half-filled when graced) and
 * a shield with the grace days left this month. Warm from seven days on.
 * @returns {HTMLElement}
 */
export function renderStreakWidget() {
  const m = streakWidgetModel(loadStreak(), fmtDate(new Date()));
  const days = m.days.map((d) => create('span', {
    class: `sw-day sw-${d.state}${d.today ? ' sw-today' : ''}`,
    title: `${d.date}: ${STATE_TEXT[d.state]}`,
  }));
  const graceText = `${m.graceLeft} grace day${m.graceLeft === 1 ? '' : 's'} left this month`;
  return create('div', { class: `streak-widget${m.hot ? ' sw-hot' : ''}`, 'data-streak-widget': '' }, [
    create('div', { class: 'sw-top' }, [
      icon('flame', 'sw-flame'),
      create('span', { class: 'sw-count', 'data-streak-count': '' }, String(m.count)),
      create('span', { class: 'sw-label' }, 'day streak'),
      create('span', { class: `sw-shield${m.graceLeft > 0 ? ' sw-shield-on' : ''}`, title: graceText, 'aria-label': graceText }, [
        icon('shield', 'sw-shield-ic'),
        create('span', { class: 'sw-shield-n' }, String(m.graceLeft)),
      ]),
    ]),
    create('div', { class: 'sw-days', 'aria-label': 'The last seven days' }, days),
  ]);
}

/**
 * Writes the count into every streak counter on screen (`[data-streak-count]`); a counter whose
 * number rose bumps once, and a streak widget around it glows from seven days on.
 * @param {number} [count]  the stored count when omitted
 */
export function updateStreakDisplay(count) {
  const n = Number.isFinite(count) ? Math.max(0, Math.floor(/** @type {number} */ (count))) : loadStreak().count;
  for (const el of $$('[data-streak-count]')) {
    const before = Number(el.textContent);
    el.textContent = String(n);
    el.closest('.streak-widget')?.classList.toggle('sw-hot', n >= HOT_STREAK);
    if (Number.isFinite(before) && n > before) {
      el.classList.remove('streak-bump');
      void (/** @type {HTMLElement} */ (el).offsetWidth); // restart the animation
      el.classList.add('streak-bump');
    }
  }
}

// The weekly Focus Forecast in Chromium, New York: Monday 9 March 2026 at 08:30 unless a test says
// otherwise. A planner counts as in use once it holds a last-change time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { openPlanner, task, toasts } from './editor-fixture.js';
import { pauseClock, shootAll, storedTasks } from './tools-fixture.js';
import { cssColour } from './css-colour.js';
import { HEADLINES } from '../../www/focus/forecast-logic.js';

const b = useBrowser();
const MONDAY = '2026-03-09';
const CLOCK = '2026-03-09T08:30:00-04:00';
const IN_USE = { kelt_last_modified: String(Date.parse('2026-03-06T17:00:00Z')) };

const on = (date) => (id, difficulty, duration, startTime, fields = {}) =>
  task({ id, title: id, date, difficulty, duration, startTime, ...fields });
const [mon, tue, wed, thu, fri, sat] = ['09', '10', '11', '12', '13', '14'].map((d) => on(`2026-03-${d}`));

/** A mixed week: Tuesday packed past the work hours, Saturday past the 4 hours of a day off. */
const WEEK = [
  mon('m1', 'hard', 120, '09:00'), mon('m2', 'medium', 60, '11:00'), mon('m3', 'easy', 30, '15:00', { completed: true }),
  mon('standup', 'none', 60, '13:00', { gcalSource: 'primary' }), mon('loose', 'hard', 60, null),
  tue('t1', 'dreaded', 90, '09:00'), tue('t2', 'hard', 120, '10:30'), tue('t3', 'medium', 90, '13:00'),
  tue('t4', 'none', 150, '14:30'), tue('t5', 'hard', 60, '17:00'),
  wed('w1', 'medium', 60, '09:00'), wed('w2', 'hard', 90, '10:00'),
  thu('h1', 'medium', 60, '09:00'), thu('h2', 'hard', 60, '10:00'), thu('h3', 'none', 60, '11:30'),
  fri('f1', 'none', 45, '09:00'), fri('f2', 'easy', 60, '10:00'), fri('f3', 'medium', 45, '11:00'),
  sat('s1', 'hard', 300, '10:00'),
];

/**
 * Opens the planner and runs the clock past the start-up's forecast check; from then on time
 * moves only by `clock.runFor`.
 */
async function openAt({ clock = CLOCK, tasks = WEEK, storage = IN_USE, ...opts } = {}) {
  const env = await openPlanner(b, { tasks, clock, storage, cfg: { startView: 'day' }, ...opts });
  await pauseClock(env.page);
  await env.page.clock.runFor(600);
  await checked(env.page);
  return env;
}

const checked = (page) => page.waitForFunction(() => window.__bootTrace?.includes('focusForecast'), null, { polling: 50 });
const shown = (page) => page.evaluate(() => !!document.querySelector('#forecast-overlay.open:not(.closing)'));
const lastShown = (page) => page.evaluate(() => localStorage.getItem('kelt_forecast_last'));

/** Reloads with time standing still and lets the start-up's forecast check run. */
async function restart(page) {
  await page.reload();
  await page.waitForFunction(() => window.__bootTrace?.includes('booted'), null, { polling: 50 });
  await page.clock.runFor(2600);
}

test('a Monday shows the week: headline, a bar per day, overload badges and a suggestion, above other dialogs', async () => {
  const { page, errors } = await openAt();
  assert.equal(await shown(page), true);
  const view = await page.evaluate(() => {
    const ov = document.getElementById('forecast-overlay');
    const css = (el) => getComputedStyle(el);
    const text = (sel) => ov.querySelector(sel)?.textContent;
    return {
      title: text('.fc-title'),
      close: text('.fc-x'),
      tone: text('.fc-tone'),
      toneColour: css(ov.querySelector('.fc-tone')).color,
      detail: text('.fc-detail'),
      days: [...ov.querySelectorAll('.fc-day')].map((d) => [d.querySelector('.fc-name').textContent, d.querySelector('.fc-hours').textContent,
        d.querySelector('.fc-bar').style.height, d.querySelector('.fc-heavy')?.style.height ?? '']),
      todayBold: css(ov.querySelector('.fc-today .fc-name')).fontWeight === '700',
      weekendFainter: css(ov.querySelector('.fc-off .fc-bar')).backgroundColor !== css(ov.querySelector('.fc-work:not(.fc-over) .fc-bar')).backgroundColor,
      badges: [...ov.querySelectorAll('.fc-badge')].map((x) => x.textContent),
      suggestion: text('.fc-suggest'),
      buttons: [...ov.querySelectorAll('.fc-foot button')].map((x) => x.textContent),
      aboveDialogs: (() => {
        const plain = document.body.appendChild(document.createElement('div'));
        plain.className = 'overlay';
        const z = Number(css(plain).zIndex);
        plain.remove();
        return Number(css(ov).zIndex) > z;
      })(),
      escapeFirst: document.querySelector('.overlay') === ov,
    };
  });
  assert.deepEqual(view, {
    title: 'Focus Forecast',
    close: '×',
    tone: HEADLINES.balanced.text,
    toneColour: await cssColour(page, HEADLINES.balanced.color),
    detail: '56% hard/dreaded · 17 tasks · 25h total',
    days: [
      ['Mon', '4h', '41%', '23%'], ['Tue', '9h', '100%', '53%'], ['Wed', '3h', '29%', '17%'], ['Thu', '3h', '35%', '12%'],
      ['Fri', '3h', '29%', ''], ['Sat', '5h', '59%', '59%'], ['Sun', '—', '2%', ''],
    ],
    todayBold: true,
    weekendFainter: true,
    badges: ['Tue overloaded (9h)', 'Sat overloaded (5h)'],
    suggestion: 'Suggestion: Tue looks packed. Consider moving something to Wed.',
    buttons: ['Dismiss', 'Auto-schedule today'],
    aboveDialogs: true,
    escapeFirst: true,
  });
  assert.deepEqual(errors, []);
});

test('it opens only on a Monday, once a planner is in use, not after today’s dismissal nor over the introduction', async () => {
  const CASES = [
    ['a Monday in use', {}, true],
    ['a Tuesday', { clock: '2026-03-10T08:30:00-04:00' }, false],
    ['a brand-new planner', { storage: {} }, false],
    ['dismissed earlier today', { storage: { kelt_forecast_last: MONDAY } }, false],
    ['dismissed last Monday', { storage: { kelt_forecast_last: '2026-03-02' } }, true],
  ];
  for (const [name, opts, want] of CASES) {
    const { page, errors } = await openAt(opts);
    assert.equal(await shown(page), want, name);
    assert.deepEqual(errors, [], name);
  }
  // The introduction of a first start: its end records the day, so the forecast does not follow it.
  const { page, errors } = await b.open({ clock: CLOCK, onboarded: false, storage: IN_USE });
  await page.waitForFunction(() => window.__bootTrace?.includes('booted'), null, { polling: 50 });
  await pauseClock(page);
  await page.clock.runFor(600);
  await checked(page);
  assert.deepEqual([await shown(page), await page.evaluate(() => !!document.querySelector('#onboard-overlay.open'))], [false, true]);
  assert.deepEqual(errors, []);
});

test('Escape and the backdrop only hide it, so it returns at the next start; Dismiss and × fade it out and record the day', async () => {
  const { page, errors } = await openAt();
  for (const hide of ['Escape', 'backdrop']) {
    if (hide === 'Escape') await page.keyboard.press('Escape');
    else await page.mouse.click(5, 5);
    await page.clock.runFor(400);
    assert.deepEqual([await shown(page), await lastShown(page)], [false, null], hide);
    await restart(page);
    assert.equal(await shown(page), true, `back after ${hide} on reload`);
  }
  for (const button of ['.fc-dismiss', '.fc-x']) {
    if (button === '.fc-x') {
      await page.evaluate(() => localStorage.removeItem('kelt_forecast_last'));
      await restart(page);
      assert.equal(await shown(page), true);
    }
    await page.click(`#forecast-overlay ${button}`);
    assert.equal(await lastShown(page), MONDAY, `${button} records today`);
    await page.clock.runFor(250);
    assert.ok(await page.$('#forecast-overlay'), `${button}: still fading at 250 ms`);
    await page.clock.runFor(100);
    assert.equal(await page.$('#forecast-overlay'), null, `${button}: removed after 300 ms`);
    await restart(page);
    assert.equal(await shown(page), false, `${button}: not again that Monday`);
  }
  assert.equal(await page.locator('#toast-box .toast').count(), 0, 'no toast');
  assert.deepEqual(errors, []);
});

test('it waits while the carry-over prompt is open and comes 3 s after it closed', async () => {
  const leftover = task({ id: 'left', title: 'Expense report', date: '2026-03-08', startTime: '10:00' });
  const { page, errors } = await openAt({ tasks: [leftover, ...WEEK] });
  assert.deepEqual([await page.evaluate(() => !!document.querySelector('#resched-overlay.open')), await shown(page)], [true, false]);
  await page.clock.runFor(7000);
  assert.equal(await shown(page), false, 'held while the prompt is open');
  await page.click('#resched-overlay .rs-x');
  await page.clock.runFor(3000);
  assert.equal(await shown(page), true, 'shown once the prompt has gone');
  assert.deepEqual(errors, []);
});

test('"Auto-schedule today" closes it, shows today whatever date was shown, and lays today out', async () => {
  const tasks = [
    on(MONDAY)('late', 'easy', 30, '16:00'), on(MONDAY)('big', 'dreaded', 45, null), on(MONDAY)('mid', 'medium', 60, '13:00'),
    tue('other', 'hard', 60, '15:00'),
  ];
  const { page, errors } = await openAt({ tasks });
  await page.evaluate(() => goToWeekDay('2026-03-12'));
  await page.click('#forecast-overlay .fc-auto');
  assert.equal(await page.evaluate(() => fmtDate(S.cur)), MONDAY, 'today is shown');
  assert.equal(await lastShown(page), MONDAY);
  assert.deepEqual((await storedTasks(page)).map((t) => [t.id, t.startTime]),
    [['late', '10:45'], ['big', '09:00'], ['mid', '09:45'], ['other', '15:00']]);
  const pool = await page.evaluate(() => Object.values(PERS_CONTEXTS.autoSchedule).flat());
  assert.ok(pool.includes((await toasts(page)).at(-1)), 'the personality confirms');
  await page.clock.runFor(400);
  assert.equal(await page.$('#forecast-overlay'), null, 'the forecast has gone');
  assert.deepEqual(errors, []);
});

test('a planner open over Sunday midnight shows the forecast on Monday without a reload, once', async () => {
  const { page, errors } = await openAt({ clock: '2026-03-08T23:59:00-04:00' });
  assert.equal(await shown(page), false, 'not on Sunday');
  await page.clock.runFor(63_000);
  assert.equal(await shown(page), true, 'shown after midnight');
  await page.click('#forecast-overlay .fc-dismiss');
  await page.clock.runFor(2 * 60_000);
  assert.equal(await page.evaluate(() => checkFocusForecast()), false, 'handled for the day');
  assert.equal(await shown(page), false);
  assert.deepEqual(errors, []);
});

test('screenshots: the forecast of a mixed week with overloaded days', async () => {
  const { page, errors } = await openAt();
  await shootAll(page, 'forecast/week', async () => {});
  assert.deepEqual(errors, []);
});

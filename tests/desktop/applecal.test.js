// Apple Calendar through the real binary: a stand-in `osascript` on PATH prints calendar and event
// lines (a hostile title and a hostile colour among them), and the events land in the plan of the
// running planner, shown as text; without an `osascript` there is no Apple Calendar row.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, chmodSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startSession } from './session.js';

const TZ = 'Pacific/Honolulu';
/** Today's date where the app runs (its zone is set to TZ). */
const TODAY = new Intl.DateTimeFormat('en-CA', { timeZone: TZ, year: 'numeric', month: '2-digit', day: '2-digit' }).format(new Date());
const EVIL_TITLE = '<img src=x onerror="window.__hostile=1">Board sync';
const EVIL_NAME = '<b onmouseover=window.__hostile=1>Shared</b>';

const CAL_LINES = [
  'CAL|cal-work|Work|#1badf8',
  `CAL|cal-x|${EVIL_NAME}|red;background-image:url(https://evil.test/x)`,
  'CAL|cal-hol|US Holidays|',
].join('\n') + '\n';
const EVT_LINES = [
  `EVT|e1|Dentist|${TODAY}T08:00:00|${TODAY}T08:05:00|false|cal-work|Work|Bring the form`,
  `EVT|e2|${EVIL_TITLE}|${TODAY}T13:00:00|${TODAY}T14:00:00|false|cal-x|Shared|first line`,
  'second line of the notes',
  `EVT|e3|Late call|${TODAY}T23:30:00|${TODAY}T23:59:00|false|cal-work|Work|`,
  `EVT|e4|Title | with bar|${TODAY}T10:00:00|${TODAY}T11:00:00|false|cal-work|Work|`,
].join('\n') + '\n';

let session;
before(async () => {
  mkdirSync('/tmp/shots-calendar', { recursive: true });
  session = await startSession();
});
after(async () => {
  await session?.close();
});

/** A profile with Apple Calendar switched on and the day view at start. */
function profile(name) {
  const dir = session.dir(name);
  mkdirSync(join(dir, 'store'), { recursive: true });
  for (const [k, v] of Object.entries({
    kelt_onboarded: '1', kelt_applecal_enabled: '1', kelt_cfg: JSON.stringify({ startView: 'day' }),
  })) writeFileSync(join(dir, 'store', k), v);
  return dir;
}

/** Waits for the boot's Apple import (or its absence), then reads the plan, the day view and the settings rows. */
const readPlanner = async () => {
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const supported = await (async () => {
    for (let i = 0; i < 100 && !window.__bootTrace?.includes('appleCal'); i++) await sleep(100);
    await sleep(1500);
    return _supportsAppleCal();
  })();
  const tasks = S.tasks.filter((t) => t.appleCalSource)
    .map((t) => [t.appleCalId, t.title, t.date, t.startTime, t.duration, t.notes]);
  const blocks = [...document.querySelectorAll('.tblock-title-text')].map((e) => e.textContent);
  const toasts = [...document.querySelectorAll('#toast-box .toast-msg')].map((e) => e.textContent);
  console.log('[CalTest] day view shown');
  await sleep(2500);
  openSettings();
  await updateAppleCalSettingsUI();
  const row = Boolean(document.getElementById('cfg-applecal-row'));
  let picker = [];
  if (row) {
    await openAppleCalPicker();
    picker = [...document.querySelectorAll('#cfg-applecal-list .cal-pick-row')].map((el) => [
      el.querySelector('input').value, el.querySelector('input').checked, el.querySelector('.cal-name').textContent,
      getComputedStyle(el.querySelector('.cal-dot')).backgroundColor, getComputedStyle(el.querySelector('.cal-dot')).backgroundImage]);
    const scroll = document.getElementById('cfg-scroll');
    scroll.scrollTop = document.getElementById('cfg-sec-integrations').offsetTop - 8;
    console.log('[CalTest] picker shown');
    await sleep(2500);
  }
  return { supported, tasks, blocks, toasts, row, picker, hostile: window.__hostile ?? null, imgs: document.querySelectorAll('.tblock img, #cfg-applecal-list b').length };
};

test('a stand-in osascript\'s events land in the running planner\'s plan, outside text as text', async () => {
  const bin = session.dir('stand-in');
  writeFileSync(join(bin, 'osascript'), `#!/bin/sh
case "$2" in
  *EventKit*) cat "${join(bin, 'events.txt')}" ;;
  *) cat "${join(bin, 'calendars.txt')}" ;;
esac
`);
  writeFileSync(join(bin, 'events.txt'), EVT_LINES);
  writeFileSync(join(bin, 'calendars.txt'), CAL_LINES);
  chmodSync(join(bin, 'osascript'), 0o755);
  const app = session.launch({
    env: { PATH: `${bin}:${process.env.PATH}`, TZ, KELTO_DATA_DIR: profile('with-osascript') },
    evalScript: readPlanner,
  });
  await app.waitForLine(/\[CalTest\] day view shown/, { timeout: 60000 });
  await session.screenshot('/tmp/shots-calendar/desktop-applecal-day.png');
  await app.waitForLine(/\[CalTest\] picker shown/, { timeout: 60000 });
  await new Promise((r) => setTimeout(r, 1500)); // the window paints the panel a moment later
  await session.screenshot('/tmp/shots-calendar/desktop-applecal-picker.png');
  const r = await app.result({ timeout: 90000 });
  assert.equal(r.supported, true);
  assert.deepEqual(r.tasks, [
    ['applecal_e1', 'Dentist', TODAY, '08:00', 15, 'Bring the form'],
    ['applecal_e2', EVIL_TITLE, TODAY, '13:00', 60, 'first line'],
    ['applecal_e3', 'Late call', TODAY, '23:30', 29, ''],
  ]);
  for (const title of ['Dentist', EVIL_TITLE, 'Late call']) assert.ok(r.blocks.includes(title), `${title} in the day view`);
  assert.ok(r.toasts.includes('Apple Calendar: 3 new events'), r.toasts.join(' | '));
  assert.equal(r.row, true);
  const def = 'rgb(64, 128, 216)';
  assert.deepEqual(r.picker, [
    ['cal-work', true, 'Work', 'rgb(27, 173, 248)', 'none'],
    ['cal-x', true, EVIL_NAME, def, 'none'],
    ['cal-hol', false, 'US Holidays', def, 'none'],
  ]);
  assert.deepEqual([r.hostile, r.imgs], [null, 0]);
  await app.stop();
});

test('without an osascript there is no Apple Calendar row and nothing is imported', async () => {
  const app = session.launch({
    env: { PATH: '/usr/bin:/bin', TZ, KELTO_DATA_DIR: profile('without-osascript') },
    evalScript: readPlanner,
  });
  const r = await app.result({ timeout: 90000 });
  assert.deepEqual([r.supported, r.row, r.tasks, r.picker], [false, false, [], []]);
  assert.ok(!r.toasts.some((t) => t.startsWith('Apple Calendar')), r.toasts.join(' | '));
  await app.stop();
});

// Page notifications and reminders: the in-page check before a task of today, the page
// notification interface, the reminder toggles of the settings and the debounced schedule
// rebuild through a registered scheduler. The notification interface is a recorder.
/* global save, sendNotification, setNotificationScheduler */
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';

const b = useBrowser();
const TODAY = '2026-03-04';

/** Installs a recording Notification with the given permission before the page loads. */
const withNotifications = (permission, answer = permission) => (ctx) => ctx.addInitScript(([p, a]) => {
  window.__notes = [];
  window.__asked = 0;
  window.Notification = class {
    static permission = p;
    static async requestPermission() {
      window.__asked++;
      window.Notification.permission = a;
      return a;
    }
    constructor(title, o = {}) { window.__notes.push({ title, body: o.body, icon: o.icon ?? null }); }
  };
}, [permission, answer]);

async function openAt(clock, { tasks = [], cfg, permission = 'granted', answer } = {}) {
  const storage = { kelt_onboarded: '1', kelt_v2: JSON.stringify({ tasks }) };
  if (cfg) storage.kelt_cfg = JSON.stringify(cfg);
  const r = await b.open({ clock, storage, prepare: permission ? withNotifications(permission, answer) : undefined });
  await r.page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  await r.page.clock.pauseAt((await r.page.evaluate(() => Date.now())) + 1000);
  await r.page.clock.runFor(1000);
  return r;
}

const notes = (page) => page.evaluate(() => window.__notes);
const task = (id, title, startTime, o = {}) => ({ id, title, date: TODAY, startTime, duration: 30, ...o });

describe('the in-page reminder', () => {
  const tasks = [
    task('a', 'Standup', '10:00'),
    task('b', 'Review', '10:07'),
    task('c', 'Done already', '10:00', { completed: true }),
    task('d', 'Daily done today', '10:00', { date: '2026-03-01', rec: { type: 'daily', days: [] }, completedDates: [TODAY] }),
    task('e', 'Deleted', '10:00', { _deleted: true }),
    task('f', 'Unscheduled', ''),
  ];

  test('a 10:00 task is reminded once, at the check of 09:56 with "4min"; a task 6 minutes away waits', async () => {
    const { page, errors } = await openAt('2026-03-04T09:55:01-05:00', { tasks });
    await page.clock.runFor(60_000);
    let n = await notes(page);
    assert.equal(n.length, 1, JSON.stringify(n));
    const pip = await page.evaluate(() => window.PERSONALITIES.pip.msgs);
    const [line, rest] = n[0].body.split('\n');
    assert.equal(n[0].title, 'Pip');
    assert.ok(pip.includes(line), line);
    assert.equal(rest, 'Standup in 4min');
    assert.match(n[0].icon, /^data:image\/svg\+xml,/);

    await page.clock.runFor(60_000);
    assert.equal((await notes(page)).length, 1, 'none at 09:57');
    await page.clock.runFor(4 * 60_000);
    assert.equal((await notes(page)).length, 1, 'Review is still 5.98 minutes away at 10:01');
    await page.clock.runFor(60_000);
    n = await notes(page);
    assert.deepEqual(n.map((x) => x.body.split('\n')[1]), ['Standup in 4min', 'Review in 5min']);
    await page.clock.runFor(10 * 60_000);
    assert.equal((await notes(page)).length, 2, 'each task once per run; done, deleted and unscheduled never');
    assert.deepEqual(errors, []);
  });

  test('with task reminders off no reminder is sent', async () => {
    const { page } = await openAt('2026-03-04T09:55:01-05:00', { tasks, cfg: { taskReminders: false } });
    await page.clock.runFor(3 * 60_000);
    assert.deepEqual(await notes(page), []);
  });

  test('a task that started a minute ago is not reminded at all', async () => {
    const { page } = await openAt('2026-03-04T10:00:30-05:00', { tasks: [task('a', 'Standup', '10:00')] });
    await page.clock.runFor(3 * 60_000);
    assert.deepEqual(await notes(page), []);
  });
});

describe('page notifications', () => {
  test('granted: shown at once with the title (default "Kelto Planner"), the body and the icon', async () => {
    const { page } = await openAt('2026-03-04T12:00:00-05:00');
    await page.evaluate(() => { sendNotification('Hello <b>there</b>', 'Hi'); sendNotification('Plain'); });
    const n = await notes(page);
    assert.deepEqual(n.map((x) => [x.title, x.body, !!x.icon]), [['Hi', 'Hello <b>there</b>', true], ['Kelto Planner', 'Plain', true]]);
  });

  test('undecided: the start-up asks once; a notification asks and shows without the icon when granted', async () => {
    const { page } = await openAt('2026-03-04T12:00:00-05:00', { permission: 'default', answer: 'default' });
    assert.equal(await page.evaluate(() => window.__asked), 1, 'asked at start-up');
    await page.evaluate(() => { window.Notification.requestPermission = async () => { window.__asked++; window.Notification.permission = 'granted'; return 'granted'; }; });
    await page.evaluate(() => sendNotification('Body', 'Title'));
    await page.waitForFunction(() => window.__notes.length === 1);
    assert.deepEqual(await notes(page), [{ title: 'Title', body: 'Body', icon: null }]);
  });

  test('denied, or no notification interface: nothing is shown and nothing fails', async () => {
    const denied = await openAt('2026-03-04T12:00:00-05:00', { permission: 'denied' });
    await denied.page.evaluate(() => sendNotification('x'));
    assert.deepEqual(await notes(denied.page), []);
    assert.equal(await denied.page.evaluate(() => window.__asked), 0);

    const none = await openAt('2026-03-04T12:00:00-05:00', { permission: null });
    await none.page.evaluate(() => { delete window.Notification; sendNotification('x', 'y'); });
    assert.deepEqual(none.errors, []);
  });
});

describe('the reminder schedule and its settings', () => {
  /** Registers a recording scheduler in the page. */
  const addScheduler = (page, answer = 'granted') => page.evaluate((a) => {
    window.__sch = { batches: [], asked: 0 };
    setNotificationScheduler({
      isAvailable: () => true,
      requestPermission: async () => { window.__sch.asked++; return a; },
      checkPermission: async () => 'granted',
      getPending: async () => [],
      cancel: async () => {},
      schedule: async (recs) => { window.__sch.batches.push(recs.map((r) => r.extra.group)); },
    });
  }, answer);

  test('on the desktop there is no scheduler: start-up and saves change nothing and fail nothing', async () => {
    const { page, errors } = await openAt('2026-03-04T12:00:00-05:00');
    await page.clock.runFor(3000);
    assert.equal(await page.evaluate(async () => window.rebuildNotificationSchedule()), 0);
    assert.deepEqual(errors, []);
  });

  test('ten saves within half a second cause a single rebuild', async () => {
    const { page } = await openAt('2026-03-04T12:00:00-05:00', { tasks: [task('a', 'Later', '18:00')] });
    await page.clock.runFor(3000);
    await addScheduler(page);
    for (let i = 0; i < 10; i++) {
      await page.evaluate(() => save());
      await page.clock.runFor(50);
    }
    await page.clock.runFor(849);
    assert.deepEqual(await page.evaluate(() => window.__sch.batches), []);
    await page.clock.runFor(100);
    await page.waitForFunction(() => window.__sch.batches.length > 0);
    const batches = await page.evaluate(() => window.__sch.batches);
    assert.equal(batches.length, 1);
    assert.deepEqual([...new Set(batches[0])], ['task', 'morning', 'motivation']);
  });

  test('the reminder switches show their rows; a refused permission switches the toggle back off', async () => {
    const { page } = await openAt('2026-03-04T12:00:00-05:00');
    await addScheduler(page, 'denied');
    await page.evaluate(() => window.openSettings());
    await page.waitForSelector('#cfg-task-reminders');
    const rows = () => page.evaluate(() => ({
      lead: !document.getElementById('cfg-row-notif-lead').hidden,
      kickoff: !document.getElementById('cfg-row-morning-time').hidden,
      morning: document.getElementById('cfg-notif-morning').checked,
    }));
    assert.deepEqual(await rows(), { lead: true, kickoff: true, morning: true });
    await page.evaluate(() => document.getElementById('cfg-task-reminders').click());
    assert.equal((await rows()).lead, false, 'switched off: no "Remind me" row, nothing asked');
    await page.evaluate(() => { const m = document.getElementById('cfg-notif-morning'); m.click(); m.click(); });
    await page.waitForFunction(() => window.__sch.asked === 1);
    await page.waitForFunction(() => !document.getElementById('cfg-notif-morning').checked);
    assert.deepEqual(await rows(), { lead: false, kickoff: false, morning: false });
  });
});

// Rebuilding the reminder schedule through a local notification scheduler: debounce, cancel and
// replace, permission, failures, and the settings toggles.
import { test, describe, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { installMemStore, stubGlobal } from './core-memstore.js';
import { S, save } from '../../www/core/state.js';
import { CFG, CFG_DEFAULTS } from '../../www/core/cfg.js';
import {
  scheduleNotifRebuild, rebuildNotificationSchedule, initNotificationsOnBoot, setNotificationScheduler,
  onTaskRemindersToggled, onMorningToggled, REBUILD_DEBOUNCE_MS,
} from '../../www/focus/reminders.js';

/** A scheduler that records what it is asked. */
function fakeScheduler({ permission = 'granted', answer = 'granted', pending = [], fail = null } = {}) {
  const log = { cancelled: [], scheduled: [], asked: 0 };
  const maybeFail = (step) => {
    if (fail === step) throw new Error(`${step} broke`);
  };
  return {
    log,
    isAvailable: () => true,
    requestPermission: async () => { log.asked++; return answer; },
    checkPermission: async () => { maybeFail('check'); return permission; },
    getPending: async () => pending.map((id) => ({ id })),
    cancel: async (ids) => { maybeFail('cancel'); log.cancelled.push(ids); },
    schedule: async (recs) => { maybeFail('schedule'); log.scheduled.push(recs); },
  };
}

const flush = () => new Promise((r) => setImmediate(r));
let undo = [];

beforeEach(() => {
  installMemStore();
  Object.assign(CFG, JSON.parse(JSON.stringify(CFG_DEFAULTS)));
  S.tasks = [];
  S.mode = 'planner';
  undo = [stubGlobal('scheduleNotifRebuild', scheduleNotifRebuild)];
});
afterEach(() => {
  for (const u of undo) u();
  setNotificationScheduler(null);
  mock.timers.reset();
  mock.restoreAll();
});

describe('rebuilding the schedule', () => {
  test('ten saves within half a second cause a single rebuild, 900 ms after the last', async () => {
    mock.timers.enable({ apis: ['setTimeout'] });
    const sch = fakeScheduler();
    setNotificationScheduler(sch);
    for (let i = 0; i < 10; i++) {
      save();
      mock.timers.tick(50);
    }
    mock.timers.tick(REBUILD_DEBOUNCE_MS - 51);
    await flush();
    assert.equal(sch.log.scheduled.length, 0, 'not before 900 ms of quiet');
    mock.timers.tick(1);
    for (let i = 0; i < 5; i++) await flush();
    assert.equal(sch.log.scheduled.length, 1);
  });

  test('everything pending is cancelled and the fresh schedule replaces it in one batch', async () => {
    const sch = fakeScheduler({ pending: [7, 2000000001] });
    setNotificationScheduler(sch);
    const soon = new Date(Date.now() + 3 * 3600_000);
    const ds = `${soon.getFullYear()}-${String(soon.getMonth() + 1).padStart(2, '0')}-${String(soon.getDate()).padStart(2, '0')}`;
    S.tasks = [{ id: 'x', title: 'Call', date: ds, startTime: `${String(soon.getHours()).padStart(2, '0')}:00` }];
    CFG.notifMorning = false;
    CFG.notifMotivation = false;
    const n = await rebuildNotificationSchedule();
    assert.deepEqual(sch.log.cancelled, [[7, 2000000001]]);
    assert.equal(sch.log.scheduled.length, 1);
    assert.equal(n, sch.log.scheduled[0].length);
    assert.ok(sch.log.scheduled[0].every((r) => r.extra.group === 'task'));
  });

  test('nothing happens without a scheduler, or without permission', async () => {
    assert.equal(await rebuildNotificationSchedule(), 0);
    const denied = fakeScheduler({ permission: 'denied', pending: [1] });
    setNotificationScheduler(denied);
    assert.equal(await rebuildNotificationSchedule(), 0);
    await initNotificationsOnBoot();
    assert.deepEqual(denied.log, { cancelled: [], scheduled: [], asked: 0 });
  });

  test('a scheduler failure is logged and ends the rebuild without throwing', async () => {
    const warn = mock.method(console, 'warn', () => {});
    for (const step of ['check', 'cancel', 'schedule']) {
      const sch = fakeScheduler({ fail: step, pending: [1] });
      setNotificationScheduler(sch);
      assert.equal(await rebuildNotificationSchedule(), 0, step);
    }
    assert.equal(warn.mock.callCount(), 3);
  });

  test('with nothing to schedule, the old schedule is cleared and nothing is added', async () => {
    const sch = fakeScheduler({ pending: [5] });
    setNotificationScheduler(sch);
    Object.assign(CFG, { taskReminders: false, notifMorning: false, notifMotivation: false });
    assert.equal(await rebuildNotificationSchedule(), 0);
    assert.deepEqual(sch.log.cancelled, [[5]]);
    assert.deepEqual(sch.log.scheduled, []);
  });
});

describe('settings toggles', () => {
  test('switching on asks the scheduler; a refusal switches the toggle back off', async () => {
    const refused = fakeScheduler({ answer: 'denied' });
    setNotificationScheduler(refused);
    const input = { checked: true };
    assert.equal(await onTaskRemindersToggled(true, input), false);
    assert.equal(input.checked, false);
    assert.equal(refused.log.asked, 1);

    const granted = fakeScheduler();
    setNotificationScheduler(granted);
    const on = { checked: true };
    assert.equal(await onMorningToggled(true, on), true);
    assert.equal(on.checked, true);
  });

  test('without a scheduler, or when switching off, nothing is asked', async () => {
    const input = { checked: true };
    assert.equal(await onTaskRemindersToggled(true, input), true);
    const sch = fakeScheduler({ answer: 'denied' });
    setNotificationScheduler(sch);
    assert.equal(await onMorningToggled(false, { checked: false }), false);
    assert.equal(sch.log.asked, 0);
  });
});

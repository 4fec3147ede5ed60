// The reminder schedule records and the in-page reminder window. Times are local; the file runs
// under two zones.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildNotificationSchedule, taskReminderRecords, taskNotifId, reminderTime, drawDistinct, dueReminders,
  kickoffTime, leadMinutes, MOTIVATION_LINES, MORNING_LINES, MORNING_ID_BASE, MOTIVATION_ID_BASE,
} from '../../www/focus/notif-schedule.js';

const at = (y, mo, d, h = 0, mi = 0, s = 0) => new Date(y, mo - 1, d, h, mi, s);
const NOW = at(2026, 3, 4, 9, 0);
const base = { taskReminders: true, notifTaskLead: 10, notifMorning: false, notifMotivation: false, timeFormat: '12h' };
const task = (o = {}) => ({ id: 't1', title: 'Write report', date: '2026-03-04', startTime: '10:00', ...o });
const only = (cfg, tasks = [], now = NOW, more = {}) => buildNotificationSchedule({ tasks, cfg: { ...base, ...cfg }, now, rand: () => 0, ...more });

describe('task reminders', () => {
  test('a scheduled task is reminded its lead before the start, with its hashed id', () => {
    const [r] = only({}, [task()]);
    assert.deepEqual(r, {
      id: taskNotifId('t1', '2026-03-04'),
      title: 'Write report',
      body: 'Starts in 10 min — 10:00am',
      schedule: { at: at(2026, 3, 4, 9, 50), allowWhileIdle: true },
      extra: { group: 'task', taskId: 't1', date: '2026-03-04' },
    });
  });

  test('the body names the lead, or "Starting now" with a lead of 0', () => {
    const cases = [
      [{ notifTaskLead: 0 }, 'Starting now — 10:00am', at(2026, 3, 4, 10, 0)],
      [{ notifTaskLead: 5 }, 'Starts in 5 min — 10:00am', at(2026, 3, 4, 9, 55)],
      [{ notifTaskLead: 30, timeFormat: '24h' }, 'Starts in 30 min — 10:00', at(2026, 3, 4, 9, 30)],
      [{ notifTaskLead: 90 }, 'Starts in 60 min — 10:00am', at(2026, 3, 4, 9, 0, 0)],
      [{ notifTaskLead: undefined }, 'Starts in 10 min — 10:00am', at(2026, 3, 4, 9, 50)],
      [{ notifTaskLead: -4 }, 'Starting now — 10:00am', at(2026, 3, 4, 10, 0)],
    ];
    for (const [cfg, body, when] of cases) {
      const recs = only(cfg, [task()], at(2026, 3, 4, 8, 0));
      assert.equal(recs[0]?.body, body, JSON.stringify(cfg));
      assert.deepEqual(recs[0].schedule.at, when);
    }
  });

  test('start times read 12-hour as "9:05am" and 24-hour as "HH:MM"', () => {
    const cases = [['09:05', '12h', '9:05am'], ['00:30', '12h', '12:30am'], ['12:00', '12h', '12:00pm'], ['13:45', '12h', '1:45pm'],
      ['09:05', '24h', '09:05'], ['9:05', '24h', '09:05'], ['23:59', '24h', '23:59']];
    for (const [t, f, want] of cases) assert.equal(reminderTime(t, f), want);
  });

  test('a fire time within 30 s, in the past, or more than 14 days ahead is not scheduled', () => {
    const now = at(2026, 3, 4, 9, 49, 30);
    assert.equal(only({}, [task()], now).length, 0, 'exactly 30 s ahead');
    assert.equal(only({}, [task()], at(2026, 3, 4, 9, 49, 29)).length, 1, '31 s ahead');
    assert.equal(only({}, [task({ date: '2026-03-03' })]).length, 0, 'yesterday');
    assert.equal(only({}, [task({ date: '2026-03-19' })]).length, 0, '15 days ahead');
    // April: no clock change within the two weeks in either zone.
    const april = at(2026, 4, 8, 9, 0);
    assert.equal(only({}, [task({ date: '2026-04-22', startTime: '09:10' })], april).length, 1, 'exactly 14 days ahead');
    assert.equal(only({}, [task({ date: '2026-04-22', startTime: '09:11' })], april).length, 0, 'a minute beyond 14 days');
  });

  test('a task 15 days ahead gets its reminder once it comes within 14 days', () => {
    const t = task({ date: '2026-03-19' });
    assert.equal(only({}, [t], at(2026, 3, 4, 9, 0)).length, 0);
    assert.equal(only({}, [t], at(2026, 3, 5, 8, 0)).length, 0);
    assert.equal(only({}, [t], at(2026, 3, 5, 12, 0)).length, 1);
  });

  test('deleted, completed, done-on-their-date, unscheduled and malformed tasks get none', () => {
    const skipped = [
      task({ _deleted: true }), task({ completed: true }),
      task({ rec: { type: 'daily' }, completedDates: ['2026-03-04'] }),
      task({ startTime: '' }), task({ startTime: null }), task({ date: null }),
      task({ date: '2026-02-30' }), task({ date: '04/03/2026' }), task({ startTime: '25:00' }), task({ startTime: '10:75' }),
      task({ startTime: 'soon' }), null, 'x',
    ];
    for (const t of skipped) assert.deepEqual(taskReminderRecords([t], base, NOW), [], JSON.stringify(t));
    assert.equal(taskReminderRecords([task({ rec: { type: 'daily' }, completedDates: ['2026-03-03'] })], base, NOW).length, 1);
  });

  test('an untitled task reads "Task starting soon"; only its own date is considered', () => {
    const [r] = only({}, [task({ title: '', rec: { type: 'daily' } })]);
    assert.equal(r.title, 'Task starting soon');
    assert.equal(only({}, [task({ title: '', rec: { type: 'daily' } })]).length, 1);
  });

  test('reminders are off with taskReminders false', () => {
    assert.equal(only({ taskReminders: false }, [task()]).length, 0);
  });
});

describe('ids', () => {
  test('task ids hash "task_<id>_<date>" from 5381 by h × 33 + c in signed 32 bits', () => {
    // Computed by hand for the short text "task_a_b".
    let h = 5381;
    for (const c of 'task_a_b') h = (h * 33 + c.charCodeAt(0)) | 0;
    assert.equal(taskNotifId('a', 'b'), (Math.abs(h) % 1e9) + 1);
    const ids = ['x', 'task-with-a-long-id-0123456789', '_k2j3h4g51700000000000'].map((id) => taskNotifId(id, '2026-03-04'));
    for (const id of ids) assert.ok(Number.isInteger(id) && id >= 1 && id <= 1e9, String(id));
    assert.notEqual(taskNotifId('a', '2026-03-04'), taskNotifId('a', '2026-03-05'));
  });
});

describe('morning kickoff and motivation', () => {
  const daily = (cfg, now, more) => buildNotificationSchedule({ tasks: [], cfg: { ...base, ...cfg }, now, rand: () => 0, ...more });

  test('kickoff 07:30 at 07:45: six mornings, days 1 to 6, fixed ids', () => {
    const recs = daily({ notifMorning: true, notifMorningTime: '07:30' }, at(2026, 3, 4, 7, 45));
    assert.equal(recs.length, 6);
    assert.deepEqual(recs.map((r) => r.id), [1, 2, 3, 4, 5, 6].map((i) => MORNING_ID_BASE + i));
    assert.deepEqual(recs.map((r) => r.schedule.at), [5, 6, 7, 8, 9, 10].map((d) => at(2026, 3, d, 7, 30)));
    assert.ok(recs.every((r) => r.extra.group === 'morning' && r.schedule.allowWhileIdle === true));
  });

  test('kickoff 00:15 is scheduled at 00:15, and 07:30 before 07:30 seven times', () => {
    const recs = daily({ notifMorning: true, notifMorningTime: '00:15' }, at(2026, 3, 4, 0, 5));
    assert.equal(recs.length, 7);
    assert.deepEqual(recs[0].schedule.at, at(2026, 3, 4, 0, 15));
    assert.equal(daily({ notifMorning: true, notifMorningTime: '07:30' }, at(2026, 3, 4, 6, 0)).length, 7);
  });

  test('kickoff time parts out of range are clamped, unreadable ones read 8 and 0', () => {
    const cases = [['07:30', 7, 30], ['00:15', 0, 15], ['xx:yy', 8, 0], ['', 8, 0], [undefined, 8, 0], ['30:99', 23, 59], ['9', 9, 0]];
    for (const [v, h, m] of cases) assert.deepEqual(kickoffTime({ notifMorningTime: v }), { h, m }, String(v));
    assert.equal(leadMinutes({ notifTaskLead: 0 }), 0);
    assert.equal(leadMinutes({ notifTaskLead: 'x' }), 10);
  });

  test('mornings take seven distinct entries of the personality pool, titled "Kelto" when untitled', () => {
    const pool = [{ title: 'A', body: 'a' }, { title: '', body: 'b' }, { title: 'C', body: 'c' }];
    const recs = daily({ notifMorning: true }, at(2026, 3, 4, 6, 0), { morningPool: pool });
    assert.deepEqual(recs.map((r) => [r.title, r.body]), [['A', 'a'], ['Kelto', 'b'], ['C', 'c'], ['A', 'a'], ['Kelto', 'b'], ['C', 'c'], ['A', 'a']]);
    const fallback = daily({ notifMorning: true }, at(2026, 3, 4, 6, 0));
    assert.deepEqual(new Set(fallback.map((r) => r.body)), new Set(MORNING_LINES.map((e) => e.body)));
  });

  test('motivation at 15:00 in the personality’s voice, or the built-in lines for an unknown one', () => {
    const recs = daily({ notifMotivation: true }, at(2026, 3, 4, 15, 0), { generalPool: ['go', 'on'], persName: 'Pip' });
    assert.equal(recs.length, 6);
    assert.deepEqual(recs.map((r) => r.id), [1, 2, 3, 4, 5, 6].map((i) => MOTIVATION_ID_BASE + i));
    assert.deepEqual(recs[0].schedule.at, at(2026, 3, 5, 15, 0));
    assert.deepEqual(recs.map((r) => r.body), ['on', 'go', 'on', 'go', 'on', 'go']);
    assert.ok(recs.every((r) => r.title === 'Pip' && r.extra.group === 'motivation'));
    const fallback = daily({ notifMotivation: true }, at(2026, 3, 4, 9, 0));
    assert.ok(MOTIVATION_LINES.length >= fallback.length, 'enough lines for a week without a repeat');
    assert.equal(new Set(MOTIVATION_LINES).size, MOTIVATION_LINES.length, 'no line twice');
    assert.equal(new Set(fallback.map((r) => r.body)).size, 7);
    assert.ok(fallback.every((r) => r.title === 'Kelto' && MOTIVATION_LINES.includes(r.body)));
  });

  test('the defaults schedule both daily kinds; false switches each off', () => {
    const all = buildNotificationSchedule({ tasks: [], cfg: {}, now: at(2026, 3, 4, 6, 0) });
    assert.equal(all.filter((r) => r.extra.group === 'morning').length, 7);
    assert.equal(all.filter((r) => r.extra.group === 'motivation').length, 7);
    assert.equal(buildNotificationSchedule({ tasks: [], cfg: { notifMorning: false, notifMotivation: false }, now: NOW }).length, 0);
  });
});

describe('drawing distinct entries', () => {
  test('takes uniformly at random without repeats, then cycles a short pool from its start', () => {
    assert.deepEqual(drawDistinct(['a', 'b', 'c', 'd'], 3, () => 0), ['a', 'b', 'c']);
    assert.deepEqual(drawDistinct(['a', 'b', 'c', 'd'], 3, () => 0.99), ['d', 'c', 'b']);
    assert.deepEqual(drawDistinct(['a', 'b'], 5, () => 0.99), ['b', 'a', 'a', 'b', 'a']);
    assert.deepEqual(drawDistinct([], 3), []);
  });
});

describe('the in-page reminder window', () => {
  const t10 = { id: 'a', title: 'Standup', startTime: '10:00' };
  const notDone = () => false;
  test('a task is due when it starts in more than 0 and at most 5 minutes', () => {
    const cases = [
      [at(2026, 3, 4, 9, 54), null], [at(2026, 3, 4, 9, 54, 59), null], [at(2026, 3, 4, 9, 55), 5],
      [at(2026, 3, 4, 9, 56), 4], [at(2026, 3, 4, 9, 57), 3], [at(2026, 3, 4, 9, 59, 59), 1 / 60],
      [at(2026, 3, 4, 10, 0), null], [at(2026, 3, 4, 10, 1), null],
    ];
    for (const [now, minutes] of cases) {
      const due = dueReminders([t10], now, notDone);
      if (minutes === null) assert.deepEqual(due, [], now.toTimeString());
      else assert.ok(Math.abs(due[0].minutes - minutes) < 1e-9, now.toTimeString());
    }
  });

  test('done, unscheduled and malformed tasks are never due', () => {
    const now = at(2026, 3, 4, 9, 56);
    assert.deepEqual(dueReminders([t10], now, () => true), []);
    assert.deepEqual(dueReminders([{ ...t10, startTime: '' }, { ...t10, startTime: '99:00' }, null], now, notDone), []);
  });
});

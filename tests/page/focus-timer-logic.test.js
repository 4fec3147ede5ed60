// The timer rules shared by the sidebar timer and focus mode, and the particle field's rules.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  MODES, breakAfter, sessionDoneText, clockText, clockSlots, litPomoDots, pomoRingOffset, POMO_RING_C,
  focusRingOffset, focusDots, firstFocusSecs, nextFocusSession, pickFocusTask, firstOpenTaskOn, pomoDurations,
} from '../../www/focus/timer-logic.js';
import {
  newParticle, seedParticles, particleOpacity, stepParticles, accentRgb, PARTICLE_MAX,
} from '../../www/focus/particles.js';

const cfg = (o = {}) => ({ pomo: { work: 25, short: 5, long: 15 }, longBreakEvery: 4, ...o });

describe('session kinds and what follows a focus session', () => {
  test('the three kinds carry their labels', () => {
    assert.deepEqual(Object.fromEntries(Object.entries(MODES).map(([k, m]) => [k, m.label])),
      { work: 'Focus', short: 'Short Break', long: 'Long Break' });
  });

  test('a long break follows every longBreakEvery-th focus session', () => {
    const cases = [
      [1, 4, 'short'], [3, 4, 'short'], [4, 4, 'long'], [5, 4, 'short'], [8, 4, 'long'],
      [1, 1, 'long'], [2, 1, 'long'], [2, 2, 'long'], [3, 2, 'short'],
      [4, undefined, 'long'], [4, 0, 'long'], [4, 'x', 'long'], [3, undefined, 'short'],
    ];
    for (const [count, every, want] of cases) assert.equal(breakAfter(count, every), want, `${count}/${every}`);
  });

  test('the session toast counts pomodoros and names the break', () => {
    assert.equal(sessionDoneText(1, 'short', 'Nice.'), '🍅 1 pomodoro — short break. Nice.');
    assert.equal(sessionDoneText(4, 'long', 'Rest.'), '🍅 4 pomodoros — long break. Rest.');
    assert.equal(sessionDoneText(2, 'short', ''), '🍅 2 pomodoros — short break.');
  });

  test('timer lengths are the settings in seconds, defaults for what is unset', () => {
    assert.deepEqual(pomoDurations(cfg()), { work: 1500, short: 300, long: 900 });
    assert.deepEqual(pomoDurations({ pomo: { work: 50 } }), { work: 3000, short: 300, long: 900 });
  });
});

describe('sidebar display', () => {
  test('time is minutes and seconds, zero-padded, with every minute digit from 100 on', () => {
    const cases = [[1500, '25:00'], [59, '00:59'], [0, '00:00'], [-3, '00:00'], [605, '10:05'], [7200, '120:00']];
    for (const [secs, want] of cases) assert.equal(clockText(secs), want);
    assert.deepEqual(clockSlots(7200), { min: ['1', '2', '0'], sec: ['0', '0'] });
    assert.deepEqual(clockSlots(65), { min: ['0', '1'], sec: ['0', '5'] });
  });

  test('the ring empties as the session runs out', () => {
    assert.equal(pomoRingOffset(1500, 1500), 0);
    assert.ok(Math.abs(pomoRingOffset(750, 1500) - POMO_RING_C / 2) < 1e-9);
    assert.ok(Math.abs(pomoRingOffset(0, 1500) - 326.73) < 0.01);
  });

  test('four dots: the fifth session lights one again, the sixth two', () => {
    const cases = [[0, 0], [1, 1], [3, 3], [4, 4], [5, 1], [6, 2], [8, 4], [9, 1]];
    for (const [sessions, lit] of cases) assert.equal(litPomoDots(sessions), lit, `${sessions} sessions`);
  });
});

describe('focus-mode sessions', () => {
  test('the first session lasts the task duration, else the focus length', () => {
    assert.equal(firstFocusSecs({ duration: 90 }, cfg()), 5400);
    assert.equal(firstFocusSecs({}, cfg()), 1500);
    assert.equal(firstFocusSecs({ duration: null }, cfg({ pomo: { work: 40 } })), 2400);
    assert.equal(firstFocusSecs({}, {}), 1500);
  });

  test('after a 90-minute task: a short break, then a focus session of the configured length', () => {
    const a = nextFocusSession('work', 0, cfg());
    assert.deepEqual(a, { kind: 'short', count: 1, secs: 300 });
    const b = nextFocusSession(a.kind, a.count, cfg());
    assert.deepEqual(b, { kind: 'work', count: 1, secs: 1500 });
  });

  test('with longBreakEvery 1 every focus session is followed by a long break', () => {
    let s = { kind: 'work', count: 0 };
    const kinds = [];
    for (let i = 0; i < 6; i++) {
      s = nextFocusSession(s.kind, s.count, cfg({ longBreakEvery: 1 }));
      kinds.push(s.kind);
    }
    assert.deepEqual(kinds, ['long', 'work', 'long', 'work', 'long', 'work']);
  });

  test('the ring fills from empty to full over a 10-minute break, written with two decimals', () => {
    const cases = [[600, '929.91'], [450, '697.43'], [150, '232.48'], [0, '0.00'], [-5, '0.00'], [700, '929.91']];
    for (const [left, want] of cases) assert.equal(focusRingOffset(600, left), want, `${left}s left`);
  });

  test('focus dots: longBreakEvery dots, count mod every filled', () => {
    assert.deepEqual(focusDots(0, 4), [false, false, false, false]);
    assert.deepEqual(focusDots(5, 4), [true, false, false, false]);
    assert.deepEqual(focusDots(2, 3), [true, true, false]);
    assert.deepEqual(focusDots(3, undefined), [true, true, true, false]);
  });
});

describe('which task focus mode binds to', () => {
  const D = '2026-03-04';
  const done = (t, d) => (t.rec ? (t.completedDates || []).includes(d) : !!t.completed);
  const T = (id, o = {}) => ({ id, title: id, date: D, ...o });

  test('first hit wins: the id, then a scheduled open task of the shown date, then any open one', () => {
    const tasks = [
      T('other-day', { date: '2026-03-05', startTime: '09:00' }),
      T('queue'),
      T('done-timed', { startTime: '08:00', completed: true }),
      T('deleted-timed', { startTime: '08:30', _deleted: true }),
      T('rec-done', { startTime: '09:00', rec: { type: 'daily' }, completedDates: [D] }),
      T('timed', { startTime: '10:00' }),
    ];
    const cases = [
      ['other-day', 'other-day'],
      ['deleted-timed', 'timed'],
      ['missing', 'timed'],
      [undefined, 'timed'],
      ['', 'timed'],
    ];
    for (const [id, want] of cases) assert.equal(pickFocusTask(tasks, id, D, done)?.id, want, String(id));
    assert.equal(pickFocusTask(tasks.filter((t) => t.id !== 'timed'), null, D, done)?.id, 'queue');
  });

  test('a shown day whose tasks are all done gives no task', () => {
    const tasks = [T('a', { completed: true }), T('b', { startTime: '09:00', completed: true })];
    assert.equal(pickFocusTask(tasks, null, D, done), null);
    assert.equal(pickFocusTask([], null, D, done), null);
  });

  test('the Focus buttons take today’s first task neither completed nor deleted', () => {
    const tasks = [T('x', { completed: true }), T('y', { _deleted: true }), T('z'), T('w')];
    assert.equal(firstOpenTaskOn(tasks, D)?.id, 'z');
    assert.equal(firstOpenTaskOn(tasks.slice(0, 2), D), null);
  });
});

describe('particle field', () => {
  /** A random source that repeats a fixed sequence. */
  const seq = (...v) => {
    let i = 0;
    return () => v[i++ % v.length];
  };

  test('a new particle starts just below the bottom edge and rises', () => {
    const lo = newParticle(800, 600, () => 0);
    assert.deepEqual(lo, { x: 0, y: 610, vx: -0.125, vy: -0.18, r: 1.5, peak: 0.12, life: 0, maxLife: 260, glow: 10 });
    const hi = newParticle(800, 600, () => 0.999999);
    assert.ok(hi.x < 800 && hi.y < 650 && hi.vy > -0.53 && hi.r < 4 && hi.peak < 0.3 && hi.maxLife < 460 && hi.glow < 24);
  });

  test('the starting field holds twelve particles part-way through their lives', () => {
    const list = seedParticles(800, 600, seq(0.5));
    assert.equal(list.length, 12);
    for (const p of list) {
      assert.equal(p.life, 0.5 * p.maxLife * 0.6);
      assert.equal(p.y, 600 + 10 + 20 - 0.5 * 600 * 0.8);
    }
  });

  test('opacity rises over the first 20 %, holds, and falls over the last 30 %', () => {
    const p = { peak: 0.2, maxLife: 100, life: 0 };
    const cases = [[0, 0], [10, 0.1], [20, 0.2], [50, 0.2], [70, 0.2], [85, 0.1], [100, 0]];
    for (const [life, want] of cases) assert.ok(Math.abs(particleOpacity({ ...p, life }) - want) < 1e-9, `life ${life}`);
  });

  test('a particle is added every tenth frame while fewer than 40 exist', () => {
    const list = [];
    for (let f = 1; f <= 9; f++) stepParticles(list, f, 800, 600, () => 0.5);
    assert.equal(list.length, 0);
    stepParticles(list, 10, 800, 600, () => 0.5);
    assert.equal(list.length, 1);
    const full = Array.from({ length: PARTICLE_MAX }, () => ({ ...newParticle(800, 600, () => 0.5), maxLife: 1e9 }));
    stepParticles(full, 20, 800, 600, () => 0.5);
    assert.equal(full.length, PARTICLE_MAX);
  });

  test('each frame ages, moves and drifts a particle; the spent and the risen are removed', () => {
    const p = { x: 10, y: 100, vx: 0.1, vy: -0.5, r: 2, peak: 0.2, life: 5, maxLife: 300, glow: 10 };
    const list = [p];
    stepParticles(list, 1, 800, 600, () => 1);
    assert.equal(p.life, 6);
    assert.equal(p.x, 10.1);
    assert.equal(p.y, 99.5);
    assert.ok(Math.abs(p.vx - (0.1 + 0.5 * 0.015)) < 1e-12);
    const spent = { ...p, life: 299 };
    const risen = { ...p, y: -19.6 };
    const kept = { ...p };
    const l2 = [spent, risen, kept];
    stepParticles(l2, 1, 800, 600, () => 0.5);
    assert.deepEqual(l2, [kept]);
  });

  test('the accent colour is read in hex, short forms expanded, with a fallback', () => {
    const cases = [['#54964a', '84,150,74'], [' #abc ', '170,187,204'], ['', '110,143,102'], ['rgb(1,2,3)', '110,143,102'], [undefined, '110,143,102']];
    for (const [v, want] of cases) assert.equal(accentRgb(v), want, String(v));
  });
});

import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installMemStore, stubGlobal } from './core-memstore.js';
import { S, DEFAULT_TAGS, APP_VERSION, load, save, mk } from '../../www/core/state.js';
import { CFG, CFG_DEFAULTS, loadCFG, saveCFG } from '../../www/core/cfg.js';
import { pushUndo, popUndo, MAX_UNDO, _clearUndo } from '../../www/core/undo.js';
import { setApplyingRemote } from '../../www/core/sync-flags.js';
import { H_START, H_END, getHPx, setHPx, ZOOM_LEVELS } from '../../www/core/timeline.js';
import { KEY } from '../../www/core/storage-keys.js';
import * as store from '../../www/core/storage.js';

let ls;
let stubs = [];
const stub = (name, fn) => stubs.push(stubGlobal(name, fn));
/** Records calls of other subsystems' functions by name. */
const recorder = (...names) => {
  const calls = [];
  for (const n of names) stub(n, (...args) => { calls.push([n, ...args]); });
  return calls;
};

beforeEach(() => {
  ls = installMemStore();
  S.tasks = [];
  S.tags = [];
  S.notes.folders = [];
  S.notes.pages = [];
  S.mode = 'planner';
  _clearUndo();
  setApplyingRemote(false);
});
afterEach(() => {
  stubs.reverse().forEach((u) => u());
  stubs = [];
});

const taskFx = (over = {}) => ({ id: 't1', title: 'Write', date: '2026-03-04', startTime: '09:00', duration: 30, ...over });

describe('load', () => {
  test('with empty storage: no tasks, the five default tags, an empty notebook, nothing written', () => {
    load();
    assert.deepEqual(S.tasks, []);
    assert.deepEqual(S.tags.map((t) => [t.id, t.name, t.color]), [
      ['tg-work', 'Work', '#2e4d7a'], ['tg-personal', 'Personal', '#4d6b47'], ['tg-health', 'Health', '#7a5c2a'],
      ['tg-urgent', 'Urgent', '#7a3232'], ['tg-creative', 'Creative', '#2a6070'],
    ]);
    assert.deepEqual(S.notes, { folders: [], pages: [] });
    assert.deepEqual(ls.dump(), {});
  });
  test('the default tags are copies: editing one leaves the table alone', () => {
    load();
    S.tags[0].name = 'Job';
    assert.equal(DEFAULT_TAGS[0].name, 'Work');
  });
  const docs = [
    ['a document without tags loads the default tags', { tasks: [taskFx()] }, 5, 1],
    ['a document with an empty tags array keeps no tags', { tasks: [], tags: [] }, 0, 0],
    ['a document with its own tags keeps them', { tags: [{ id: 'x', name: 'X', color: '#123456' }] }, 1, 0],
  ];
  for (const [name, doc, tagCount, taskCount] of docs) {
    test(name, () => {
      ls.setItem(KEY.v2, JSON.stringify(doc));
      load();
      assert.equal(S.tags.length, tagCount);
      assert.equal(S.tasks.length, taskCount);
    });
  }
  test('notes are taken when present, missing arrays as empty', () => {
    ls.setItem(KEY.v2, JSON.stringify({ tasks: [], notes: { pages: [{ id: 'p' }] } }));
    load();
    assert.deepEqual(S.notes, { folders: [], pages: [{ id: 'p' }] });
  });
  for (const bad of ['{"tasks":[', 'null', '42', '"text"', '{"tasks":"none"}']) {
    test(`unreadable state ${bad} starts empty and is kept aside, also across the next save`, () => {
      ls.setItem(KEY.v2, bad);
      load();
      assert.deepEqual(S.tasks, []);
      assert.equal(S.tags.length, 5);
      assert.equal(ls.getItem(KEY.v2), bad, 'nothing written back at load');
      assert.equal(ls.getItem(KEY.v2Unreadable), bad);
      S.tasks.push(taskFx());
      save();
      assert.equal(ls.getItem(KEY.v2Unreadable), bad);
      assert.equal(JSON.parse(ls.getItem(KEY.v2)).tasks.length, 1);
    });
  }
  test('a later read of the same unreadable text does not rewrite the copy', () => {
    ls.setItem(KEY.v2, '{oops');
    load();
    let writes = 0;
    const set = ls.setItem;
    ls.setItem = (k, v) => { if (k === KEY.v2Unreadable) writes++; set(k, v); };
    load();
    assert.equal(writes, 0);
  });
  test('when the copy cannot be written at load, the next save writes it first', () => {
    ls.setItem(KEY.v2, '{oops');
    ls.failWrites = true;
    load();
    assert.equal(ls.getItem(KEY.v2Unreadable), null);
    ls.failWrites = false;
    save();
    assert.equal(ls.getItem(KEY.v2Unreadable), '{oops');
  });
});

describe('save', () => {
  test('writes tasks, tags and notes as JSON without indentation and stamps the edit time', () => {
    S.tasks = [taskFx()];
    S.tags = [{ id: 'x', name: 'X', color: '#123456' }];
    const before = Date.now();
    save();
    const raw = ls.getItem(KEY.v2);
    assert.ok(!raw.includes('\n'));
    assert.deepEqual(JSON.parse(raw), { tasks: S.tasks, tags: S.tags, notes: { folders: [], pages: [] } });
    const stamp = Number(ls.getItem(KEY.lastModified));
    assert.ok(stamp >= before && stamp <= Date.now());
  });
  test('while remote data is applied: written, not stamped, not uploaded', () => {
    ls.setItem(KEY.lastModified, '111');
    stub('_fbUser', { uid: 'u' });
    const calls = recorder('syncToCloud', 'scheduleNotifRebuild');
    setApplyingRemote(true);
    S.tasks = [taskFx()];
    save({ immediate: true });
    assert.equal(ls.getItem(KEY.lastModified), '111');
    assert.equal(JSON.parse(ls.getItem(KEY.v2)).tasks.length, 1);
    assert.deepEqual(calls, [['scheduleNotifRebuild']]);
  });
  for (const failing of [true, KEY.v2]) test(`a failing write (${failing === true ? 'every key' : 'the state document only'}) loses nothing in memory, throws nothing and leaves the edit time`, () => {
    ls.setItem(KEY.lastModified, '111');
    ls.failWrites = failing;
    S.tasks = [taskFx()];
    const calls = recorder('scheduleNotifRebuild');
    assert.doesNotThrow(() => save());
    assert.equal(S.tasks.length, 1);
    assert.equal(ls.getItem(KEY.lastModified), '111');
    assert.deepEqual(calls, [['scheduleNotifRebuild']], 'the follow-ups still run');
    ls.failWrites = false;
    save();
    assert.equal(JSON.parse(ls.getItem(KEY.v2)).tasks.length, 1, 'the next save retries');
  });
  const uploads = [
    ['signed in: delayed upload', { uid: 'u' }, undefined, [['syncToCloud'], ['scheduleNotifRebuild']]],
    ['signed in, immediate: upload at once', { uid: 'u' }, { immediate: true }, [['syncToCloud', true], ['scheduleNotifRebuild']]],
    ['signed out: no upload', null, { immediate: true }, [['scheduleNotifRebuild']]],
  ];
  for (const [name, user, opts, want] of uploads) {
    test(`follow-ups in order when ${name}`, () => {
      stub('_fbUser', user);
      const calls = recorder('syncToCloud', 'scheduleNotifRebuild', 'markPlannerDirty');
      save(opts);
      assert.deepEqual(calls, want);
    });
  }
  test('outside planner mode the planner is marked for a full re-render first', () => {
    S.mode = 'notes';
    const calls = recorder('markPlannerDirty', 'scheduleNotifRebuild');
    save();
    assert.deepEqual(calls, [['markPlannerDirty'], ['scheduleNotifRebuild']]);
  });
  test('a failing follow-up does not escape save', () => {
    stub('_fbUser', { uid: 'u' });
    stub('syncToCloud', () => { throw new Error('offline'); });
    const calls = recorder('scheduleNotifRebuild');
    assert.doesNotThrow(() => save());
    assert.deepEqual(calls, [['scheduleNotifRebuild']]);
  });
});

describe('undo', () => {
  test('of 31 changes only the last 30 can be undone', () => {
    assert.equal(MAX_UNDO, 30);
    const calls = recorder('render', 'toast');
    for (let i = 1; i <= 31; i++) {
      pushUndo();
      S.tasks = [...S.tasks, taskFx({ id: `t${i}` })];
      save();
    }
    const shown = (tasks) => tasks.filter((t) => !t._deleted).length;
    for (let i = 30; i >= 1; i--) {
      assert.equal(popUndo(), true);
      assert.equal(shown(S.tasks), i);
    }
    assert.equal(popUndo(), false);
    assert.equal(shown(S.tasks), 1, 'the last pop changed nothing');
    assert.equal(shown(JSON.parse(ls.getItem(KEY.v2)).tasks), 1, 'each undo saved');
    assert.deepEqual(calls.slice(0, 2), [['render'], ['toast', '↶ Undo', 'info']]);
    assert.equal(calls.length, 60);
  });
  test('a snapshot is a deep copy', () => {
    S.tasks = [taskFx({ subtasks: [{ id: 's', text: 'a', done: false }] })];
    pushUndo();
    S.tasks[0].subtasks[0].done = true;
    popUndo();
    assert.equal(S.tasks[0].subtasks[0].done, false);
  });
  test('with nothing to undo, nothing changes and nothing is shown', () => {
    const calls = recorder('render', 'toast');
    S.tasks = [taskFx()];
    assert.equal(popUndo(), false);
    assert.equal(S.tasks.length, 1);
    assert.deepEqual(calls, []);
    assert.equal(ls.getItem(KEY.v2), null);
  });
});

describe('settings', () => {
  test('with nothing stored: every default, the timeline hours of the defaults, theme, font and grain applied', () => {
    const calls = recorder('applyTheme', 'applyFont', 'applyGrain');
    loadCFG();
    assert.deepEqual(CFG, JSON.parse(JSON.stringify(CFG_DEFAULTS)));
    assert.deepEqual([H_START, H_END], [CFG_DEFAULTS.dayStart, CFG_DEFAULTS.dayEnd]);
    assert.ok(H_START < H_END);
    assert.deepEqual(calls, [['applyTheme', 'kelt'], ['applyFont', 'instrument'], ['applyGrain', 0]]);
  });
  test('stored values replace defaults, false and 0 included; pomo merges field by field; unknown keys are ignored', () => {
    ls.setItem(KEY.cfg, JSON.stringify({
      confetti: false, grainOpacity: 0, notifTaskLead: 0, notifMorning: false, notifMorningTime: '07:15',
      dayStart: 0, dayEnd: 24, pomo: { work: 50, extra: 1 }, workDays: [0, 6], bogus: 1,
    }));
    loadCFG();
    assert.equal(CFG.confetti, false);
    assert.equal(CFG.notifTaskLead, 0);
    assert.equal(CFG.notifMorning, false);
    assert.equal(CFG.notifMorningTime, '07:15');
    assert.deepEqual(CFG.pomo, { work: 50, short: 5, long: 15 });
    assert.deepEqual(CFG.workDays, [0, 6]);
    assert.ok(!('bogus' in CFG));
    assert.deepEqual([H_START, H_END], [0, 24]);
  });
  test('empty themeId and startView keep their defaults', () => {
    ls.setItem(KEY.cfg, JSON.stringify({ themeId: '', startView: '', fontId: 'orbitron' }));
    loadCFG();
    assert.equal(CFG.themeId, 'kelt');
    assert.equal(CFG.startView, 'week');
    assert.equal(CFG.fontId, 'orbitron');
  });
  test('a stored day end at or before the start still gives the timeline one hour', () => {
    ls.setItem(KEY.cfg, JSON.stringify({ dayStart: 10, dayEnd: 8 }));
    loadCFG();
    assert.deepEqual([H_START, H_END], [10, 11]);
  });
  test('unreadable settings leave the defaults', () => {
    ls.setItem(KEY.cfg, '{nope');
    loadCFG();
    assert.deepEqual(CFG, JSON.parse(JSON.stringify(CFG_DEFAULTS)));
  });
  test('every field survives saveCFG and loadCFG', () => {
    loadCFG();
    const changed = {
      themeId: 'forest', fontId: 'orbitron', startView: 'day', timeFormat: '24h', dayStart: 7, dayEnd: 22,
      defaultDuration: 45, autoBreak: true, longBreakEvery: 3, confetti: false, sounds: false, notifications: true,
      taskReminders: false, notifTaskLead: 30, notifMorning: false, notifMorningTime: '07:30', notifMotivation: false,
      ambient: 'rain', pomo: { work: 50, short: 10, long: 20 }, lightMode: true, grainOpacity: 40, cardStyle: 'ghost',
      personality: 'khaos', workStart: 8, workEnd: 18, workDays: [1, 3, 5],
    };
    assert.deepEqual(Object.keys(changed).sort(), Object.keys(CFG_DEFAULTS).sort(), 'the case covers every field');
    Object.assign(CFG, structuredClone(changed));
    saveCFG();
    Object.assign(CFG, structuredClone(CFG_DEFAULTS));
    loadCFG();
    assert.deepEqual(CFG, changed);
    assert.deepEqual([H_START, H_END], [7, 22]);
  });
  test('saveCFG uploads when signed in and asks for a reminder rebuild; a failed write is swallowed', () => {
    stub('_fbUser', { uid: 'u' });
    const calls = recorder('syncToCloud', 'scheduleNotifRebuild');
    ls.failWrites = true;
    assert.doesNotThrow(() => saveCFG());
    assert.deepEqual(calls, [['syncToCloud'], ['scheduleNotifRebuild']]);
    assert.equal(ls.getItem(KEY.lastModified), null, 'settings never stamp the edit time');
  });
});

describe('tables and records', () => {
  test('mk makes a task with a fresh id and the given fields', () => {
    const t = mk('Read', 'ch. 2', '2026-03-04', '10:00', 45, ['tg-work'], { type: 'none' });
    assert.match(t.id, /^_/);
    assert.notEqual(mk('x').id, t.id);
    assert.deepEqual({ ...t, id: 0, createdAt: 0, updatedAt: 0 }, {
      id: 0, title: 'Read', desc: 'ch. 2', date: '2026-03-04', startTime: '10:00', duration: 45, tags: ['tg-work'],
      rec: { type: 'none' }, completed: false, actualMinutes: null, createdAt: 0, updatedAt: 0,
    });
    assert.equal(t.createdAt, t.updatedAt);
    assert.match(t.createdAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });
  test('version, zoom levels and timeline defaults', () => {
    assert.equal(APP_VERSION, 'v2.9.57');
    // Compact, normal, expanded: rising steps, and the page starts between the two ends.
    assert.ok(Object.isFrozen(ZOOM_LEVELS));
    assert.ok(ZOOM_LEVELS.length >= 3);
    ZOOM_LEVELS.forEach((px, i) => assert.ok(px > (i ? ZOOM_LEVELS[i - 1] : 0), `step ${i}: ${px}`));
    const start = getHPx();
    assert.ok(ZOOM_LEVELS.includes(start) && start !== ZOOM_LEVELS[0] && start !== ZOOM_LEVELS.at(-1), String(start));
    const top = ZOOM_LEVELS.at(-1);
    setHPx(top);
    assert.equal(getHPx(), top);
    setHPx(start);
  });
  test('every storage key begins with kelt_ and no two share a name', () => {
    const names = Object.values(KEY);
    assert.ok(names.every((k) => k.startsWith('kelt_')));
    assert.equal(new Set(names).size, names.length);
  });
  test('the storage helper swallows failures and lists the application keys', () => {
    ls.setItem('kelt_a', '1');
    ls.setItem('other', '2');
    assert.deepEqual(store.keys(), ['kelt_a']);
    assert.deepEqual(store.getJSON('kelt_a'), 1);
    assert.equal(store.getJSON('missing', 'fb'), 'fb');
    ls.failWrites = true;
    assert.equal(store.set('kelt_a', 'x'), false);
    assert.equal(store.setJSON('kelt_b', { a: 1 }), false);
    ls.failWrites = false;
    assert.equal(store.setJSON('kelt_b', { a: 1 }), true);
    assert.equal(store.get('kelt_b'), '{"a":1}');
    assert.equal(store.remove('kelt_b'), true);
    delete globalThis.localStorage;
    assert.equal(store.get('kelt_a'), null);
    assert.equal(store.set('kelt_a', '1'), false);
    assert.deepEqual(store.keys(), []);
  });
});

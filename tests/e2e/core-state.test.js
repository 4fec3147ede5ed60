// Planner state, settings and persistence in the browser, through the page's global names.
/* global S, CFG, CFG_DEFAULTS, H_START, H_END, H_PX, ZOOM_LEVELS, APP_VERSION, load, save, loadCFG, saveCFG, mk, pushUndo, popUndo */
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { ZOOM_LEVELS as ZOOM } from '../../www/core/timeline.js';

const b = useBrowser({ sources: true });

/**
 * Waits for the core names, then loads settings and state as the boot does (again, when the boot
 * already did: both only read storage, so a second run gives the same state).
 */
async function ready(page) {
  await page.waitForFunction(() => typeof globalThis.loadCFG === 'function' && typeof globalThis.load === 'function');
  await page.evaluate(() => { loadCFG(); load(); });
}

const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

describe('state in the page', () => {
  test('first start with empty storage: no tasks, the five default tags, an empty notebook, default settings', async () => {
    const { page, errors } = await b.open();
    await ready(page);
    const got = await page.evaluate(() => ({
      tasks: S.tasks.length,
      tags: S.tags.map((t) => t.name),
      notes: S.notes,
      cfgIsDefault: JSON.stringify(CFG) === JSON.stringify(CFG_DEFAULTS),
      h: [H_START, H_END, H_PX],
      defaultHours: [CFG_DEFAULTS.dayStart, CFG_DEFAULTS.dayEnd],
      zoom: ZOOM_LEVELS,
      version: APP_VERSION,
      v2: localStorage.getItem('kelt_v2'),
    }));
    assert.equal(got.tasks, 0);
    assert.deepEqual(got.tags, ['Work', 'Personal', 'Health', 'Urgent', 'Creative']);
    assert.deepEqual(got.notes, { folders: [], pages: [] });
    assert.ok(got.cfgIsDefault);
    assert.deepEqual(got.h.slice(0, 2), got.defaultHours, 'the timeline spans the default hours');
    assert.deepEqual(got.zoom, [...ZOOM], 'the page names the module\'s zoom levels');
    assert.ok(ZOOM.includes(got.h[2]) && got.h[2] !== ZOOM[0] && got.h[2] !== ZOOM.at(-1), `starts between the ends: ${got.h[2]}`);
    assert.equal(got.version, 'v2.9.57');
    assert.deepEqual(errors, []);
  });

  const docs = [
    ['a stored document without tags gets the default tags', { tasks: [{ id: 'a', title: 'A' }] }, 5],
    ['a stored document with an empty tags array keeps no tags', { tasks: [{ id: 'a', title: 'A' }], tags: [] }, 0],
  ];
  for (const [name, doc, tagCount] of docs) {
    test(name, async () => {
      const { page } = await b.open({ storage: { kelt_v2: JSON.stringify(doc) } });
      await ready(page);
      assert.deepEqual(await page.evaluate(() => [S.tasks.length, S.tags.length]), [1, tagCount]);
    });
  }

  test('thirty-one task changes: the last thirty undo, the thirty-first undo does nothing', async () => {
    const { page, errors } = await b.open();
    await ready(page);
    const got = await page.evaluate(() => {
      const toasts = [];
      const real = globalThis.toast;
      globalThis.toast = (...a) => { toasts.push(a); return typeof real === 'function' ? real(...a) : undefined; };
      for (let i = 1; i <= 31; i++) {
        pushUndo();
        S.tasks.push(mk(`Task ${i}`, '', '2026-03-04', null, 30, [], undefined));
        save();
      }
      const results = [];
      for (let i = 0; i < 31; i++) results.push(popUndo());
      globalThis.toast = real;
      // An undone addition stays behind marked deleted (so no synced device brings it back).
      const shown = (tasks) => tasks.filter((t) => !t._deleted);
      return { results, left: shown(S.tasks).map((t) => t.title), stored: shown(JSON.parse(localStorage.getItem('kelt_v2')).tasks).length, toasts };
    });
    assert.deepEqual(got.results, [...Array(30).fill(true), false]);
    assert.deepEqual(got.left, ['Task 1']);
    assert.equal(got.stored, 1);
    assert.equal(got.toasts.length, 30);
    assert.deepEqual(got.toasts[0], ['↶ Undo', 'info']);
    assert.deepEqual(errors, []);
  });

  test('every settings field survives a reload; false and 0 are kept, pomo merges, unknown keys are ignored', async () => {
    const { page } = await b.open();
    await ready(page);
    const changed = {
      themeId: 'forest', fontId: 'orbitron', startView: 'month', timeFormat: '24h', dayStart: 0, dayEnd: 20,
      defaultDuration: 50, autoBreak: true, longBreakEvery: 2, confetti: false, sounds: false, notifications: true,
      taskReminders: false, notifTaskLead: 0, notifMorning: false, notifMorningTime: '06:45', notifMotivation: false,
      ambient: 'cafe', pomo: { work: 45, short: 10, long: 30 }, lightMode: true, grainOpacity: 0, cardStyle: 'e3',
      personality: 'atlas', workStart: 7, workEnd: 15, workDays: [0, 6],
    };
    const keysMatch = await page.evaluate((c) => {
      Object.assign(CFG, structuredClone(c));
      saveCFG();
      return JSON.stringify(Object.keys(c).sort()) === JSON.stringify(Object.keys(CFG_DEFAULTS).sort());
    }, changed);
    assert.ok(keysMatch, 'the case covers every settings field');
    await page.reload();
    await ready(page);
    assert.deepEqual(await page.evaluate(() => ({ cfg: CFG, h: [H_START, H_END] })), { cfg: changed, h: [0, 20] });

    // A partial pomo and keys the table does not list.
    await page.evaluate(() => localStorage.setItem('kelt_cfg', JSON.stringify({ pomo: { short: 7 }, bogus: true, sounds: false })));
    await page.reload();
    await ready(page);
    const got = await page.evaluate(() => ({ pomo: CFG.pomo, bogus: 'bogus' in CFG, sounds: CFG.sounds, lead: CFG.notifTaskLead }));
    assert.deepEqual(got, { pomo: { work: 25, short: 7, long: 15 }, bogus: false, sounds: false, lead: 10 });
  });

  test('an unreadable kelt_v2 starts with defaults in memory and its text is kept after the next save', async () => {
    const bad = '{"tasks":[{"id":"a","title":"Half a docu';
    const { page, errors, logs } = await b.open({ storage: { kelt_v2: bad } });
    await ready(page);
    const got = await page.evaluate(() => {
      const before = [S.tasks.length, S.tags.length, S.notes.pages.length];
      S.tasks.push(mk('New', '', null, null, 25, [], undefined));
      save();
      return { before, v2: JSON.parse(localStorage.getItem('kelt_v2')).tasks.length, backup: localStorage.getItem('kelt_v2_unreadable') };
    });
    assert.deepEqual(got.before, [0, 5, 0]);
    assert.equal(got.v2, 1);
    assert.equal(got.backup, bad);
    assert.ok(logs.some((l) => l.startsWith('warning: [State]') && l.includes('kelt_v2_unreadable')));
    assert.deepEqual(errors, []);
  });

  test('a storage that refuses writes loses nothing in memory, says so once and leaves kelt_last_modified', async () => {
    const { page, errors } = await b.open({ storage: { kelt_last_modified: '1700000000000' } });
    await ready(page);
    const got = await page.evaluate(() => {
      const toasts = [];
      const real = globalThis.toast;
      globalThis.toast = (...a) => toasts.push(a);
      const setItem = Storage.prototype.setItem;
      // Full for the state and settings documents; small values would still fit.
      Storage.prototype.setItem = function (k, v) {
        if (k === 'kelt_v2' || k === 'kelt_cfg') throw new DOMException('full', 'QuotaExceededError');
        return setItem.call(this, k, v);
      };
      let threw = false;
      try {
        pushUndo();
        S.tasks.push(mk('Kept', '', '2026-03-04', '10:00', 30, [], undefined));
        save({ immediate: true });
        CFG.sounds = false;
        saveCFG();
      } catch {
        threw = true;
      }
      Storage.prototype.setItem = setItem;
      globalThis.toast = real;
      return { threw, toasts, titles: S.tasks.map((t) => t.title), sounds: CFG.sounds, v2: localStorage.getItem('kelt_v2') };
    });
    assert.deepEqual(got, {
      threw: false, toasts: [["Couldn't save your changes — the disk may be full or read-only", 'err']], titles: ['Kept'], sounds: false, v2: null,
    });
    assert.equal(await stored(page, 'kelt_last_modified'), '1700000000000');
    assert.deepEqual(errors, []);
    // The next save, once storage works again, writes everything.
    await page.evaluate(() => save());
    assert.equal(JSON.parse(await stored(page, 'kelt_v2')).tasks[0].title, 'Kept');
  });

  test('a save while remote data is applied writes the state but leaves kelt_last_modified', async () => {
    const { page } = await b.open({ storage: { kelt_last_modified: '1700000000000' } });
    await ready(page);
    await page.evaluate(() => {
      globalThis._applyingRemote = true;
      S.tasks.push(mk('From the cloud', '', null, null, 25, [], undefined));
      save();
      globalThis._applyingRemote = false;
    });
    assert.equal(await stored(page, 'kelt_last_modified'), '1700000000000');
    assert.equal(JSON.parse(await stored(page, 'kelt_v2')).tasks.length, 1);
    await page.evaluate(() => save());
    assert.notEqual(await stored(page, 'kelt_last_modified'), '1700000000000', 'an ordinary save stamps again');
  });

  test('the timeline globals are live in both directions', async () => {
    const { page } = await b.open();
    await ready(page);
    const got = await page.evaluate(async () => {
      const tl = await import('/core/timeline.js');
      globalThis.H_PX = 96;
      const fromGlobal = tl.H_PX;
      tl.setHPx(48);
      const fromModule = globalThis.H_PX;
      CFG.dayStart = 8;
      CFG.dayEnd = 20;
      saveCFG();
      return { fromGlobal, fromModule, h: [H_START, H_END, tl.H_START] };
    });
    assert.deepEqual(got, { fromGlobal: 96, fromModule: 48, h: [8, 20, 8] });
  });
});

// Cloud sync rules: the uploaded document, the item and folder merges, the clean-up of deleted
// records, the two whole-state merges, the first synchronisation's choice and change stamps that
// never go backwards. Nothing here reads the local time zone; every clock is passed in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  LOCAL_NEWER_MS, SOFT_DELETE_KEEP_MS, _mergeById, aheadOfCloud, changedIds, _mergeFolders, _pruneSoftDeleted, cloudStampMs, firstSyncMerge,
  firstSyncPlan, hasUnsyncedChanges, isStaleRemote, localStampMs, mergeRemote, stampAfter, userDocData, withoutUndefined,
} from '../../www/account/sync-logic.js';

const NOW = Date.parse('2026-03-05T12:00:00.000Z');
const iso = (ms) => new Date(ms).toISOString();
const T1 = '2026-03-01T08:00:00.000Z';
const T2 = '2026-03-02T08:00:00.000Z';
const T3 = '2026-03-03T08:00:00.000Z';

/** A record tagged with the side it came from, so a result reads as "id:side". */
const rec = (id, side, stamps = {}, extra = {}) => ({ id, side, ...stamps, ...extra });
const L = (id, updatedAt, extra) => rec(id, 'L', updatedAt ? { updatedAt } : {}, extra);
const C = (id, updatedAt, extra) => rec(id, 'C', updatedAt ? { updatedAt } : {}, extra);
const show = (arr) => arr.map((r) => `${r.id ?? '-'}:${r.side}`).join(' ');

/** A state as the page holds it. */
const state = (o = {}) => ({
  tasks: [], tags: [], notes: { folders: [], pages: [] }, ratings: {}, streak: { lastDate: '', count: 0 }, cfg: {}, ...o,
});

function findUndefined(v, path = '$') {
  if (v === undefined) return path;
  if (v && typeof v === 'object') {
    for (const [k, x] of Object.entries(v)) {
      const p = findUndefined(x, `${path}.${k}`);
      if (p) return p;
    }
  }
  return null;
}

test('the uploaded document carries the eight fields, with nothing undefined at any depth', () => {
  const marker = new (class ServerTime {})();
  const task = { id: 't1', title: 'Write', date: null, rec: undefined, subtasks: [{ id: 's', text: 'a', done: undefined }], tags: ['tg-work', undefined] };
  const local = state({
    tasks: [task, undefined],
    tags: [{ id: 'tg-work', name: 'Work', color: '#2e4d7a', emoji: undefined }],
    notes: { folders: [{ id: 'f', name: 'F', color: '#5c8054' }], pages: [{ id: 'p', title: '', folderId: null, color: undefined }] },
    ratings: { '2026-03-01': 4 },
    streak: { lastDate: '2026-03-01', count: 3 },
    cfg: { themeId: 'kelt', pomo: { work: 25, short: 5, long: undefined } },
    email: 'a@b.c',
  });
  const before = JSON.stringify(local);
  const doc = userDocData(local, marker);
  assert.deepEqual(Object.keys(doc).sort(), ['cfg', 'email', 'notes', 'ratings', 'streak', 'tags', 'tasks', 'updatedAt']);
  assert.equal(findUndefined(doc), null);
  assert.equal(doc.updatedAt, marker, 'the server-time marker is passed through as it is');
  assert.deepEqual(doc.tasks, [{ id: 't1', title: 'Write', date: null, subtasks: [{ id: 's', text: 'a' }], tags: ['tg-work'] }]);
  assert.deepEqual(doc.notes, { folders: [{ id: 'f', name: 'F', color: '#5c8054' }], pages: [{ id: 'p', title: '', folderId: null }] });
  assert.deepEqual(doc.cfg, { themeId: 'kelt', pomo: { work: 25, short: 5 } });
  assert.equal(doc.email, 'a@b.c');
  assert.equal(JSON.stringify(local), before, 'the local state is not changed');
  assert.notEqual(doc.tasks[0], task, 'the document does not share records with the state');
});

test('absent ratings, streak, e-mail and arrays get their neutral values or are left out', () => {
  const cases = [
    [{ ratings: null, streak: null, email: null }, { ratings: {}, streak: { lastDate: '', count: 0 }, email: undefined }],
    [{ ratings: undefined, streak: [], email: '' }, { ratings: {}, streak: { lastDate: '', count: 0 }, email: undefined }],
    [{ ratings: { '2026-03-01': 2 }, streak: { lastDate: 'x', count: 1 }, email: 'e@x' }, { ratings: { '2026-03-01': 2 }, streak: { lastDate: 'x', count: 1 }, email: 'e@x' }],
  ];
  for (const [over, want] of cases) {
    const doc = userDocData(state(over), 1);
    assert.deepEqual([doc.ratings, doc.streak, doc.email], [want.ratings, want.streak, want.email], JSON.stringify(over));
    assert.equal('email' in doc, want.email !== undefined);
  }
  const bare = userDocData({ cfg: {} }, 1);
  assert.deepEqual([bare.tasks, bare.tags, bare.notes], [[], [], { folders: [], pages: [] }]);
  assert.deepEqual(withoutUndefined([1, undefined, { a: undefined, b: [undefined, null] }]), [1, { b: [null] }]);
});

test('the item merge: later stamp wins, equal stamps give the cloud, a missing stamp the preferred side', () => {
  const cases = [
    ['local later', [L('a', T2)], [C('a', T1)], 'cloud', 'a:L'],
    ['cloud later', [L('a', T1)], [C('a', T2)], 'cloud', 'a:C'],
    ['equal stamps', [L('a', T2)], [C('a', T2)], 'cloud', 'a:C'],
    ['equal stamps, local preferred', [L('a', T2)], [C('a', T2)], 'local', 'a:C'],
    ['createdAt stands in', [rec('a', 'L', { createdAt: T3 })], [C('a', T2)], 'cloud', 'a:L'],
    ['empty updatedAt falls back', [rec('a', 'L', { updatedAt: '', createdAt: T1 })], [C('a', T2)], 'cloud', 'a:C'],
    ['local unstamped', [L('a')], [C('a', T2)], 'cloud', 'a:C'],
    ['local unstamped, local preferred', [L('a')], [C('a', T2)], 'local', 'a:L'],
    ['cloud unstamped', [L('a', T1)], [C('a')], 'cloud', 'a:C'],
    ['cloud unstamped, local preferred', [L('a', T1)], [C('a')], 'local', 'a:L'],
    ['neither stamped, default', [L('a')], [C('a')], undefined, 'a:C'],
    ['a newer deletion stays', [L('a', T3, { _deleted: true })], [C('a', T2)], 'cloud', 'a:L'],
    ['a newer edit beats an old deletion', [L('a', T1, { _deleted: true })], [C('a', T2)], 'cloud', 'a:C'],
    ['one side only', [L('a', T1)], [C('b', T1)], 'cloud', 'a:L b:C'],
    ['duplicates: the later of a side counts',
      [rec('a', 'L1', { updatedAt: T1 }), rec('a', 'L2', { updatedAt: T3 })], [rec('a', 'C1', { updatedAt: T2 }), C('x')], 'cloud', 'a:L2 x:C'],
    ['duplicates in the cloud', [L('x')], [rec('b', 'C1', { updatedAt: T1 }), rec('b', 'C2', { updatedAt: T1 })], 'cloud', 'x:L b:C2'],
    ['records without id are dropped',
      [rec(undefined, 'L'), L('a', T1), null], [rec('', 'C'), rec(null, 'C'), C('b', T1), 'junk'], 'cloud', 'a:L b:C'],
    ['order: local first, then cloud-only', [L('c'), L('a'), L('b')], [C('d'), C('b'), C('e'), C('a')], 'local', 'c:L a:L b:L d:C e:C'],
  ];
  for (const [what, local, cloud, prefer, want] of cases) assert.equal(show(_mergeById(local, cloud, prefer)), want, what);
});

test('when one side is empty or missing the other is taken as it is', () => {
  const local = [L('a'), rec(undefined, 'L'), L('a', T1)];
  const cases = [
    [local, [], local],
    [local, undefined, local],
    [[], local, local],
    [null, local, local],
    [undefined, null, []],
  ];
  for (const [l, c, want] of cases) {
    const got = _mergeById(l, c, 'cloud');
    assert.deepEqual(got, want);
    assert.notEqual(got, want, 'a new array');
  }
});

test('folders: union by id with the cloud copy of a shared folder, local ones first', () => {
  const cases = [
    [[L('f1'), L('f2')], [], 'f1:L f2:L'],
    [undefined, [C('f1')], 'f1:C'],
    [[L('f1'), L('f2'), L('f3')], [C('f4'), C('f2')], 'f1:L f2:C f3:L f4:C'],
    // stamps do not count for folders: the cloud copy replaces the local one regardless
    [[L('f1', T3)], [C('f1', T1)], 'f1:C'],
    [[rec(undefined, 'L'), L('f1')], [C('f1'), rec('', 'C')], 'f1:C'],
  ];
  for (const [local, cloud, want] of cases) assert.equal(show(_mergeFolders(local, cloud)), want, JSON.stringify([local, cloud]));
});

test('a soft-deleted task or page goes once its deletion is more than seven days old', () => {
  const week = SOFT_DELETE_KEEP_MS;
  assert.equal(week, 604_800_000);
  const cases = [
    ['deleted exactly seven days ago', { _deleted: true, updatedAt: iso(NOW - week) }, true],
    ['deleted seven days and 1 ms ago', { _deleted: true, updatedAt: iso(NOW - week - 1) }, false],
    ['deleted a minute ago', { _deleted: true, updatedAt: iso(NOW - 60_000) }, true],
    ['deleted with a stamp in the future', { _deleted: true, updatedAt: iso(NOW + week * 2) }, true],
    ['deleted without a stamp', { _deleted: true }, false],
    ['deleted with an unreadable stamp', { _deleted: true, updatedAt: 'yesterday' }, false],
    ['deleted, only createdAt', { _deleted: true, createdAt: iso(NOW) }, false],
    ['live and ancient', { updatedAt: '2001-01-01T00:00:00.000Z' }, true],
    ['marked false', { _deleted: false }, true],
  ];
  for (const [what, fields, kept] of cases) {
    const s = state({ tasks: [{ id: 't', ...fields }], notes: { folders: [{ id: 'f' }], pages: [{ id: 'p', ...fields }] }, cfg: { x: 1 } });
    const out = _pruneSoftDeleted(s, NOW);
    assert.deepEqual([out.tasks.length, out.notes.pages.length], kept ? [1, 1] : [0, 0], what);
    assert.deepEqual([out.notes.folders, out.cfg], [[{ id: 'f' }], { x: 1 }], `${what}: the rest is kept`);
    assert.equal(s.tasks.length, 1, `${what}: the input is not changed`);
  }
});

test('a remote document merges tasks and pages item by item and replaces tags, ratings and streak', () => {
  const local = state({
    tasks: [L('a', T2), L('b'), L('old', iso(NOW - SOFT_DELETE_KEEP_MS - 1), { _deleted: true })],
    tags: [{ id: 'tg-mine', side: 'L' }],
    notes: { folders: [L('f1')], pages: [L('p1', T1), L('p2', T3, { _deleted: true })] },
    ratings: { '2026-03-01': 5 },
    streak: { lastDate: '2026-03-01', count: 4 },
    cfg: { themeId: 'kelt', localOnly: true, pomo: { work: 25, short: 5, long: 15 } },
  });
  const d = {
    tasks: [C('b', T1), C('a', T1), C('c', T1)],
    tags: [{ id: 'tg-work', side: 'C' }],
    notes: { folders: [C('f2')], pages: [C('p1', T2), C('p2', T2)] },
    ratings: { '2026-03-02': 2 },
    streak: { lastDate: '2026-03-02', count: 1 },
    cfg: { themeId: 'dusk', pomo: { work: 50, short: 10, long: 20 } },
  };
  const out = mergeRemote(local, d, NOW);
  assert.equal(show(out.tasks), 'a:L b:C c:C', 'an unstamped local copy gives way to the cloud; a week-old deletion is gone');
  assert.equal(show(out.tags), 'tg-work:C');
  assert.equal(show(out.notes.folders), 'f1:L f2:C');
  assert.equal(show(out.notes.pages), 'p1:C p2:L', 'the page deleted here after the cloud copy stays deleted');
  assert.deepEqual([out.ratings, out.streak], [d.ratings, d.streak]);
  assert.deepEqual(out.cfg, { themeId: 'dusk', localOnly: true, pomo: { work: 50, short: 10, long: 20 } });

  const sparse = mergeRemote(local, { tasks: [] }, NOW);
  assert.equal(show(sparse.tasks), 'a:L b:L', 'an empty cloud list keeps the local one');
  assert.deepEqual([sparse.tags, sparse.notes.folders, sparse.ratings, sparse.streak, sparse.cfg],
    [local.tags, local.notes.folders, local.ratings, local.streak, local.cfg], 'absent fields leave local values');
});

test('a newer device signing in keeps what other devices added, and the deletions of both', () => {
  const local = state({
    tasks: [L('a', T3), L('mine', T3), L('nostamp'), L('gone-here', T3, { _deleted: true })],
    tags: [{ id: 'tg-work', side: 'L' }, { id: 'tg-mine', side: 'L' }],
    notes: { folders: [L('f1')], pages: [L('p1'), L('p-del', T3, { _deleted: true })] },
    ratings: { '2026-03-01': 5, '2026-03-02': 3 },
    streak: { lastDate: '2026-03-02', count: 2 },
    cfg: { themeId: 'kelt' },
  });
  const d = {
    tasks: [C('a', T1), C('theirs', T2), C('nostamp', T2), C('gone-here', T1), C('gone-there', T2, { _deleted: true }),
      C('pruned', iso(NOW - SOFT_DELETE_KEEP_MS - 1), { _deleted: true })],
    tags: [{ id: 'tg-theirs', side: 'C' }, { id: 'tg-work', side: 'C' }],
    notes: { folders: [C('f1'), C('f2')], pages: [C('p1', T2), C('p-del', T2), C('p-theirs', T1)] },
    ratings: { '2026-03-02': 1, '2026-02-28': 4 },
    streak: { lastDate: '2026-03-02', count: 9 },
    cfg: { themeId: 'dusk' },
  };
  assert.equal(firstSyncPlan({ doc: d, tasks: local.tasks, pages: local.notes.pages, localMs: NOW, cloudMs: NOW - LOCAL_NEWER_MS - 1 }), 'local');
  const before = JSON.stringify([local, d]);
  const out = firstSyncMerge(local, d, NOW);
  assert.equal(show(out.tasks), 'a:L mine:L nostamp:L gone-here:L theirs:C gone-there:C');
  assert.equal(out.tasks.find((t) => t.id === 'gone-here')._deleted, true);
  assert.equal(show(out.tags), 'tg-work:C tg-mine:L tg-theirs:C');
  assert.equal(show(out.notes.folders), 'f1:C f2:C');
  assert.equal(show(out.notes.pages), 'p1:L p-del:L p-theirs:C');
  assert.deepEqual(out.ratings, { '2026-03-01': 5, '2026-03-02': 3, '2026-02-28': 4 });
  assert.deepEqual([out.streak, out.cfg], [local.streak, local.cfg]);
  assert.equal(JSON.stringify([local, d]), before, 'neither input is changed');
  // What goes up is the merged state, so the other device's task is still in the cloud.
  assert.ok(userDocData(out, 0).tasks.some((t) => t.id === 'theirs'));
});

test('a deleted page stays deleted after a device that still held it uploads first', () => {
  const page = { id: 'p', title: 'Plan', createdAt: T1, updatedAt: T1 };
  let deviceA = state({ notes: { folders: [], pages: [{ ...page, _deleted: true, updatedAt: stampAfter(T1, Date.parse(T2)) }] } });
  let deviceB = state({ notes: { folders: [], pages: [{ ...page }] } });
  let cloud = userDocData(deviceB, T2); // B uploads before it has seen the deletion
  deviceA = mergeRemote(deviceA, cloud, Date.parse(T3));
  assert.equal(deviceA.notes.pages[0]._deleted, true, 'A keeps its deletion');
  cloud = userDocData(deviceA, T3); // A's next upload
  deviceB = mergeRemote(deviceB, cloud, Date.parse(T3));
  assert.equal(deviceB.notes.pages[0]._deleted, true, 'B takes the deletion');
  assert.equal(_pruneSoftDeleted(deviceB, Date.parse(T2) + SOFT_DELETE_KEEP_MS + 2).notes.pages.length, 0, 'and drops it a week later');
});

test('the first synchronisation uploads, takes local data over the cloud, or merges the cloud', () => {
  const t = [{ id: 't' }];
  const cases = [
    ['no document yet', { doc: null, tasks: t, pages: [], localMs: 0, cloudMs: 0 }, 'create'],
    ['local newer by more than 1 s', { doc: {}, tasks: t, pages: [], localMs: 5001, cloudMs: 4000 }, 'local'],
    ['local newer by exactly 1 s', { doc: {}, tasks: t, pages: [], localMs: 5000, cloudMs: 4000 }, 'cloud'],
    ['only pages, newer', { doc: {}, tasks: [], pages: t, localMs: 9000, cloudMs: 0 }, 'local'],
    ['a fresh install with a late stamp', { doc: {}, tasks: [], pages: [], localMs: NOW, cloudMs: 0 }, 'cloud'],
    ['cloud newer', { doc: {}, tasks: t, pages: t, localMs: 1000, cloudMs: 9000 }, 'cloud'],
  ];
  for (const [what, o, want] of cases) assert.equal(firstSyncPlan(o), want, what);
});

test('stamps are read from the store, local text and dates; a stale remote version is ignored', () => {
  const cases = [
    [{ toMillis: () => 1234 }, 1234],
    [{ seconds: 2, nanoseconds: 5_000_000 }, 2005],
    [new Date(T1), Date.parse(T1)],
    [T1, Date.parse(T1)],
    [77, 77],
    [null, 0],
    [undefined, 0],
    ['soon', 0],
  ];
  for (const [v, want] of cases) assert.equal(cloudStampMs(v), want, String(v));
  assert.deepEqual(['1700000000000', '', null, 'x', '-5'].map(localStampMs), [1_700_000_000_000, 0, 0, 0, 0]);
  assert.deepEqual([[5, 6], [6, 6], [7, 6], [0, 6]].map(([c, l]) => isStaleRemote(c, l)), [true, false, false, false]);
});

test('a change stamps the later of now and the record’s stamp plus 1 ms', () => {
  const cases = [
    ['clock ahead of the record', T1, Date.parse(T2), T2],
    ['clock behind the record', T3, Date.parse(T1), '2026-03-03T08:00:00.001Z'],
    ['clock equal to the record', T2, Date.parse(T2), '2026-03-02T08:00:00.001Z'],
    ['no stamp yet', undefined, Date.parse(T2), T2],
    ['unreadable stamp', 'garbage', Date.parse(T2), T2],
  ];
  for (const [what, prev, now, want] of cases) {
    const got = stampAfter(prev, now);
    assert.equal(got, want, what);
    if (prev === T1 || prev === T2 || prev === T3) assert.ok(got > prev, `${what}: sorts after the record`);
  }
  // An edit on a slow clock after a newer cloud copy arrived wins the next merge.
  const seen = C('a', T3);
  const edited = L('a', stampAfter(seen.updatedAt, Date.parse(T1)));
  assert.equal(show(_mergeById([edited], [seen], 'cloud')), 'a:L');
});

test('changes wait for the cloud while an upload is pending or the last change is newer than it', () => {
  const cases = [
    [{ changedAt: 0, uploadedAt: 0, pending: false }, false],
    [{ changedAt: 5, uploadedAt: 5, pending: false }, false],
    [{ changedAt: 6, uploadedAt: 5, pending: false }, true],
    [{ changedAt: 4, uploadedAt: 5, pending: true }, true],
    [{ changedAt: 4, uploadedAt: 5, pending: false }, false],
  ];
  for (const [o, want] of cases) assert.equal(hasUnsyncedChanges(o), want, JSON.stringify(o));
});

test('what a merge brought in, and whether the cloud is behind this device', () => {
  const a = L('a', T1);
  const b = L('b', T1);
  const echo = { ...b }; // the cloud's copy of this device's own upload
  const newer = C('a', T2);
  const extra = C('x', T1);
  // [local, merged, ids brought in]
  const cases = [
    [[a, b], [a, b], []],
    [[a, b], [a, echo], []],
    [[a, b], [newer, echo, extra], ['a', 'x']],
    [[], [extra], ['x']],
  ];
  for (const [local, merged, want] of cases) assert.deepEqual(changedIds(local, merged), want);

  const cloud = [newer, extra];
  assert.equal(aheadOfCloud(cloud.slice(), cloud), false, 'the very records of the cloud');
  assert.equal(aheadOfCloud([newer, extra, b], cloud), true, 'a local-only record');
  assert.equal(aheadOfCloud([a, extra], cloud), true, 'a local copy won');
  assert.equal(aheadOfCloud([], null), false);
});

// The three-way merge of cloud sync: each item on each side read against the device's base, the
// stamps and deletion marks of tags, folders, ratings and settings, the streak's own rule, and the
// pruning of marks by the cloud's clock. Every clock is passed in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  MARK_KEEP_MS, afterUpload, canonical, fingerprints, merge3, mergeRemoteVersion, observeLocal, pruneMarks, sideOf, sideOfDoc,
  stateOf, uploadVersion,
} from '../../www/account/sync-merge.js';

const T0 = '2026-03-01T08:00:00.000Z';
const T1 = '2026-03-02T08:00:00.000Z';
const T2 = '2026-03-03T08:00:00.000Z';
const NOW = Date.parse('2026-03-05T12:00:00.000Z');
const DAY = 86_400_000;

const task = (id, title, updatedAt = T0, extra = {}) => ({ id, title, createdAt: T0, updatedAt, ...extra });
const st = (o = {}) => ({ tasks: [], tags: [], notes: { folders: [], pages: [] }, ratings: {}, cfg: {}, streak: null, ...o });
const titles = (s) => s.tasks.filter((t) => !t._deleted).map((t) => `${t.id}:${t.title}`).join(' ');

test('each task read against the base: added, edited or removed on either side', () => {
  const b = task('x', 'base');
  const edL = task('x', 'local', T1);
  const edC = task('x', 'cloud', T2);
  const delL = task('x', 'base', T1, { _deleted: true });
  const delC = task('x', 'base', T2, { _deleted: true });
  const dragged = { ...b, startTime: '11:00' }; // moved without a new stamp
  // [what, in the base?, local copy, cloud copy, result]
  const cases = [
    ['unchanged on both', true, b, b, 'x:base'],
    ['edited here only', true, edL, b, 'x:local'],
    ['edited there only', true, b, edC, 'x:cloud'],
    ['edited on both: the later stamp', true, edL, edC, 'x:cloud'],
    ['edited on both: the later stamp, local', true, { ...edC, title: 'local', updatedAt: '2026-03-04T00:00:00.000Z' }, edC, 'x:local'],
    ['edited on both with equal stamps: the cloud', true, { ...edC, title: 'local' }, edC, 'x:cloud'],
    ['moved here without a stamp, untouched there', true, dragged, b, 'x:base'],
    ['unchanged here, missing from the cloud: deleted elsewhere', true, b, undefined, ''],
    ['edited here, missing from the cloud: kept', true, edL, undefined, 'x:local'],
    ['new here', false, b, undefined, 'x:base'],
    ['new there', false, undefined, edC, 'x:cloud'],
    ['pruned here, unchanged there', true, undefined, b, ''],
    ['deleted here, untouched there', true, delL, b, ''],
    ['deleted there, untouched here', true, b, delC, ''],
    ['deleted here, edited there later', true, delL, edC, 'x:cloud'],
    ['edited here later than the deletion there', true, { ...edL, updatedAt: '2026-03-04T00:00:00.000Z' }, delC, 'x:local'],
    ['no base: the later stamp', false, edL, edC, 'x:cloud'],
  ];
  for (const [what, inBase, l, c, want] of cases) {
    const base = fingerprints(sideOf(st({ tasks: inBase ? [b] : [] })));
    const out = stateOf(merge3(base, sideOf(st({ tasks: l ? [l] : [] })), sideOf(st({ tasks: c ? [c] : [] }))));
    assert.equal(titles(out), want, what);
    if (what.startsWith('moved')) assert.equal(out.tasks[0].startTime, '11:00', 'the move stays');
  }
});

test('tags, folders, ratings and settings merge per id and field with their own stamps and marks', () => {
  const tag = (id, name) => ({ id, name, color: '#2e4d7a' });
  const baseState = st({ tags: [tag('a', 'A'), tag('b', 'B')], notes: { folders: [{ id: 'f', name: 'F' }], pages: [] },
    ratings: { '2026-03-01': 3 }, cfg: { theme: 'kelt', dayStart: 6, sound: true } });
  const base = fingerprints(sideOf(baseState));
  // here: tag c created, folder f deleted, theme changed; there: tag d created, tag b renamed,
  // a rating added, dayStart changed
  const meta0 = observeLocal(null, baseState, NOW - DAY);
  const here = st({ ...baseState, tags: [...baseState.tags, tag('c', 'C')], notes: { folders: [], pages: [] }, cfg: { ...baseState.cfg, theme: 'dusk' } });
  const meta = observeLocal(meta0, here, NOW);
  assert.deepEqual(Object.keys(meta.marks.folders), ['f'], 'the deleted folder leaves a mark');
  assert.deepEqual(Object.keys(meta.stamps.cfg), ['theme'], 'only the changed field is stamped');
  const there = { ...baseState, tags: [tag('a', 'A'), tag('b', 'B2'), tag('d', 'D')], ratings: { '2026-03-01': 3, '2026-03-02': 5 },
    cfg: { ...baseState.cfg, dayStart: 8 }, sync: { stamps: { tags: { b: T1, d: T1 }, cfg: { dayStart: T1 } } } };
  const out = mergeRemoteVersion({ base, local: here, meta, doc: there });
  assert.deepEqual(out.state.tags.map((t) => `${t.id}:${t.name}`), ['a:A', 'b:B2', 'c:C', 'd:D']);
  assert.deepEqual(out.state.notes.folders, [], 'the folder stays deleted');
  assert.deepEqual(out.state.ratings, { '2026-03-01': 3, '2026-03-02': 5 });
  assert.deepEqual(out.state.cfg, { theme: 'dusk', dayStart: 8, sound: true });
  assert.equal(out.ahead, true, 'the cloud lacks tag c, the deletion and the theme');
  // The same field changed on both sides: the later stamp.
  const both = mergeRemoteVersion({ base, local: here, meta, doc: { ...there, cfg: { ...baseState.cfg, theme: 'sea' }, sync: { stamps: { cfg: { theme: T1 } } } } });
  assert.equal(both.state.cfg.theme, 'dusk');
  // Settings not applied (the panel is open): they stay, and the base keeps its old settings.
  const held = mergeRemoteVersion({ base, local: baseState, meta: meta0, doc: there, settings: false });
  assert.equal(held.state.cfg.dayStart, 6);
  assert.deepEqual(held.base.cfg, base.cfg);
  const later = mergeRemoteVersion({ base: held.base, local: held.state, meta: held.meta, doc: there });
  assert.equal(later.state.cfg.dayStart, 8, 'applied once the panel closed');
});

test('a tag deleted here before a first sync stays deleted; without a record a device never wins a conflict', () => {
  const tags = [{ id: 'a', name: 'A' }, { id: 'b', name: 'B' }];
  const meta0 = observeLocal(null, st({ tags }), NOW - DAY);
  assert.deepEqual(meta0.stamps, { streak: '' }, 'values of unknown age are not stamped');
  const meta = observeLocal(meta0, st({ tags: [tags[0]] }), NOW);
  const cloud = { tags, sync: {} };
  const out = mergeRemoteVersion({ base: null, local: st({ tags: [tags[0]] }), meta, doc: cloud, prefer: 'local' });
  assert.deepEqual(out.state.tags.map((t) => t.id), ['a']);
  const fresh = mergeRemoteVersion({ base: null, local: st({ tags: [{ id: 'a', name: 'Default' }] }), meta: meta0, doc: { tags: [{ id: 'a', name: 'Mine' }], sync: { stamps: { tags: { a: T0 } } } } });
  assert.equal(fresh.state.tags[0].name, 'Mine');
});

test('the streak: one side changed takes it; both changed, the larger count for the same last date', () => {
  const s = (lastDate, count) => ({ lastDate, count });
  const base = fingerprints(sideOf(st({ streak: s('2026-03-01', 4) })));
  const cases = [
    [s('2026-03-02', 5), s('2026-03-01', 4), s('2026-03-02', 5)],
    [s('2026-03-02', 5), s('2026-03-02', 7), s('2026-03-02', 7)],
    [s('2026-03-02', 9), s('2026-03-02', 7), s('2026-03-02', 9)],
    [s('2026-03-03', 1), s('2026-03-02', 7), s('2026-03-03', 1)],
  ];
  for (const [l, c, want] of cases) {
    assert.deepEqual(stateOf(merge3(base, sideOf(st({ streak: l })), sideOf(st({ streak: c })))).streak, want, JSON.stringify([l, c]));
  }
});

test('a deletion mark leaves the cloud only after the cloud held it for the keep period, by the cloud’s clock', () => {
  const del = task('x', 'gone', T0, { _deleted: true });
  const side = sideOf(st({ tasks: [del], tags: [] }), { marks: { tags: { t: T0 } } });
  const SERVER = { server: true };
  const held = (ms) => ({ 'tasks:x': ms, 'tags:t': ms });
  // [what, held since, cloud now, kept]
  const cases = [
    ['new to the cloud, however old its stamp', null, NOW, true],
    ['held six days', held(NOW - 6 * DAY), NOW, true],
    ['held exactly the keep period', held(NOW - MARK_KEEP_MS), NOW, true],
    ['held longer than the keep period', held(NOW - MARK_KEEP_MS - 1), NOW, false],
    ['held as a stored timestamp', { 'tasks:x': { toMillis: () => NOW - 8 * DAY }, 'tags:t': { seconds: (NOW - 8 * DAY) / 1000 } }, NOW, false],
  ];
  for (const [what, since, cloudNow, kept] of cases) {
    const out = pruneMarks(side, since ?? {}, cloudNow, SERVER);
    assert.deepEqual([out.side.tasks.size, out.side.tags.size], kept ? [1, 1] : [0, 0], what);
    if (!since) assert.deepEqual(out.held, { 'tasks:x': SERVER, 'tags:t': SERVER }, `${what}: recorded with the server's time`);
  }
});

test('an upload merges into the version read, and the device keeps what changed during the upload', () => {
  const base = fingerprints(sideOf(st({ tasks: [task('a', 'A')] })));
  const local = st({ tasks: [task('a', 'A'), task('mine', 'Mine')] });
  const doc = { tasks: [task('a', 'A'), task('theirs', 'Theirs')], tags: [], notes: { folders: [], pages: [] }, updatedAt: NOW };
  const up = uploadVersion({ base, local, meta: observeLocal(null, local, NOW), doc, serverNow: 'SERVER', email: 'e@x' });
  assert.deepEqual(up.write.tasks.map((t) => t.id), ['a', 'mine', 'theirs']);
  assert.equal(up.write.email, 'e@x');
  assert.equal(up.write.updatedAt, 'SERVER');
  // Meanwhile the person renamed a here.
  const current = st({ tasks: [task('a', 'Renamed', T1), task('mine', 'Mine')] });
  const after = afterUpload({ snapshot: fingerprints(sideOf(local)), current, currentMeta: null, written: up.side });
  assert.equal(titles(after.state), 'a:Renamed mine:Mine theirs:Theirs');
  assert.deepEqual(after.base, fingerprints(sideOfDoc(up.write)), 'the base is the version written');
});

test('fingerprints do not depend on key order or undefined fields', () => {
  assert.equal(canonical({ b: 1, a: [1, undefined, { d: undefined, c: null }] }), '{"a":[1,{"c":null}],"b":1}');
  const one = fingerprints(sideOf(st({ tasks: [{ id: 'x', a: 1, b: 2 }] })));
  const two = fingerprints(sideOf(st({ tasks: [{ b: 2, id: 'x', a: 1, c: undefined }] })));
  assert.deepEqual(one, two);
});

import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installMemStore, stubGlobal } from './core-memstore.js';
import { S, mk } from '../../www/core/state.js';
import { popUndo, _clearUndo } from '../../www/core/undo.js';
import { KEY } from '../../www/core/storage-keys.js';
import { writeTasks, updateTask, addTask, findTask } from '../../www/core/task-store.js';
import { TASK_WRITES, stampTask } from '../../www/core/task-stamps.js';
import { _toggleDoneOnDate, _skipOccurrence, _moveOccurrence, _moveSeries } from '../../www/planner/recurrence.js';

const OLD = '2026-01-01T00:00:00.000Z';
let ls;
let calls;
let undo = [];

beforeEach(() => {
  ls = installMemStore();
  _clearUndo();
  calls = [];
  // A signed-in user, so the save's upload call shows whether the write was immediate.
  undo = [
    stubGlobal('_fbUser', { uid: 'u1' }),
    stubGlobal('syncToCloud', (now) => calls.push(['sync', now === true])),
    stubGlobal('render', () => calls.push(['render'])),
    stubGlobal('toast', () => {}),
  ];
  const one = { ...mk('Write', '', '2026-03-04', '09:00', 30), createdAt: OLD, updatedAt: OLD };
  const series = { ...mk('Standup', '', '2026-03-02', '10:00', 15, [], { type: 'weekly', days: [1] }), createdAt: OLD, updatedAt: OLD };
  S.tasks = [one, series];
});
afterEach(() => undo.forEach((u) => u()));

const [one, series] = [() => S.tasks[0], () => S.tasks[1]];

// Each user-facing change, run through the store as the views run it: does it stamp, and is it
// uploaded at once? The cloud merge keeps the newer updatedAt, so a wrong row loses edits.
const CASES = [
  ['completing a task', 'toggle', () => updateTask('toggle', one(), (t) => _toggleDoneOnDate(t, '2026-03-04')), { updated: true, immediate: true }],
  ['completing an occurrence', 'toggle', () => updateTask('toggle', series(), (t) => _toggleDoneOnDate(t, '2026-03-09')), { updated: true, immediate: true }],
  ['saving in the editor', 'edit', () => updateTask('edit', one(), (t) => { t.title = 'Write more'; }), { updated: true, immediate: true }],
  ['deleting', 'delete', () => updateTask('delete', one(), (t) => { t._deleted = true; }), { updated: true, immediate: true }],
  ['moving every future occurrence', 'recurSeries', () => writeTasks('recurSeries', () => void _moveSeries(series(), '2026-03-09', '2026-03-10')), { updated: true, immediate: true }],
  ['dragging a block', 'drop', () => updateTask('drop', one(), (t) => { t.startTime = '11:00'; }), { updated: true, immediate: true }],
  ['resizing a block', 'resize', () => updateTask('resize', one(), (t) => { t.duration = 45; }), { updated: true, immediate: false }],
  ['moving to tomorrow', 'moveDays', () => updateTask('moveDays', one(), (t) => { t.date = '2026-03-05'; }), { updated: true, immediate: false }],
  ['skipping an occurrence', 'skip', () => updateTask('skip', series(), (t) => _skipOccurrence(t, '2026-03-09')), { updated: true, immediate: true }],
  ['parking in someday', 'someday', () => updateTask('someday', one(), (t) => { t.someday = true; }), { updated: true, immediate: false }],
  ['taking a deleted tag off', 'untag', () => { one().tags = ['work', 'gone']; updateTask('untag', one(), (t) => { t.tags = ['work']; }); }, { updated: false, immediate: false }],
  ['ticking a subtask', 'subtask', () => updateTask('subtask', one(), (t) => { t.subtasks = [{ text: 'a', done: true }]; }), { updated: true, immediate: true }],
];

test('each change stamps updatedAt and saves at once exactly as its operation says', () => {
  for (const [what, op, run, want] of CASES) {
    S.tasks = [{ ...S.tasks[0], updatedAt: OLD }, { ...S.tasks[1], updatedAt: OLD }];
    calls = [];
    const before = JSON.stringify(S.tasks);
    run();
    const changed = S.tasks.find((t, i) => JSON.stringify(t) !== JSON.stringify(JSON.parse(before)[i]));
    assert.ok(changed, `${what}: something changed`);
    assert.equal(changed.updatedAt !== OLD, want.updated, `${what}: stamps updatedAt`);
    assert.equal(changed.createdAt, OLD, `${what}: createdAt kept`);
    assert.deepEqual(calls, [['sync', want.immediate], ['render']], `${what}: saved, uploaded ${want.immediate ? 'at once' : 'later'}, rendered`);
    assert.equal(JSON.parse(ls.getItem(KEY.v2)).tasks.length, S.tasks.length, `${what}: stored`);
    assert.equal(TASK_WRITES[op].updated, want.updated, `${what}: the table agrees`);
  }
});

test('a write can be undone in one step, and render can be left to the caller', () => {
  updateTask('resize', one(), (t) => { t.duration = 90; }, { render: false });
  assert.deepEqual(calls, [['sync', false]]);
  assert.equal(one().duration, 90);
  assert.ok(popUndo());
  assert.equal(one().duration, 30);
});

test('new tasks get both stamps; the copy of a moved occurrence keeps the series createdAt', () => {
  const fresh = addTask('create', { id: 'n1', title: 'New' });
  assert.ok(fresh.createdAt && fresh.createdAt === fresh.updatedAt);
  const parked = addTask('somedayNew', { id: 'n2', title: 'Seed', someday: true });
  assert.ok(parked.createdAt, 'a task made straight into the someday list still ages');
  writeTasks('recurCopy', () => void _moveOccurrence(S.tasks, series(), '2026-03-09', '2026-03-11'));
  const copy = S.tasks.at(-1);
  assert.equal(copy.createdAt, OLD);
  assert.notEqual(copy.updatedAt, OLD);
  assert.notEqual(series().updatedAt, OLD, 'the skip in the series is stamped too, or a merge would undo it');
  assert.deepEqual(series().skipDates, ['2026-03-09']);
});

test('an unknown operation is refused before anything changes, and deleted tasks are not found', () => {
  assert.throws(() => updateTask('rename', one(), (t) => { t.title = 'x'; }), /unknown task write/);
  assert.equal(one().title, 'Write');
  assert.equal(stampTask('untag', one(), 'later').updatedAt, OLD);
  one()._deleted = true;
  assert.equal(findTask(one().id), null);
  assert.equal(findTask(series().id), series());
});

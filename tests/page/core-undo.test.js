// Undo with cloud sync: an undo takes back only the local change, and what it puts back must
// win the next merge.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { pushUndo, noteCloudTasks, popUndo, _clearUndo } from '../../www/core/undo.js';
import { S } from '../../www/core/state.js';
import { installMemStore } from './core-memstore.js';

const T0 = '2026-03-01T09:00:00.000Z';
const task = (id, title, updatedAt = T0) => ({ id, title, date: '2026-03-02', tags: [], updatedAt });
const view = () => S.tasks.map((t) => `${t.id}:${t.title}${t._deleted ? ':deleted' : ''}`);

beforeEach(() => {
  installMemStore();
  _clearUndo();
  S.tasks = [task('a', 'A'), task('b', 'B')];
});

test('an undone edit comes back stamped after the copy it replaces, so a merge keeps it', () => {
  pushUndo();
  S.tasks[0] = task('a', 'A edited', '2026-03-01T10:00:00.000Z');
  popUndo();
  assert.deepEqual(view(), ['a:A', 'b:B']);
  assert.ok(S.tasks[0].updatedAt > '2026-03-01T10:00:00.000Z');
  assert.equal(S.tasks[1].updatedAt, T0, 'an untouched task keeps its stamp');
});

test('tasks that came from the cloud after the snapshot stay, new or changed', () => {
  pushUndo();
  S.tasks[0] = task('a', 'A edited');
  S.tasks = [S.tasks[0], task('b', 'B from the other device'), task('c', 'C from the other device')];
  noteCloudTasks(['b', 'c']);
  popUndo();
  assert.deepEqual(view(), ['a:A', 'b:B from the other device', 'c:C from the other device']);
});

test('a task the undone change added is marked deleted rather than dropped', () => {
  pushUndo();
  S.tasks.push(task('n', 'New'));
  popUndo();
  assert.deepEqual(view(), ['a:A', 'b:B', 'n:New:deleted']);
  assert.ok(S.tasks[2].updatedAt > T0);
});

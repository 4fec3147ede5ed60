// Carrying yesterday's unfinished tasks: what is offered, in which order, and when a task that
// keeps moving asks to be resolved.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installMemStore, stubGlobal } from './core-memstore.js';
import { S } from '../../www/core/state.js';
import { popUndo, _clearUndo } from '../../www/core/undo.js';
import { KEY } from '../../www/core/storage-keys.js';
import { updateTask, writeTasks } from '../../www/core/task-store.js';
import {
  carryToToday, difficultyBadge, moveBadgeLevel, movedAllText, reschedCandidates, resolutionDue,
} from '../../www/focus/resched-logic.js';

const YESTERDAY = '2026-03-03';
const TODAY = '2026-03-04';
const OLD = '2026-03-01T09:00:00.000Z';

/** A one-off task scheduled yesterday at 09:00, undone. */
const task = (id, fields = {}) => ({
  id, title: id, date: YESTERDAY, startTime: '09:00', duration: 30, tags: [], completed: false, updatedAt: OLD, ...fields,
});

test('yesterday’s scheduled, undone one-off tasks are offered; nothing else is', () => {
  const cases = [
    [task('offered'), true],
    [task('rule none', { rec: { type: 'none', days: [], end: null } }), true],
    [task('recurring', { date: '2026-02-20', rec: { type: 'daily', days: [], end: null } }), false],
    [task('google event', { gcalSource: true }), false],
    [task('apple event', { appleCalSource: true }), false],
    [task('unscheduled', { startTime: null }), false],
    [task('done', { completed: true }), false],
    [task('soft-deleted', { _deleted: true }), false],
    [task('day before yesterday', { date: '2026-03-02' }), false],
    [task('today', { date: TODAY }), false],
  ];
  const offered = reschedCandidates(cases.map(([t]) => t), YESTERDAY).map((t) => t.id);
  for (const [t, want] of cases) assert.equal(offered.includes(t.id), want, t.id);
});

test('easy tasks come first and hard ones last; the rest keep the list order', () => {
  const list = [
    task('hard 1', { difficulty: 'hard' }),
    task('unrated'),
    task('easy 1', { difficulty: 'easy' }),
    task('dreaded', { difficulty: 'dreaded' }),
    task('medium', { difficulty: 'medium' }),
    task('unknown', { difficulty: 'heroic' }),
    task('none', { difficulty: 'none' }),
    task('easy 2', { difficulty: 'easy' }),
    task('hard 2', { difficulty: 'hard' }),
  ];
  assert.deepEqual(reschedCandidates(list, YESTERDAY).map((t) => t.id),
    ['easy 1', 'easy 2', 'unrated', 'dreaded', 'medium', 'unknown', 'none', 'hard 1', 'hard 2']);
});

test('a single move asks for a resolution on every third move; a bulk move never does', () => {
  const cases = [[undefined, 1, false], [2, 3, true], [3, 4, false], [4, 5, false], [5, 6, true], [8, 9, true]];
  for (const [before, after, due] of cases) {
    const t = task('t', { moveCount: before });
    const count = carryToToday(t, TODAY);
    assert.deepEqual([count, t.moveCount, t.date, t.startTime], [after, after, TODAY, '09:00'], `from ${before}`);
    assert.equal(resolutionDue(count), due, `single move ${before} → ${after}`);
    assert.equal(resolutionDue(count, { bulk: true }), false, `bulk move ${before} → ${after}`);
  }
});

test('the row badges: moves from 3 in three strengths, difficulty named with a capital; the bulk toast counts', () => {
  assert.deepEqual([0, 2, 3, 4, 5, 6, 7, 12].map(moveBadgeLevel), [null, null, 'amber', 'amber', 'orange', 'orange', 'red', 'red']);
  assert.deepEqual(['easy', 'dreaded', 'heroic', 'none', undefined].map((d) => difficultyBadge({ difficulty: d })?.text ?? null),
    ['Easy', 'Dreaded', 'Heroic', null, null]);
  assert.equal(difficultyBadge({ difficulty: 'hard' }).color, '#ED93B1', 'coloured as in the queue');
  assert.deepEqual([1, 2].map(movedAllText), ['1 task moved to today', '2 tasks moved to today']);
});

let restore = [];
afterEach(() => restore.forEach((u) => u()));

test('a carry through the store is saved at once, stamps the moved tasks and is undone in one step', () => {
  const ls = installMemStore();
  _clearUndo();
  restore = [stubGlobal('render', () => {}), stubGlobal('toast', () => {})];
  S.tasks = [task('a', { moveCount: 2 }), task('b')];
  updateTask('carryOver', S.tasks[0], (t) => carryToToday(t, TODAY));
  writeTasks('carryOver', () => S.tasks.map((t) => (carryToToday(t, TODAY), t)));
  const stored = JSON.parse(ls.getItem(KEY.v2)).tasks;
  assert.deepEqual(stored.map((t) => [t.id, t.date, t.moveCount, t.updatedAt > OLD]), [['a', TODAY, 4, true], ['b', TODAY, 1, true]]);
  assert.ok(popUndo());
  assert.deepEqual(S.tasks.map((t) => [t.id, t.date, t.moveCount]), [['a', TODAY, 3], ['b', YESTERDAY, undefined]], 'the bulk step is one undo');
});

// Moving, resizing and drawing out tasks on the timelines: where a block lands, how long a resize
// makes it, what a drawn-out span creates, and which column lies under the pointer.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  _clampDrop, _createSpan, _dropStart, _hitColumn, _keyLength, _resizeLength, _snapAmong, _snapCandidates,
  _visiblePart, LAST_START,
} from '../../www/planner/drag-logic.js';

const HPX = 64;
const at = (h, m = 0) => h * 60 + m;
const px = (mins, hStart = 6) => ((mins - hStart * 60) / 60) * HPX;
const block = (id, startTime, duration) => ({ id, startTime, duration });

describe('where a carried block lands', () => {
  // The pointer carries the block by its centre: the block's top is the pointer less the grab offset.
  const land = (topMins, duration, neighbours = [], hStart = 6) =>
    _dropStart({ pointerMins: topMins + 20, grabMins: 20, duration, cands: _snapCandidates(neighbours, 'me'), hStart });

  const cases = [
    { name: 'a top 3 h 07 min below a 6:00 grid rounds to 9:00', top: at(9, 7), dur: 30, want: at(9) },
    { name: 'a start that meets a neighbour ending 10:05 is drawn to it', top: at(10), dur: 60,
      nb: [block('a', '09:00', 65)], want: at(10, 5) },
    { name: 'an end that meets a neighbour starting 11:10 is drawn to it', top: at(10), dur: 60,
      nb: [block('b', '11:10', 30)], want: at(10, 10) },
    { name: 'the snap runs after rounding: 10:15 next to an end at 10:20 gives 10:20', top: at(10, 17), dur: 30,
      nb: [block('c', '09:50', 30)], want: at(10, 20) },
    { name: 'a start near a neighbour\'s start is drawn to it', top: at(10), dur: 60,
      nb: [block('g', '10:08', 120)], want: at(10, 8) },
    { name: 'an edge exactly 12 minutes away does not pull', top: at(10), dur: 30,
      nb: [block('d', '09:18', 30)], want: at(10) },
    { name: 'an edge 11 minutes away pulls', top: at(10), dur: 30, nb: [block('d', '09:19', 30)], want: at(9, 49) },
    { name: 'the dragged task itself is no neighbour', top: at(10), dur: 30, nb: [block('me', '09:55', 10)], want: at(10) },
    { name: 'a neighbour without a start time is no neighbour', top: at(10), dur: 30,
      nb: [block('e', '', 5), block('f', null, 5)], want: at(10) },
    { name: 'a block carried above the grid stays at its first hour', top: at(4), dur: 30, want: at(6) },
  ];
  for (const c of cases) {
    test(c.name, () => assert.equal(land(c.top, c.dur, c.nb), c.want));
  }

  test('on a tie the earlier test keeps the snap: start-to-end beats start-to-start', () => {
    // A 10-minute block at 10:00 next to a neighbour from 9:55 to 10:05: both edges are 5 minutes off.
    assert.equal(_snapAmong(at(10), 10, [{ ts: at(9, 55), te: at(10, 5) }]), at(10, 5));
  });

  test('on a tie the earlier task keeps the snap', () => {
    const first = { ts: at(9), te: at(9, 50) }; // its end is 10 minutes before the start → 9:50
    const second = { ts: at(11, 10), te: at(12) }; // its start is 10 minutes after the end → 10:10
    assert.equal(_snapAmong(at(10), 60, [first, second]), at(9, 50));
    assert.equal(_snapAmong(at(10), 60, [second, first]), at(10, 10));
  });

  test('the closer of two neighbours wins whatever their order', () => {
    const far = { ts: at(9), te: at(9, 50) }; // 10 minutes
    const near = { ts: at(11, 3), te: at(12) }; // end 11:00 vs 11:03: 3 minutes
    assert.equal(_snapAmong(at(10), 60, [far, near]), at(10, 3));
  });
});

describe('where a released block is kept', () => {
  const cases = [
    { name: 'a drop near the bottom ends by the last hour', start: at(22, 30), dur: 60, want: at(22) },
    { name: 'a drop inside the grid stays', start: at(14, 15), dur: 45, want: at(14, 15) },
    { name: 'a drop above the grid starts at the first hour', start: at(5), dur: 30, want: at(6) },
    { name: 'a task longer than the grid starts at the first hour', start: at(10), dur: 20 * 60, want: at(6) },
    { name: 'a grid to midnight still keeps a start before 24:00', start: at(23, 55), dur: 5, hEnd: 24, want: LAST_START },
  ];
  for (const c of cases) {
    test(c.name, () => assert.equal(_clampDrop(c.start, c.dur, 6, c.hEnd ?? 23), c.want));
  }
});

describe('how long a resize makes a block', () => {
  const cases = [
    { name: 'a 30-minute block nudged down a little keeps 30', base: 30, dy: 5, want: 30 },
    { name: 'a 30-minute block nudged up a little keeps 30', base: 30, dy: -7, want: 30 },
    { name: 'a 30-minute block dragged far up gives 15, never less', base: 30, dy: -500, want: 15 },
    { name: 'a 15-minute block nudged by a pixel keeps 15 (its drawn 24 px do not count)', base: 15, dy: 1, want: 15 },
    { name: 'half an hour further down adds 30', base: 60, dy: HPX / 2, want: 90 },
    { name: 'the length is not bound to the hour range', base: 60, dy: 20 * HPX, want: 21 * 60 },
  ];
  for (const c of cases) {
    test(c.name, () => assert.equal(_resizeLength(c.base, c.dy, HPX), c.want));
  }

  test('the keyboard steps a quarter hour and never goes under 15', () => {
    assert.deepEqual([_keyLength(30, 1), _keyLength(30, -1), _keyLength(15, -1), _keyLength(20, -1)], [45, 15, 15, 15]);
  });
});

describe('what a drawn-out span creates', () => {
  const cases = [
    { name: '9:05 to 10:40 opens 9:00 with 90 minutes', from: at(9, 5), to: at(10, 40), want: { start: at(9), length: 90 } },
    { name: 'drawn upward it is the same span', from: at(10, 40), to: at(9, 5), want: { start: at(9), length: 90 } },
    { name: 'from 7:00 up past the top it runs from the first hour to 7:00', from: at(7), to: at(5, 20),
      want: { start: at(6), length: 60 } },
    { name: 'far past the top it keeps a quarter hour', from: at(6, 10), to: at(3), want: { start: at(6), length: 15 } },
  ];
  for (const c of cases) {
    test(c.name, () => assert.deepEqual(_createSpan(px(c.from), px(c.to), 6, HPX), c.want));
  }

  test('20 px or less creates nothing; 21 px does', () => {
    assert.equal(_createSpan(300, 320, 6, HPX), null);
    assert.equal(_createSpan(300, 280, 6, HPX), null);
    assert.notEqual(_createSpan(300, 321, 6, HPX), null);
  });

  test('a span in the extra hour under a grid to midnight starts before 24:00', () => {
    assert.equal(_createSpan(px(at(24, 10), 20), px(at(24, 50), 20), 20, HPX).start, LAST_START);
  });
});

describe('the column under the pointer', () => {
  // Three weeks side by side; the strip's viewport shows only the middle one.
  const strip = { left: 300, right: 1000, top: 100, bottom: 700 };
  const cols = [-700, 0, 700].map((shift) => ({ left: 300 + shift, right: 400 + shift, top: 100, bottom: 1200 }));
  const visible = cols.map((r) => _visiblePart(r, [strip]));

  const cases = [
    { name: 'a column of the shown week counts', x: 350, y: 400, want: 1 },
    { name: 'a column of an outer week under the gutter or sidebar does not', x: -350, y: 400, want: -1 },
    { name: 'nor one of the outer week beyond the right edge', x: 1050, y: 400, want: -1 },
    { name: 'its visible part is widened by 40 px above', x: 350, y: 60, want: 1 },
    { name: 'and below', x: 350, y: 740, want: 1 },
    { name: 'further off it is missed', x: 350, y: 741, want: -1 },
    { name: 'between columns nothing counts', x: 450, y: 400, want: -1 },
  ];
  for (const c of cases) {
    test(c.name, () => assert.equal(_hitColumn(visible, c.x, c.y), c.want));
  }

  test('a column just out of sight below its scroller does not count, even within 40 px', () => {
    const below = _visiblePart({ left: 300, right: 400, top: 720, bottom: 1800 }, [strip]);
    assert.equal(_hitColumn([below], 350, 710), -1);
  });
});

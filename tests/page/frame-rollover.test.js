import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rolloverStep, msToNextDay } from '../../www/frame/rollover-logic.js';

test('the shown date follows a day change only when it was today', () => {
  const cases = [
    ['2026-03-07', '2026-03-07', '2026-03-07', { changed: false, shownDay: '2026-03-07' }],
    ['2026-03-07', '2026-03-08', '2026-03-07', { changed: true, shownDay: '2026-03-08' }],
    ['2026-03-07', '2026-03-08', '2026-03-12', { changed: true, shownDay: '2026-03-12' }],
    ['2026-03-07', '2026-03-10', '2026-03-07', { changed: true, shownDay: '2026-03-10' }], // woke two days later
    ['2026-03-08', '2026-03-07', '2026-03-08', { changed: true, shownDay: '2026-03-07' }], // clock set back
    ['', '2026-03-07', '2026-03-01', { changed: false, shownDay: '2026-03-01' }],
  ];
  for (const [last, now, shown, want] of cases) assert.deepEqual(rolloverStep(last, now, shown), want, `${last} → ${now}`);
});

test('the midnight timer aims one second past the next local midnight, on short and long days too', () => {
  for (const [y, m, d] of [[2026, 2, 7], [2026, 2, 8], [2026, 9, 31], [2026, 10, 1], [2026, 11, 31]]) {
    const now = new Date(y, m, d, 22, 30);
    const at = new Date(now.getTime() + msToNextDay(now));
    assert.deepEqual([at.getDate(), at.getHours(), at.getMinutes(), at.getSeconds()],
      [new Date(y, m, d + 1).getDate(), 0, 0, 1], `${y}-${m + 1}-${d}`);
  }
  assert.equal(msToNextDay(new Date(2026, 2, 7, 23, 59, 59, 900)), 1100);
});

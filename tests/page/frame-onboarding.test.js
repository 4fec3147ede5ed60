// The first-run introduction's rules: slide clamping, swipes, the hour lists, what the form shows
// for the settings, work-day toggles and the checks on handed-in values.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  OB_SLIDES, OB_PERSONALITIES, clampSlide, swipeStep, hourLabel, hourChoices, hourValue, workFormOf,
  toggledDays, weekdayValue, webAddress, quoted,
} from '../../www/frame/onboarding-logic.js';
import { PERSONALITIES } from '../../www/progress/personalities.js';

test('six slides with their tag lines, and a two-line title each', () => {
  assert.deepEqual(OB_SLIDES.map((s) => s.tag),
    ['Welcome to Kelto', 'Seamless Sync', 'Notes → Tasks', 'Plan Ahead', 'Your Companion', 'Your Schedule']);
  assert.ok(OB_SLIDES.every((s) => s.title.length === 2 && s.title.every((l) => l.length > 0) && s.desc.length > 0));
});

test('the picker offers the five personalities of the messages, in their order', () => {
  assert.deepEqual(OB_PERSONALITIES.map((p) => p.id), Object.keys(PERSONALITIES));
  assert.deepEqual(OB_PERSONALITIES.map((p) => p.name), Object.values(PERSONALITIES).map((p) => p.name));
});

test('a slide index is clamped to 0 … 5', () => {
  for (const [asked, want] of [[-1, 0], [0, 0], [3, 3], [5, 5], [9, 5], [2.9, 2], ['4', 4], ['x', 0], [undefined, 0], [Infinity, 0]]) {
    assert.equal(clampSlide(asked), want, String(asked));
  }
});

test('a swipe longer than 50 px, mostly sideways, moves one slide against its direction', () => {
  // [dx, dy, step]
  for (const [dx, dy, want] of [[-60, 0, 1], [60, 0, -1], [-50, 0, 0], [50, 0, 0], [40, 0, 0], [-60, 80, 0], [70, -30, -1], [NaN, 0, 0]]) {
    assert.equal(swipeStep(dx, dy), want, `${dx}, ${dy}`);
  }
});

test('hours read as on a 12-hour clock', () => {
  assert.deepEqual([5, 11, 12, 13, 23, 0, 24].map(hourLabel), ['5 AM', '11 AM', '12 PM', '1 PM', '11 PM', '12 AM', '12 AM']);
});

test('each list offers 5 AM to 11 PM, and an hour set in the settings outside that is added', () => {
  const base = Array.from({ length: 19 }, (_, i) => i + 5);
  assert.deepEqual(hourChoices(9), base);
  assert.deepEqual(hourChoices(), base);
  assert.deepEqual(hourChoices(3), [3, ...base]);
  assert.deepEqual(hourChoices(24), [...base, 24]);
  assert.deepEqual(hourChoices(30), base);
});

test('an hour handed in is a whole hour of the day, or nothing', () => {
  // [value, result]
  const cases = [['17', 17], [9, 9], ['0', 0], ['24', 24], ['8.7', 8], [' 7 ', 7],
    ['', null], ['  ', null], ['soon', null], [NaN, null], [undefined, null], [null, null], ['25', null], [-1, null], [[9], null]];
  for (const [v, want] of cases) assert.equal(hourValue(v), want, JSON.stringify(v));
});

test('the form shows 9 and 17 for hours unset or 0, and Monday to Friday for days unset', () => {
  // [settings, shown]
  const cases = [
    [{}, { start: 9, end: 17, days: [1, 2, 3, 4, 5] }],
    [{ workStart: 0, workEnd: 0 }, { start: 9, end: 17, days: [1, 2, 3, 4, 5] }],
    [{ workStart: 7, workEnd: 15, workDays: [] }, { start: 7, end: 15, days: [] }],
    [{ workStart: 17, workEnd: 9, workDays: [0, 6] }, { start: 17, end: 9, days: [0, 6] }],
    [{ workStart: 'x', workDays: 'weekdays' }, { start: 9, end: 17, days: [1, 2, 3, 4, 5] }],
  ];
  for (const [cfg, want] of cases) assert.deepEqual(workFormOf(cfg), want, JSON.stringify(cfg));
});

test('toggling a work day takes it out or adds it in order, down to none', () => {
  // [days, toggled, result]
  const cases = [
    [[1, 2, 3, 4, 5], 3, [1, 2, 4, 5]],
    [[1, 5], 0, [0, 1, 5]],
    [[1], 1, []],
    [[], 6, [6]],
    [[6], 0, [0, 6]],
    [undefined, 6, [1, 2, 3, 4, 5, 6]],
  ];
  for (const [days, d, want] of cases) assert.deepEqual(toggledDays(days, d), want, `${JSON.stringify(days)} ± ${d}`);
  const days = [1, 2];
  toggledDays(days, 3);
  assert.deepEqual(days, [1, 2], 'the list handed in is not changed');
});

test('a weekday handed in is 0 … 6', () => {
  for (const [v, want] of [[0, 0], [6, 6], ['3', 3], [7, null], [-1, null], [1.5, null], ['', null], ['x', null]]) {
    assert.equal(weekdayValue(v), want, JSON.stringify(v));
  }
});

test('only http and https addresses are offered as links', () => {
  // [configured, offered]
  const cases = [
    ['https://keltoplan.test/terms', 'https://keltoplan.test/terms'],
    [' http://keltoplan.test/privacy ', 'http://keltoplan.test/privacy'],
    ['', ''], [undefined, ''], ['javascript:alert(1)', ''], ['file:///etc/passwd', ''], ['not a url', ''], [42, ''],
  ];
  for (const [v, want] of cases) assert.equal(webAddress(v), want, JSON.stringify(v));
});

test('a preview message is wrapped in double quotes', () => {
  assert.equal(quoted("It's fine."), `"It's fine."`);
});

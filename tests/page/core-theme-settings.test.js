import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  hourLabel, hourOptions, clampToMenu, hourPair, pomoValue, leadValue, morningTime, sortedDays, settingsFromPanel, versionLine,
} from '../../www/settings/settings-logic.js';

test('hour menus read 12 AM, n AM, 12 PM, n PM and 12 AM (next day)', () => {
  const cases = [[0, '12 AM'], [1, '1 AM'], [11, '11 AM'], [12, '12 PM'], [13, '1 PM'], [23, '11 PM'], [24, '12 AM (next day)']];
  for (const [h, want] of cases) assert.equal(hourLabel(h), want, String(h));
  assert.deepEqual(hourOptions('dayStart').map(([h]) => h), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
  assert.deepEqual(hourOptions('dayEnd').map(([h]) => h).slice(0, 2), [13, 14]);
  assert.equal(hourOptions('workEnd').at(-1)[1], '12 AM (next day)');
});

test('a stored hour outside its menu is shown as the nearest hour the menu offers', () => {
  const cases = [['dayEnd', 5, 23, 13], ['dayStart', 0, 6, 0], ['dayStart', 30, 6, 12], ['workEnd', null, 17, 17], ['workStart', 'x', 9, 9]];
  for (const [field, v, fb, want] of cases) assert.equal(clampToMenu(field, v, fb), want, `${field} ${v}`);
});

test('ends are at least one hour after starts; unreadable hours take the defaults', () => {
  const cases = [
    [['0', '24'], [0, 24]],
    [['12', '13'], [12, 13]],
    [['12', '5'], [12, 13]],
    [['23', '10'], [23, 24]],
    [['', ''], [6, 23]],
    [['abc', '20'], [6, 20]],
    [['22', undefined], [22, 23]],
  ];
  for (const [[s, e], want] of cases) assert.deepEqual(hourPair(s, e, 6, 23), want, `${s}–${e}`);
});

test('timer lengths, reminder lead and kickoff time fall back when unreadable and stay in range', () => {
  const pomo = [['work', '', 25], ['work', '0', 1], ['work', '45.7', 45], ['work', '500', 120], ['short', '90', 60], ['long', 'x', 15],
    ['longBreakEvery', '', 4], ['longBreakEvery', '11', 10], ['longBreakEvery', '-3', 1]];
  for (const [f, raw, want] of pomo) assert.equal(pomoValue(f, raw), want, `${f} ${raw}`);
  for (const [raw, want] of [['', 10], [null, 10], ['0', 0], ['90', 60], ['-5', 0], ['15', 15]]) assert.equal(leadValue(raw), want, String(raw));
  for (const [raw, want] of [['07:30', '07:30'], ['7:30', '08:00'], ['', '08:00'], ['25:00', '08:00'], ['12:60', '08:00'], ['23:59', '23:59']]) {
    assert.equal(morningTime(raw), want, String(raw));
  }
});

test('work days are kept once each, in ascending order', () => {
  assert.deepEqual(sortedDays([5, 1, 3, 1, '0', 9, -1]), [0, 1, 3, 5]);
  assert.deepEqual(sortedDays(undefined), []);
});

test('the panel fields become settings with every fallback', () => {
  const got = settingsFromPanel({ dayStart: '0', dayEnd: 'x', workStart: '', workEnd: '3', workDays: [3, 1],
    work: '', short: '7', long: '', longBreakEvery: 'no', autoBreak: true, confetti: false, sounds: 1,
    notifTaskLead: '', notifMorningTime: 'soon', grainOpacity: 'loud' });
  assert.deepEqual(got, {
    dayStart: 0, dayEnd: 23, workStart: 9, workEnd: 10, workDays: [1, 3],
    pomo: { work: 25, short: 7, long: 15 }, longBreakEvery: 4,
    autoBreak: true, confetti: false, sounds: true, notifications: false, taskReminders: false,
    notifTaskLead: 10, notifMorning: false, notifMorningTime: '08:00', notifMotivation: false,
    grainOpacity: 0, cardStyle: 'e1',
  });
});

test('the version line names the desktop and the build digits', () => {
  assert.equal(versionLine('v2.9.57', true), 'Kelto Desktop v2.9.57 (build 2957)');
  assert.equal(versionLine('v2.9.57', false), 'Kelto v2.9.57 (build 2957)');
});

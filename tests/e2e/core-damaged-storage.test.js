// Damaged storage at start: the page boots with defaults for whatever it cannot read, keeps the
// unreadable text aside before anything can overwrite it, and says so in one log line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';

const b = useBrowser();
const HUGE = JSON.stringify('x'.repeat(1_500_000));

// [key, damaged text, kept aside?]
const CASES = [
  ['kelt_v2', '{"tasks": [', true],
  ['kelt_v2', '{"tasks": {"a": 1}, "tags": "none"}', true],
  ['kelt_v2', '[1, 2, 3]', true],
  ['kelt_v2', HUGE, true],
  ['kelt_cfg', 'not json at all', true],
  ['kelt_cfg', '[]', true],
  ['kelt_cfg', '{"dayStart": "early", "dayEnd": {}, "workDays": "weekdays", "pomo": {"work": "long"}, "sounds": "yes", "themeId": 7}', false],
  ['kelt_cfg', HUGE, true],
  ['kelt_keys', '{"newTask": ', true],
  ['kelt_keys', '"n"', true],
  ['kelt_keys', '{"newTask": {"key": 5}, "goToday": null}', false],
  ['kelt_last_modified', 'yesterday', false],
  ['kelt_onboarded', '{}', false],
  ['kelt_gcal_calids', '{"broken"', false],
  ['kelt_streak', '[[[', false],
  ['kelt_ratings', '"five stars"', false],
];

test('every damaged key still gives a working planner with defaults, and readable text is never lost', async () => {
  for (const [key, text, keptAside] of CASES) {
    const what = `${key} = ${text.slice(0, 40)}`;
    const { page, errors, logs, context } = await b.open({
      clock: '2026-03-04T10:00:00-05:00',
      storage: { kelt_onboarded: '1', [key]: text },
    });
    await page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
    const seen = await page.evaluate((k) => ({
      aside: localStorage.getItem(`${k}_unreadable`),
      tasks: Array.isArray(S.tasks),
      tags: S.tags.length,
      hours: [H_START, H_END, typeof CFG.dayStart, Array.isArray(CFG.workDays), typeof CFG.pomo.work, typeof CFG.sounds],
      keys: Object.values(KEYS).every((k) => typeof k.key === 'string' && k.key !== ''),
      drawn: document.getElementById('main-content')?.children.length > 0,
    }), key);
    assert.deepEqual(errors, [], `${what}: no uncaught error`);
    assert.ok(seen.tasks && seen.tags > 0 && seen.keys && seen.drawn, `${what}: state, tags, keys and the view are usable`);
    assert.deepEqual(seen.hours, [6, 23, 'number', true, 'number', 'boolean'], `${what}: settings keep their types`);
    if (keptAside) {
      assert.equal(seen.aside, text, `${what}: the unreadable text is kept`);
      assert.equal(logs.filter((l) => l.includes(key) && /unreadable/.test(l)).length, 1, `${what}: one log line`);
    }
    await context.close();
  }
});

test('settings of the wrong type are dropped one by one, readable ones kept', async () => {
  const { page } = await b.open({
    storage: { kelt_onboarded: '1', kelt_cfg: JSON.stringify({ dayStart: '7', dayEnd: 'late', timeFormat: '24h', workDays: [1, 9], sounds: 0 }) },
  });
  await page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  assert.deepEqual(await page.evaluate(() => [CFG.dayStart, CFG.dayEnd, CFG.timeFormat, CFG.workDays, CFG.sounds]),
    [7, 23, '24h', [1, 2, 3, 4, 5], true]);
});

// The duration wheel and the start-time picker: closest values, snapping, mouse and keyboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { task, openPlanner, openEditor, storedTask, closed } from './editor-fixture.js';

const b = useBrowser();

const selected = (page, wheel) => page.evaluate((id) => {
  const w = document.getElementById(id);
  return { sel: w.querySelector('.wheel-item.sel')?.textContent, atOffset: w.querySelectorAll('.wheel-item[data-i]')[Math.round(w.scrollTop / 36)]?.textContent };
}, wheel);
// Waits until every shown wheel rests on an item (after the 80 ms snap delay at least).
const settle = async (page) => {
  await page.clock.runFor(200);
  await page.waitForFunction(() => Array.from(document.querySelectorAll('.tm-picker-layer:not([hidden]) .wheel'))
    .every((w) => Math.abs(w.scrollTop - Math.round(w.scrollTop / 36) * 36) < 0.5));
  await page.clock.runFor(100);
};

test('the duration wheel opens on the closest value, the smaller on a tie: 50 → 50, 12 → 10, 70 → 75', async () => {
  const cases = [[50, '50 min'], [12, '10 min'], [70, '1h 15m'], [13, '15 min']];
  const { page, errors } = await openPlanner(b, { tasks: cases.map(([d]) => task({ id: `d${d}`, startTime: '10:00', duration: d })) });
  for (const [d, label] of cases) {
    await openEditor(page, `d${d}`);
    await page.click('#task-dur-btn');
    await settle(page);
    assert.deepEqual(await selected(page, 'dur-wheel'), { sel: label, atOffset: label }, `${d} min`);
    await page.click('#dur-picker .tm-primary');
    assert.equal(await page.textContent('#task-dur-btn'), label);
    await page.click('#task-save-btn');
    await closed(page);
  }
  assert.deepEqual(cases.map(([d]) => d), [50, 12, 70, 13]);
  const saved = await Promise.all(cases.map(([d]) => storedTask(page, `d${d}`).then((t) => t.duration)));
  assert.deepEqual(saved, [50, 10, 75, 15]);
  assert.deepEqual(errors, []);
});

test('a task at 09:07 confirmed in the time picker becomes 09:05; "No Time" clears it', async () => {
  const { page } = await openPlanner(b, { tasks: [task({ id: 't', startTime: '09:07' })] });
  await openEditor(page, 't');
  await page.click('#task-time-btn');
  await settle(page);
  assert.equal((await selected(page, 'dial-hour')).sel, '9');
  assert.equal((await selected(page, 'dial-min')).sel, '05');
  assert.equal((await selected(page, 'dial-ampm')).sel, 'AM');
  await page.click('#time-picker .tm-primary');
  assert.equal(await page.textContent('#task-time-btn'), '9:05 AM');
  await page.click('#task-save-btn');
  await closed(page);
  assert.equal((await storedTask(page, 't')).startTime, '09:05');

  await openEditor(page, 't');
  await page.click('#task-time-btn');
  await page.click('text=No Time');
  assert.equal(await page.textContent('#task-time-btn'), 'No time');
  assert.equal(await page.inputValue('#task-time'), '');
});

test('12 PM stays noon and 12 AM becomes 00 when confirmed', async () => {
  const { page } = await openPlanner(b, { tasks: [task({ id: 'n', startTime: '12:30' }), task({ id: 'm', startTime: '00:15' })] });
  for (const [id, want] of [['n', '12:30'], ['m', '00:15']]) {
    await openEditor(page, id);
    await page.click('#task-time-btn');
    await settle(page);
    await page.click('#time-picker .tm-primary');
    assert.equal(await page.inputValue('#task-time'), want);
    await page.keyboard.press('Escape');
    await closed(page);
  }
});

test('one mouse-wheel notch moves one item, a click centres an item, and scrolling snaps to an item', async () => {
  const { page } = await openPlanner(b, { tasks: [task({ id: 'w', startTime: '10:00', duration: 30 })] });
  await openEditor(page, 'w');
  await page.click('#task-dur-btn');
  await settle(page);
  const box = await page.locator('#dur-wheel').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, 100);
  await settle(page);
  assert.equal((await selected(page, 'dur-wheel')).atOffset, '35 min');
  await page.mouse.wheel(0, -100);
  await page.mouse.wheel(0, -100);
  await settle(page);
  assert.equal((await selected(page, 'dur-wheel')).atOffset, '25 min');
  // The item two rows below the middle.
  await page.mouse.click(box.x + box.width / 2, box.y + 72 + 36 * 2 + 18);
  await settle(page);
  assert.deepEqual(await selected(page, 'dur-wheel'), { sel: '35 min', atOffset: '35 min' });
  // A scroll that stops between two items (1.4 items down) settles on the nearer one.
  await page.evaluate(() => { document.getElementById('dur-wheel').scrollTop += 50; });
  await settle(page);
  const top = await page.evaluate(() => document.getElementById('dur-wheel').scrollTop);
  assert.equal(top % 36, 0);
  assert.equal((await selected(page, 'dur-wheel')).atOffset, '40 min');
});

test('the pickers work from the keyboard; Escape closes only the picker and keeps the old value', async () => {
  const { page } = await openPlanner(b, { tasks: [task({ id: 'k', startTime: '10:00', duration: 30 })] });
  await openEditor(page, 'k');
  await page.focus('#task-dur-btn');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'dur-wheel');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#dur-picker'), false);
  assert.ok(await page.locator('#task-overlay.open').count(), 'the editor stays open');
  assert.equal(await page.textContent('#task-dur-btn'), '30 min');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'task-dur-btn');

  await page.keyboard.press('Enter');
  await settle(page);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await settle(page);
  await page.keyboard.press('Enter');
  assert.equal(await page.textContent('#task-dur-btn'), '40 min');

  // Tab stays inside the open picker.
  await page.keyboard.press('Enter');
  await settle(page);
  const seen = new Set();
  for (let i = 0; i < 5; i++) {
    await page.keyboard.press('Tab');
    seen.add(await page.evaluate(() => document.activeElement.closest('.tm-picker-layer')?.id ?? 'outside'));
  }
  assert.deepEqual([...seen], ['dur-picker']);
});

// Toasts: two on screen at most, the rest in order; 3200 ms on screen, 290 ms to leave.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';

const b = useBrowser();

async function openPaused() {
  const r = await b.open({ clock: '2026-03-04T14:02:00-05:00', storage: { kelt_onboarded: '1' } });
  await r.page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  // Time stands still from here on; the test moves it.
  await r.page.clock.pauseAt(await r.page.evaluate(() => Date.now() + 1000));
  return r;
}

const onScreen = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll('#toast-box .toast')).map((t) => (t.classList.contains('leaving') ? '-' : '') + t.querySelector('.toast-msg').textContent));

test('four toasts in a row: two at once, the third when the first has left, the fourth after the second', async () => {
  const { page } = await openPaused();
  await page.evaluate(() => {
    toast('one');
    toast('two');
    toast('three');
    toast('four');
  });
  assert.deepEqual(await onScreen(page), ['one', 'two']);
  await page.clock.runFor(3199);
  assert.deepEqual(await onScreen(page), ['one', 'two']);
  await page.clock.runFor(1);
  assert.deepEqual(await onScreen(page), ['-one', '-two'], 'both leave after 3200 ms; leaving toasts free their places');
  await page.clock.runFor(289);
  assert.deepEqual(await onScreen(page), ['-one', '-two'], 'the queue waits for the removal');
  await page.clock.runFor(1);
  assert.deepEqual(await onScreen(page), ['three', 'four']);
  await page.clock.runFor(3490);
  assert.deepEqual(await onScreen(page), []);
});

test('a toast shown later fills the place of one that left', async () => {
  const { page } = await openPaused();
  await page.evaluate(() => toast('first'));
  await page.clock.runFor(1000);
  await page.evaluate(() => { toast('second'); toast('third'); });
  assert.deepEqual(await onScreen(page), ['first', 'second']);
  await page.clock.runFor(2490);
  assert.deepEqual(await onScreen(page), ['second', 'third']);
});

test('each kind shows its icon and the message as plain text', async () => {
  const { page } = await openPaused();
  const kinds = [['success', 'toast-success'], ['err', 'toast-err'], ['info', 'toast-info'], [undefined, 'toast-info'], ['warning', 'toast-info']];
  for (const [kind, cls] of kinds) {
    await page.evaluate((k) => { document.getElementById('toast-box').replaceChildren(); toast('<b>Saved</b> & done', k); }, kind);
    const t = await page.evaluate(() => {
      const el = document.querySelector('#toast-box .toast');
      return { cls: el.className, text: el.querySelector('.toast-msg').textContent, bold: !!el.querySelector('b'), icon: !!el.querySelector('.toast-icon svg') };
    });
    assert.ok(t.cls.includes(cls), `${kind} → ${cls}`);
    assert.deepEqual([t.text, t.bold, t.icon], ['<b>Saved</b> & done', false, true]);
  }
});

test('without its container a toast does nothing', async () => {
  const { page, errors } = await openPaused();
  await page.evaluate(() => { document.getElementById('toast-box').remove(); toast('lost'); });
  assert.deepEqual(errors, []);
});

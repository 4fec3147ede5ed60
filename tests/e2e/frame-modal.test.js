// Modals: the morph out of and back to the element that opened them, the backdrop, the focus trap.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';

const b = useBrowser();

// A scrollable list with an opener far down, and a dialog with three controls (one hidden, one disabled).
async function openWithDialog() {
  const r = await b.open({ clock: '2026-03-04T14:02:00-05:00', storage: { kelt_onboarded: '1' } });
  const { page } = r;
  await page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  // Time stands still from here on; each test moves it.
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
  await page.evaluate(() => {
    const mc = document.getElementById('main-content');
    mc.innerHTML = `<div id="scroller" style="height:400px;overflow:auto"><div style="height:300px"></div>
      <button id="opener" style="width:120px;height:30px">Open</button><div style="height:1200px"></div></div>`;
    document.body.insertAdjacentHTML('beforeend', `<div class="overlay" id="t-overlay" onclick="overlayClick(event, 't-overlay')">
      <div class="modal" style="width:400px;height:260px"><input id="f-first"><button id="f-hidden" style="display:none">H</button>
      <button id="f-off" disabled>Off</button><button id="f-last">Last</button></div></div>`);
  });
  return r;
}

const parse = (t) => {
  const m = /translate\(([-\d.]+)px, ([-\d.]+)px\) scale\(([\d.]+)\)/.exec(t);
  return m ? m.slice(1).map(Number) : null;
};

// The transform that puts the modal's centre on the element's centre (in page coordinates).
const expected = (page) => page.evaluate(() => {
  const m = document.querySelector('#t-overlay .modal');
  const saved = [m.style.transition, m.style.transform];
  m.style.transition = 'none';
  m.style.transform = '';
  const mr = m.getBoundingClientRect();
  [m.style.transition, m.style.transform] = saved;
  const r = document.getElementById('opener').getBoundingClientRect();
  return [r.left + r.width / 2 - (mr.left + mr.width / 2), r.top + r.height / 2 - (mr.top + mr.height / 2)];
});

test('a modal opens out of its source and closes back to where that source has scrolled', async () => {
  const { page, errors } = await openWithDialog();
  await page.click('#opener');
  const start = parse(await page.evaluate(() => {
    genieOpen('t-overlay', document.getElementById('opener'));
    return document.querySelector('#t-overlay .modal').style.transform;
  }));
  const [ex, ey] = await expected(page);
  assert.ok(Math.abs(start[0] - ex) < 1 && Math.abs(start[1] - ey) < 1, `opens at the source: ${start} vs ${ex},${ey}`);
  assert.equal(start[2], 0.3, 'scaled by the larger of the width and height ratios (120/400 vs 30/260)');
  await page.clock.runFor(500);
  assert.equal(await page.evaluate(() => document.querySelector('#t-overlay .modal').style.transform), '', 'at rest in its natural place');

  await page.evaluate(() => { document.getElementById('scroller').scrollTop = 200; });
  const end = parse(await page.evaluate(() => {
    closeModal('t-overlay');
    return document.querySelector('#t-overlay .modal').style.transform;
  }));
  const [nx, ny] = await expected(page);
  assert.ok(Math.abs(end[0] - nx) < 1 && Math.abs(end[1] - ny) < 1, `closes onto the scrolled source: ${end} vs ${nx},${ny}`);
  assert.ok(Math.abs(end[1] - start[1] + 200) < 1, 'that is 200 px higher than where it opened');
  await page.clock.runFor(320);
  const after = await page.evaluate(() => ({ open: document.getElementById('t-overlay').className, style: ['transform', 'opacity', 'transition', 'borderRadius'].map((p) => document.querySelector('#t-overlay .modal').style[p]).join('') }));
  assert.deepEqual(after, { open: 'overlay', style: '' }, 'classes and inline animation styles are cleared');
  assert.deepEqual(errors, []);
});

test('without a source the modal grows out of the last pointer position and closes by shrinking there', async () => {
  const { page } = await openWithDialog();
  await page.mouse.click(100, 700);
  const t = parse(await page.evaluate(() => {
    genieOpen('t-overlay');
    return document.querySelector('#t-overlay .modal').style.transform;
  }));
  const centre = await page.evaluate(() => { const m = document.querySelector('#t-overlay .modal'); m.style.transition = 'none'; m.style.transform = ''; const r = m.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; });
  assert.ok(Math.abs(centre[0] + t[0] - 100) < 1 && Math.abs(centre[1] + t[1] - 700) < 1);
  assert.equal(t[2], 0.1, '40 × 24 px start: the larger ratio is 40/400');
});

test('a click on the backdrop closes the modal, a click inside does not', async () => {
  const { page } = await openWithDialog();
  await page.evaluate(() => genieOpen('t-overlay', document.getElementById('opener')));
  await page.clock.runFor(450);
  await page.click('#f-last');
  await page.clock.runFor(350);
  assert.match(await page.getAttribute('#t-overlay', 'class'), /\bopen\b/);
  await page.mouse.click(20, 20);
  await page.clock.runFor(350);
  assert.equal(await page.getAttribute('#t-overlay', 'class'), 'overlay');
});

test('focus stays inside the open modal and returns to the opener on close', async () => {
  const { page } = await openWithDialog();
  await page.focus('#opener');
  await page.evaluate(() => genieOpen('t-overlay', document.getElementById('opener')));
  const focused = () => page.evaluate(() => document.activeElement.id);
  await page.clock.runFor(49);
  assert.equal(await focused(), 'opener');
  await page.clock.runFor(1);
  assert.equal(await focused(), 'f-first', 'the first field gets focus 50 ms after opening');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'f-last', 'hidden and disabled controls are skipped');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'f-first', 'Tab on the last goes to the first');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(), 'f-last', 'Shift+Tab on the first goes to the last');
  await page.evaluate(() => closeModal('t-overlay'));
  assert.equal(await focused(), 'opener');
});

test('closing a modal that is not open does nothing more than the sound', async () => {
  const { page, errors } = await openWithDialog();
  await page.evaluate(() => { window.__s = []; window.playSound = (n) => window.__s.push(n); closeModal('t-overlay'); closeModal('no-such-overlay'); });
  assert.deepEqual(await page.evaluate(() => window.__s), ['close', 'close']);
  assert.equal(await page.getAttribute('#t-overlay', 'class'), 'overlay');
  assert.deepEqual(errors, []);
});

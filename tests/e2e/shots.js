// Screens as a person checks them: no page error while a screen shows, nothing cut by the window's
// edge, every open dialog inside the window, and the texts it must show visible. Screenshots are
// written only when KELTO_SHOTS names a folder (for a person to look at), never by default.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';

export const SHOTS_DIR = process.env.KELTO_SHOTS || '';

/**
 * Saves a screenshot of the page (or of `o.locator`, or the `o.clip` rectangle) as
 * <KELTO_SHOTS>/<name>.png when KELTO_SHOTS is set.
 */
export async function shot(page, name, { locator = null, clip } = {}) {
  if (!SHOTS_DIR) return;
  const path = join(SHOTS_DIR, `${name}.png`);
  mkdirSync(dirname(path), { recursive: true });
  await (locator ?? page).screenshot({ path, ...(clip ? { clip } : {}) });
}

/**
 * What is wrong with the screen as shown: an element cut by the window's edge (it reaches past the
 * window and nothing between it and the page clips or scrolls it), or an open dialog that does not
 * fit the window.
 */
function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const W = innerWidth;
    const H = innerHeight;
    const name = (el) => (el.id ? `#${el.id}` : `${el.tagName.toLowerCase()}${[...el.classList].map((c) => `.${c}`).join('')}`);
    const clippedBelowPage = (el) => {
      for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
        const st = getComputedStyle(a);
        if (st.overflowX !== 'visible' || st.overflowY !== 'visible' || st.contain.includes('paint')) return true;
        if (st.position === 'fixed') return false;
      }
      return false;
    };
    for (const el of document.body.querySelectorAll('*')) {
      const r = el.getBoundingClientRect();
      if (r.width < 1 || r.height < 1) continue;
      if (r.right <= W + 1 && r.bottom <= H + 1 && r.left >= -1 && r.top >= -1) continue;
      if (r.left >= W || r.top >= H || r.right <= 0 || r.bottom <= 0) continue; // wholly off screen: not shown
      const st = getComputedStyle(el);
      if (st.visibility === 'hidden' || st.opacity === '0' || clippedBelowPage(el)) continue;
      faults.push(`${name(el)} is cut by the ${W}×${H} window (${Math.round(r.left)},${Math.round(r.top)} to ${Math.round(r.right)},${Math.round(r.bottom)})`);
      if (faults.length >= 5) break;
    }
    for (const el of document.querySelectorAll('.open .modal, [aria-modal="true"]')) {
      const r = el.getBoundingClientRect();
      if (!r.width || !r.height || getComputedStyle(el).visibility === 'hidden') continue;
      if (r.left < -1 || r.top < -1 || r.right > W + 1 || r.bottom > H + 1) {
        faults.push(`${name(el)} does not fit the ${W}×${H} window (${Math.round(r.left)},${Math.round(r.top)} to ${Math.round(r.right)},${Math.round(r.bottom)})`);
      }
    }
    return [...new Set(faults)];
  });
}

/**
 * Checks the screen as it stands: the layout faults above and `texts` each visible somewhere.
 * @param {import('playwright-core').Page} page
 * @param {string} what  names the screen in a failure
 * @param {string[]} [texts]
 */
export async function checkScreen(page, what, texts = []) {
  assert.deepEqual(await layoutFaults(page), [], `${what}: layout`);
  for (const text of texts) {
    const shown = await page.getByText(text).filter({ visible: true }).count();
    assert.ok(shown > 0, `${what}: "${text}" is not visible`);
  }
}

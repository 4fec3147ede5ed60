// Colours as the page computes them, so expected values come from the code's own tables and
// variables rather than copied rgb() literals.

/**
 * What `getComputedStyle` reports for a CSS colour value in the page as it is now (a hex colour, a
 * `var(--name)` of the active theme, any colour expression).
 * @param {import('playwright-core').Page} page
 * @param {string} value
 * @returns {Promise<string>} e.g. "rgb(201, 92, 92)"
 */
export function cssColour(page, value) {
  return page.evaluate((v) => {
    const probe = document.createElement('i');
    probe.style.color = v;
    document.body.append(probe);
    const out = getComputedStyle(probe).color;
    probe.remove();
    return out;
  }, value);
}

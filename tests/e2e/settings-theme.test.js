// Themes, fonts and the help dialog in the page.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { booted, useBrowser } from './harness.js';
import { installFakeShell, shellRecord } from './fake-shell.js';
import { DEFAULT_KEYS, FIXED_KEYS } from '../../www/settings/keys.js';

const b = useBrowser();

describe('themes and fonts', () => {
  test('a stored theme is applied at start with every property, status colours and one card-style class', async () => {
    const { page, errors } = await b.open({ storage: { kelt_cfg: JSON.stringify({ themeId: 'pebble', cardStyle: 'plaid' }) } });
    await booted(page);
    const got = await page.evaluate(() => {
      const st = document.documentElement.style;
      const names = ['--bg-0', '--bg-1', '--bg-2', '--bg-3', '--bg-4', '--bg-deeper', '--border', '--border-md', '--border-strong',
        '--text-1', '--text-2', '--text-3', '--accent', '--accent-2', '--accent-rgb', '--accent-dim', '--accent-glow', '--green', '--c-overdue'];
      return {
        props: Object.fromEntries(names.map((n) => [n, st.getPropertyValue(n)])),
        cs: [...document.body.classList].filter((c) => c.startsWith('cs-')),
        light: document.documentElement.classList.contains('light-mode'),
        bodyBg: getComputedStyle(document.body).backgroundColor,
      };
    });
    assert.equal(got.props['--bg-0'], '#090e18');
    assert.equal(got.props['--accent'], '#d8940c');
    assert.equal(got.props['--accent-rgb'], '216,148,12');
    assert.equal(got.props['--accent-dim'], 'rgba(216,148,12,0.14)');
    assert.equal(got.props['--green'], '#6aab5e');
    assert.equal(got.props['--c-overdue'], '#ef5350');
    for (const [k, v] of Object.entries(got.props)) assert.ok(v, `${k} is set`);
    assert.deepEqual(got.cs, ['cs-e1']);
    assert.equal(got.light, false);
    assert.equal(got.bodyBg, 'rgb(9, 14, 24)');
    assert.deepEqual(errors, []);
  });

  test('an unknown theme id falls back to the first theme; light mode switches surfaces and status colours', async () => {
    const { page } = await b.open({ storage: { kelt_cfg: JSON.stringify({ themeId: 'gone', lightMode: true, cardStyle: 'e3' }) } });
    await booted(page);
    const got = await page.evaluate(() => {
      const st = document.documentElement.style;
      return [st.getPropertyValue('--accent'), st.getPropertyValue('--bg-0'), st.getPropertyValue('--c-overdue'),
        document.documentElement.classList.contains('light-mode'), document.body.classList.contains('light-mode'),
        [...document.body.classList].filter((c) => c.startsWith('cs-'))];
    });
    assert.deepEqual(got, ['#54964a', '#f7f5f1', '#d32f2f', true, true, ['cs-e3']]);
  });

  test('tag colours of "Dusk" start at the hue of #d8940c', async () => {
    const { page } = await b.open({ storage: { kelt_cfg: JSON.stringify({ themeId: 'pebble' }) } });
    await booted(page);
    const got = await page.evaluate(() => {
      const sw = getThemeSwatches();
      return { n: sw.length, first: hexToHsl(sw[0]).h, accent: hexToHsl('#d8940c').h, third: hexToHsl(sw[2]).h, all: sw.every((c) => /^#[0-9a-f]{6}$/.test(c)) };
    });
    assert.equal(got.n, 16);
    assert.ok(Math.abs(got.first - got.accent) < 1.5, `${got.first} vs ${got.accent}`);
    assert.ok(Math.abs(got.third - (got.accent + 45)) < 1.5, `${got.third}`);
    assert.ok(got.all);
  });

  test('the font picker requests each fetched face once per run; a failed fetch leaves the fallback serif', async () => {
    const { page, errors } = await b.open();
    await booted(page);
    const links = () => page.evaluate(() => [...document.querySelectorAll('link[data-font]')].map((l) => l.href));
    assert.deepEqual(await links(), []);
    await page.evaluate(() => openSettings());
    await page.evaluate(() => cancelSettings());
    await page.evaluate(() => openSettings());
    await page.click('.font-card[data-font="seasons"]');
    const hrefs = await links();
    assert.equal(hrefs.length, 4);
    assert.ok(hrefs.includes('https://fonts.googleapis.com/css2?family=Cormorant+Garamond:ital,wght@0,400;0,600;1,400;1,600&display=swap'));
    assert.ok(hrefs.includes('https://fonts.googleapis.com/css2?family=Baloo+2:wght@400;600;700&display=swap'));
    const title = await page.evaluate(() => {
      const s = getComputedStyle(document.querySelector('.cfg-title'));
      return [s.fontFamily, s.fontStyle];
    });
    assert.deepEqual(title, ['"Cormorant Garamond", serif', 'italic']);
    assert.deepEqual(errors, []);
  });
});

describe('the help dialog', () => {
  test('opens on the guide from the sidebar with every topic, and on the shortcuts with "?" and "/"', async () => {
    const { page, errors } = await b.open();
    await booted(page);
    await page.click('.sb-foot-links >> text=Help');
    await page.waitForSelector('#help-overlay.open');
    const guide = await page.evaluate(() => ({
      title: document.getElementById('help-title').textContent,
      tab: document.querySelector('#help-tabs .active').textContent,
      sections: [...document.querySelectorAll('.help-sec-title')].map((h) => h.textContent),
      shortcutsHidden: document.getElementById('help-shortcuts').hidden,
    }));
    assert.equal(guide.title, 'Help & Guide');
    assert.equal(guide.tab, 'Guide');
    assert.equal(guide.shortcutsHidden, true);
    assert.deepEqual(guide.sections, ['Your views', 'Adding and managing tasks', 'Someday list', 'Auto-schedule', 'Tags and difficulty',
      'Focus mode', 'Notes', 'Focus forecast', 'Streaks and recap', 'Calendar sync', 'Work hours', 'Keyboard shortcuts', 'Settings and themes']);
    await page.click('#help-tabs [data-tab="shortcuts"]');
    const rows = await page.evaluate(() => [...document.querySelectorAll('#help-shortcuts .sc-row')].map((r) =>
      [r.querySelector('.sc-label').textContent, r.querySelector('.key-cap').textContent, !!r.querySelector('.sc-edit')]));
    // Every rebindable shortcut with its cap and an edit button, in the handler's order; then the fixed ones.
    assert.deepEqual(rows, [
      ...Object.values(DEFAULT_KEYS).map((k) => [k.label, k.display, true]),
      ...FIXED_KEYS.map((k) => [k.label, k.display, false]),
    ]);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('#help-overlay.open'));
    for (const key of ['?', '/']) {
      await page.keyboard.press(key);
      await page.waitForSelector('#help-overlay.open #help-shortcuts:not([hidden])');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('#help-overlay.open'));
    }
    assert.deepEqual(errors, []);
  });

  test('"Contact Support" appears only with a configured address and writes to it', async () => {
    const { page } = await b.open();
    await booted(page);
    await page.evaluate(() => openHelp('guide'));
    assert.equal(await page.locator('#help-support').isVisible(), false);

    const configured = await b.open({ prepare: (ctx) => installFakeShell(ctx, { config: { site: { supportEmail: 'help@example.com' } } }) });
    await booted(configured.page);
    await configured.page.evaluate(() => openHelp('guide'));
    await configured.page.click('#help-support');
    await configured.page.waitForFunction(() => window.__shell.opened.length > 0);
    assert.deepEqual((await shellRecord(configured.page)).opened, ['mailto:help@example.com?subject=Kelto%20support']);
  });

  test('a click on the backdrop closes the dialog and drops a waiting rebind', async () => {
    const { page } = await b.open();
    await booted(page);
    await page.evaluate(() => openShortcuts());
    await page.waitForSelector('#help-overlay.open');
    await page.click('[data-key-id="goToday"] .sc-edit');
    await page.mouse.click(5, 5);
    await page.waitForFunction(() => !document.querySelector('#help-overlay.open'));
    await page.evaluate(() => {
      globalThis.__today = 0;
      globalThis.goToday = () => { __today++; };
    });
    await page.keyboard.press('t');
    assert.equal(await page.evaluate(() => [__today, KEYS.goToday.key].join()), '1,t');
  });
});

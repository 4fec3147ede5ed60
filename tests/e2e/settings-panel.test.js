// The settings panel: filling, previews and cancel, saving with its fallbacks, navigation.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { booted, useBrowser } from './harness.js';

const b = useBrowser();

async function openPanel(o = {}) {
  const r = await b.open(o);
  await booted(r.page);
  await r.page.evaluate(() => openSettings());
  await r.page.waitForSelector('#settings-view:not([hidden]) #cfg-scroll');
  return r;
}

const storedCfg = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('kelt_cfg') || 'null'));
const rootProp = (page, name) => page.evaluate((n) => document.documentElement.style.getPropertyValue(n), name);

describe('the settings panel', () => {
  test('opens as the settings mode with every control filled from the settings in force', async () => {
    const cfg = { themeId: 'ocean', fontId: 'orbitron', dayStart: 7, dayEnd: 20, workDays: [0, 6], timeFormat: '24h', defaultDuration: 45, grainOpacity: 30, pomo: { work: 50 } };
    const { page, errors } = await openPanel({ storage: { kelt_cfg: JSON.stringify(cfg) } });
    const got = await page.evaluate(() => ({
      mode: S.mode,
      bodyClass: document.body.classList.contains('settings-open'),
      theme: document.querySelector('.theme-card.active')?.dataset.theme,
      font: document.querySelector('.font-card.active')?.dataset.font,
      dayStart: document.getElementById('cfg-day-start').selectedOptions[0].textContent,
      dayEnd: document.getElementById('cfg-day-end').selectedOptions[0].textContent,
      days: [...document.querySelectorAll('#cfg-work-days .wd-btn.active')].map((x) => x.dataset.wd),
      tf: document.querySelector('#cfg-time-format .active')?.dataset.value,
      dur: document.querySelector('#cfg-default-dur .active')?.dataset.value,
      grain: [document.getElementById('cfg-grain').value, document.getElementById('cfg-grain-val').textContent],
      work: document.getElementById('cfg-pomo-work').value,
      nav: [...document.querySelectorAll('#cfg-nav .cfg-nav-item')].map((x) => x.textContent.trim()),
      version: document.getElementById('cfg-version').textContent,
      tips: localStorage.getItem('kelt_ob_tips_done'),
      integrations: [...document.getElementById('cfg-integrations').children].map((c) => c.id).filter((id) => /notion|slack/.test(id)),
    }));
    assert.deepEqual(got, {
      mode: 'settings', bodyClass: true, theme: 'ocean', font: 'orbitron', dayStart: '7 AM', dayEnd: '8 PM',
      days: ['0', '6'], tf: '24h', dur: '45', grain: ['30', '30%'], work: '50',
      nav: ['Appearance', 'View', 'Calendar', 'Pomodoro', 'Behaviour', 'Integrations', 'Shortcuts', 'Save Changes'],
      version: 'Kelto v2.9.57 (build 2957)', tips: '1', integrations: ['cfg-integ-notion', 'cfg-integ-slack'],
    });
    assert.deepEqual(errors, []);
  });

  test('hour menus label midnight, noon and the next day’s midnight', async () => {
    const { page } = await openPanel();
    const labels = await page.evaluate(() => ['cfg-day-start', 'cfg-day-end', 'cfg-work-start', 'cfg-work-end'].map((id) => {
      const o = [...document.getElementById(id).options];
      return [o[0].textContent, o.at(-1).textContent, o.length];
    }));
    assert.deepEqual(labels, [['12 AM', '12 PM', 13], ['1 PM', '12 AM (next day)', 12], ['12 AM', '11 PM', 24], ['1 AM', '12 AM (next day)', 24]]);
  });

  test('choosing "12 AM" as day and work start stores 0 and the timeline begins at midnight', async () => {
    const { page } = await openPanel();
    await page.selectOption('#cfg-day-start', { label: '12 AM' });
    await page.selectOption('#cfg-work-start', { label: '12 AM' });
    await page.click('.cfg-save');
    await page.waitForFunction(() => S.mode === 'planner');
    const cfg = await storedCfg(page);
    assert.equal(cfg.dayStart, 0);
    assert.equal(cfg.workStart, 0);
    assert.deepEqual(await page.evaluate(() => [H_START, H_END, CFG.dayStart]), [0, 23, 0]);
    assert.match(await page.locator('#toast-box').innerText(), /Settings saved ✓/);
  });

  test('ends of day and work time are always at least one hour after their starts', async () => {
    const seeded = { dayStart: 12, dayEnd: 12, workStart: 23, workEnd: 5 };
    const { page } = await openPanel({ storage: { kelt_cfg: JSON.stringify(seeded) } });
    assert.equal(await page.locator('#cfg-day-end').inputValue(), '13');
    await page.click('.cfg-save');
    let cfg = await storedCfg(page);
    assert.deepEqual([cfg.dayStart, cfg.dayEnd, cfg.workStart, cfg.workEnd], [12, 13, 23, 24]);
    assert.deepEqual(await page.evaluate(() => [H_START, H_END]), [12, 13]);

    await page.evaluate(() => openSettings());
    await page.selectOption('#cfg-work-start', '20');
    await page.selectOption('#cfg-work-end', '18');
    await page.click('.cfg-save');
    cfg = await storedCfg(page);
    assert.deepEqual([cfg.workStart, cfg.workEnd], [20, 21]);
  });

  test('a theme and a font chosen and then cancelled leave the earlier ones in force', async () => {
    const { page } = await openPanel();
    const before = [await rootProp(page, '--accent'), await rootProp(page, '--font-serif')];
    await page.click('.theme-card[data-theme="pebble"]');
    await page.click('.font-card[data-font="orbitron"]');
    assert.equal(await rootProp(page, '--accent'), '#d8940c');
    assert.equal(await rootProp(page, '--font-serif'), 'Orbitron, serif');
    assert.equal(await rootProp(page, '--font-serif-style'), 'normal');
    await page.click('.cfg-back');
    assert.equal(await page.evaluate(() => S.mode), 'planner');
    assert.deepEqual([await rootProp(page, '--accent'), await rootProp(page, '--font-serif')], before);
    assert.deepEqual(await page.evaluate(() => [CFG.themeId, CFG.fontId]), ['kelt', 'instrument']);
    assert.equal(await storedCfg(page), null);
  });

  test('a theme, font, card style and view chosen and saved survive a restart', async () => {
    const { page } = await openPanel();
    await page.click('.theme-card[data-theme="midnight"]');
    await page.click('.font-card[data-font="baloo"]');
    await page.click('.cs-option[data-cs="ghost"]');
    await page.click('#cfg-start-view [data-value="month"]');
    await page.click('#cfg-time-format [data-value="24h"]');
    await page.click('#cfg-default-dur [data-value="60"]');
    await page.click('#cfg-work-days [data-wd="6"]');
    await page.click('#cfg-work-days [data-wd="1"]');
    await page.click('.cfg-nav-save');
    await page.reload();
    await booted(page);
    const got = await page.evaluate(() => ({
      cfg: [CFG.themeId, CFG.fontId, CFG.cardStyle, CFG.startView, CFG.timeFormat, CFG.defaultDuration, CFG.workDays],
      accent: document.documentElement.style.getPropertyValue('--accent'),
      font: document.documentElement.style.getPropertyValue('--font-serif'),
      cs: [...document.body.classList].filter((c) => c.startsWith('cs-')),
      view: S.view,
    }));
    assert.deepEqual(got, {
      cfg: ['midnight', 'baloo', 'ghost', 'month', '24h', 60, [2, 3, 4, 5, 6]],
      accent: '#766be9', font: "'Baloo 2', serif", cs: ['cs-ghost'], view: 'month',
    });
  });

  test('light mode switched inside the panel is stored at once and kept after cancel; a previewed theme is not', async () => {
    const { page } = await openPanel();
    await page.click('.theme-card[data-theme="ocean"]');
    await page.click('#cfg-light');
    assert.equal(await rootProp(page, '--bg-0'), '#f7f5f1');
    assert.equal(await rootProp(page, '--accent'), '#3ab888');
    let cfg = await storedCfg(page);
    assert.equal(cfg.lightMode, true);
    assert.equal(cfg.themeId, 'kelt');
    await page.click('.cfg-back');
    const got = await page.evaluate(() => [
      document.documentElement.classList.contains('light-mode'), document.body.classList.contains('light-mode'),
      document.documentElement.style.getPropertyValue('--accent'), CFG.lightMode]);
    assert.deepEqual(got, [true, true, '#54964a', true]);
    cfg = await storedCfg(page);
    assert.deepEqual([cfg.lightMode, cfg.themeId], [true, 'kelt']);
  });

  test('the grain slider previews its strength (ease-out to 0.18) and cancel brings the stored level back', async () => {
    const { page } = await openPanel();
    // Largest distance of the tile's grey levels from 128, read back from the overlay's image.
    const tileSpread = () => page.evaluate(async () => {
      const el = document.getElementById('grain-overlay');
      const url = el.style.backgroundImage.slice(5, -2);
      const img = new Image();
      img.src = url;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const ctx = c.getContext('2d');
      ctx.drawImage(img, 0, 0);
      const d = ctx.getImageData(0, 0, c.width, c.height).data;
      let max = 0;
      for (let i = 0; i < d.length; i += 4) max = Math.max(max, Math.abs(d[i] - 128));
      return { size: [img.width, img.height], max, strength: Number(el.dataset.strength), blend: el.style.mixBlendMode, events: el.style.pointerEvents };
    });
    for (const [value, strength] of [['50', 0.135], ['100', 0.18]]) {
      await page.locator('#cfg-grain').fill(value);
      const t = await tileSpread();
      assert.ok(Math.abs(t.strength - strength) < 1e-12, `${value}: ${t.strength}`);
      assert.deepEqual(t.size, [200, 200]);
      assert.ok(t.max <= Math.ceil(128 * strength) && t.max >= Math.floor(120 * strength), `${value}: spread ${t.max}`);
      assert.deepEqual([t.blend, t.events], ['soft-light', 'none']);
      assert.equal(await page.locator('#cfg-grain-val').textContent(), `${value}%`);
      assert.equal(await rootProp(page, '--grain-pct'), `${value}%`);
    }
    await page.click('.cfg-back');
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('grain-overlay')).display), 'none');
    assert.equal(await rootProp(page, '--grain-pct'), '0%');
  });

  test('saved grain is drawn at start, held at opacity 0.015 in light mode', async () => {
    const { page } = await b.open({ storage: { kelt_cfg: JSON.stringify({ grainOpacity: 40, lightMode: true }) } });
    await booted(page);
    const got = await page.evaluate(() => {
      const el = document.getElementById('grain-overlay');
      return [getComputedStyle(el).display, el.style.opacity, Number(el.dataset.strength).toFixed(4)];
    });
    assert.deepEqual(got, ['block', '0.015', (0.4 * 1.6 * 0.18).toFixed(4)]);
  });

  test('saving reads every field, with defaults for what cannot be read', async () => {
    const { page } = await openPanel({ storage: { kelt_cfg: JSON.stringify({ notifTaskLead: 20 }) } });
    await page.fill('#cfg-pomo-work', '');
    await page.fill('#cfg-pomo-short', '0');
    await page.fill('#cfg-pomo-long', '500');
    await page.fill('#cfg-long-every', '3');
    await page.click('#cfg-auto-break');
    await page.click('#cfg-confetti');
    await page.click('#cfg-notifications');
    assert.equal(await page.locator('#cfg-notif-lead').inputValue(), '20');
    await page.selectOption('#cfg-notif-lead', '5');
    await page.fill('#cfg-notif-morning-time', '07:30');
    await page.click('.cfg-save');
    const cfg = await storedCfg(page);
    assert.deepEqual(cfg.pomo, { work: 25, short: 1, long: 120 });
    assert.deepEqual([cfg.longBreakEvery, cfg.autoBreak, cfg.confetti, cfg.notifications, cfg.notifTaskLead, cfg.notifMorningTime],
      [3, true, false, true, 5, '07:30']);
    const pomo = await page.evaluate(() => [S.pomo.durations, S.pomo.left]);
    assert.deepEqual(pomo, [{ work: 1500, short: 60, long: 7200 }, 1500]);
  });

  test('"Remind me" and "Kickoff time" show only while their switches are on', async () => {
    const { page } = await openPanel();
    const shown = () => page.evaluate(() => ['cfg-row-notif-lead', 'cfg-row-morning-time'].map((id) => !document.getElementById(id).hidden));
    assert.deepEqual(await shown(), [true, true]);
    await page.click('#cfg-task-reminders');
    await page.click('#cfg-notif-morning');
    assert.deepEqual(await shown(), [false, false]);
    await page.click('#cfg-notif-morning');
    assert.deepEqual(await shown(), [false, true]);
  });

  test('a navigation item scrolls its section to 8 px below the top; scrolling marks the section in view', async () => {
    const { page } = await openPanel({ viewport: { width: 900, height: 600 } });
    await page.click('#cfg-nav [data-section="pomodoro"]');
    await page.waitForFunction(() => {
      const s = document.getElementById('cfg-scroll');
      const top = document.getElementById('cfg-sec-pomodoro').getBoundingClientRect().top - s.getBoundingClientRect().top;
      return Math.abs(top - 8) < 1.5;
    });
    await page.waitForFunction(() => document.querySelector('#cfg-nav .cfg-nav-item.active')?.textContent === 'Pomodoro');
    await page.evaluate(() => {
      const s = document.getElementById('cfg-scroll');
      s.scrollTop += document.getElementById('cfg-sec-calendar').getBoundingClientRect().top - s.getBoundingClientRect().top - 20;
    });
    await page.waitForFunction(() => document.querySelector('#cfg-nav .cfg-nav-item.active')?.textContent === 'Calendar');
  });

  test('the personality and ambient pickers take effect and are stored at once', async () => {
    const { page } = await openPanel();
    await page.click('#cfg-personality [data-personality="blair"]');
    await page.click('#cfg-ambient [data-ambient="rain"]');
    const cfg = await storedCfg(page);
    assert.deepEqual([cfg.personality, cfg.ambient], ['blair', 'rain']);
    assert.equal(await page.locator('#cfg-personality .active').textContent(), 'Blair');
    assert.equal(await page.locator('#cfg-ambient .active').textContent(), 'Rain');
    await page.click('.cfg-back');
    assert.deepEqual(await page.evaluate(() => [CFG.personality, CFG.ambient]), ['blair', 'rain']);
  });

  test('the "Shortcuts" item cancels the panel and then opens the help dialog on its shortcuts', async () => {
    const { page } = await openPanel();
    await page.click('.theme-card[data-theme="rose"]');
    await page.click('#cfg-nav >> text=Shortcuts');
    await page.waitForSelector('#help-overlay.open #help-shortcuts:not([hidden])');
    assert.deepEqual(await page.evaluate(() => [S.mode, CFG.themeId, document.documentElement.style.getPropertyValue('--accent')]),
      ['planner', 'kelt', '#54964a']);
  });

  test('Escape with no dialog open leaves the panel as the back button does', async () => {
    const { page } = await openPanel();
    await page.click('.theme-card[data-theme="rose"]');
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => [S.mode, document.documentElement.style.getPropertyValue('--accent')]), ['planner', '#54964a']);
  });
});

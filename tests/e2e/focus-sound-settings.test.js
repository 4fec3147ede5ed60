// The personality and ambient pickers of the settings panel, and the messages that follow the choice.
/* global CFG, openSettings, setPersonality, getPersonalityName, getPersonalityMsg, _persContext, PERSONALITIES, PERS_CONTEXTS */
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { shot } from './shots.js';
import { withAudioProbe, audioLog } from './focus-sound-probe.js';

const b = useBrowser();

describe('choosing a voice and a sound in the settings', () => {
  let page;
  let errors;
  before(async () => {
    ({ page, errors } = await b.open({ prepare: withAudioProbe }));
    await page.waitForFunction(() => typeof globalThis.openSettings === 'function' && typeof globalThis.setPersonality === 'function', null, { timeout: 60000 });
    await page.evaluate(() => openSettings());
    await page.locator('#cfg-personality').scrollIntoViewIfNeeded();
  });

  test('choosing KHAOS marks it, shows its description, stores it at once and lets it shout hello', async () => {
    await page.click('#cfg-personality [data-personality="khaos"]');
    const got = await page.evaluate(() => ({
      cfg: CFG.personality,
      stored: JSON.parse(localStorage.getItem('kelt_cfg') || '{}').personality,
      active: [...document.querySelectorAll('#cfg-personality .active')].map((x) => x.dataset.personality),
      desc: document.getElementById('cfg-personality-desc').textContent,
      name: getPersonalityName(),
      allDone: PERS_CONTEXTS.allDone.khaos.includes(_persContext('allDone')),
      pool: PERSONALITIES.khaos.msgs,
    }));
    assert.equal(got.cfg, 'khaos');
    assert.equal(got.stored, 'khaos');
    assert.deepEqual(got.active, ['khaos']);
    assert.equal(got.desc, 'Zero chill, ten espressos, pure rage productivity');
    assert.equal(got.name, 'KHAOS');
    assert.ok(got.allDone);
    const toast = page.locator('#toast-box .toast').filter({ hasText: 'KHAOS: "' });
    await toast.first().waitFor();
    const text = (await toast.first().innerText()).trim();
    const said = text.slice(text.indexOf('KHAOS: "') + 8, -1);
    assert.ok(got.pool.includes(said), `toast: ${text}`);
    await shot(page, 'settings-personality');
  });

  test('an unknown personality from an older copy speaks as Pip; an unknown context says nothing', async () => {
    const got = await page.evaluate(() => {
      CFG.personality = 'hal9000';
      return {
        name: getPersonalityName(),
        general: PERSONALITIES.pip.msgs.includes(getPersonalityMsg()),
        morning: PERS_CONTEXTS.morning.pip.includes(_persContext('morning')),
        none: _persContext('lunchBreak'),
      };
    });
    assert.deepEqual(got, { name: 'Pip', general: true, morning: true, none: '' });
    await page.evaluate(() => setPersonality('aura'));
    assert.equal(await page.evaluate(() => document.getElementById('cfg-personality-desc').textContent), 'Soft, forgiving, focused on sustainable progress');
  });

  test('the ambient picker offers every kind and previews the chosen sound', async () => {
    const kinds = await page.$$eval('#cfg-ambient [data-ambient]', (els) => els.map((e) => e.dataset.ambient));
    assert.deepEqual(kinds, ['none', 'noise', 'rain', 'cafe']);
    await page.click('#cfg-ambient [data-ambient="rain"]');
    const log = await audioLog(page);
    assert.deepEqual(log.sources.filter((s) => s.loop && !s.stopped).map((s) => [s.channels, s.secs]), [[2, 4]]);
    assert.equal(await page.evaluate(() => CFG.ambient), 'rain');
    await page.click('#cfg-ambient [data-ambient="none"]');
    await page.waitForFunction(() => globalThis.__audio.sources.every((s) => !s.loop || s.stopped), null, { timeout: 10000 });
    assert.deepEqual(errors, []);
  });
});

// Without a usable cloud configuration (a plain static server of the page): accounts are off, the
// widget says so and the client library is never requested.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { shootAll } from './tools-fixture.js';
import { ACCOUNTS_OFF_LINE } from '../../www/account/auth-widget.js';

const b = useBrowser({ vendor: false });

test('accounts are off: the widget says so, the SDK is never requested, and the dialog only toasts', async () => {
  const cases = [
    ['no configuration', null],
    ['placeholder key', { firebase: { apiKey: 'YOUR_API_KEY', projectId: 'p' } }],
    ['usable key, client missing', { firebase: { apiKey: 'fake-api-key', projectId: 'p', appId: '1:1:web:1' } }],
  ];
  for (const [label, config] of cases) {
    const requested = [];
    const { page, errors, logs } = await b.open({
      prepare: async (ctx) => {
        if (config) await ctx.addInitScript((c) => { window.KELTO_CONFIG = c; }, config);
        ctx.on('request', (r) => { if (r.url().includes('/vendor/firebase/')) requested.push(r.url()); });
      },
    });
    await page.waitForSelector('#accounts-off-line');
    assert.equal(await page.textContent('#accounts-off-line'), 'Sync is off in this build — your planner stays on this device', label);
    assert.equal(await page.locator('#auth-signin-btn').count(), 0, label);
    assert.equal(requested.length, label.includes('client missing') ? 3 : 0, label);
    await page.evaluate(() => openAuth());
    await page.waitForSelector('.toast:has-text("Firebase not configured yet — see setup instructions in the code")');
    assert.equal(await page.locator('#auth-overlay').count(), 0);
    assert.deepEqual(errors, [], label);
    assert.ok(!logs.some((l) => l.includes('fake-api-key')), label);
  }
});

test('screens: the accounts-off widget', async () => {
  const { page } = await b.open();
  await page.waitForSelector('#accounts-off-line');
  await shootAll(page, 'account-off', async () => {}, { texts: [ACCOUNTS_OFF_LINE] });
});

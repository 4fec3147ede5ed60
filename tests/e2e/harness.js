// Shared set-up for page tests: one dev server and one headless Chromium per test file,
// a fresh browser context (fresh storage) per page.
import { before, after, beforeEach, afterEach } from 'node:test';
import { chromium } from 'playwright-core';
import { startServer } from '../../scripts/dev-server.js';

export const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
  // Nothing on the page may reach the outside network: every other host fails to resolve.
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'];

/**
 * Registers before/after hooks for the file and returns a factory of pages.
 * @param {{ vendor?: boolean, sources?: boolean }} [serverOpts] vendor: false serves www/ alone (a plain
 *   static server); sources: true serves the modules one by one even where the bundle is named, for files
 *   that import a module into the page to reach its private state (the bundle's copy is not that module)
 */
export function useBrowser({ sources = false, ...serverOpts } = {}) {
  const env = { browser: null, server: null, inTest: false, testContexts: [] };
  before(async () => {
    // `make test-e2e` names the page bundled from the same sources (a fresh context opens it in half
    // the time); a file run on its own serves the modules, as the app embeds them.
    const bundle = serverOpts.vendor === false || sources ? '' : process.env.KELTO_PAGE_BUNDLE || '';
    env.server = await startServer({ port: 0, bundle, ...serverOpts });
    env.browser = await chromium.launch({ executablePath: CHROMIUM, args: ARGS, headless: true });
  });
  // A test's pages close when it ends, so finished pages do not keep running beside the next test;
  // pages opened in a suite's `before` live until the file ends.
  beforeEach(() => { env.inTest = true; });
  afterEach(async () => {
    env.inTest = false;
    const done = env.testContexts.splice(0);
    await Promise.all(done.map((c) => c.close().catch(() => {})));
  });
  after(async () => {
    await env.browser?.close();
    await env.server?.close();
  });

  /**
   * Opens the planner in a fresh context.
   * @param {object} [o]
   * @param {Record<string,string>} [o.storage]  local storage before the first load (not re-applied on reload)
   * @param {boolean} [o.onboarded]  false: no `kelt_onboarded` in the seed, so the first-run introduction
   *   shows; by default it is seeded (unless `storage` names the key itself)
   * @param {string|number|Date} [o.clock]  installs Playwright's fake clock at that time before load
   * @param {string} [o.tz]  time zone id (default America/New_York)
   * @param {{width:number,height:number}} [o.viewport]  default 1200 × 800
   * @param {string} [o.path]  default "/"
   * @param {(ctx: import('playwright-core').BrowserContext) => Promise<void>} [o.prepare]  routes, init scripts
   * @param {boolean} [o.goto]  false: do not navigate
   */
  async function open(o = {}) {
    const context = await env.browser.newContext({
      viewport: o.viewport || { width: 1200, height: 800 },
      timezoneId: o.tz || 'America/New_York',
      locale: 'en-US',
      reducedMotion: o.reducedMotion || 'no-preference',
    });
    if (env.inTest) env.testContexts.push(context);
    const seed = { ...(o.onboarded === false ? {} : { kelt_onboarded: '1' }), ...o.storage };
    if (Object.keys(seed).length) {
      await context.addInitScript((seed) => {
        if (sessionStorage.getItem('__seeded')) return;
        sessionStorage.setItem('__seeded', '1');
        for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
      }, seed);
    }
    // Every toast the page shows is recorded (text, and kind), so a slow machine cannot miss one
    // that has already left.
    await context.addInitScript(() => {
      const texts = (globalThis.__toastsSeen = []);
      const kinds = (globalThis.__toastKinds = []);
      document.addEventListener('DOMContentLoaded', () => {
        const box = document.getElementById('toast-box');
        if (!box) return;
        new MutationObserver((recs) => {
          for (const r of recs) {
            for (const n of r.addedNodes) {
              if (n.nodeType !== 1) continue;
              texts.push(n.textContent.trim());
              const kind = ['err', 'success', 'warn'].find((k) => n.classList.contains(`toast-${k}`)) ?? 'info';
              kinds.push([kind, n.querySelector('.toast-msg')?.textContent ?? n.textContent.trim()]);
            }
          }
        }).observe(box, { childList: true });
      });
    });
    if (o.prepare) await o.prepare(context);
    const page = await context.newPage();
    // Generous limits: a loaded two-core machine can take many seconds to start a page.
    page.setDefaultNavigationTimeout(120_000);
    page.setDefaultTimeout(60_000);
    const errors = [];
    const logs = [];
    page.on('pageerror', (e) => errors.push(e));
    page.on('console', (m) => logs.push(`${m.type()}: ${m.text()}`));
    if (o.clock !== undefined) await page.clock.install({ time: new Date(o.clock) });
    if (o.goto !== false) await page.goto(env.server.url + (o.path || '/'));
    return { page, context, errors, logs, url: env.server.url };
  }

  return { open, get url() { return env.server.url; } };
}

/** Waits until the planner has booted and shows (the start-up's last step has run). */
export function booted(page) {
  return page.waitForFunction(() => window.__bootTrace?.includes('booted') && !document.body.classList.contains('app-booting'),
    null, { polling: 50 });
}

/**
 * Every toast shown since the page opened (or since `forgetToasts`): their texts, or with
 * `withKind` pairs of kind ('err', 'success', 'warn', 'info') and message.
 */
export function toasts(page, { withKind = false } = {}) {
  return page.evaluate((k) => [...(k ? globalThis.__toastKinds : globalThis.__toastsSeen)], withKind);
}

/** Forgets the toasts recorded so far (e.g. those of the start-up). */
export function forgetToasts(page) {
  return page.evaluate(() => {
    globalThis.__toastsSeen.length = 0;
    globalThis.__toastKinds.length = 0;
  });
}

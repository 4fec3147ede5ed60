// Shared set-up for the Notion and Slack tests: the planner on Wednesday 4 March 2026 (New York)
// with a deployment configuration for both services; optionally the stand-in of the desktop shell
// (fake-shell.js: credential store, browser opener, deep links, the file store, and `http_request`,
// which it answers through the page's own fetch so the test's routes answer both paths); and the
// providers' hosts routed to handlers that record every request.
import { openPlanner } from './editor-fixture.js';
import { installFakeShell } from './fake-shell.js';

export { toasts } from './editor-fixture.js';
export const TODAY = '2026-03-04';
export const CLOCK = '2026-03-04T14:02:00-05:00';
export const CALLBACK = 'https://keltoplan.test/auth/callback.html';
export const EXCHANGE = 'https://auth.keltoplan.test/oauth/exchange';

export const CONFIG = Object.freeze({
  site: { callbackPage: CALLBACK },
  notion: { clientId: 'notion-client-1', redirectUri: CALLBACK, apiBase: 'https://api.notion.com' },
  slack: { clientId: '123.456', redirectUri: CALLBACK, apiBase: 'https://slack.com' },
  tokenExchange: { endpoint: EXCHANGE },
});

const CORS = { 'access-control-allow-origin': '*', 'access-control-allow-headers': '*', 'access-control-allow-methods': 'GET, POST' };

/**
 * Routes the Notion, Slack and exchange hosts. `api` maps "METHOD /path" (query left off) to a
 * handler (request, body) → { status?, json?, text?, wait? } or to a fixed answer. Unknown paths
 * answer 404. Every request lands in `calls` as { method, path, query, headers, body }.
 */
export async function routeApis(ctx, api) {
  const calls = [];
  const handle = async (route) => {
    const req = route.request();
    if (req.method() === 'OPTIONS') return route.fulfill({ status: 204, headers: CORS });
    const url = new URL(req.url());
    const body = req.postData() ?? '';
    const call = { method: req.method(), host: url.host, path: url.pathname, query: Object.fromEntries(url.searchParams), headers: req.headers(), body };
    calls.push(call);
    const entry = api[`${call.method} ${url.host}${url.pathname}`] ?? api[`${call.method} ${url.pathname}`];
    const answer = typeof entry === 'function' ? await entry(call) : entry;
    if (!answer) return route.fulfill({ status: 404, headers: CORS, contentType: 'application/json', body: '{"object":"error","status":404}' });
    if (answer.html !== undefined) return route.fulfill({ status: 200, contentType: 'text/html', body: answer.html });
    return route.fulfill({
      status: answer.status ?? 200,
      headers: CORS,
      contentType: 'application/json',
      body: answer.text ?? JSON.stringify(answer.json ?? {}),
    });
  };
  for (const host of ['https://api.notion.com/**', 'https://slack.com/**', 'https://auth.keltoplan.test/**', 'https://keltoplan.test/**']) {
    await ctx.route(host, handle);
  }
  return calls;
}

/**
 * Opens the planner. `shell`: a stand-in of the desktop bridge (tokens seed its credential store);
 * without it the page runs as in a plain browser with `KELTO_CONFIG`.
 * @param {ReturnType<import('./harness.js').useBrowser>} b
 */
export async function openWorkspace(b, { shell = true, tokens = {}, config = CONFIG, api = {}, storage = {}, tasks = [], pages = [], cfg = {}, viewport } = {}) {
  let calls = [];
  const prepareOnce = async (ctx) => {
    calls = await routeApis(ctx, api);
    if (shell) await installFakeShell(ctx, { config, creds: tokens, httpViaFetch: true });
    else await ctx.addInitScript((c) => { window.KELTO_CONFIG = c; }, config);
  };
  const env = await openPlannerWith(b, { prepare: prepareOnce, storage, tasks, pages, cfg, viewport });
  return { ...env, calls: () => calls };
}

/** openPlanner with a `prepare` step (routes and init scripts before the first load). */
async function openPlannerWith(b, { prepare, ...opts }) {
  const open = b.open;
  const wrapped = { ...b, open: (o) => open({ ...o, prepare }) };
  return openPlanner(wrapped, opts);
}

/**
 * Opens the settings panel scrolled (after the panel's own scroll to the top) to the end of its
 * Integrations section, and waits for the Notion and Slack rows.
 */
export async function openIntegrations(page) {
  await page.evaluate(async () => {
    openSettings();
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    document.querySelector('.cfg-section[data-section="integrations"]').scrollIntoView({ block: 'end' });
  });
  await page.waitForSelector('#cfg-notion');
  await page.waitForSelector('#cfg-slack');
}

/** What the stand-in shell recorded. */
export { shellRecord } from './fake-shell.js';

/** A Notion rich-text piece. */
export const rt = (plain_text, extra = {}) => ({ type: 'text', plain_text, annotations: {}, href: null, ...extra });

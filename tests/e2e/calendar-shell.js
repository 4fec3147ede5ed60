// The calendar tests' stand-ins: the desktop shell (fake-shell.js) with a credential store, the
// token exchange behind `http_request`, Apple Calendar lines and the browser opener; and the Google
// Calendar API answered through `page.route`. Everything the page asks is recorded on `window.__shell`.
import { installFakeShell } from './fake-shell.js';

export const CLOCK = '2026-03-04T09:00:00-10:00';
export const TZ = 'Pacific/Honolulu';
export const DAY = '2026-03-04';

export const CAL_CONFIG = Object.freeze({
  google: { clientId: 'cid-123.apps.googleusercontent.com' },
  site: { callbackPage: 'https://keltoplan.test/auth/callback.html' },
  tokenExchange: { endpoint: 'https://keltoplan.test/oauth/exchange' },
});

export const CALENDAR_SCOPE = 'https://www.googleapis.com/auth/calendar.readonly';

/**
 * Opens the planner (day view, Honolulu, a fixed clock) with a stand-in desktop bridge.
 * @param {ReturnType<import('./harness.js').useBrowser>} b
 * @param {object} [o]
 * @param {object|null} [o.config]  the deployment configuration (null: no bridge at all)
 * @param {boolean} [o.apple]  platform_info reports Apple Calendar
 * @param {string} [o.calLines]  list_apple_calendars answer
 * @param {string} [o.evtLines]  fetch_apple_calendar answer
 * @param {string} [o.appleFails]  fetch_apple_calendar rejects with this text
 * @param {Record<string,string>} [o.creds]  the credential store's contents
 * @param {object} [o.exchange]  the token exchange's answer { status, body }
 * @param {Record<string,string>} [o.storage]
 * @param {object[]} [o.tasks]
 * @param {object} [o.cfg]
 * @param {(ctx: any) => Promise<void>} [o.prepare]
 */
export async function openCalendarPage(b, o = {}) {
  const shell = {
    config: o.config === undefined ? CAL_CONFIG : o.config,
    apple: Boolean(o.apple),
    calLines: o.calLines ?? '',
    evtLines: o.evtLines ?? '',
    appleFails: o.appleFails ?? null,
    creds: o.creds ?? {},
    exchange: o.exchange ?? { status: 200, body: { access_token: 'ya29.fresh-token', expires_in: 3599, scope: CALENDAR_SCOPE, token_type: 'Bearer' } },
  };
  const r = await b.open({
    clock: o.clock ?? CLOCK,
    tz: TZ,
    viewport: o.viewport,
    storage: {
      kelt_onboarded: '1',
      kelt_v2: JSON.stringify({ tasks: o.tasks ?? [], tags: [], notes: { folders: [], pages: [] } }),
      kelt_cfg: JSON.stringify({ startView: 'day', ...o.cfg }),
      ...o.storage,
    },
    prepare: async (ctx) => {
      if (shell.config) {
        await installFakeShell(ctx, {
          config: shell.config,
          creds: shell.creds,
          platform: { appleCalendar: shell.apple },
          answers: {
            http_request: { status: shell.exchange.status, headers: { 'content-type': 'application/json' }, body: JSON.stringify(shell.exchange.body) },
            list_apple_calendars: shell.calLines,
            fetch_apple_calendar: shell.appleFails ? { reject: shell.appleFails } : shell.evtLines,
          },
        });
      }
      if (o.prepare) await o.prepare(ctx);
    },
  });
  await r.page.waitForFunction(() => window.__bootTrace?.includes('revealed'), null, { polling: 50 });
  return r;
}

/**
 * Answers the Google Calendar API from `answer(request)` ({ status, body }), recording each request's
 * path, query and Authorization header; `seen.maxInFlight` is the most requests open at once.
 * @param {import('playwright-core').BrowserContext} ctx
 * @param {(req: { path: string, query: Record<string,string>, auth: string|null }) => { status?: number, body?: any }} answer
 * @param {{ holdMs?: number }} [opts]  holdMs: each answer waits that long (so parallel requests overlap)
 */
export async function routeGoogle(ctx, answer, opts = {}) {
  const seen = [];
  let inFlight = 0;
  seen.maxInFlight = 0;
  await ctx.route('https://www.googleapis.com/**', async (route) => {
    const req = route.request();
    if (req.method() === 'OPTIONS') {
      await route.fulfill({ status: 204, headers: { 'access-control-allow-origin': '*', 'access-control-allow-headers': 'authorization' } });
      return;
    }
    const url = new URL(req.url());
    const entry = { path: decodeURIComponent(url.pathname), rawPath: url.pathname, query: Object.fromEntries(url.searchParams), auth: req.headers().authorization ?? null };
    seen.push(entry);
    inFlight += 1;
    seen.maxInFlight = Math.max(seen.maxInFlight, inFlight);
    try {
      if (opts.holdMs) await new Promise((r) => setTimeout(r, opts.holdMs));
      const { status = 200, body = {} } = answer(entry) ?? {};
      await route.fulfill({ status, contentType: 'application/json', headers: { 'access-control-allow-origin': '*' }, body: JSON.stringify(body) });
    } finally {
      inFlight -= 1;
    }
  });
  return seen;
}

/** The texts of the toasts shown so far (and still in the page). */
export const toasts = (page) => page.$$eval('#toast-box .toast-msg', (els) => els.map((e) => e.textContent));

/** Waits for a toast with exactly that text. */
export const waitToast = (page, text) => page.waitForFunction((t) =>
  [...document.querySelectorAll('#toast-box .toast-msg')].some((e) => e.textContent === t), text, { polling: 50 });

/** Removes the toasts on screen, so the next wait sees only new ones. */
export const clearToasts = (page) => page.evaluate(() => document.querySelectorAll('#toast-box .toast').forEach((t) => t.remove()));

/** Opens the settings panel and waits for the calendar blocks. */
export async function openSettingsPanel(page, { apple = false } = {}) {
  await page.evaluate(() => openSettings());
  await page.waitForSelector('#cfg-gcal-row');
  if (apple) await page.waitForSelector('#cfg-applecal-row');
}

/** The recorded shell calls and state. */
export async function shellRecord(page) {
  const record = await page.evaluate(() => window.__shell ?? { invoked: [], opened: [], creds: {} });
  const calls = (cmd) => record.invoked.filter((c) => c.cmd === cmd).map((c) => c.args);
  return {
    ...record,
    exchanges: calls('http_request').map((a) => ({ url: a.url, body: JSON.parse(a.body) })),
    fetchArgs: calls('fetch_apple_calendar').at(-1),
  };
}

/** Every value in local storage, as one text (to prove a secret is not there). */
export const allStorage = (page) => page.evaluate(async () => {
  await globalThis.__keltoTest.storage.flush();
  return Object.keys(localStorage).map((k) => `${k}=${localStorage.getItem(k)}`).join('\n');
});

/** Imported tasks: id-less facts for comparison. */
export const importedFacts = (page, flag = 'gcalSource') => page.evaluate((f) => S.tasks.filter((t) => t[f]).map((t) =>
  ({ src: t.gcalId ?? t.appleCalId, title: t.title, date: t.date, startTime: t.startTime, duration: t.duration, notes: t.notes,
    completed: Boolean(t.completed), deleted: Boolean(t._deleted) })), flag);

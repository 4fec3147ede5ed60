// A stand-in of the desktop shell for page tests, in the shape of the real bridge that the shell
// injects as `window.__KELTO__`: a frozen `config`, `invoke` (an unknown command is refused with the
// shell's own words), `listen`, `open` (through `opener_open`, as the real one) and the file `store`
// (`take`, `set`, `remove`, `import`). The store keeps its values in the page's local storage, so a
// test reads what the page stored where a plain browser keeps it, while the page itself runs the
// desktop path. Everything the page asks is recorded on `window.__shell`.

/**
 * @typedef {object} FakeShellOptions
 * @property {object} [config]  the deployment configuration the page reads (deep-frozen, as the shell's)
 * @property {Record<string,string>} [creds]  the credential store's contents
 * @property {{ os?: string, version?: string, appleCalendar?: boolean }} [platform]  `platform_info`'s answer
 * @property {Record<string, any>} [answers]  command → its answer; `{ reject: text }` refuses it with that text.
 *   Commands without an answer here get the built-in one, or are refused like an unknown command.
 * @property {boolean} [httpViaFetch]  `http_request` goes out with the page's `fetch` (to routes of the test)
 * @property {boolean} [store]  false: a bridge without the file store (as before the store existed)
 * @property {boolean} [openMember]  false: a bridge without `open`
 * @property {boolean} [openFails]  `open` and `opener_open` fail (no browser)
 * @property {boolean} [listenThrows]  `listen` throws (a broken bridge)
 */

/**
 * Installs the stand-in in every page of `ctx` before the page's own scripts run.
 * @param {import('playwright-core').BrowserContext} ctx
 * @param {FakeShellOptions} [o]
 */
export async function installFakeShell(ctx, o = {}) {
  const spec = {
    config: o.config ?? {},
    creds: o.creds ?? {},
    platform: { os: 'linux', version: '1.0.4', appleCalendar: false, ...o.platform },
    answers: o.answers ?? {},
    httpViaFetch: Boolean(o.httpViaFetch),
    store: o.store !== false,
    openMember: o.openMember !== false,
    openFails: Boolean(o.openFails),
    listenThrows: Boolean(o.listenThrows),
  };
  await ctx.addInitScript((s) => {
    const record = { invoked: [], opened: [], creds: { ...s.creds }, autostart: false };
    window.__shell = record;
    window.__creds = { has: (k) => k in record.creds, get: (k) => record.creds[k] };
    const listeners = new Map();
    const emit = (name, payload) => [...(listeners.get(name) || [])].forEach((h) => h(payload));
    window.__emitDeepLink = (url) => emit('deep-link', url);

    const opener = async (url) => {
      if (s.openFails) throw 'no browser to open the address';
      record.opened.push(url);
      return null;
    };
    const builtIn = {
      platform_info: () => s.platform,
      credential_get: (a) => record.creds[a.key] ?? null,
      credential_set: (a) => { record.creds[a.key] = String(a.value); return null; },
      credential_delete: (a) => { delete record.creds[a.key]; return null; },
      opener_open: (a) => opener(a.path),
      deep_link_ready: () => null,
      autostart_get: () => ({ enabled: record.autostart }),
      autostart_set: (a) => { record.autostart = a.enabled === true; return { enabled: record.autostart }; },
      backup_now: () => ({ path: '/tmp/kelto-test/backups/kelto-now.json' }),
      planner_export: () => ({ path: null }),
      http_request: s.httpViaFetch
        ? async (a) => {
          const res = await fetch(a.url, { method: a.method, headers: a.headers, body: a.body });
          const headers = {};
          res.headers.forEach((v, k) => { headers[k] = v; });
          return { status: res.status, headers, body: await res.text() };
        }
        : undefined,
    };
    const invoke = async (cmd, args = {}) => {
      const name = String(cmd);
      const copy = args === undefined ? {} : JSON.parse(JSON.stringify(args));
      record.invoked.push({ cmd: name, args: name === 'credential_set' ? { key: copy.key } : copy });
      if (Object.prototype.hasOwnProperty.call(s.answers, name)) {
        const answer = s.answers[name];
        if (answer && typeof answer === 'object' && 'reject' in answer) throw answer.reject;
        return structuredClone(answer);
      }
      const run = builtIn[name];
      if (!run) throw `command ${name} not found`;
      return run(copy);
    };
    const listen = (event, handler) => {
      if (s.listenThrows) throw new Error('listen refused');
      if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(handler);
      return Promise.resolve(() => { listeners.get(name).delete(handler); });
    };
    const freeze = (v) => {
      if (v && typeof v === 'object') { Object.values(v).forEach(freeze); Object.freeze(v); }
      return v;
    };
    const bridge = { invoke, listen, config: freeze(s.config) };
    if (s.openMember) bridge.open = (url) => invoke('opener_open', { path: String(url) });
    if (s.store) {
      let taken = false;
      const kelt = () => Object.fromEntries(Object.keys(localStorage).filter((k) => k.startsWith('kelt_')).map((k) => [k, localStorage.getItem(k)]));
      bridge.store = Object.freeze({
        take: () => {
          if (taken) return null;
          taken = true;
          return { fresh: false, values: kelt() };
        },
        set: async (key, value) => { localStorage.setItem(String(key), String(value)); },
        remove: async (key) => { localStorage.removeItem(String(key)); },
        import: async (entries) => { for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, String(v)); },
      });
    }
    Object.defineProperty(bridge, '__emit', { value: emit });
    Object.defineProperty(window, '__KELTO__', { value: Object.freeze(bridge), enumerable: false });
  }, spec);
}

/** What the page asked of the stand-in so far (`invoked`, `opened`, `creds`). */
export const shellRecord = (page) => page.evaluate(() => window.__shell);

/**
 * The stored values of `keys` as a restart would find them: whatever the page still holds back is
 * handed to the store first. One key gives its text (null when absent), several an array.
 */
export async function stored(page, ...keys) {
  const values = await page.evaluate(async (ks) => {
    await globalThis.__keltoTest.storage.flush();
    return ks.map((k) => localStorage.getItem(k));
  }, keys);
  return keys.length === 1 ? values[0] : values;
}

/** Stores `value` under `key` as the page itself would (the page reads it from then on). */
export const store = (page, key, value) => page.evaluate(([k, v]) => globalThis.__keltoTest.storage.set(k, v), [key, value]);

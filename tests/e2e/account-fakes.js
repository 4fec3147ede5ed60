// Local stand-ins of the cloud for the account tests, started by each test file on 127.0.0.1:
// the Authentication REST endpoints (the real client talks to them through its emulator entry)
// and a small document store, reached by a stand-in of the store's compatibility build that the
// page loads in place of the real one. The store pushes every change of a watched document to
// its listeners (server-sent events), stamps server times, keeps a version per document so a
// transaction whose document changed after its read is refused (the client runs it again, as the
// real one does, up to five attempts), refuses documents over 1 MiB, can be told to refuse the
// next write and can answer late (`latency`), so several contexts can act as devices of one user.
//
// The stand-in client behaves as the real one does where sync depends on it: a write made while
// offline is held and sent, in order, when the network returns; every local write is shown at
// once to the listeners with `hasPendingWrites` set; reads and transactions fail while offline.
// Not modelled: the client's persistent cache (a reload forgets held writes), the exponential
// back-off between transaction attempts, the five-second transaction time limit, snapshots for
// metadata-only changes, field paths with dots in update(), and query listeners.
import { createServer } from 'node:http';
import { before, after, beforeEach } from 'node:test';

const b64 = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
export const PROJECT = 'kelto-test';

/** @typedef {{ localId: string, email: string, password: string, displayName?: string, emailVerified?: boolean }} FakeUser */

export async function startFakeCloud() {
  /** @type {Map<string, FakeUser>} by e-mail */
  const users = new Map();
  /** @type {Map<string, any>} documents by path */
  const docs = new Map();
  const customTokens = new Map();
  const requests = [];
  const issued = new Set();
  const failures = new Map();
  const holds = new Map();
  const storeFailures = new Map();
  /** @type {Map<string, Set<import('node:http').ServerResponse>>} listeners by document path */
  const watchers = new Map();
  /** @type {Map<string, number>} document versions, raised by every write */
  const versions = new Map();
  let latency = 0;
  let n = 0;

  const byId = (id) => [...users.values()].find((u) => u.localId === id);
  function tokensFor(u) {
    const now = Math.floor(Date.now() / 1000);
    const idToken = `${b64({ alg: 'none', typ: 'JWT' })}.${b64({
      iss: `https://securetoken.google.com/${PROJECT}`, aud: PROJECT, auth_time: now, iat: now, exp: now + 3600,
      user_id: u.localId, sub: u.localId, email: u.email, email_verified: Boolean(u.emailVerified),
      firebase: { identities: { email: [u.email] }, sign_in_provider: 'password' },
    })}.c2lnbmF0dXJlLW9mLXRoZS1mYWtlLXNlcnZlci0${++n}`;
    const refreshToken = `refresh-${u.localId}-${n}-${'r'.repeat(40)}`;
    issued.add(idToken);
    issued.add(refreshToken);
    return { idToken, refreshToken, expiresIn: '3600', localId: u.localId, email: u.email };
  }
  const userFromToken = (idToken) => {
    try {
      return byId(JSON.parse(Buffer.from(String(idToken).split('.')[1], 'base64url').toString()).user_id);
    } catch {
      return undefined;
    }
  };
  const record = (u) => ({
    localId: u.localId, email: u.email, emailVerified: Boolean(u.emailVerified), displayName: u.displayName,
    providerUserInfo: [{ providerId: 'password', email: u.email, federatedId: u.email, rawId: u.email, displayName: u.displayName }],
    createdAt: '1700000000000', lastLoginAt: String(Date.now()),
  });
  const fail = (message) => ({ status: 400, body: { error: { code: 400, message, errors: [{ message, domain: 'global', reason: 'invalid' }] } } });

  function auth(op, body) {
    const forced = failures.get(op);
    if (forced) {
      failures.delete(op);
      return fail(forced);
    }
    switch (op) {
      case 'accounts:signUp': {
        if (users.has(body.email)) return fail('EMAIL_EXISTS');
        const u = { localId: `uid-${++n}`, email: body.email, password: body.password };
        users.set(u.email, u);
        return { body: { kind: 'identitytoolkit#SignupNewUserResponse', ...tokensFor(u) } };
      }
      case 'accounts:signInWithPassword': {
        const u = users.get(body.email);
        if (!u || u.password !== body.password) return fail('INVALID_LOGIN_CREDENTIALS');
        return { body: { registered: true, displayName: u.displayName ?? '', ...tokensFor(u) } };
      }
      case 'accounts:signInWithCustomToken': {
        const u = byId(customTokens.get(body.token));
        if (!u) return fail('INVALID_CUSTOM_TOKEN');
        return { body: { isNewUser: false, ...tokensFor(u) } };
      }
      case 'accounts:lookup': {
        const u = userFromToken(body.idToken);
        return u ? { body: { users: [record(u)] } } : fail('INVALID_ID_TOKEN');
      }
      case 'accounts:update': {
        const u = userFromToken(body.idToken);
        if (!u) return fail('INVALID_ID_TOKEN');
        if (typeof body.displayName === 'string') u.displayName = body.displayName;
        return { body: { ...record(u), ...tokensFor(u) } };
      }
      case 'accounts:sendOobCode':
        return { body: { email: body.email } };
      case 'token': {
        const u = byId(/^refresh-(uid-\d+|[\w-]+?)-\d+-/.exec(String(body.refresh_token))?.[1]);
        if (!u) return fail('INVALID_REFRESH_TOKEN');
        const t = tokensFor(u);
        return { body: { access_token: t.idToken, id_token: t.idToken, refresh_token: t.refreshToken, expires_in: '3600', token_type: 'Bearer', user_id: u.localId, project_id: PROJECT } };
      }
      default:
        return { status: 404, body: { error: { code: 404, message: `fake: ${op} is not served` } } };
    }
  }

  const stamp = (v) => {
    if (v && typeof v === 'object') {
      if (v.__serverTimestamp) return { serverTimestamp: new Date().toISOString() };
      for (const k of Object.keys(v)) v[k] = stamp(v[k]);
    }
    return v;
  };
  const push = (path) => {
    const line = `data: ${JSON.stringify({ data: docs.get(path) ?? null })}\n\n`;
    for (const res of watchers.get(path) ?? []) res.write(line);
  };
  function watch(path, res) {
    res.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-store' });
    if (!watchers.has(path)) watchers.set(path, new Set());
    watchers.get(path).add(res);
    res.on('close', () => watchers.get(path)?.delete(res));
    res.write(`data: ${JSON.stringify({ data: docs.get(path) ?? null })}\n\n`);
  }
  const MAX_DOC_BYTES = 1024 * 1024;
  const isMap = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  /** A merged set: maps merged field by field at every depth, everything else replaced. */
  const deepMerge = (old, data) => {
    const out = isMap(old) ? { ...old } : {};
    for (const [k, v] of Object.entries(data)) out[k] = isMap(v) && isMap(out[k]) && !v.serverTimestamp ? deepMerge(out[k], v) : v;
    return out;
  };
  async function store(op, body) {
    if (latency) await new Promise((r) => setTimeout(r, latency));
    const forced = storeFailures.get(op);
    if (forced) {
      storeFailures.delete(op);
      return { status: 400, body: forced };
    }
    if (op === 'get' || op === 'txget') {
      const hold = op === 'get' && holds.get(body.path);
      if (hold) {
        holds.delete(body.path);
        hold.arrived();
        await hold.gate;
      }
      return { body: { data: docs.get(body.path) ?? null, version: versions.get(body.path) ?? 0 } };
    }
    if (op === 'set' || op === 'commit') {
      if (op === 'commit' && (versions.get(body.path) ?? 0) !== body.version) {
        return { status: 409, body: { code: 'aborted', message: 'the document changed since the transaction read it' } };
      }
      const data = stamp(body.data);
      const old = docs.get(body.path);
      if (body.mode === 'update' && !old) return { status: 404, body: { code: 'not-found', message: 'No document to update' } };
      const next = body.mode === 'merge' ? deepMerge(old, data) : body.mode === 'update' ? { ...old, ...data } : data;
      if (Buffer.byteLength(JSON.stringify(next)) > MAX_DOC_BYTES) {
        return { status: 400, body: { code: 'invalid-argument', message: 'Document exceeds the maximum size of 1 MiB' } };
      }
      docs.set(body.path, next);
      versions.set(body.path, (versions.get(body.path) ?? 0) + 1);
      push(body.path);
      return { body: {} };
    }
    if (op === 'add') {
      const id = `doc-${++n}`;
      docs.set(`${body.coll}/${id}`, stamp(body.data));
      return { body: { id } };
    }
    if (op === 'query') {
      const prefix = `${body.coll}/`;
      const hits = [...docs.entries()]
        .filter(([p, d]) => p.startsWith(prefix) && !p.slice(prefix.length).includes('/')
          && body.filters.every(([f, o, v]) => o === '==' && d?.[f] === v))
        .slice(0, body.limit ?? Infinity)
        .map(([p, d]) => ({ id: p.slice(prefix.length), data: d }));
      return { body: { docs: hits } };
    }
    return { status: 404, body: { message: 'unknown store operation' } };
  }

  const server = createServer(async (req, res) => {
    res.setHeader('access-control-allow-origin', '*');
    res.setHeader('access-control-allow-headers', '*');
    res.setHeader('access-control-allow-methods', 'GET, POST, OPTIONS');
    if (req.method === 'OPTIONS') {
      res.writeHead(204);
      res.end();
      return;
    }
    const url = new URL(req.url, 'http://x');
    if (req.method === 'GET' && url.pathname === '/fs/watch') {
      watch(url.searchParams.get('path') ?? '', res);
      return;
    }
    let raw = '';
    for await (const chunk of req) raw += chunk;
    let body = {};
    try {
      body = (req.headers['content-type'] || '').includes('json') ? JSON.parse(raw || '{}') : Object.fromEntries(new URLSearchParams(raw));
    } catch {}
    const op = url.pathname.split('/').pop();
    requests.push({ path: url.pathname, op, body });
    const out = url.pathname.startsWith('/fs/') ? await store(op, body) : auth(op, body);
    res.writeHead(out.status ?? 200, { 'content-type': 'application/json' });
    res.end(JSON.stringify(out.body));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const port = server.address().port;

  return {
    url: `http://127.0.0.1:${port}`,
    port,
    users,
    docs,
    requests,
    /** Every id and refresh token handed out: none may show in a log line. */
    issued,
    addUser(u) {
      const user = { localId: `uid-${++n}`, ...u };
      users.set(user.email, user);
      return user;
    },
    /** A custom token that signs `uid` in. */
    customToken(uid) {
      const t = `custom-${uid}-${'c'.repeat(40)}`;
      customTokens.set(t, uid);
      issued.add(t);
      return t;
    },
    /** The next call of `op` fails with that server error name. */
    failNext(op, message) {
      failures.set(op, message);
    },
    /** The next store operation `op` ('get', 'set', a transaction's 'txget' or 'commit', …) is refused with that code and message. */
    refuseNext(op, code, message) {
      storeFailures.set(op, { code, message });
    },
    /** Puts a document in place as another device would, and tells the listeners. */
    putDoc(path, data) {
      docs.set(path, stamp(structuredClone(data)));
      versions.set(path, (versions.get(path) ?? 0) + 1);
      push(path);
    },
    /** Every store operation answers this many milliseconds late (0: at once). */
    latency(ms) {
      latency = ms;
    },
    /** Holds the next read of `path`: `arrived` settles when it is asked, `release` lets it answer. */
    holdRead(path) {
      let release;
      let arrived;
      const gate = new Promise((r) => { release = r; });
      const seen = new Promise((r) => { arrived = r; });
      holds.set(path, { gate, arrived });
      return { arrived: seen, release: () => release() };
    },
    reset() {
      users.clear();
      docs.clear();
      versions.clear();
      latency = 0;
      requests.length = 0;
      failures.clear();
      storeFailures.clear();
      holds.clear();
      for (const set of watchers.values()) for (const res of set) res.end();
      watchers.clear();
    },
    close: () => new Promise((r) => { server.closeAllConnections?.(); server.close(() => r()); }),
  };
}

/** The stand-in for the document store's compatibility build: the operations the page uses. */
export const FAKE_FIRESTORE_SCRIPT = `(function () {
  let base = null;
  const offlineError = () => Object.assign(new Error('Failed to get document because the client is offline.'), { code: 'unavailable' });
  const online = () => navigator.onLine !== false;
  async function call(op, body) {
    if (!base) throw Object.assign(new Error('no store address'), { code: 'unavailable' });
    if (!online()) throw offlineError();
    let r;
    try {
      r = await fetch(base + '/fs/' + op, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
    } catch {
      throw offlineError();
    }
    const j = await r.json();
    if (!r.ok) throw Object.assign(new Error(j.message || 'failed'), { code: j.code || 'unavailable' });
    return j;
  }
  // Server times come back as timestamps, as the real client gives them.
  function revive(v) {
    if (Array.isArray(v)) return v.map(revive);
    if (!v || typeof v !== 'object') return v;
    if (typeof v.serverTimestamp === 'string' && Object.keys(v).length === 1) {
      const ms = Date.parse(v.serverTimestamp);
      return { seconds: Math.floor(ms / 1000), nanoseconds: (ms % 1000) * 1e6, toMillis: () => ms, toDate: () => new Date(ms) };
    }
    const out = {};
    for (const k of Object.keys(v)) out[k] = revive(v[k]);
    return out;
  }
  const snap = (id, raw, pending) => {
    const data = raw == null ? undefined : revive(raw);
    return { id, exists: raw != null, data: () => data, metadata: { hasPendingWrites: Boolean(pending), fromCache: false } };
  };
  const isMap = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const deepMerge = (old, data) => {
    const out = isMap(old) ? { ...old } : {};
    for (const [k, v] of Object.entries(data)) out[k] = isMap(v) && isMap(out[k]) && !v.__serverTimestamp ? deepMerge(out[k], v) : v;
    return out;
  };
  // A server time not yet filled in reads as null in a local snapshot (the real client's default).
  const local = (v) => {
    if (Array.isArray(v)) return v.map(local);
    if (!isMap(v)) return v;
    if (v.__serverTimestamp) return null;
    const out = {};
    for (const k of Object.keys(v)) out[k] = local(v[k]);
    return out;
  };
  const apply = (doc, w) => (w.mode === 'merge' ? deepMerge(doc, w.data) : w.mode === 'update' ? { ...doc, ...w.data } : w.data);

  // Per document: the last version from the server, the writes not yet acknowledged (sent in
  // order; held while offline) and the listeners.
  const docs = new Map();
  const entry = (path) => {
    if (!docs.has(path)) docs.set(path, { server: undefined, queue: [], listeners: new Set(), sending: false });
    return docs.get(path);
  };
  function notify(path) {
    const e = entry(path);
    if (e.server === undefined && !e.queue.length) return;
    let d = e.server ?? null;
    for (const w of e.queue) d = apply(d, w);
    const id = path.split('/').pop();
    for (const l of e.listeners) l(snap(id, d == null ? null : local(d), e.queue.length > 0));
  }
  async function flush(path) {
    const e = entry(path);
    if (e.sending) return;
    e.sending = true;
    try {
      while (e.queue.length && online()) {
        const w = e.queue[0];
        try {
          await call('set', { path, data: w.data, mode: w.mode });
        } catch (err) {
          if (err.code === 'unavailable') break; // kept for the return of the network
          e.queue.shift(); // refused: the real client drops the write and reverts its local view
          w.reject(err);
          notify(path);
          continue;
        }
        e.queue.shift();
        w.resolve();
      }
    } finally {
      e.sending = false;
    }
  }
  addEventListener('online', () => { for (const path of docs.keys()) flush(path); });
  function write(path, data, mode) {
    return new Promise((resolve, reject) => {
      entry(path).queue.push({ data, mode, resolve, reject });
      notify(path);
      flush(path);
    });
  }
  function docRef(path) {
    const id = path.split('/').pop();
    return {
      id, path,
      get: async () => snap(id, (await call('get', { path })).data, false),
      set: (data, opts) => write(path, data, opts && opts.merge ? 'merge' : 'set'),
      update: (data) => write(path, data, 'update'),
      onSnapshot: (next, error) => {
        if (!base) {
          if (error) error(Object.assign(new Error('no store address'), { code: 'unavailable' }));
          return () => {};
        }
        const e = entry(path);
        e.listeners.add(next);
        const es = new EventSource(base + '/fs/watch?path=' + encodeURIComponent(path));
        es.onmessage = (ev) => {
          e.server = JSON.parse(ev.data).data;
          notify(path);
        };
        return () => { es.close(); e.listeners.delete(next); };
      },
    };
  }
  // Transactions read from the server and write only through their commit, which the server
  // refuses when the document changed since the read; the function then runs again.
  async function runTransaction(fn) {
    let last;
    for (let attempt = 0; attempt < 5; attempt += 1) {
      const reads = new Map();
      const writes = [];
      const tx = {
        get: async (ref) => {
          if (writes.length) throw Object.assign(new Error('reads must come before writes'), { code: 'invalid-argument' });
          const j = await call('txget', { path: ref.path }); // a read of its own, as the real client's
          reads.set(ref.path, j.version);
          return snap(ref.id, j.data, false);
        },
        set: (ref, data, opts) => { writes.push({ path: ref.path, data, mode: opts && opts.merge ? 'merge' : 'set' }); return tx; },
        update: (ref, data) => { writes.push({ path: ref.path, data, mode: 'update' }); return tx; },
      };
      const out = await fn(tx);
      try {
        for (const w of writes) await call('commit', { path: w.path, data: w.data, mode: w.mode, version: reads.get(w.path) ?? 0 });
        return out;
      } catch (err) {
        if (err.code !== 'aborted') throw err;
        last = err;
      }
    }
    throw last;
  }
  function query(coll, filters, limit) {
    return {
      where: (f, op, v) => query(coll, filters.concat([[f, op, v]]), limit),
      limit: (k) => query(coll, filters, k),
      get: async () => {
        const j = await call('query', { coll, filters, limit });
        return { docs: j.docs.map((d) => snap(d.id, d.data, false)), empty: !j.docs.length, size: j.docs.length };
      },
    };
  }
  const db = {
    collection: (name) => Object.assign(query(name, [], null), {
      doc: (id) => docRef(name + '/' + id),
      add: async (data) => docRef(name + '/' + (await call('add', { coll: name, data })).id),
    }),
    runTransaction,
    useEmulator: (host, port) => { base = 'http://' + host + ':' + port; },
    settings: () => {},
  };
  const firestore = () => db;
  firestore.FieldValue = { serverTimestamp: () => ({ __serverTimestamp: true }) };
  firebase.firestore = firestore;
})();`;

/** The page configuration for the fakes. */
export function cloudConfig(fake) {
  return {
    firebase: { apiKey: 'fake-api-key', authDomain: 'kelto-test.firebaseapp.com', projectId: PROJECT, storageBucket: '', messagingSenderId: '1', appId: '1:1:web:1' },
    firebaseEmulator: { auth: fake.url, firestore: `127.0.0.1:${fake.port}` },
  };
}

/**
 * Prepares a context for the fakes: the configuration before the page loads and the store's
 * stand-in in place of its build.
 */
export async function useFakeCloud(ctx, fake, { config = cloudConfig(fake) } = {}) {
  await ctx.addInitScript((c) => { window.KELTO_CONFIG = c; }, config);
  await ctx.route('**/vendor/firebase/firebase-firestore-compat.js',
    (route) => route.fulfill({ status: 200, contentType: 'text/javascript', body: FAKE_FIRESTORE_SCRIPT }));
}

/** Log lines that show a password or a token handed out by the fake. */
export function secretsIn(logs, fake, passwords = []) {
  const secrets = [...fake.issued, ...passwords].filter(Boolean);
  return logs.filter((line) => secrets.some((s) => line.includes(s)));
}

/** The password the account tests give their users. */
export const PASSWORD = 'correct-horse-7';

/**
 * One fake cloud for the test file: started before its tests, emptied before each, closed after.
 * Returns a stand-in that forwards to the running fake.
 * @returns {Awaited<ReturnType<typeof startFakeCloud>>}
 */
export function useFakeCloudForFile() {
  let fake = null;
  before(async () => { fake = await startFakeCloud(); });
  after(() => fake?.close());
  beforeEach(() => fake.reset());
  return new Proxy({}, {
    get(_, key) {
      const v = fake[key];
      return typeof v === 'function' ? v.bind(fake) : v;
    },
  });
}

// An in-process stand-in of the cloud and of the devices of one user, for the fault matrix. Time
// is simulated: every request takes its device's latency, days pass at once, and each device has
// its own clock. The cloud document behaves as the store's does where sync depends on it: a
// version per write, transactions that read, are refused when the document changed since their
// read and run again (five attempts), server times, and snapshots pushed to each listener after its
// latency; a device offline gets nothing and its reads and transactions fail. The devices drive the
// page's real sync steps (sync-engine.js) the way sync.js does.
import { createSyncEngine } from '../../www/account/sync-engine.js';
import { firstSyncPlan } from '../../www/account/sync-logic.js';
import { stampAfter } from '../../www/core/stamp.js';

export const DAY = 86_400_000;
export const EPOCH = Date.parse('2026-04-01T09:00:00.000Z');
const SERVER_TIME = Object.freeze({ serverTime: true });
const MAX_ATTEMPTS = 5;

/** Simulated time: `sleep` resolves when `settle` has run time up to it. */
export class Sim {
  t = 0;
  #q = [];
  #seq = 0;
  sleep(ms) {
    return new Promise((r) => this.#q.push({ at: this.t + ms, r, seq: this.#seq++ }));
  }
  /** Runs until nothing is waiting. */
  async settle() {
    for (let guard = 0; guard < 10_000; guard += 1) {
      for (let i = 0; i < 5; i += 1) await new Promise((r) => setImmediate(r));
      if (!this.#q.length) return;
      this.#q.sort((a, b) => a.at - b.at || a.seq - b.seq);
      const next = this.#q.shift();
      this.t = Math.max(this.t, next.at);
      next.r();
    }
    throw new Error('the simulation did not settle');
  }
}

const clone = (v) => structuredClone(v);
/** Server times as the client reads them: timestamps. */
function revive(v) {
  if (Array.isArray(v)) return v.map(revive);
  if (!v || typeof v !== 'object') return v;
  if (typeof v.$time === 'number' && Object.keys(v).length === 1) {
    const ms = v.$time;
    return { toMillis: () => ms, seconds: Math.floor(ms / 1000), nanoseconds: (ms % 1000) * 1e6 };
  }
  return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, revive(x)]));
}
/** What the client sent as the cloud stores it: the server-time marker filled in, timestamps kept. */
function stampServer(v, ms) {
  if (v === SERVER_TIME) return { $time: ms };
  if (v && typeof v.toMillis === 'function') return { $time: v.toMillis() };
  if (Array.isArray(v)) return v.map((x) => stampServer(x, ms));
  if (!v || typeof v !== 'object') return v;
  return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, stampServer(x, ms)]));
}
const offlineError = () => Object.assign(new Error('the client is offline'), { code: 'unavailable' });

export class Cloud {
  doc = null;
  version = 0;
  writes = 0;
  retries = 0;
  /** @type {Set<Device>} */
  devices = new Set();
  constructor(sim) {
    this.sim = sim;
  }
  serverNow() {
    return EPOCH + this.sim.t;
  }
  read() {
    return this.doc ? revive(clone(this.doc)) : null;
  }
  /** Writes: a whole set, or an update replacing the given fields. */
  commit(data, mode) {
    const stamped = clone(stampServer(data, this.serverNow()));
    this.doc = mode === 'update' ? { ...this.doc, ...stamped } : stamped;
    this.version += 1;
    this.writes += 1;
    for (const d of this.devices) d.deliverLater();
  }
}

const emptyState = () => ({ tasks: [], tags: [], notes: { folders: [], pages: [] }, ratings: {}, streak: null, cfg: {} });

/** One device of the user: its planner, its stored keys, its clock, its connection. */
export class Device {
  online = true;
  open = true;
  settingsOpen = false;
  changes = 0;
  uploaded = 0;
  lastApplied = 0;
  running = null;
  prefer = 'cloud';
  /** @param {Cloud} cloud */
  constructor(cloud, name, { skew = 0, latency = 20 } = {}) {
    this.cloud = cloud;
    this.name = name;
    this.skew = skew;
    this.latency = latency;
    this.state = emptyState();
    this.keys = new Map();
    this.lastModified = 0;
    this.engine = createSyncEngine({
      readLocal: () => this.state,
      writeLocal: (st, { settings }) => {
        this.state = { ...st, cfg: settings ? { ...this.state.cfg, ...st.cfg } : this.state.cfg };
      },
      getJSON: (k) => (this.keys.has(k) ? JSON.parse(this.keys.get(k)) : null),
      setJSON: (k, v) => (v === null ? this.keys.delete(k) : this.keys.set(k, JSON.stringify(v))),
      now: () => this.now(),
    });
    cloud.devices.add(this);
  }
  now() {
    return EPOCH + this.cloud.sim.t + this.skew;
  }
  get uid() {
    return 'user-1';
  }
  async #net() {
    await this.cloud.sim.sleep(this.latency);
    if (!this.online || !this.open) throw offlineError();
  }

  // --- local changes, as the page's stores make them ---
  change(fn, { stampsLastModified = true } = {}) {
    fn(this.state, this.now());
    if (stampsLastModified) this.lastModified = this.now();
    this.changes += 1;
    this.engine.observe();
    this.upload();
  }
  task(id) {
    return this.state.tasks.find((t) => t.id === id);
  }

  // --- sync, as sync.js drives it ---
  async upload() {
    if (this.running) return this.running.then(() => this.#again());
    this.running = this.#upload().finally(() => { this.running = null; });
    return this.running;
  }
  #again() {
    return this.changes > this.uploaded ? this.upload() : true;
  }
  async #upload() {
    if (!this.online || !this.open) return false;
    const upTo = this.changes;
    try {
      let attempt = null;
      for (let i = 0; ; i += 1) {
        await this.#net();
        const version = this.cloud.version;
        const doc = this.cloud.read();
        attempt = this.engine.prepareUpload(this.uid, doc, { serverNow: SERVER_TIME, prefer: this.prefer });
        await this.#net();
        if (this.cloud.version === version) {
          this.cloud.commit(attempt.write, doc ? 'update' : 'set');
          break;
        }
        this.cloud.retries += 1;
        if (i + 1 >= MAX_ATTEMPTS) throw Object.assign(new Error('too much contention'), { code: 'aborted' });
      }
      attempt.commit({ settings: !this.settingsOpen });
      this.settingsHeld = this.settingsOpen;
      this.prefer = 'cloud';
      this.uploaded = Math.max(this.uploaded, upTo);
      return true;
    } catch {
      return false;
    }
  }
  /** The listener: a snapshot reaches this device after its latency, if it is connected then. */
  deliverLater() {
    if (!this.open || !this.online) return;
    this.cloud.sim.sleep(this.latency).then(() => {
      if (this.open && this.online) this.receive(this.cloud.read());
    });
  }
  receive(d) {
    if (!d) return;
    const ms = d.updatedAt?.toMillis?.() ?? 0;
    if (ms && ms < this.lastApplied) return;
    this.lastApplied = Math.max(this.lastApplied, ms);
    this.#apply(d, !this.settingsOpen); // settings wait while the panel is open
  }
  #apply(d, settings) {
    const ahead = this.engine.applyRemote(this.uid, d, { settings });
    this.settingsHeld = !settings;
    if (ahead) this.changes += 1;
    if (ahead || (!this.running && this.changes > this.uploaded)) this.upload();
  }
  /** The poll: a newer version, or the same one when its settings waited for the panel. */
  async poll() {
    try {
      await this.#net();
      const d = this.cloud.read();
      const newer = (d?.updatedAt?.toMillis?.() ?? 0) > this.lastApplied;
      if (d && (newer || (this.settingsHeld && !this.settingsOpen))) this.receive(d);
    } catch {}
  }
  /** Sign-in and the return of the network: read, merge, send what this device holds beyond it. */
  async firstSync() {
    try {
      await this.#net();
      const d = this.cloud.read();
      const plan = firstSyncPlan({ doc: d, tasks: this.state.tasks, pages: this.state.notes.pages, localMs: this.lastModified, cloudMs: d?.updatedAt?.toMillis?.() ?? 0 });
      if (plan === 'create') {
        this.changes += 1;
        return this.upload();
      }
      this.lastApplied = Math.max(this.lastApplied, d.updatedAt?.toMillis?.() ?? 0);
      const prefer = plan === 'local' && !this.engine.hasBase(this.uid) ? 'local' : 'cloud';
      const ahead = this.engine.applyRemote(this.uid, d, { settings: true, prefer });
      if (ahead || this.changes > this.uploaded) {
        this.prefer = prefer;
        this.changes += 1;
        return this.upload();
      }
      return true;
    } catch {
      return false;
    }
  }
  goOffline() {
    this.online = false;
  }
  goOnline() {
    this.online = true;
    return this.firstSync();
  }
  close() {
    this.open = false;
  }
  reopen() {
    this.open = true;
    return this.firstSync();
  }
}

/** A task as the stores make one, stamped on the device's clock. */
export const newTask = (id, title, now) => ({ id, title, date: '2026-04-15', startTime: '09:00', duration: 30, createdAt: new Date(now).toISOString(), updatedAt: new Date(now).toISOString() });
export const editTask = (t, fields, now) => Object.assign(t, fields, { updatedAt: stampAfter(t.updatedAt, now) });
export const deleteTask = (t, now) => Object.assign(t, { _deleted: true, updatedAt: stampAfter(t.updatedAt, now) });

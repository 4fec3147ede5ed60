// The three-way merge of cloud sync, without the DOM or the cloud client.
//
// Each device keeps a base: fingerprints of the last cloud version it applied or wrote. Against
// that base every item on each side reads as unchanged, added, edited or removed, so:
// - an item in the base, unchanged here and missing from the cloud was deleted elsewhere (and its
//   mark pruned there): it goes here too and is never uploaded again;
// - an item new on either side is kept; an item changed on one side takes that side's copy;
// - an item changed on both sides takes the copy with the later stamp (equal stamps: the cloud's).
//
// Items are tasks and note pages (their own `updatedAt` and `_deleted`), tags and folders by id,
// ratings by date, settings by field, and the streak as one item with a rule of its own. Tags,
// folders, ratings and settings carry their stamps and deletion marks beside them: on the device in
// the sync record (`kelt_sync_meta`, kept by `observeLocal`), in the cloud in the document's `sync`
// field. A deletion mark is pruned from the cloud only when the cloud held it (an upload carrying it
// was accepted) for longer than the keep period by the cloud's own clock.
import { stampAfter } from '../core/stamp.js';
import { cloudStampMs } from './sync-logic.js';

/** Deletion marks stay in the cloud this long after the cloud first held them, in milliseconds. */
export const MARK_KEEP_MS = 7 * 24 * 60 * 60 * 1000;

/** Item kinds kept beside their values (stamps and marks in the sync record). */
export const KEYED_KINDS = Object.freeze(['tags', 'folders', 'ratings', 'cfg']);
/** Every kind the merge handles. */
export const KINDS = Object.freeze(['tasks', 'pages', ...KEYED_KINDS, 'streak']);
const LISTS = new Set(['tasks', 'pages', 'tags', 'folders']);
const STREAK_ID = 'streak';
/** The fingerprint of a deletion mark of a keyed kind. */
const GONE = '-';

const _arr = (v) => (Array.isArray(v) ? v : []);
const _obj = (v) => (v !== null && typeof v === 'object' && !Array.isArray(v) ? v : {});
const _absent = (v) => v === undefined || typeof v === 'function';
const _text = (v) => (typeof v === 'string' && v !== '' ? v : null);

const _SAFE_KEY = /^[\w$-]*$/;

/** JSON with sorted keys and without undefined values: the same text for the same data. */
export function canonical(v) {
  if (v === null || typeof v !== 'object') return _absent(v) ? 'null' : JSON.stringify(v) ?? 'null';
  if (Array.isArray(v)) {
    let out = '';
    for (const x of v) if (!_absent(x)) out += (out ? ',' : '') + canonical(x);
    return `[${out}]`;
  }
  if (typeof v.toMillis === 'function') return String(v.toMillis());
  const keys = Object.keys(v);
  for (let i = 1; i < keys.length; i += 1) {
    if (keys[i - 1] > keys[i]) {
      keys.sort();
      break;
    }
  }
  let out = '';
  for (const k of keys) {
    const x = v[k];
    if (_absent(x)) continue;
    out += `${out ? ',' : ''}${_SAFE_KEY.test(k) ? `"${k}"` : JSON.stringify(k)}:${canonical(x)}`;
  }
  return `{${out}}`;
}

/** Two 32-bit FNV-1a style hashes and the length of a text. */
function _hashText(s) {
  let a = 0x811c9dc5;
  let b = 0x01000193 ^ s.length;
  for (let i = 0; i < s.length; i += 1) {
    const c = s.charCodeAt(i);
    a = Math.imul(a ^ c, 0x01000193);
    b = Math.imul(b ^ c, 0x5bd1e995) ^ (b >>> 15);
  }
  return `${(a >>> 0).toString(36)}.${(b >>> 0).toString(36)}.${s.length.toString(36)}`;
}

/** A short fingerprint of a value's canonical text. */
export const fingerprint = (v) => _hashText(canonical(v));

// Records seen before keep their fingerprint while their plain JSON stays the same (a change made
// in place changes it), so a large plan is not rebuilt in sorted form and hashed at every merge.
// Copies of a record that read the same (the cloud's copy in every snapshot) share one too.
const _fpCache = new WeakMap();
const _byText = new Map();
const BY_TEXT_MAX = 30_000;
function _recordFingerprint(it) {
  const plain = JSON.stringify(it);
  const hit = _fpCache.get(it);
  if (hit && hit.plain === plain) return hit.fp;
  let fp = _byText.get(plain);
  if (fp === undefined) {
    fp = fingerprint(it);
    if (_byText.size >= BY_TEXT_MAX) _byText.clear();
    _byText.set(plain, fp);
  }
  _fpCache.set(it, { plain, fp });
  return fp;
}

const _recStamp = (it) => _text(it.updatedAt) ?? _text(it.createdAt);
const _hasId = (it) => it !== null && typeof it === 'object' && it.id != null && it.id !== '';

/**
 * One side of a merge: per kind, id → { v, s, fp } (v null for a deletion mark of a keyed kind),
 * in the side's own order.
 * @typedef {{ v: any, s: string|null, fp: string }} Entry
 * @typedef {Record<string, Map<string, Entry>>} Side
 */

/** Entries of a record list (tasks, pages): each record with its own stamp. */
function _recordEntries(list) {
  const m = new Map();
  for (const it of _arr(list)) if (_hasId(it)) m.set(String(it.id), { v: it, s: _recStamp(it), fp: _recordFingerprint(it) });
  return m;
}

/** Entries of a keyed kind from its live values, stamps and marks. */
function _keyedEntries(kind, values, stamps, marks) {
  const m = new Map();
  const put = (id, v) => m.set(id, { v, s: _text(stamps[id]), fp: fingerprint(v) });
  if (LISTS.has(kind)) for (const it of _arr(values)) { if (_hasId(it)) put(String(it.id), it); }
  else for (const [k, v] of Object.entries(_obj(values))) { if (!_absent(v)) put(k, v); }
  for (const [id, at] of Object.entries(_obj(marks))) {
    const live = m.get(id);
    // A mark and a live value of one id: the later of the two stands.
    if (!live || (_text(at) && (!live.s || at > live.s))) m.set(id, { v: null, s: _text(at), fp: GONE });
  }
  return m;
}

function _streakEntries(streak, stamp) {
  const m = new Map();
  const v = _obj(streak);
  if (Object.keys(v).length) m.set(STREAK_ID, { v, s: _text(stamp), fp: fingerprint(v) });
  return m;
}

/**
 * A side from a planner state and its sync record (the device) or from a document (the cloud).
 * @param {{ tasks?: any[], tags?: any[], notes?: { folders?: any[], pages?: any[] }, ratings?: any, cfg?: any, streak?: any }} st
 * @param {{ stamps?: any, marks?: any }|null|undefined} meta
 * @param {readonly string[]} [kinds]  the kinds wanted (all by default)
 * @returns {Side}
 */
export function sideOf(st, meta, kinds = KINDS) {
  const stamps = _obj(meta?.stamps);
  const marks = _obj(meta?.marks);
  const values = { tags: st?.tags, folders: st?.notes?.folders, ratings: st?.ratings, cfg: st?.cfg };
  const side = {};
  for (const k of kinds) {
    if (k === 'tasks') side.tasks = _recordEntries(st?.tasks);
    else if (k === 'pages') side.pages = _recordEntries(st?.notes?.pages);
    else if (k === 'streak') side.streak = _streakEntries(st?.streak, stamps.streak);
    else side[k] = _keyedEntries(k, values[k], _obj(stamps[k]), _obj(marks[k]));
  }
  return side;
}

/** The kinds the sync record keeps (tasks and pages carry their own stamps and marks). */
const META_KINDS = Object.freeze([...KEYED_KINDS, 'streak']);

/** A side from a cloud document (its `sync` field holds the stamps and marks). */
export const sideOfDoc = (d) => sideOf(d, _obj(d?.sync));

/**
 * The fingerprints a base keeps of a side: per kind, id → fingerprint.
 * @param {Side} side
 * @returns {Record<string, Record<string, string>>}
 */
export function fingerprints(side) {
  const out = {};
  for (const k of KINDS) out[k] = Object.fromEntries([...side[k]].map(([id, e]) => [id, e.fp]));
  return out;
}

/** The streak's own rule: the larger count for the same last date, else the later last date. */
function _streakWinner(l, c) {
  const ld = String(l.v.lastDate ?? '');
  const cd = String(c.v.lastDate ?? '');
  if (ld !== cd) return ld > cd ? l : c;
  return (Number(l.v.count) || 0) > (Number(c.v.count) || 0) ? l : c;
}

/** Both sides changed one item: the later stamp; equal stamps the cloud; a missing stamp `prefer`. */
function _later(kind, l, c, prefer) {
  if (kind === 'streak' && l.v && c.v) return _streakWinner(l, c);
  if (l.s && c.s) return l.s > c.s ? l : c;
  return prefer === 'local' ? l : c;
}

/**
 * The three-way merge of one kind.
 * @param {string} kind
 * @param {Record<string, string>} base  id → fingerprint
 * @param {Map<string, Entry>} L
 * @param {Map<string, Entry>} C
 * @param {'cloud'|'local'} prefer  the side a conflict without stamps goes to
 */
function _mergeKind(kind, base, L, C, prefer) {
  const out = new Map();
  const ids = [...L.keys(), ...[...C.keys()].filter((id) => !L.has(id))];
  for (const id of ids) {
    const l = L.get(id);
    const c = C.get(id);
    const b = Object.hasOwn(base, id) ? base[id] : undefined;
    const lChanged = l ? l.fp !== b : b !== undefined;
    const cChanged = c ? c.fp !== b : b !== undefined;
    let pick;
    if (!l) pick = b !== undefined && !cChanged ? null : c; // removed here, unchanged there: gone
    else if (!c) pick = b !== undefined && !lChanged ? null : l; // deleted elsewhere, unchanged here: gone
    else if (!cChanged) pick = l;
    else if (!lChanged) pick = c;
    else pick = _later(kind, l, c, prefer);
    if (pick) out.set(id, pick);
  }
  return out;
}

/**
 * The three-way merge of a device's side and the cloud's against the device's base.
 * @param {Record<string, Record<string, string>>|null} base  fingerprints, or null (no base yet)
 * @param {Side} local
 * @param {Side} cloud
 * @param {{ prefer?: 'cloud'|'local', kinds?: readonly string[] }} [o]  `kinds`: those merged
 *   (the others keep the local side)
 * @returns {Side}
 */
export function merge3(base, local, cloud, { prefer = 'cloud', kinds = KINDS } = {}) {
  const out = {};
  for (const k of KINDS) out[k] = kinds.includes(k) ? _mergeKind(k, _obj(base?.[k]), local[k], cloud[k], prefer) : new Map(local[k]);
  return out;
}

/** Whether two sides hold the same items in the same versions (of `kinds`, all by default). */
export function sameSide(a, b, kinds = KINDS) {
  return kinds.every((k) => a[k].size === b[k].size && [...a[k]].every(([id, e]) => b[k].get(id)?.fp === e.fp));
}

/**
 * The planner state of a side: `{ tasks, tags, notes: { folders, pages }, ratings, cfg, streak }`.
 * @param {Side} side
 */
export function stateOf(side) {
  const live = (k) => [...side[k].values()].filter((e) => e.v !== null).map((e) => e.v);
  const map = (k) => Object.fromEntries([...side[k]].filter(([, e]) => e.v !== null).map(([id, e]) => [id, e.v]));
  return {
    tasks: live('tasks'),
    tags: live('tags'),
    notes: { folders: live('folders'), pages: live('pages') },
    ratings: map('ratings'),
    cfg: map('cfg'),
    streak: side.streak.get(STREAK_ID)?.v ?? null,
  };
}

/**
 * The sync record of a side: what the device last saw of its keyed kinds and streak (fingerprints),
 * their stamps and their deletion marks.
 * @param {Side} side
 */
export function metaOf(side) {
  const seen = {};
  const stamps = {};
  const marks = {};
  for (const k of KEYED_KINDS) {
    seen[k] = {};
    stamps[k] = {};
    marks[k] = {};
    for (const [id, e] of side[k]) {
      if (e.v === null) {
        if (e.s) marks[k][id] = e.s;
      } else {
        seen[k][id] = e.fp;
        if (e.s) stamps[k][id] = e.s;
      }
    }
  }
  const st = side.streak.get(STREAK_ID);
  seen.streak = st?.fp ?? '';
  stamps.streak = st?.s ?? '';
  return { seen, stamps, marks };
}

const _laterStamp = (a, b) => ((_text(a) ?? '') > (_text(b) ?? '') ? a : b);

/**
 * The sync record after the device's own changes since it last looked: a keyed value added or
 * changed is stamped now (later than its previous stamp), one removed leaves a deletion mark.
 * Without an earlier record (`meta` null) the present values are recorded unstamped: their age is
 * unknown, so they never win over a stamped copy.
 * @param {{ seen?: any, stamps?: any, marks?: any }|null} meta
 * @param {object} local  the planner state
 * @param {number} now
 */
export function observeLocal(meta, local, now) {
  const cur = metaOf(sideOf(local, null, META_KINDS));
  if (!meta || !meta.seen) return { seen: cur.seen, stamps: { streak: '' }, marks: {} };
  const seen = _obj(meta.seen);
  const stamps = {};
  const marks = {};
  for (const k of KEYED_KINDS) {
    const was = _obj(seen[k]);
    const present = cur.seen[k];
    const st = { ..._obj(_obj(meta.stamps)[k]) };
    const mk = { ..._obj(_obj(meta.marks)[k]) };
    for (const [id, fp] of Object.entries(present)) {
      if (was[id] === fp) continue;
      st[id] = stampAfter(_laterStamp(st[id], mk[id]), now);
      delete mk[id];
    }
    for (const id of Object.keys(was)) {
      if (Object.hasOwn(present, id)) continue;
      mk[id] = stampAfter(st[id], now);
      delete st[id];
    }
    stamps[k] = st;
    marks[k] = mk;
  }
  const oldStreak = _text(_obj(meta.stamps).streak);
  stamps.streak = cur.seen.streak && cur.seen.streak !== seen.streak ? stampAfter(oldStreak, now) : oldStreak ?? '';
  return { seen: cur.seen, stamps, marks };
}


const _isMark = (kind, e) => (kind === 'tasks' || kind === 'pages' ? Boolean(e.v?._deleted) : e.v === null);

/**
 * A side with the deletion marks that are due removed, and the record of when the cloud first held
 * each mark. A mark the cloud already held (an accepted upload carried it) goes once the cloud held
 * it longer than the keep period by the cloud's clock (`cloudNowMs`, the document's `updatedAt`);
 * a mark new to the cloud is recorded with `serverNow` (the store's server-time marker).
 * @param {Side} side
 * @param {Record<string, unknown>} heldSince  the document's `sync.held`: "kind:id" → time
 * @param {number} cloudNowMs
 * @param {unknown} serverNow
 * @returns {{ side: Side, held: Record<string, unknown> }}
 */
export function pruneMarks(side, heldSince, cloudNowMs, serverNow) {
  const held = {};
  const out = {};
  for (const k of KINDS) {
    out[k] = new Map();
    for (const [id, e] of side[k]) {
      if (!_isMark(k, e)) {
        out[k].set(id, e);
        continue;
      }
      const key = `${k}:${id}`;
      const since = Object.hasOwn(_obj(heldSince), key) ? cloudStampMs(heldSince[key]) : 0;
      if (since && cloudNowMs - since > MARK_KEEP_MS) continue;
      held[key] = since ? heldSince[key] : serverNow;
      out[k].set(id, e);
    }
  }
  return { side: out, held };
}

/**
 * The fields an upload writes: the planner of `side`, its stamps and marks under `sync`, the
 * store's server time and the e-mail when there is one.
 * @param {Side} side
 * @param {Record<string, unknown>} held
 * @param {unknown} serverNow
 * @param {string|null} [email]
 */
export function docOf(side, held, serverNow, email) {
  const st = stateOf(side);
  const m = metaOf(side);
  const doc = {
    tasks: st.tasks,
    tags: st.tags,
    notes: st.notes,
    ratings: st.ratings,
    streak: st.streak ?? { lastDate: '', count: 0 },
    cfg: st.cfg,
    sync: { stamps: m.stamps, marks: m.marks, held },
    updatedAt: serverNow,
  };
  if (typeof email === 'string' && email) doc.email = email;
  return doc;
}

/**
 * A remote version merged into the device's state.
 * @param {{ base: any, local: object, meta: any, doc: any, settings?: boolean, prefer?: 'cloud'|'local' }} o
 *   `settings` false: the settings stay as they are here and the base keeps its settings (they
 *   were not applied, so they still count as changed there)
 * @returns {{ state: ReturnType<typeof stateOf>, meta: ReturnType<typeof metaOf>, base: any, ahead: boolean }}
 *   `ahead`: the merged state holds what the cloud lacks (an upload should follow)
 */
export function mergeRemoteVersion({ base, local, meta, doc, settings = true, prefer = 'cloud' }) {
  const L = sideOf(local, meta);
  const C = sideOfDoc(doc);
  const kinds = docKinds(doc).filter((k) => settings || k !== 'cfg');
  const merged = merge3(base, L, C, { prefer, kinds });
  const nextBase = fingerprints(C);
  for (const k of KINDS) if (!kinds.includes(k)) nextBase[k] = { ..._obj(base?.[k]) };
  return { state: stateOf(merged), meta: metaOf(merged), base: nextBase, ahead: !sameSide(merged, C, kinds) };
}

const _isMap = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const _FIELD_OF = {
  tasks: (d) => Array.isArray(d.tasks),
  pages: (d) => Array.isArray(d.notes?.pages),
  tags: (d) => Array.isArray(d.tags),
  folders: (d) => Array.isArray(d.notes?.folders),
  ratings: (d) => _isMap(d.ratings),
  cfg: (d) => _isMap(d.cfg),
  streak: (d) => _isMap(d.streak),
};

/**
 * The kinds a document holds. A field the document lacks says nothing about its items (a document
 * from before that field, or a partial one): that kind stays as it is here.
 */
export const docKinds = (doc) => KINDS.filter((k) => _isMap(doc) && _FIELD_OF[k](doc));

/**
 * An upload inside a transaction: the device's state merged into the version the transaction read,
 * with due marks pruned. `doc` is null when the user has no document yet.
 * @param {{ base: any, local: object, meta: any, doc: any, serverNow: unknown, email?: string|null, prefer?: 'cloud'|'local' }} o
 * @returns {{ write: object, side: Side }}  what to write, and the side it holds
 */
export function uploadVersion({ base, local, meta, doc, serverNow, email, prefer = 'cloud' }) {
  const L = sideOf(local, meta);
  const merged = doc ? merge3(base, L, sideOfDoc(doc), { prefer, kinds: docKinds(doc) }) : L;
  const { side, held } = pruneMarks(merged, _obj(doc?.sync?.held), cloudStampMs(doc?.updatedAt), serverNow);
  const write = docOf(side, held, serverNow, email);
  return { write, side: sideOfDoc(write) };
}

/**
 * The device's state once its upload was accepted: what changed here since the upload took its copy
 * (`snapshot`: fingerprints of the state it merged) stays, everything else takes the written version.
 * With `settings` false (the settings panel is open) the settings stay as they are here and the base
 * keeps its settings from `prevBase`, as when a remote version arrives.
 * @param {{ snapshot: any, current: object, currentMeta: any, written: Side, settings?: boolean, prevBase?: any }} o
 */
export function afterUpload({ snapshot, current, currentMeta, written, settings = true, prevBase = null }) {
  const kinds = settings ? KINDS : KINDS.filter((k) => k !== 'cfg');
  const merged = merge3(snapshot, sideOf(current, currentMeta), written, { prefer: 'local', kinds });
  const base = fingerprints(written);
  if (!settings) base.cfg = { ..._obj(prevBase?.cfg) };
  return { state: stateOf(merged), meta: metaOf(merged), base };
}

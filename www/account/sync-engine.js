// The device's steps of cloud sync, between the planner state and the cloud client: noting local
// changes (stamps and deletion marks), merging a remote version, and an upload as a transaction
// (merge into the version read, then adopt what was written). It keeps the base and the sync
// record under `kelt_` keys and reaches the planner, the store and the clock only through the
// functions it is given, so the same steps run in the page and in node against a stand-in cloud.
import { afterUpload, fingerprints, mergeRemoteVersion, observeLocal, sideOf, uploadVersion } from './sync-merge.js';

/** The last cloud version this device applied or wrote (fingerprints), with the user it belongs to. */
export const BASE_KEY = 'kelt_sync_base';
/** What the device last saw of its tags, folders, ratings, settings and streak; their stamps and marks. */
export const META_KEY = 'kelt_sync_meta';

/**
 * @typedef {object} SyncIO
 * @property {() => object} readLocal  the planner state `{ tasks, tags, notes, ratings, streak, cfg }`
 * @property {(state: object, o: { settings: boolean }) => void} writeLocal  puts a merged state in force
 *   (the settings only with `settings`)
 * @property {(key: string) => any} getJSON
 * @property {(key: string, value: any) => void} setJSON
 * @property {() => number} now  the device's clock, in milliseconds
 */

/** @param {SyncIO} io */
export function createSyncEngine(io) {
  const baseFor = (uid) => {
    const b = io.getJSON(BASE_KEY);
    return b && typeof b === 'object' && b.uid === uid ? b : null;
  };
  const keep = (uid, meta, base) => {
    io.setJSON(META_KEY, meta);
    io.setJSON(BASE_KEY, { ...base, uid });
  };

  /** Stamps what changed here since the last look; answers the sync record. */
  function observe() {
    const meta = observeLocal(io.getJSON(META_KEY), io.readLocal(), io.now());
    io.setJSON(META_KEY, meta);
    return meta;
  }

  return {
    observe,
    /** Whether this device holds a base for `uid` (it synced with that account before). */
    hasBase: (uid) => baseFor(uid) !== null,

    /**
     * Merges a remote version of `uid`'s document into the planner. Answers whether the merged
     * state holds what the cloud lacks (an upload should follow).
     * @param {string} uid
     * @param {any} doc
     * @param {{ settings?: boolean, prefer?: 'cloud'|'local' }} [o]
     */
    applyRemote(uid, doc, { settings = true, prefer = 'cloud' } = {}) {
      const meta = observe();
      const r = mergeRemoteVersion({ base: baseFor(uid), local: io.readLocal(), meta, doc, settings, prefer });
      io.writeLocal(r.state, { settings });
      keep(uid, r.meta, r.base);
      return r.ahead;
    },

    /**
     * One attempt of an upload transaction: what to write over the version `doc` read (null: no
     * document yet), and `commit`, to call once the store accepted that write.
     * @param {string} uid
     * @param {any} doc
     * @param {{ serverNow: unknown, email?: string|null, prefer?: 'cloud'|'local' }} o
     */
    prepareUpload(uid, doc, { serverNow, email = null, prefer = 'cloud' }) {
      const meta = observe();
      const local = io.readLocal();
      const prevBase = baseFor(uid);
      const snapshot = fingerprints(sideOf(local, meta));
      const up = uploadVersion({ base: prevBase, local, meta, doc, serverNow, email, prefer });
      return {
        write: up.write,
        /** @param {{ settings?: boolean }} [o] */
        commit({ settings = true } = {}) {
          const currentMeta = observe();
          const r = afterUpload({ snapshot, current: io.readLocal(), currentMeta, written: up.side, settings, prevBase });
          io.writeLocal(r.state, { settings });
          keep(uid, r.meta, r.base);
        },
      };
    },

    /** Forgets the base and the sync record (another account's data is about to replace the plan). */
    forget() {
      io.setJSON(BASE_KEY, null);
      io.setJSON(META_KEY, null);
    },
  };
}

// The one handle page tests use to reach what the page keeps to itself: `globalThis.__keltoTest`.
// Nothing in the page reads it, and it grants nothing the page's own scripts cannot do.
import * as storage from './storage.js';

export const testHandle = Object.freeze({
  /** The stored `kelt_` keys as the page reads and writes them (the shell's file store or local storage). */
  storage: Object.freeze({
    get: storage.get,
    set: storage.set,
    remove: storage.remove,
    /** Hands every waiting value over now; settles once each is stored. */
    flush: () => {
      storage.flushSoon();
      return storage.whenStored();
    },
  }),
});

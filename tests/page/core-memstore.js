// A small in-memory stand-in for the page's local storage in node tests.

/**
 * Installs a fresh store on globalThis.localStorage. Setting `failWrites` to true makes every write
 * throw; setting it to a key makes only writes of that key throw (a full store that still takes
 * small values).
 */
export function installMemStore(seed = {}) {
  const map = new Map(Object.entries(seed));
  const ls = {
    failWrites: false,
    get length() { return map.size; },
    key: (i) => [...map.keys()][i] ?? null,
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem(k, v) {
      if (ls.failWrites === true || ls.failWrites === k) throw new Error('QuotaExceededError');
      map.set(k, String(v));
    },
    removeItem: (k) => { map.delete(k); },
    clear: () => map.clear(),
    dump: () => Object.fromEntries(map),
  };
  globalThis.localStorage = ls;
  return ls;
}

/** Puts a function on globalThis for the test's duration; returns the undo. */
export function stubGlobal(name, fn) {
  const had = Object.prototype.hasOwnProperty.call(globalThis, name);
  const old = globalThis[name];
  globalThis[name] = fn;
  return () => {
    if (had) globalThis[name] = old;
    else delete globalThis[name];
  };
}

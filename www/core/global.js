// The page's global names. Markup handlers and other subsystems reach every named function,
// state object and table through the global object; each subsystem exposes its own in one step.

/** Puts every entry of `table` on the global object under its own name. */
export function expose(table) {
  Object.assign(globalThis, table);
}

/** A global scalar that reads and writes module state (e.g. H_PX, which zooming changes). */
export function exposeLive(name, get, set) {
  Object.defineProperty(globalThis, name, { get, set, configurable: true, enumerable: true });
}

/** True when a subsystem has exposed a function of that name. */
export function has(name) {
  return typeof globalThis[name] === 'function';
}

/** Calls a function of another subsystem by name; skipped (undefined) while that subsystem is absent. */
export function call(name, ...args) {
  const fn = globalThis[name];
  return typeof fn === 'function' ? fn(...args) : undefined;
}

/**
 * Like `call`, but a failure inside the called function is logged under `label` and swallowed.
 * @param {string} label  the area prefix of the log line, e.g. "[Focus]"
 */
function _guardedCall(label, name, args) {
  try {
    return call(name, ...args);
  } catch (e) {
    console.warn(`${label} ${name} failed:`, e);
    return undefined;
  }
}

/** A guarded caller whose log lines carry the area's prefix: `const _safe = safeCallFor('[Focus]')`. */
export function safeCallFor(label) {
  return (name, ...args) => _guardedCall(label, name, args);
}

/** Calls another subsystem's function by name; skipped while absent, a failure logged and swallowed. */
export function safeCall(name, ...args) {
  return _guardedCall('[Page]', name, args);
}

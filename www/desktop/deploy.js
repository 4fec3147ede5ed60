// The deployment configuration (site pages, Firebase, integration client ids). Inside the desktop
// shell it arrives with the bridge; a plain browser may set `KELTO_CONFIG` before the page loads.
// An empty value switches its feature off.

/** @returns {Record<string, any>} */
export function deployConfig() {
  return globalThis.__KELTO__?.config || globalThis.KELTO_CONFIG || {};
}

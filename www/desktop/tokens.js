// Access tokens of the integrations (Google Calendar, Notion, Slack). Inside the desktop shell they
// live in the system credential store through the shell's credential commands; in a plain browser
// only in memory for this run. Never in local storage, never logged.
import { TOKEN_KEYS } from '../core/storage-keys.js';

/** @type {Map<string, string>} tokens of this run (the only store in a plain browser) */
const _mem = new Map();

const _bridge = () => globalThis.window?.__KELTO__ ?? globalThis.__KELTO__;
const _inShell = () => typeof _bridge()?.invoke === 'function';

function _check(key) {
  if (!TOKEN_KEYS.includes(key)) throw new Error(`not a token key: ${key}`);
}

/** Text of a credential reply: the bridge may answer the value itself or { value }. */
function _value(reply) {
  if (typeof reply === 'string') return reply || null;
  if (reply && typeof reply.value === 'string') return reply.value || null;
  return null;
}

/** The stored token, or null when there is none or it cannot be read. */
export async function getToken(key) {
  _check(key);
  if (!_inShell()) return _mem.get(key) ?? null;
  try {
    const v = _value(await _bridge().invoke('credential_get', { key }));
    if (v !== null) _mem.set(key, v);
    return v ?? _mem.get(key) ?? null;
  } catch (e) {
    console.warn(`[Credentials] reading ${key} failed: ${e?.message ?? e}`);
    return _mem.get(key) ?? null;
  }
}

/**
 * Keeps a token (for this run at least); true when it was also stored for later runs.
 * An empty token removes it.
 */
export async function setToken(key, value) {
  _check(key);
  if (!value) return deleteToken(key);
  _mem.set(key, String(value));
  if (!_inShell()) return false;
  try {
    await _bridge().invoke('credential_set', { key, value: String(value) });
    return true;
  } catch (e) {
    console.warn(`[Credentials] storing ${key} failed: ${e?.message ?? e}`);
    return false;
  }
}

/** Forgets a token here and in the credential store; true when the store confirmed. */
export async function deleteToken(key) {
  _check(key);
  _mem.delete(key);
  if (!_inShell()) return true;
  try {
    await _bridge().invoke('credential_delete', { key });
    return true;
  } catch (e) {
    console.warn(`[Credentials] removing ${key} failed: ${e?.message ?? e}`);
    return false;
  }
}

/** Forgets all three tokens (sign-out). */
export async function clearTokens() {
  await Promise.all(TOKEN_KEYS.map((k) => deleteToken(k)));
}

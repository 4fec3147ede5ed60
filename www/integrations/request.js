// One way for the integrations to reach a web API. Inside the desktop shell the request goes through
// the shell's `http_request` (the providers refuse requests from a web page's origin, and the shell
// allows only the integration hosts of the deployment configuration); in a plain browser through
// `fetch`. Neither path logs a header or a body: callers log the status and a provider's error code.

/**
 * @typedef {object} IntegRequest
 * @property {'GET'|'POST'} [method]
 * @property {string} url
 * @property {Record<string, string>} [headers]
 * @property {string} [body]  already encoded (JSON or form text)
 */

/**
 * @typedef {object} IntegResponse
 * @property {number} status
 * @property {Record<string, string>} headers  names in lower case
 * @property {string} body  the answer as text
 */

const _bridge = () => globalThis.__KELTO__;

/** The host of an address, for error texts (never its path or query). */
function _host(url) {
  try {
    return new URL(url).host;
  } catch {
    return 'an invalid address';
  }
}

/** Header names in lower case; values as text. */
function _lowerHeaders(headers) {
  /** @type {Record<string, string>} */
  const out = {};
  if (!headers || typeof headers !== 'object') return out;
  for (const [k, v] of Object.entries(headers)) out[String(k).toLowerCase()] = String(v);
  return out;
}

async function _viaShell(bridge, { method, url, headers, body }) {
  /** @type {any} */
  let reply;
  try {
    reply = await bridge.invoke('http_request', { method, url, headers, ...(body === undefined ? {} : { body }) });
  } catch (e) {
    // The shell's refusal or transport error names the method and host only.
    throw new Error(typeof e === 'string' ? e : e?.message || `${method} ${_host(url)} failed`);
  }
  if (!reply || typeof reply.status !== 'number') throw new Error(`${method} ${_host(url)}: no answer from the shell`);
  return { status: reply.status, headers: _lowerHeaders(reply.headers), body: typeof reply.body === 'string' ? reply.body : '' };
}

async function _viaFetch({ method, url, headers, body }) {
  /** @type {Response} */
  let res;
  try {
    res = await fetch(url, {
      method,
      headers,
      body: method === 'GET' ? undefined : body,
      credentials: 'omit',
      cache: 'no-store',
      redirect: 'error',
      referrerPolicy: 'no-referrer',
    });
  } catch {
    throw new Error(`${method} ${_host(url)} failed: the service could not be reached`);
  }
  /** @type {Record<string, string>} */
  const out = {};
  res.headers.forEach((v, k) => { out[k.toLowerCase()] = v; });
  return { status: res.status, headers: out, body: await res.text() };
}

/**
 * Sends one request and answers with its status, headers and body text, whatever the status.
 * Rejects with an Error (naming method and host only) when no answer came.
 * @param {IntegRequest} req
 * @returns {Promise<IntegResponse>}
 */
export async function integRequest({ method = 'GET', url, headers = {}, body } = /** @type {any} */ ({})) {
  const m = String(method).toUpperCase();
  if (m !== 'GET' && m !== 'POST') throw new Error(`${m} is not allowed`);
  if (typeof url !== 'string' || !url) throw new Error('no address to request');
  const req = { method: m, url, headers: { ...headers }, body: body === undefined || body === null ? undefined : String(body) };
  const bridge = _bridge();
  if (typeof bridge?.invoke === 'function') return _viaShell(bridge, req);
  return _viaFetch(req);
}

/**
 * The JSON object of an answer's body, or null when it is not one.
 * @param {IntegResponse} res
 * @returns {Record<string, any>|null}
 */
export function jsonBody(res) {
  try {
    const v = JSON.parse(res?.body ?? '');
    return v && typeof v === 'object' && !Array.isArray(v) ? v : null;
  } catch {
    return null;
  }
}

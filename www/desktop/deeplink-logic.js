// Deep links of the `kelto` scheme, as pure rules: which URL an event carries, its query
// parameters, and where a link goes (custom-token sign-in, or the Notion, Slack or Google Calendar
// consent).

/**
 * @typedef {object} DeepLinkRoute
 * @property {'signin'|'token-ignored'|'notion'|'slack'|'gcal'|'no-match'|'ignored'} kind
 * @property {string} [token]  the custom token (`signin`)
 * @property {string} [code]   the authorisation code (`notion`, `slack`, `gcal`, `no-match`)
 * @property {string} [state]  the state that came with it ('' when missing)
 */

/**
 * The URL of a `deep-link` event: the payload when it is text, otherwise the first entry of its
 * `urls` list; stripped of white space, quotes and brackets that wrap it.
 * @param {unknown} payload
 * @returns {string}
 */
export function deepLinkUrl(payload) {
  let url = '';
  if (typeof payload === 'string') url = payload;
  else if (payload && typeof payload === 'object' && Array.isArray(/** @type {any} */ (payload).urls)) {
    const first = /** @type {any} */ (payload).urls[0];
    url = typeof first === 'string' ? first : '';
  }
  return url.replace(/^[\s"[]+/, '').replace(/[\s"\]]+$/, '');
}

function _decode(text) {
  try {
    return decodeURIComponent(text.replace(/\+/g, ' '));
  } catch {
    return text;
  }
}

/**
 * Every query parameter of a URL, decoded (the first of repeated names wins). A URL that does not
 * parse is read by hand: the part after the first `?`, split at `&`, each piece at its first `=`.
 * @param {string} url
 * @returns {Record<string, string>}
 */
export function deepLinkParams(url) {
  /** @type {Record<string, string>} */
  const out = Object.create(null);
  const add = (name, value) => {
    if (name && !(name in out)) out[name] = value;
  };
  let parsed = null;
  try {
    parsed = new URL(url);
  } catch {
    parsed = null;
  }
  if (parsed) {
    for (const [name, value] of parsed.searchParams) add(name, value);
    return out;
  }
  const q = url.indexOf('?');
  if (q < 0) return out;
  for (const piece of url.slice(q + 1).split('#')[0].split('&')) {
    const eq = piece.indexOf('=');
    const name = eq < 0 ? piece : piece.slice(0, eq);
    add(name, eq < 0 ? '' : _decode(piece.slice(eq + 1)));
  }
  return out;
}

/**
 * Where a link goes. A custom token wins over a code, and counts only while a browser sign-in is
 * outstanding; a code goes to the integration whose pending state it carries.
 * @param {Record<string, string>} params
 * @param {{ browserAuthPending: boolean, notionState: string|null, slackState: string|null,
 *   gcalState?: string|null }} ctx
 * @returns {DeepLinkRoute}
 */
export function routeDeepLink(params, ctx) {
  if (params.customToken) {
    return ctx.browserAuthPending ? { kind: 'signin', token: params.customToken } : { kind: 'token-ignored' };
  }
  if (params.code) {
    const state = params.state || '';
    const code = params.code;
    if (state && state === ctx.notionState) return { kind: 'notion', code, state };
    if (state && state === ctx.slackState) return { kind: 'slack', code, state };
    if (state && state === ctx.gcalState) return { kind: 'gcal', code, state };
    return { kind: 'no-match', code, state };
  }
  return { kind: 'ignored' };
}

/**
 * The callback address handed to an integration: its redirect address with the code and state.
 * @param {string} base
 * @param {string} code
 * @param {string} state
 */
export function callbackAddress(base, code, state) {
  return `${base}?code=${encodeURIComponent(code)}&state=${encodeURIComponent(state)}`;
}

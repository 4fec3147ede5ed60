// Sending the user to a provider's consent page. Inside the desktop shell the page opens in the
// default browser and the answer comes back as a `kelto` deep link (desktop.js routes it by its
// state). In a plain browser it opens in a named popup, and the answer is a message of type
// `oauth_callback` from the callback page's origin.
import { callbackAddress } from '../desktop/deeplink-logic.js';
import { openInBrowser } from '../desktop/opener.js';
import { toast } from '../frame/toast.js';

/** Message listeners waiting for a popup's answer, one per service. */
const _waiting = new Map();

const _inShell = () => typeof globalThis.__KELTO__?.invoke === 'function';

function _originOf(url) {
  try {
    return new URL(url).origin;
  } catch {
    return '';
  }
}

/**
 * Opens the consent page.
 * @param {object} o
 * @param {'notion'|'slack'} o.service
 * @param {string} o.url  the consent address
 * @param {string} o.redirectUri  the callback page (its origin is the only one whose message counts)
 * @param {{ name: string, width: number, height: number }} o.popup
 * @param {(callbackUrl: string) => unknown} o.finish  finishes the consent with the callback address
 */
export async function openConsent({ service, url, redirectUri, popup, finish }) {
  if (_inShell()) {
    try {
      await openInBrowser(url);
    } catch (e) {
      console.warn(`[${service === 'notion' ? 'Notion' : 'Slack'}] the browser could not be opened:`, typeof e === 'string' ? e : e?.message);
      toast('Could not open your browser', 'err');
    }
    return;
  }
  const origin = _originOf(redirectUri);
  globalThis.removeEventListener('message', _waiting.get(service));
  const win = globalThis.open(url, popup.name, `width=${popup.width},height=${popup.height}`);
  if (!win) {
    toast('Allow pop-ups for this page to connect', 'err');
    return;
  }
  const onMessage = (e) => {
    if (!origin || e.origin !== origin || e.source !== win) return;
    const data = e.data;
    if (!data || typeof data !== 'object' || data.type !== 'oauth_callback') return;
    if (typeof data.code !== 'string' || !data.code) return;
    globalThis.removeEventListener('message', onMessage);
    _waiting.delete(service);
    const state = typeof data.state === 'string' ? data.state : '';
    Promise.resolve()
      .then(() => finish(callbackAddress(redirectUri, data.code, state)))
      .catch((err) => console.warn('[Integrations] finishing the consent failed:', err?.message ?? err));
  };
  _waiting.set(service, onMessage);
  globalThis.addEventListener('message', onMessage);
}

/**
 * `code` and `state` of a callback address ('' when missing or unreadable).
 * @param {string} url
 */
export function callbackParams(url) {
  try {
    const u = new URL(url);
    return { code: u.searchParams.get('code') || '', state: u.searchParams.get('state') || '' };
  } catch {
    return { code: '', state: '' };
  }
}

// Inside the desktop shell (its bridge `window.__KELTO__` is present): the `desktop-app` marker and
// its header drag region, the corner shortcuts button, browser sign-in, and the `deep-link`
// listener that routes sign-in and authorisation callbacks (Notion, Slack, Google Calendar).
import { byId } from '../core/dom.js';
import { call } from '../core/global.js';
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { toast } from '../frame/toast.js';
import { closeModal } from '../frame/modal.js';
import { openShortcuts } from '../frame/help.js';
import { deepLinkUrl, deepLinkParams, routeDeepLink, callbackAddress } from './deeplink-logic.js';
import { openInBrowser } from './opener.js';

const LOG = '[DeepLink]';
const KBD_HINT_ID = 'kbd-hint-btn';

/** True while a sign-in opened in the browser by `_desktopBrowserAuth` has not come back. */
let _browserAuthPending = false;
let _desktopReady = false;
/** Links are handled one at a time, in arrival order. */
let _linkChain = Promise.resolve();

const _bridge = () => globalThis.__KELTO__;

function _authErr(text) {
  const el = byId('auth-err');
  if (el) el.textContent = text;
}

/** The maker's hosted desktop sign-in page, from the deployment configuration. */
function _signInPage() {
  const page = _bridge()?.config?.site?.signInPage;
  return typeof page === 'string' ? page : '';
}

/** Desktop sign-in: opens the hosted sign-in page in the browser, which comes back with a link. */
export async function _desktopBrowserAuth() {
  const page = _signInPage();
  if (!page) {
    _authErr('Browser sign-in is not available in this build.');
    return;
  }
  try {
    await openInBrowser(page);
    _browserAuthPending = true;
    _authErr("Sign-in opened in your browser. You'll be redirected back automatically.");
  } catch (e) {
    console.error('[Auth] Could not open browser:', e);
    _authErr(`Could not open browser. Visit ${page} to sign in.`);
  }
}

/** The authentication service of the cloud client, when it is loaded. */
function _auth() {
  if (globalThis._fbAuth) return globalThis._fbAuth;
  const fb = globalThis.firebase;
  try {
    return fb?.apps?.length ? fb.auth() : null;
  } catch {
    return null;
  }
}

async function _signInWithToken(token) {
  const auth = _auth();
  if (typeof auth?.signInWithCustomToken !== 'function') return; // no cloud service: nothing happens
  _browserAuthPending = false;
  try {
    await auth.signInWithCustomToken(token);
    if (byId('auth-overlay')?.classList.contains('open')) closeModal('auth-overlay');
    toast('Signed in successfully!', 'success');
  } catch (e) {
    _authErr(`Sign-in failed: ${e?.message ?? String(e)}`);
  }
}

async function _finishConsent(fnName, base, code, state) {
  try {
    await call(fnName, callbackAddress(base, code, state));
  } catch (e) {
    console.warn(`${LOG} ${fnName} failed:`, e);
  }
}

const _redirect = (name, section) => {
  const v = globalThis[name] ?? _bridge()?.config?.[section]?.redirectUri;
  return typeof v === 'string' ? v : '';
};

/** The maker's callback page: the redirect address of the Google Calendar consent. */
const _callbackPage = () => {
  const v = _bridge()?.config?.site?.callbackPage;
  return typeof v === 'string' ? v : '';
};

/** Handles one `deep-link` event. */
export async function _handleDeepLink(payload) {
  const url = deepLinkUrl(payload);
  if (!url) return;
  const params = deepLinkParams(url);
  const route = routeDeepLink(params, {
    browserAuthPending: _browserAuthPending,
    notionState: store.get(KEY.oauthStateNotion),
    slackState: store.get(KEY.oauthStateSlack),
    gcalState: store.get(KEY.oauthStateGcal),
  });
  if (route.code !== undefined) console.log(`${LOG} Authorization code received (state: ${route.state || 'none'})`);
  switch (route.kind) {
    case 'signin':
      return _signInWithToken(route.token);
    case 'token-ignored':
      console.warn(`${LOG} Sign-in link ignored: no browser sign-in is waiting`);
      return undefined;
    case 'notion':
      return _finishConsent('_handleNotionRedirect', _redirect('NOTION_REDIRECT_URI', 'notion'), route.code, route.state);
    case 'slack':
      return _finishConsent('_handleSlackRedirect', _redirect('SLACK_REDIRECT_URI', 'slack'), route.code, route.state);
    case 'gcal':
      return _finishConsent('_handleGcalRedirect', _callbackPage(), route.code, route.state);
    case 'no-match':
      console.warn(`${LOG} No matching OAuth state found for this link; ignored`);
      return undefined;
    default:
      return undefined;
  }
}

/** The small "?" button in the bottom-right corner that opens the keyboard shortcuts. */
function _kbdHintButton() {
  let btn = byId(KBD_HINT_ID) || document.querySelector('.kbd-hint-btn');
  if (!btn) {
    btn = document.createElement('button');
    btn.type = 'button';
    btn.id = KBD_HINT_ID;
    btn.textContent = '?';
    document.body.append(btn);
  }
  btn.classList.add('kbd-hint-btn');
  btn.title = 'Keyboard shortcuts (?)';
  btn.setAttribute('aria-label', 'Keyboard shortcuts');
  btn.addEventListener('click', () => openShortcuts());
  return btn;
}

/**
 * Sets the page up for the desktop shell. Does nothing outside it (no bridge) or when already done;
 * answers whether the page runs inside the shell.
 */
export function initDesktopApp() {
  const bridge = _bridge();
  if (!bridge) return false;
  if (_desktopReady) return true;
  _desktopReady = true;
  document.body.classList.add('desktop-app');
  _kbdHintButton();
  try {
    const registered = bridge.listen('deep-link', (payload) => {
      _linkChain = _linkChain
        .then(() => _handleDeepLink(payload))
        .catch((e) => console.warn(`${LOG} The link could not be handled:`, e));
    });
    // Tells the shell it may deliver links now (those that launched the app are held until then).
    Promise.resolve(registered)
      .then(() => bridge.invoke?.('deep_link_ready'))
      .catch((e) => console.warn(`${LOG} Deep links are unavailable:`, e));
  } catch (e) {
    console.warn(`${LOG} Deep links are unavailable:`, e);
  }
  return true;
}

// A self-running set-up block: the listener is in place before the start-up sequence runs, so a
// link that launched the application is not missed. Outside the desktop shell this does nothing.
if (typeof document !== 'undefined') {
  if (document.body) initDesktopApp();
  else document.addEventListener('DOMContentLoaded', () => initDesktopApp(), { once: true });
}

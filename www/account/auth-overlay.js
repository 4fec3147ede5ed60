// The sign-in dialog: e-mail and password on two tabs, Google and Apple, forgotten passwords.
import { $$, byId, create } from '../core/dom.js';
import { call } from '../core/global.js';
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { toast } from '../frame/toast.js';
import { genieOpen, closeModal, overlayClick } from '../frame/modal.js';
import { acct } from './account-state.js';
import { firebaseReady } from './cloud.js';
import { AUTH_TABS, MIN_PASSWORD, authLogText, authTab, friendlyAuthError } from './account-logic.js';
import { _extractGoogleToken, googleProvider } from './google-token.js';

export const AUTH_OVERLAY_ID = 'auth-overlay';
const LOG = '[Auth]';
const NOT_CONFIGURED = 'Firebase not configured yet — see setup instructions in the code';

let _tab = 'signin';
let _busy = false;

const _inShell = () => Boolean(globalThis.__KELTO__);

function _field(id, attrs) {
  return create('input', { id, class: 'auth-input', ...attrs });
}

// Fixed outlines of the two providers' marks (no outside text).
const MARKS = {
  google: 'M15.5 8.2c0-.6-.1-1.1-.2-1.6H8v3h4.2a3.6 3.6 0 0 1-1.6 2.4v2h2.6c1.5-1.4 2.3-3.4 2.3-5.8ZM8 16c2.2 0 4-.7 5.2-2l-2.6-2a4.8 4.8 0 0 1-7.1-2.5H.9v2A8 8 0 0 0 8 16ZM3.5 9.5a4.8 4.8 0 0 1 0-3v-2H.9a8 8 0 0 0 0 7.2l2.6-2.2ZM8 3.2c1.2 0 2.3.4 3.2 1.2l2.3-2.3A8 8 0 0 0 .9 4.4l2.6 2A4.8 4.8 0 0 1 8 3.2Z',
  apple: 'M11.2 8.5c0-1.6 1.3-2.3 1.3-2.4a2.9 2.9 0 0 0-2.3-1.2c-1-.1-1.9.6-2.4.6s-1.2-.6-2-.6A3 3 0 0 0 3.3 6.5c-1.1 1.9-.3 4.6.8 6.1.5.7 1.1 1.6 1.9 1.5.8 0 1-.5 2-.5s1.2.5 2 .5 1.3-.8 1.8-1.5c.6-.8.8-1.6.8-1.6s-1.5-.6-1.5-2.5ZM9.7 3.9c.4-.5.7-1.2.6-1.9-.6 0-1.3.4-1.8.9-.4.4-.7 1.1-.6 1.8.7.1 1.3-.3 1.8-.8Z',
};

function _mark(kind) {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('class', `auth-provider-mark auth-mark-${kind}`);
  const path = document.createElementNS(ns, 'path');
  path.setAttribute('d', MARKS[kind]);
  path.setAttribute('fill', 'currentColor');
  svg.append(path);
  return svg;
}

function _providerButton(id, label, onclick) {
  return create('button', { type: 'button', class: 'auth-provider', id, onclick }, [_mark(id.replace('auth-', '')), label]);
}

function _ensureDialog() {
  let ov = byId(AUTH_OVERLAY_ID);
  if (ov) return ov;
  const form = create('form', { class: 'auth-form', id: 'auth-form', onsubmit: (e) => authWithEmail(e) }, [
    _field('auth-name', { type: 'text', placeholder: 'Your name (optional)', autocomplete: 'name', maxlength: 80 }),
    _field('auth-email', { type: 'email', placeholder: 'Enter your email address', autocomplete: 'email', required: true }),
    _field('auth-pass', { type: 'password', required: true, minlength: MIN_PASSWORD }),
    create('button', { type: 'button', class: 'auth-forgot', id: 'auth-forgot', onclick: () => authForgotPassword() }, ['Forgot Password?']),
    create('div', { class: 'auth-err', id: 'auth-err', role: 'alert', 'aria-live': 'polite' }),
    create('button', { type: 'submit', class: 'acct-btn acct-btn-primary auth-submit', id: 'auth-submit' }, ['Sign in']),
  ]);
  ov = create('div', { class: 'overlay auth-overlay', id: AUTH_OVERLAY_ID, onclick: (e) => overlayClick(e, AUTH_OVERLAY_ID) }, [
    create('div', { class: 'modal auth-modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'auth-title' }, [
      create('button', { type: 'button', class: 'acct-close', 'aria-label': 'Close', onclick: () => closeModal(AUTH_OVERLAY_ID) }, ['×']),
      create('h2', { class: 'auth-title serif', id: 'auth-title' }, ['Sign In']),
      create('p', { class: 'auth-sub', id: 'auth-sub' }),
      create('div', { class: 'auth-providers' }, [
        _providerButton('auth-google', 'Continue with Google', () => authWithGoogle()),
        _providerButton('auth-apple', 'Continue with Apple', () => authWithApple()),
      ]),
      create('div', { class: 'auth-divider' }, [create('span', {}, ['or'])]),
      form,
      create('div', { class: 'auth-foot' }, [
        create('span', { id: 'auth-foot-text' }),
        create('button', { type: 'button', class: 'auth-foot-btn', id: 'auth-foot-btn', onclick: () => switchAuthTab(AUTH_TABS[_tab].footerTab) }),
      ]),
    ]),
  ]);
  document.body.append(ov);
  return ov;
}

function _err(text) {
  const el = byId('auth-err');
  if (el) el.textContent = text;
}

/** Switches the dialog between sign in and sign up; the error line is cleared. */
export function switchAuthTab(tab) {
  _ensureDialog();
  _tab = authTab(tab);
  const t = AUTH_TABS[_tab];
  byId('auth-title').textContent = t.title;
  byId('auth-sub').textContent = t.subtitle;
  byId('auth-name').hidden = !t.showName;
  byId('auth-forgot').hidden = !t.showForgot;
  const pass = byId('auth-pass');
  pass.placeholder = t.passwordPlaceholder;
  pass.autocomplete = t.passwordAutocomplete;
  if (!_busy) byId('auth-submit').textContent = t.submit;
  byId('auth-foot-text').textContent = t.footerText;
  byId('auth-foot-btn').textContent = t.footerButton;
  byId(AUTH_OVERLAY_ID).dataset.tab = _tab;
  _err('');
}

/** Opens the sign-in dialog on a tab, growing out of the element that was clicked. */
export function openAuth(tab = 'signin', sourceEl) {
  if (!firebaseReady()) {
    toast(NOT_CONFIGURED, 'err');
    return;
  }
  for (const tip of $$('.ob-tip, .onboard-tip')) tip.remove();
  store.set(KEY.obTipsDone, '1');
  _ensureDialog();
  switchAuthTab(tab);
  call('playSound', 'open');
  genieOpen(AUTH_OVERLAY_ID, sourceEl);
}

function _closeDialog() {
  if (byId(AUTH_OVERLAY_ID)?.classList.contains('open')) closeModal(AUTH_OVERLAY_ID);
}

function _failed(e, where) {
  console.warn(`${LOG} ${where} failed: ${authLogText(e)}`);
  _err(friendlyAuthError(e?.code));
}

/** Submits the e-mail form: creates the account or signs in. */
export async function authWithEmail(event) {
  event?.preventDefault?.();
  if (_busy || !firebaseReady()) return;
  const email = byId('auth-email').value.trim();
  const pass = byId('auth-pass').value;
  const name = byId('auth-name').value.trim();
  // The form's own checks, again: nothing short or empty is ever sent.
  if (!email) return _err(friendlyAuthError('auth/invalid-email'));
  if (pass.length < MIN_PASSWORD) return _err(friendlyAuthError('auth/weak-password'));
  const tab = _tab;
  const btn = byId('auth-submit');
  _busy = true;
  btn.disabled = true;
  btn.textContent = AUTH_TABS[tab].busy;
  _err('');
  try {
    if (tab === 'signup') {
      const cred = await acct.auth.createUserWithEmailAndPassword(email, pass);
      if (name && cred?.user) {
        await cred.user.updateProfile({ displayName: name });
        call('renderAuthWidget');
      }
    } else {
      await acct.auth.signInWithEmailAndPassword(email, pass);
    }
    byId('auth-pass').value = '';
    _closeDialog();
  } catch (e) {
    _failed(e, tab === 'signup' ? 'Sign-up' : 'Sign-in');
  } finally {
    _busy = false;
    btn.disabled = false;
    btn.textContent = AUTH_TABS[_tab].submit;
  }
}

/** Sends a password reset e-mail to the address in the form. */
export async function authForgotPassword() {
  if (!firebaseReady()) return;
  const email = byId('auth-email')?.value.trim() || '';
  if (!email) {
    toast('Enter your email first, then tap Forgot Password', 'info');
    return;
  }
  try {
    await acct.auth.sendPasswordResetEmail(email);
    toast('Password reset email sent — check your inbox', 'success');
  } catch (e) {
    console.warn(`${LOG} Password reset failed: ${authLogText(e)}`);
    toast(friendlyAuthError(e?.code), 'err');
  }
}

async function _popup(provider, afterSignIn) {
  try {
    const result = await acct.auth.signInWithPopup(provider);
    if (afterSignIn) await afterSignIn(result);
    _closeDialog();
  } catch (e) {
    if (e?.code === 'auth/popup-closed-by-user') return;
    _failed(e, 'Popup sign-in');
  }
}

/** Google: the user's browser inside the desktop shell, a popup elsewhere. */
export async function authWithGoogle() {
  if (!firebaseReady()) return;
  if (_inShell()) return call('_desktopBrowserAuth');
  const calendar = store.get(KEY.gcalEnabled) === '1';
  return _popup(googleProvider({ calendar }), (r) => _extractGoogleToken(r));
}

/** Apple: the user's browser inside the desktop shell, a popup elsewhere. */
export async function authWithApple() {
  if (!firebaseReady()) return;
  if (_inShell()) return call('_desktopBrowserAuth');
  const p = new globalThis.firebase.auth.OAuthProvider('apple.com');
  p.addScope('email');
  p.addScope('name');
  return _popup(p);
}

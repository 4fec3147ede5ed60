// Start of the cloud service: the client library is loaded only when the build carries a usable
// project configuration, after the first paint; then the app, persistence and the user listener.
import { deployConfig } from '../desktop/deploy.js';
import { acct } from './account-state.js';
import { configUsable, emulatorEntry, authLogText, firebaseReady as _ready } from './account-logic.js';

const LOG = '[Auth]';

/** The client library's compatibility builds, in load order. */
export const SDK_FILES = Object.freeze([
  'vendor/firebase/firebase-app-compat.js',
  'vendor/firebase/firebase-auth-compat.js',
  'vendor/firebase/firebase-firestore-compat.js',
]);

const CONFIG_FIELDS = ['apiKey', 'authDomain', 'projectId', 'storageBucket', 'messagingSenderId', 'appId', 'measurementId'];

/** The project configuration of this build (the seven values only). */
export function firebaseConfig() {
  const fb = deployConfig().firebase;
  const out = {};
  if (!fb || typeof fb !== 'object') return out;
  for (const k of CONFIG_FIELDS) if (typeof fb[k] === 'string' && fb[k]) out[k] = fb[k];
  return out;
}

/** True when accounts can be used now: configured, loaded and initialised. */
export function firebaseReady() {
  return _ready(firebaseConfig(), { sdkLoaded: acct.sdk === 'loaded', authReady: Boolean(acct.auth) });
}

/** True when this run has no accounts at all (no configuration, or the client failed to load). */
export const accountsOff = () => acct.sdk === 'off' || acct.sdk === 'failed' || !configUsable(firebaseConfig());

/** Adds one script; resolves when it has run. Dynamic scripts never hold up the first paint. */
function _loadScript(src) {
  return new Promise((resolve, reject) => {
    const s = document.createElement('script');
    s.src = src;
    s.async = false; // run in the order added
    s.onload = () => resolve(undefined);
    s.onerror = () => reject(new Error(`could not load ${src}`));
    document.head.append(s);
  });
}

/**
 * Initialises the app and its services; `onUser` is registered as the authentication listener and
 * `redraw` is called whenever accounts become usable or turn out to be off.
 * @param {{ onUser: (user: any) => void, redraw: () => void }} hooks
 * @returns {Promise<boolean>} whether accounts are on
 */
export async function startCloud({ onUser, redraw }) {
  if (acct.sdk !== 'idle') return acct.sdk === 'loaded';
  const config = firebaseConfig();
  if (!configUsable(config)) {
    acct.sdk = 'off';
    redraw();
    return false;
  }
  acct.sdk = 'loading';
  try {
    if (!globalThis.firebase?.initializeApp) await Promise.all(SDK_FILES.map(_loadScript));
  } catch (e) {
    acct.sdk = 'failed';
    console.warn(`${LOG} The cloud client did not load; accounts are off (${e?.message ?? e})`);
    redraw();
    return false;
  }
  try {
    const fb = globalThis.firebase;
    acct.app = fb.apps.length ? fb.app() : fb.initializeApp(config);
    const auth = fb.auth();
    const db = fb.firestore();
    const emu = emulatorEntry(deployConfig().firebaseEmulator);
    if (emu.auth) auth.useEmulator(emu.auth, { disableWarnings: true });
    if (emu.firestore) db.useEmulator(emu.firestore.host, emu.firestore.port);
    acct.auth = auth;
    acct.db = db;
  } catch (e) {
    acct.app = acct.auth = acct.db = null;
    acct.sdk = 'failed';
    console.warn(`${LOG} Initialisation failed; accounts are off (${authLogText(e)})`);
    redraw();
    return false;
  }
  acct.sdk = 'loaded';
  acct.auth.setPersistence(globalThis.firebase.auth.Auth.Persistence.LOCAL)
    .catch((e) => console.warn(`${LOG} Local persistence failed: ${authLogText(e)}`));
  acct.auth.onAuthStateChanged((user) => onUser(user));
  redraw();
  return true;
}

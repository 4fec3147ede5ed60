// Account rules without the DOM or the cloud client: when accounts are on, the sign-in dialog's
// tabs, the words for sign-in errors, where the profile menu goes, the Google token's age, the
// feedback form's checks and the choice of an earlier account's data to recover.

/** The placeholder an unconfigured build carries instead of a web API key. */
export const PLACEHOLDER_KEY = 'YOUR_API_KEY';

/** True when the cloud project configuration can be used (a real API key). */
export function configUsable(fbConfig) {
  const key = fbConfig && typeof fbConfig === 'object' ? fbConfig.apiKey : '';
  return typeof key === 'string' && key.trim() !== '' && key !== PLACEHOLDER_KEY;
}

/**
 * Whether accounts are on: a usable configuration and a loaded, initialised client.
 * @param {object} fbConfig
 * @param {{ sdkLoaded: boolean, authReady?: boolean }} state
 */
export function firebaseReady(fbConfig, state) {
  return configUsable(fbConfig) && Boolean(state?.sdkLoaded) && state.authReady !== false;
}

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]', '::1']);

/** True for a loopback host name (the only place a test emulator may live). */
export const isLoopbackHost = (host) => LOOPBACK_HOSTS.has(String(host).toLowerCase());

/**
 * The test emulators named in the page configuration, loopback addresses only; anything else is
 * dropped. `auth` is an http address, `firestore` a host:port pair.
 * @param {unknown} entry
 * @returns {{ auth: string|null, firestore: { host: string, port: number }|null }}
 */
export function emulatorEntry(entry) {
  const out = { auth: null, firestore: null };
  if (!entry || typeof entry !== 'object') return out;
  const e = /** @type {any} */ (entry);
  if (typeof e.auth === 'string') {
    try {
      const u = new URL(e.auth);
      if (u.protocol === 'http:' && isLoopbackHost(u.hostname) && !u.username && !u.password) out.auth = `http://${u.host}`;
    } catch {}
  }
  if (typeof e.firestore === 'string') {
    const m = /^([^:\s]+|\[::1\]):(\d{1,5})$/.exec(e.firestore.trim());
    const port = m ? Number(m[2]) : 0;
    if (m && isLoopbackHost(m[1]) && port > 0 && port < 65536) out.firestore = { host: m[1], port };
  }
  return out;
}

/** The sign-in dialog's two tabs. */
export const AUTH_TABS = Object.freeze({
  signin: Object.freeze({
    title: 'Sign In',
    subtitle: 'Please enter your details to sign in.',
    showName: false,
    showForgot: true,
    submit: 'Sign in',
    busy: 'Signing in…',
    passwordPlaceholder: 'Password',
    passwordAutocomplete: 'current-password',
    footerText: "Don't have an account?",
    footerButton: 'Sign up',
    footerTab: 'signup',
  }),
  signup: Object.freeze({
    title: 'Sign Up',
    subtitle: 'Create your free account to get started.',
    showName: true,
    showForgot: false,
    submit: 'Create Account',
    busy: 'Creating…',
    passwordPlaceholder: 'Min 6 characters',
    passwordAutocomplete: 'new-password',
    footerText: 'Already have an account?',
    footerButton: 'Sign in',
    footerTab: 'signin',
  }),
});

/** The tab of that name; sign in for anything else. */
export const authTab = (tab) => (tab === 'signup' ? 'signup' : 'signin');

/** Shortest password the form sends. */
export const MIN_PASSWORD = 6;

const AUTH_ERRORS = Object.freeze({
  'auth/invalid-email': 'Please enter a valid email address.',
  'auth/user-disabled': 'This account has been disabled.',
  'auth/user-not-found': 'No account found with that email.',
  'auth/wrong-password': 'Incorrect password. Try again.',
  // The client reports a wrong password and an unknown e-mail alike under this code.
  'auth/invalid-credential': 'Incorrect email or password. Try again.',
  'auth/invalid-login-credentials': 'Incorrect email or password. Try again.',
  'auth/email-already-in-use': 'An account with that email already exists.',
  'auth/weak-password': 'Password must be at least 6 characters.',
  'auth/popup-blocked': 'Popup was blocked — allow popups for this site.',
  'auth/network-request-failed': 'Network error. Check your connection.',
  'auth/too-many-requests': 'Too many attempts. Wait a moment and try again.',
});

export const GENERIC_AUTH_ERROR = 'Something went wrong. Please try again.';

/** The words shown for a sign-in error code. */
export function friendlyAuthError(code) {
  return Object.hasOwn(AUTH_ERRORS, code) ? AUTH_ERRORS[code] : GENERIC_AUTH_ERROR;
}

/** Long runs of token-like characters (JWTs, OAuth tokens) never reach a log line. */
const _TOKENISH = /[A-Za-z0-9_\-.]{40,}/g;

/**
 * One log line for a failure: its code and message only (never the error object, which may
 * carry a credential), with anything token-like cut out.
 */
export function authLogText(e) {
  const code = typeof e?.code === 'string' ? e.code : 'unknown';
  const message = typeof e?.message === 'string' ? e.message : String(e ?? '');
  return `${code}: ${message.replace(_TOKENISH, '[hidden]').slice(0, 300)}`;
}

/** Gap kept between the profile menu and the window edge or its pill, in pixels. */
export const MENU_GAP = 8;

/**
 * Where the profile menu goes: as wide as the sidebar less 20 px, 10 px in from its left edge,
 * its bottom 8 px above the pill; below the pill when that would bring its top closer than 8 px
 * to the window's top.
 * @param {{ left: number, width: number }} sidebar
 * @param {{ top: number, bottom: number }} pill
 * @param {number} menuHeight
 * @returns {{ left: number, top: number, width: number, below: boolean }}
 */
export function menuPlacement(sidebar, pill, menuHeight) {
  const width = Math.max(0, sidebar.width - 20);
  const left = sidebar.left + 10;
  const above = pill.top - MENU_GAP - menuHeight;
  if (above >= MENU_GAP) return { left, top: above, width, below: false };
  return { left, top: pill.bottom + MENU_GAP, width, below: true };
}

/** Age after which the Google token is refreshed at sign-in, in milliseconds. */
export const GCAL_TOKEN_MAX_AGE = 55 * 60_000;

/**
 * At sign-in with the calendar import on: whether to try a silent refresh first.
 * @param {number} now
 * @param {boolean} hasToken
 * @param {string|null} tokenTime  `kelt_gcal_token_time` as stored
 */
export function needsTokenRefresh(now, hasToken, tokenTime) {
  if (!hasToken) return true;
  const t = Number(tokenTime);
  const age = now - (Number.isFinite(t) && tokenTime !== null && tokenTime !== '' ? t : 0);
  return age > GCAL_TOKEN_MAX_AGE;
}

/** The feedback form's texts by type. */
export const FEEDBACK_TEXTS = Object.freeze({
  bug: Object.freeze({
    title: 'Report a bug',
    desc: "Something off? Tell us what happened and we'll look into it.",
    badge: 'Bug report',
    subject: 'e.g. The app crashed when I dragged a task to Sunday',
    details: 'Steps to reproduce, what you expected, what actually happened.',
  }),
  feature: Object.freeze({
    title: 'Request a feature',
    desc: "Got an idea to make Kelto better? We'd love to hear it.",
    badge: 'Feature request',
    subject: 'e.g. Let me colour whole days in the month view',
    details: 'What would you like? How would you use it?',
  }),
});

export const FEEDBACK_SUBJECT_MAX = 120;
export const FEEDBACK_BODY_MAX = 4000;
const FEEDBACK_BODY_MIN = 8;

/**
 * The feedback form's check: the first problem's message, or null when it may be sent.
 * @param {{ subject: string, body: string, signedIn: boolean, online: boolean }} f
 */
export function feedbackProblem({ subject, body, signedIn, online }) {
  if (!subject) return 'Please give it a short subject.';
  if (body.length < FEEDBACK_BODY_MIN) return 'Please add a few more details (at least a sentence).';
  if (!signedIn) return 'Please sign in first — feedback is tied to your account.';
  if (!online) return 'Offline — please try again when connected.';
  return null;
}

/**
 * The feedback document (the server timestamp is passed in by the caller).
 * @param {object} o
 */
export function feedbackDoc({ type, subject, body, user, appVersion, platform, userAgent, width, height, themeId, createdAt }) {
  return {
    type: type === 'feature' ? 'feature' : 'bug',
    subject: String(subject).trim().slice(0, FEEDBACK_SUBJECT_MAX),
    body: String(body).trim().slice(0, FEEDBACK_BODY_MAX),
    userId: user?.uid ?? null,
    userEmail: user?.email ?? null,
    userName: user?.displayName ?? null,
    appVersion,
    platform,
    userAgent: String(userAgent ?? '').slice(0, 300),
    viewport: `${width}x${height}`,
    theme: themeId ?? null,
    createdAt,
    status: 'new',
  };
}

const _count = (v) => (Array.isArray(v) ? v.length : 0);

/** Tasks plus note pages of a user document. */
export const docScore = (data) => _count(data?.tasks) + _count(data?.notes?.pages);

/**
 * The earlier document to recover from: the first highest score among the others; null when
 * there is none or the best holds nothing.
 * @param {{ id: string, data: any }[]} docs
 * @param {string} ownId
 */
export function pickMigrationSource(docs, ownId) {
  let best = null;
  let bestScore = 0;
  for (const d of docs) {
    if (d.id === ownId) continue;
    const s = docScore(d.data);
    if (s > bestScore) {
      best = d;
      bestScore = s;
    }
  }
  return best;
}

/** The menu header: display name, else e-mail, else "Signed in". */
export const profileLabel = (user) => user?.displayName || user?.email || 'Signed in';

/** Keys that an account switch removes beside the change stamp: they would travel to the new account. */
export const SWITCH_REMOVED_KEYS = Object.freeze(['kelt_last_modified', 'kelt_ratings', 'kelt_streak']);

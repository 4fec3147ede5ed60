// Account rules: when accounts are on, the dialog's tabs, error words, menu placement, token age,
// feedback checks and the choice of an earlier account to recover.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  AUTH_TABS, GCAL_TOKEN_MAX_AGE, GENERIC_AUTH_ERROR, authLogText, authTab, configUsable, emulatorEntry, feedbackDoc,
  feedbackProblem, firebaseReady, friendlyAuthError, menuPlacement, needsTokenRefresh, pickMigrationSource, profileLabel,
} from '../../www/account/account-logic.js';

test('accounts are on only with a real key and a loaded client', () => {
  const cases = [
    [{ apiKey: 'AIzaSyA-real-looking-key-of-39-characters' }, { sdkLoaded: true }, true],
    [{ apiKey: '' }, { sdkLoaded: true }, false],
    [{ apiKey: '   ' }, { sdkLoaded: true }, false],
    [{ apiKey: 'YOUR_API_KEY' }, { sdkLoaded: true }, false],
    [{}, { sdkLoaded: true }, false],
    [null, { sdkLoaded: true }, false],
    [{ apiKey: 'k' }, { sdkLoaded: false }, false],
    [{ apiKey: 'k' }, { sdkLoaded: true, authReady: false }, false],
  ];
  for (const [cfg, state, want] of cases) assert.equal(firebaseReady(cfg, state), want, JSON.stringify([cfg, state]));
  assert.equal(configUsable({ apiKey: 'YOUR_API_KEY' }), false);
});

test('the emulator entry accepts loopback addresses only', () => {
  const cases = [
    [{ auth: 'http://127.0.0.1:9099', firestore: '127.0.0.1:8080' }, 'http://127.0.0.1:9099', { host: '127.0.0.1', port: 8080 }],
    [{ auth: 'http://localhost:9099/', firestore: 'localhost:1' }, 'http://localhost:9099', { host: 'localhost', port: 1 }],
    [{ auth: 'http://[::1]:9099', firestore: '[::1]:8080' }, 'http://[::1]:9099', { host: '[::1]', port: 8080 }],
    [{ auth: 'http://evil.example:9099', firestore: 'evil.example:8080' }, null, null],
    [{ auth: 'https://127.0.0.1:9099', firestore: '127.0.0.1:0' }, null, null],
    [{ auth: 'http://user:pw@127.0.0.1:9099', firestore: '127.0.0.1:70000' }, null, null],
    [{ auth: 'http://127.0.0.1.evil.example', firestore: '10.0.0.1:8080' }, null, null],
    [{ auth: 42, firestore: {} }, null, null],
    [undefined, null, null],
  ];
  for (const [entry, auth, firestore] of cases) {
    assert.deepEqual(emulatorEntry(entry), { auth, firestore }, JSON.stringify(entry));
  }
});

test('each error code reads in friendly words, a wrong password or unknown e-mail alike', () => {
  const cases = [
    ['auth/invalid-email', 'Please enter a valid email address.'],
    ['auth/user-disabled', 'This account has been disabled.'],
    ['auth/user-not-found', 'No account found with that email.'],
    ['auth/wrong-password', 'Incorrect password. Try again.'],
    ['auth/invalid-credential', 'Incorrect email or password. Try again.'],
    ['auth/email-already-in-use', 'An account with that email already exists.'],
    ['auth/weak-password', 'Password must be at least 6 characters.'],
    ['auth/popup-blocked', 'Popup was blocked — allow popups for this site.'],
    ['auth/network-request-failed', 'Network error. Check your connection.'],
    ['auth/too-many-requests', 'Too many attempts. Wait a moment and try again.'],
    ['auth/internal-error', GENERIC_AUTH_ERROR],
    ['toString', GENERIC_AUTH_ERROR],
    [undefined, GENERIC_AUTH_ERROR],
  ];
  for (const [code, want] of cases) assert.equal(friendlyAuthError(code), want, String(code));
});

test('the tabs differ in title, fields, button and footer; anything unknown is sign in', () => {
  assert.deepEqual(
    ['signin', 'signup'].map((t) => [AUTH_TABS[t].title, AUTH_TABS[t].submit, AUTH_TABS[t].showName, AUTH_TABS[t].showForgot, AUTH_TABS[t].passwordPlaceholder]),
    [['Sign In', 'Sign in', false, true, 'Password'], ['Sign Up', 'Create Account', true, false, 'Min 6 characters']]);
  assert.equal(AUTH_TABS.signin.footerTab, 'signup');
  assert.equal(AUTH_TABS.signup.footerTab, 'signin');
  assert.deepEqual(['signup', 'signin', 'x', undefined].map(authTab), ['signup', 'signin', 'signin', 'signin']);
});

test('a failure is logged by code and message, with token-like text cut out', () => {
  const jwt = 'eyJhbGciOiJub25lIn0.eyJ1c2VyX2lkIjoidTEiLCJlbWFpbCI6ImFAYi5jIn0.c2lnbmF0dXJlLXRleHQ';
  const line = authLogText({ code: 'auth/x', message: `bad ${jwt}`, customData: { _tokenResponse: { idToken: jwt } } });
  assert.equal(line, 'auth/x: bad [hidden]');
  assert.equal(authLogText(new Error('plain')), 'unknown: plain');
  assert.equal(authLogText(undefined), 'unknown: ');
});

test('the profile menu sits above the pill, or below it when the window top is too near', () => {
  const sidebar = { left: 0, width: 248 };
  const cases = [
    [{ top: 740, bottom: 774 }, 300, { left: 10, top: 432, width: 228, below: false }],
    [{ top: 308, bottom: 342 }, 300, { left: 10, top: 0 + 350, width: 228, below: true }],
    [{ top: 316, bottom: 350 }, 300, { left: 10, top: 8, width: 228, below: false }],
    [{ top: 315, bottom: 349 }, 300, { left: 10, top: 357, width: 228, below: true }],
  ];
  for (const [pill, h, want] of cases) assert.deepEqual(menuPlacement(sidebar, pill, h), want, JSON.stringify(pill));
});

test('at sign-in the token is refreshed when missing or older than 55 minutes', () => {
  const now = 10_000_000;
  const cases = [
    [false, String(now), true],
    [true, String(now - GCAL_TOKEN_MAX_AGE), false],
    [true, String(now - GCAL_TOKEN_MAX_AGE - 1), true],
    [true, null, true],
    [true, 'garbage', true],
    [true, String(now - 60_000), false],
  ];
  for (const [has, time, want] of cases) assert.equal(needsTokenRefresh(now, has, time), want, `${has} ${time}`);
});

test('feedback is checked in order and its document carries the trimmed, capped fields', () => {
  const ok = { subject: 'Crash', body: 'It crashed twice today', signedIn: true, online: true };
  const cases = [
    [{ ...ok, subject: '' }, 'Please give it a short subject.'],
    [{ ...ok, body: 'short' }, 'Please add a few more details (at least a sentence).'],
    [{ ...ok, signedIn: false }, 'Please sign in first — feedback is tied to your account.'],
    [{ ...ok, online: false }, 'Offline — please try again when connected.'],
    [ok, null],
  ];
  for (const [f, want] of cases) assert.equal(feedbackProblem(f), want);
  const doc = feedbackDoc({
    type: 'feature', subject: `  ${'s'.repeat(130)} `, body: ` ${'b'.repeat(4100)}`, user: { uid: 'u1', email: 'a@b.c', displayName: null },
    appVersion: 'v2.9.57', platform: 'web', userAgent: 'u'.repeat(400), width: 1200, height: 800, themeId: 'forest', createdAt: 'TS',
  });
  assert.deepEqual({ ...doc, subject: doc.subject.length, body: doc.body.length, userAgent: doc.userAgent.length }, {
    type: 'feature', subject: 120, body: 4000, userId: 'u1', userEmail: 'a@b.c', userName: null, appVersion: 'v2.9.57',
    platform: 'web', userAgent: 300, viewport: '1200x800', theme: 'forest', createdAt: 'TS', status: 'new',
  });
  assert.equal(feedbackDoc({ type: 'odd', subject: 'a', body: 'b', user: null }).type, 'bug');
});

test('the earlier account with the most tasks and pages wins; the own document and empty ones never do', () => {
  const d = (id, tasks, pages) => ({ id, data: { tasks: Array(tasks).fill({}), notes: { pages: Array(pages).fill({}) } } });
  assert.equal(pickMigrationSource([d('me', 50, 0), d('a', 3, 1), d('b', 12, 3), d('c', 15, 0)], 'me').id, 'b');
  assert.equal(pickMigrationSource([d('a', 2, 0), d('b', 0, 2)], 'me').id, 'a');
  assert.equal(pickMigrationSource([d('me', 5, 5), d('a', 0, 0)], 'me'), null);
  assert.equal(pickMigrationSource([{ id: 'x', data: {} }], 'me'), null);
});

test('the menu header names the user, else the e-mail, else says signed in', () => {
  assert.deepEqual([{ displayName: 'Ada', email: 'a@b.c' }, { displayName: '', email: 'a@b.c' }, {}, null].map(profileLabel),
    ['Ada', 'a@b.c', 'Signed in', 'Signed in']);
});

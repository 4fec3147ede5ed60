// Signing in and up with e-mail inside the page, against the local Authentication stand-in and the
// real client: the form's checks, the friendly error words, the account widget and its menu.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { useFakeCloud, secretsIn, useFakeCloudForFile, PASSWORD } from './account-fakes.js';
import { shootAll, settled } from './tools-fixture.js';
import { AUTH_TABS } from '../../www/account/account-logic.js';

const b = useBrowser();
const fake = useFakeCloudForFile();


async function openSignedOut() {
  const env = await b.open({ prepare: (ctx) => useFakeCloud(ctx, fake) });
  await env.page.waitForFunction(() => firebaseReady());
  return env;
}

async function fillAndSubmit(page, { tab = 'signin', email, password, name }) {
  await page.click('#auth-signin-btn');
  if (tab === 'signup') await page.click('#auth-foot-btn');
  if (name !== undefined) await page.fill('#auth-name', name);
  await page.fill('#auth-email', email);
  await page.fill('#auth-pass', password);
  await page.click('#auth-submit');
}

const authCalls = () => fake.requests.filter((r) => r.path.includes('identitytoolkit'));

test('a 5-character password is refused by the form and never reaches the server', async () => {
  const { page, logs } = await openSignedOut();
  await fillAndSubmit(page, { tab: 'signup', email: 'ada@example.com', password: 'abcde' });
  assert.equal(await page.locator('#auth-pass').evaluate((el) => el.validity.tooShort), true);
  await page.evaluate(() => authWithEmail(new Event('submit')));
  assert.equal(await page.textContent('#auth-err'), 'Password must be at least 6 characters.');
  assert.deepEqual(authCalls(), []);
  assert.deepEqual(secretsIn(logs, fake, ['abcde']), []);
});

test('signing up with a name sets the display name; without one the menu header shows the e-mail', async () => {
  for (const [name, header] of [['Ada Lovelace', 'Ada Lovelace'], ['', 'bob@example.com']]) {
    const email = name ? 'ada@example.com' : 'bob@example.com';
    const { page, logs, errors } = await openSignedOut();
    await fillAndSubmit(page, { tab: 'signup', email, password: PASSWORD, name });
    await page.waitForSelector('#profile-pill');
    await page.waitForFunction(() => !document.querySelector('#auth-overlay.open'));
    assert.equal(fake.users.get(email).displayName, name || undefined);
    await page.waitForFunction((h) => document.querySelector('.acct-pill-name')?.textContent === h, header);
    await page.click('#profile-pill');
    assert.equal(await page.textContent('.acct-menu-name'), header);
    assert.deepEqual(await page.locator('.acct-menu-item').allTextContents(),
      ['Recap', 'Settings', 'Help', 'Report / Request', 'Sign Out']);
    assert.deepEqual(errors, []);
    assert.deepEqual(secretsIn(logs, fake, [PASSWORD]), []);
  }
});

test('server refusals read in friendly words, and the button reads its tab label again', async () => {
  const cases = [
    ['signin', 'accounts:signInWithPassword', 'INVALID_LOGIN_CREDENTIALS', 'Incorrect email or password. Try again.', 'Sign in'],
    ['signin', 'accounts:signInWithPassword', 'EMAIL_NOT_FOUND', 'No account found with that email.', 'Sign in'],
    ['signin', 'accounts:signInWithPassword', 'INVALID_PASSWORD', 'Incorrect password. Try again.', 'Sign in'],
    ['signin', 'accounts:signInWithPassword', 'USER_DISABLED', 'This account has been disabled.', 'Sign in'],
    ['signin', 'accounts:signInWithPassword', 'TOO_MANY_ATTEMPTS_TRY_LATER', 'Too many attempts. Wait a moment and try again.', 'Sign in'],
    ['signup', 'accounts:signUp', 'EMAIL_EXISTS', 'An account with that email already exists.', 'Create Account'],
    ['signup', 'accounts:signUp', 'INTERNAL_ERROR', 'Something went wrong. Please try again.', 'Create Account'],
  ];
  const { page, logs } = await openSignedOut();
  await page.click('#auth-signin-btn');
  for (const [tab, op, serverCode, words, label] of cases) {
    await page.evaluate((t) => switchAuthTab(t), tab);
    fake.failNext(op, serverCode);
    await page.fill('#auth-email', 'someone@example.com');
    await page.fill('#auth-pass', PASSWORD);
    await page.click('#auth-submit');
    await page.waitForFunction((w) => document.getElementById('auth-err').textContent === w, words);
    assert.equal(await page.textContent('#auth-submit'), label, serverCode);
    assert.equal(await page.isEnabled('#auth-submit'), true);
  }
  assert.deepEqual(secretsIn(logs, fake, [PASSWORD]), []);
  assert.ok(logs.some((l) => l.includes('[Auth] Sign-in failed: auth/invalid-credential')));
});

test('switching tabs changes the texts and clears the error line; forgot password needs an e-mail', async () => {
  const { page } = await openSignedOut();
  await page.click('#auth-signin-btn');
  await page.evaluate(() => { document.getElementById('auth-err').textContent = 'old error'; });
  await page.click('#auth-foot-btn');
  const read = () => page.evaluate(() => ({
    title: document.getElementById('auth-title').textContent,
    name: !document.getElementById('auth-name').hidden,
    forgot: !document.getElementById('auth-forgot').hidden,
    submit: document.getElementById('auth-submit').textContent,
    foot: document.getElementById('auth-foot-btn').textContent,
    err: document.getElementById('auth-err').textContent,
  }));
  assert.deepEqual(await read(), { title: 'Sign Up', name: true, forgot: false, submit: 'Create Account', foot: 'Sign in', err: '' });
  await page.click('#auth-foot-btn');
  assert.deepEqual(await read(), { title: 'Sign In', name: false, forgot: true, submit: 'Sign in', foot: 'Sign up', err: '' });
  await page.click('#auth-forgot');
  await page.waitForSelector('.toast:has-text("Enter your email first, then tap Forgot Password")');
  assert.deepEqual(authCalls(), []);
  await page.fill('#auth-email', 'ada@example.com');
  await page.click('#auth-forgot');
  await page.waitForSelector('.toast:has-text("Password reset email sent — check your inbox")');
  assert.deepEqual(authCalls().map((r) => [r.op, r.body.requestType, r.body.email]), [['accounts:sendOobCode', 'PASSWORD_RESET', 'ada@example.com']]);
});

test('screens: both tabs with an error line and the profile menu', async () => {
  const { page } = await openSignedOut();
  for (const tab of ['signin', 'signup']) {
    await shootAll(page, `account-${tab}`, async () => {
      await page.evaluate((t) => {
        if (!document.querySelector('#auth-overlay.open')) openAuth(t);
        switchAuthTab(t);
        document.getElementById('auth-err').textContent = t === 'signin' ? 'Incorrect email or password. Try again.' : 'An account with that email already exists.';
      }, tab);
    }, { texts: [AUTH_TABS[tab].title, AUTH_TABS[tab].subtitle, AUTH_TABS[tab].submit,
      tab === 'signin' ? 'Incorrect email or password. Try again.' : 'An account with that email already exists.'] });
    await page.evaluate(() => closeModal('auth-overlay'));
    await page.waitForFunction(() => !document.querySelector('#auth-overlay.open'));
  }
  fake.addUser({ email: 'ada@example.com', password: PASSWORD, displayName: 'Ada Lovelace' });
  await page.evaluate((p) => _fbAuth.signInWithEmailAndPassword('ada@example.com', p), PASSWORD);
  await page.waitForSelector('#profile-pill');
  await shootAll(page, 'account-menu', async () => {
    await page.evaluate(() => { closeProfileDropdown(); toggleProfileDropdown(); });
    await settled(page);
  }, { texts: ['Ada Lovelace', 'Recap', 'Settings', 'Report / Request', 'Sign Out'] });
});

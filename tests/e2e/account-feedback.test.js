// The "Report / Request" form: its checks, the stored document and the thank-you.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';
import { useFakeCloud, secretsIn, useFakeCloudForFile, PASSWORD } from './account-fakes.js';
import { shootAll } from './tools-fixture.js';
import { FEEDBACK_TEXTS } from '../../www/account/account-logic.js';

const b = useBrowser();
const fake = useFakeCloudForFile();


async function openSignedIn() {
  const user = fake.addUser({ email: 'ada@example.com', password: PASSWORD, displayName: 'Ada' });
  const env = await b.open({ prepare: (ctx) => useFakeCloud(ctx, fake) });
  const { page } = env;
  await page.waitForFunction(() => firebaseReady());
  await page.evaluate(() => openFeedbackModal('bug'));
  await page.waitForSelector('.toast:has-text("Sign in to send feedback")');
  await page.evaluate(([e, p]) => _fbAuth.signInWithEmailAndPassword(e, p).then(() => undefined), [user.email, PASSWORD]);
  await page.waitForSelector('#profile-pill');
  return { ...env, user };
}

const feedbackDocs = () => [...fake.docs].filter(([p]) => p.startsWith('feedback/')).map(([, d]) => d);

test('feedback is checked before sending and stored with its fields', async () => {
  const { page, logs, errors, user } = await openSignedIn();
  await page.click('#profile-pill');
  await page.click('.acct-menu-item:has-text("Report / Request")');
  await page.waitForSelector('#feedback-overlay.open');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('fb-title').textContent, document.getElementById('fb-who').textContent]),
    ['Report a bug', 'Signed in as ada@example.com']);
  await page.click('.fb-type-btn[data-type="feature"]');
  assert.equal(await page.textContent('#fb-badge'), 'Feature request');

  const cases = [
    ['   ', 'details here', 'Please give it a short subject.'],
    ['Colours', ' short ', 'Please add a few more details (at least a sentence).'],
  ];
  for (const [subject, body, words] of cases) {
    await page.fill('#fb-subject', subject);
    await page.fill('#fb-body', body);
    await page.click('#fb-send');
    assert.equal(await page.textContent('#fb-err'), words);
  }
  assert.deepEqual(feedbackDocs(), []);

  await page.fill('#fb-subject', '  Colour whole days <b>bold</b>  ');
  await page.fill('#fb-body', 'Let me colour a whole day in the month view.');
  await page.click('#fb-send');
  await page.waitForSelector('#fb-thanks:not([hidden])');
  await page.waitForSelector('.toast:has-text("Thanks — sent!")');
  const [doc] = feedbackDocs();
  assert.deepEqual({ ...doc, createdAt: typeof doc.createdAt.serverTimestamp, userAgent: doc.userAgent.length > 0 }, {
    type: 'feature', subject: 'Colour whole days <b>bold</b>', body: 'Let me colour a whole day in the month view.',
    userId: user.localId, userEmail: 'ada@example.com', userName: 'Ada', appVersion: 'v2.9.57', platform: 'web',
    userAgent: true, viewport: '1200x800', theme: await page.evaluate(() => CFG.themeId), createdAt: 'string', status: 'new',
  });
  assert.equal(await page.getAttribute('#fb-subject', 'maxlength'), '120');
  assert.equal(await page.getAttribute('#fb-body', 'maxlength'), '4000');
  assert.deepEqual(errors, []);
  assert.deepEqual(secretsIn(logs, fake, [PASSWORD]), []);
});

test('screens: the feedback form and its thank-you', async () => {
  const { page } = await openSignedIn();
  await shootAll(page, 'account-feedback', async () => {
    await page.evaluate(() => {
      if (!document.querySelector('#feedback-overlay.open')) openFeedbackModal('bug');
      document.getElementById('fb-form').hidden = false;
      document.getElementById('fb-thanks').hidden = true;
      document.getElementById('fb-err').textContent = 'Please give it a short subject.';
    });
  }, { texts: [FEEDBACK_TEXTS.bug.title, FEEDBACK_TEXTS.bug.desc, 'Please give it a short subject.', 'Send'] });
  await shootAll(page, 'account-feedback-thanks', async () => {
    await page.evaluate(() => {
      document.getElementById('fb-form').hidden = true;
      document.getElementById('fb-thanks').hidden = false;
    });
  }, { texts: ['Got it — thank you!', 'Close'] });
});

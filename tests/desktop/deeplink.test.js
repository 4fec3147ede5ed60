// Deep links reaching the real binary: from a second launch (over D-Bus), from a cold start, and
// through the bridge to the page's listener.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { linkProbe as probe, startSession, waitUntil, windowInfo } from './session.js';

// Each test has a session of its own, so one app's bus name never outlives its test.
let session;
beforeEach(async () => {
  session = await startSession();
});
afterEach(async () => {
  await session?.close().catch(() => {});
});

test('a second launch with a link shows the hidden window first and the page receives the link', async () => {
  const app = session.launch({ evalScript: probe });
  assert.equal(await app.result(), 'listening');
  const { id } = await app.window();
  await session.run('wmctrl', ['-i', '-c', id]);
  await waitUntil(async () => !(await windowInfo(id, session.env)).mapped, { what: 'the window to hide' });

  const from = app.lines.length;
  const second = session.launch({ args: ['kelto://cb?code=1&state=S'] });
  assert.deepEqual(await second.exited, { code: 0, signal: null }, 'the second launch hands over and ends');
  const line = await app.waitForLine(/\[probe\] /, { from });
  assert.match(line, /\[probe\] kelto:\/\/cb\?code=1&state=S$/);
  // The relay shows the window before it emits (the order itself is a unit test of the relay).
  await waitUntil(async () => (await windowInfo(id, session.env)).mapped, { what: 'the window to show' });
  // The page's own listener routed it: a code whose state matches nothing is only logged.
  await app.waitForLine(/\[DeepLink\] Authorization code received \(state: S\)/, { from });
  await app.waitForLine(/WARN \[DeepLink\] No matching OAuth state/, { from });

  // A link with both a custom token and a code takes the sign-in path (here: no sign-in is
  // outstanding, so it is ignored), never the authorisation path.
  const mark = app.lines.length;
  const third = session.launch({ args: ['kelto://auth?customToken=t0k&code=2&state=S'] });
  assert.equal((await third.exited).code, 0);
  await app.waitForLine(/\[DeepLink\] Sign-in link ignored/, { from: mark });
  assert.ok(!app.lines.slice(mark).some((l) => l.includes('Authorization code received')));
  await app.stop();
});

test('a bare quoted payload through the bridge still reaches the page as the URL', async () => {
  const app = session.launch({
    evalScript: async () => {
      while (!document.body.classList.contains('desktop-app')) await new Promise((r) => setTimeout(r, 50));
      window.__KELTO__.__emit('deep-link', '"kelto://cb?code=9&state=Q"');
      return 'sent';
    },
  });
  assert.equal(await app.result(), 'sent');
  await app.waitForLine(/\[DeepLink\] Authorization code received \(state: Q\)/);
  await app.stop();
});

test('a link that starts the application reaches the page once it has loaded', async () => {
  const app = session.launch({ args: ['kelto://cb?code=7&state=COLD'] });
  await app.window();
  await app.waitForLine(/\[DeepLink\] Authorization code received \(state: COLD\)/);
  await app.stop();
});

// Page notifications reach the desktop's notification service (org.freedesktop.Notifications on the
// session bus), with the title and body the page gave them.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { startSession, waitUntil, ROOT } from './session.js';

const sessions = [];
after(async () => {
  for (const s of sessions) await s.close();
});

/** The stand-in service on the session's bus; `calls` fills with what it receives. */
async function notificationService(session) {
  const service = spawn('/usr/bin/python3', [join(ROOT, 'tests/desktop/notification-service.py')],
    { env: session.env, stdio: ['ignore', 'pipe', 'inherit'] });
  service.exited = new Promise((r) => service.once('exit', r));
  session.children.push(service);
  const records = [];
  let rest = '';
  service.stdout.on('data', (d) => {
    const parts = (rest + d).split('\n');
    rest = parts.pop();
    records.push(...parts.filter(Boolean).map((l) => JSON.parse(l)));
  });
  await waitUntil(() => records.some((r) => r.ready), { what: 'the notification service' });
  return { calls: () => records.filter((r) => r.method === 'Notify') };
}

test('a page notification shows on the desktop with its title and body', async () => {
  const session = await startSession();
  sessions.push(session);
  const service = await notificationService(session);
  const app = session.launch({
    evalScript: () => new Promise((resolve, reject) => {
      const n = new Notification('Kelto test', { body: 'Starts in 4min' });
      n.onshow = () => resolve(Notification.permission);
      n.onerror = () => reject(new Error('notification failed'));
    }),
  });
  assert.equal(await app.result(), 'granted');
  const [shown] = await waitUntil(() => service.calls().length && service.calls(), { what: 'a Notify call' });
  assert.equal(shown.app, 'Kelto');
  assert.equal(shown.summary, 'Kelto test');
  assert.equal(shown.body, 'Starts in 4min');
  await app.stop();
});

test('with no notification service on the desktop the page carries on and the app keeps running', async () => {
  const session = await startSession();
  sessions.push(session);
  const app = session.launch({
    evalScript: async () => {
      new Notification('Kelto test', { body: 'Starts in 4min' });
      await new Promise((r) => setTimeout(r, 1500));
      return document.title;
    },
  });
  assert.equal(await app.result(), 'Kelto — Pomodoro Planner');
  await new Promise((r) => setTimeout(r, 1000));
  assert.ok(app.alive, 'the app is still running');
  await app.stop();
});

// The tray icon of the real binary: its menu as a panel reads it, "Show Kelto" and "Quit Kelto".
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSession, waitUntil, windowInfo } from './session.js';
import { trayMenuItems, clickTrayItem, trayProperty } from './tray-menu.js';

const sessions = [];
after(async () => {
  // A web process may still be writing its caches while the folder goes; that is no failure here.
  for (const s of sessions) await s.close().catch(() => {});
});

async function started(evalScript) {
  const session = await startSession();
  sessions.push(session);
  const app = session.launch({ evalScript });
  return { session, app };
}

test('the tray offers "Show Kelto" then "Quit Kelto", titled Kelto, with the symbolic icon', async () => {
  const { session, app } = await started(() => 'ready');
  assert.equal(await app.result(), 'ready');
  const { items } = await waitUntil(() => trayMenuItems(session).catch(() => null), { what: 'the tray menu' });
  assert.deepEqual(items.map((i) => i.label), ['Show Kelto', 'Quit Kelto']);
  assert.match(await trayProperty(session, 'Title'), /'Kelto'/);
  // Its own image, or the installed theme icon when Kelto is installed on this machine.
  assert.match(await trayProperty(session, 'IconName'), /'(kelto-tray-symbolic|com\.keltoplan\.desktop-symbolic)'/);
  assert.match(await trayProperty(session, 'Id'), /'main'/);
  await app.stop();
});

test('"Show Kelto" brings a hidden window back with the same page, not a reloaded one', async () => {
  const { session, app } = await started(() => {
    const page = Math.random().toString(36).slice(2);
    setInterval(() => console.log('[page] ' + page), 300);
    return page;
  });
  const page = await app.result();
  const { id } = await app.window();
  await session.run('wmctrl', ['-i', '-c', id]);
  await waitUntil(async () => !(await windowInfo(id, session.env)).mapped, { what: 'the window to hide' });

  const from = app.lines.length;
  await clickTrayItem(session, 'Show Kelto');
  await waitUntil(async () => (await windowInfo(id, session.env)).mapped, { what: 'the window to show' });
  await app.waitForLine(new RegExp(`\\[page\\] ${page}`), { from });
  assert.equal(app.lines.filter((l) => l.includes('[KeltoTest]')).length, 1, 'the page was not loaded again');
  assert.ok(!app.lines.slice(from).some((l) => /\[page\] /.test(l) && !l.includes(page)));
  assert.ok(app.alive);
  await app.stop();
});

test('"Quit Kelto" ends the process with status 0, even with a modal open in the page', async () => {
  const { session, app } = await started(async () => {
    while (typeof openShortcuts !== 'function') await new Promise((r) => setTimeout(r, 50));
    openShortcuts();
    await new Promise((r) => setTimeout(r, 300));
    return document.getElementById('help-overlay').classList.contains('open');
  });
  assert.equal(await app.result(), true, 'the help dialog is open');
  await clickTrayItem(session, 'Quit Kelto');
  const done = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r('still running'), 10000))]);
  assert.deepEqual(done, { code: 0, signal: null });
});

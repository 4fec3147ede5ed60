// The window `main` of the real binary: geometry, minimum size, closing hides it and the page lives on.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSession, waitUntil, windowInfo, SCREEN } from './session.js';

let session;
let app;

before(async () => {
  session = await startSession();
  // The page counts ticks of a timer and reports each one on the console.
  app = session.launch({
    evalScript: () => {
      let n = 0;
      setInterval(() => console.log('[tick] ' + ++n), 500);
      return 'started';
    },
  });
  assert.equal(await app.result(), 'started');
});

after(async () => {
  await app?.stop();
  await session?.close();
});

test('the window is titled "Kelto", 1200 × 800 and centred on the screen', async () => {
  const win = await app.window();
  assert.equal(win.title, 'Kelto');
  assert.equal(win.width, 1200);
  assert.equal(win.height, 800);
  // GTK centres the window; the frame the window manager adds may shift the client by its size.
  const dx = Math.abs(win.x + win.width / 2 - SCREEN.width / 2);
  const dy = Math.abs(win.y + win.height / 2 - SCREEN.height / 2);
  assert.ok(dx <= win.frame.left + win.frame.right + 1, `horizontal offset ${dx}`);
  assert.ok(dy <= win.frame.top + win.frame.bottom + 1, `vertical offset ${dy}`);
  await session.screenshot('/tmp/kelto-desktop-window.png').catch(() => {});
});

test('shrinking the window stops at 900 × 600', async () => {
  const { id } = await app.window();
  await session.run('xdotool', ['windowsize', id, '400', '300']);
  const small = await waitUntil(async () => {
    const w = await windowInfo(id, session.env);
    return w.width !== 1200 ? w : null;
  }, { what: 'the resize' });
  assert.equal(small.width, 900);
  assert.equal(small.height, 600);
  await session.run('xdotool', ['windowsize', id, '1400', '900']);
  const larger = await waitUntil(async () => {
    const w = await windowInfo(id, session.env);
    return w.width === 1400 ? w : null;
  }, { what: 'growing again' });
  assert.equal(larger.height, 900);
});

test('a close request hides the window while the process and the page keep running', async () => {
  const { id } = await app.window();
  await session.run('wmctrl', ['-i', '-c', id]);
  await waitUntil(async () => !(await windowInfo(id, session.env)).mapped, { what: 'the window to hide' });
  const ticksAtClose = app.lines.filter((l) => l.includes('[tick]')).length;
  await waitUntil(() => app.lines.filter((l) => l.includes('[tick]')).length >= ticksAtClose + 2,
    { timeout: 15000, what: 'the page timer to keep ticking' });
  assert.ok(app.alive, 'the process is still running');
  assert.equal((await windowInfo(id, session.env)).mapped, false);
});

test('launching Kelto again brings the hidden window back', async () => {
  const second = session.launch();
  const done = await second.exited;
  assert.equal(done.code, 0, 'the second launch hands over to the running one and ends');
  const win = await app.window();
  assert.equal(win.mapped, true);
  assert.ok(app.alive);
});

// What the planner's web view loads, opens in the browser or refuses, in the real binary: frames
// and documents of other origins are refused and the planner stays; a link the user clicks opens in
// the (stand-in) browser once, a script's own navigation or window does not.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, chmodSync, readFileSync, existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startSession, waitUntil, afterBoot } from './session.js';

let session;
let opened;

before(async () => {
  session = await startSession();
  // The user's browser: a desktop entry for web links that records each address it is given.
  opened = join(session.tmp, 'browser-opened.txt');
  const bin = session.dir('stand-in');
  writeFileSync(join(bin, 'browser'), `#!/bin/sh\nprintf '%s\\n' "$1" >> "${opened}"\n`);
  chmodSync(join(bin, 'browser'), 0o755);
  const apps = join(session.env.XDG_DATA_HOME, 'applications');
  mkdirSync(apps, { recursive: true });
  writeFileSync(join(apps, 'standin-browser.desktop'), `[Desktop Entry]
Type=Application
Name=Stand-in browser
Exec=${join(bin, 'browser')} %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
`);
  writeFileSync(join(session.env.XDG_CONFIG_HOME, 'mimeapps.list'), `[Default Applications]
x-scheme-handler/http=standin-browser.desktop
x-scheme-handler/https=standin-browser.desktop
`);
});

after(async () => {
  await session?.close();
});

const browserCalls = () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);

// Scripts below act after a fetch has answered: the test hook runs its script as if the user had
// acted, and WebKit carries that mark through timers but not through a network answer.
const withoutUserGesture = `await fetch('kelto-app://app/manifest.json').then((r) => r.text());`;

test('an iframe of another origin, a data: document and a page of the page\'s own blob are refused; the planner stays', async () => {
  const app = session.launch({
    evalScript: afterBoot(`${withoutUserGesture}
      addEventListener('pagehide', () => console.log('[nav-probe] unloaded'));
      // Frames are stopped by the page's Content-Security-Policy before the shell is asked, and by
      // the shell's rule where the policy would let them through: either says so.
      document.addEventListener('securitypolicyviolation', (e) =>
        console.log('[nav-probe] policy refused ' + e.violatedDirective + ' ' + e.blockedURI.split(':')[0]));
      for (const src of ['https://example.invalid/frame', 'data:text/html,<p>framed</p>']) {
        const frame = document.createElement('iframe');
        frame.src = src;
        document.body.append(frame);
      }
      location.href = 'data:text/html,<p>replaced</p>';
      await new Promise((r) => setTimeout(r, 0));
      location.href = URL.createObjectURL(new Blob(['<p>replaced</p>'], { type: 'text/html' }));
      setInterval(() => console.log('[nav-probe] alive ' + location.href + ' ' + typeof window.__KELTO__), 100);
      return 'started';`),
  });
  try {
    assert.equal(await app.result(), 'started');
    const refusedFrame = (scheme) => waitUntil(() =>
      app.lines.find((l) => l.includes(`[nav-probe] policy refused frame-src ${scheme}`)) ||
      app.errors.find((l) => l.includes(`[Window] refused a navigation to ${scheme}:`)), { what: `the ${scheme} frame refused` });
    await refusedFrame('https');
    await refusedFrame('data');
    await waitUntil(() => app.errors.find((l) => /\[Window\] refused a navigation to data:: an address the app does not load/.test(l)),
      { what: 'the data: document refused' });
    // A blob may start a download, so only its answer shows it was meant to replace the page.
    await waitUntil(() => app.errors.find((l) => /\[Window\] refused the page's own frame to blob:: the page's own file never replaces a page/.test(l)),
      { what: 'the blob document refused' });
    // The planner's document is still the one running, with its bridge.
    const from = app.lines.length;
    await app.waitForLine(/\[nav-probe\] alive kelto-app:\/\/app\/index\.html object$/, { from });
    assert.ok(!app.lines.some((l) => l.includes('[nav-probe] unloaded')));
    assert.deepEqual(browserCalls(), [], 'nothing went to the browser');
  } finally {
    await app.stop();
  }
});

test('a link the user clicks opens in the browser once; links and windows a script opens do not', async () => {
  const app = session.launch({
    evalScript: afterBoot(`${withoutUserGesture}
      const link = document.createElement('a');
      link.href = 'https://example.invalid/clicked?code=secret';
      link.textContent = 'clicked';
      Object.assign(link.style, { position: 'fixed', left: '0', top: '0', width: '400px', height: '300px',
        zIndex: 2147483647, background: '#c00', display: 'block' });
      document.body.append(link);
      const popup = window.open('https://example.invalid/window-open');
      const scripted = document.createElement('a');
      scripted.href = 'https://example.invalid/scripted-click';
      scripted.target = '_blank';
      document.body.append(scripted);
      scripted.click();
      location.href = 'https://example.invalid/location';
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return { popup: popup === null };`),
  });
  try {
    assert.deepEqual(await app.result(), { popup: true }, 'window.open() made no window');
    const refusedLines = () => app.errors.filter((l) => /\[Window\] refused .* to https:\/\/example\.invalid/.test(l));
    await waitUntil(() => refusedLines().length >= 3, { what: 'three refusals' });
    assert.deepEqual(browserCalls(), []);

    const win = await app.window();
    await session.run('xdotool', ['mousemove', '--sync', String(win.x + 200), String(win.y + 150), 'click', '1']);
    await waitUntil(() => browserCalls().length > 0, { what: 'the browser to be asked' });
    assert.deepEqual(browserCalls(), ['https://example.invalid/clicked?code=secret']);
    assert.ok(!app.errors.some((l) => l.includes('code=secret')), 'the log names no query');
  } finally {
    await app.stop();
  }
  assert.equal(browserCalls().length, 1, 'opened once');
});

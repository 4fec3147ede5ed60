// The page comes from the executable: with www/ and node_modules/ hidden from the process (a private
// mount namespace lays empty folders over them) it is still served, with its types.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startSession, ROOT } from './session.js';

let session;

before(async () => {
  session = await startSession();
});

after(async () => {
  await session?.close();
});

test('the page and its runtime files are served with nothing read from disk', async () => {
  const hide = [
    'unshare', '--map-root-user', '--mount', 'sh', '-c',
    'for d in "$1" "$2"; do mount -t tmpfs none "$d" || exit 97; [ -z "$(ls -A "$d")" ] || exit 98; done; shift 2; exec "$@"',
    'sh', join(ROOT, 'www'), join(ROOT, 'node_modules'),
  ];
  const app = session.launch({
    prefix: hide,
    evalScript: async () => {
      const get = async (path) => {
        const r = await fetch(path);
        const body = new Uint8Array(await r.arrayBuffer());
        return { status: r.status, type: r.headers.get('content-type'), size: body.length, head: new TextDecoder().decode(body.slice(0, 200)) };
      };
      return {
        href: location.href,
        page: await get('/index.html'),
        root: await get('/'),
        manifest: await (await fetch('/manifest.json')).json(),
        sw: await get('/sw.js'),
        icon: await get('/icon-192.png'),
        firebase: await get('/vendor/firebase/firebase-app-compat.js'),
        font: await get('/vendor/fonts/montserrat/montserrat-latin-400-normal.woff2'),
        missing: await get('/no-such-file.js'),
      };
    },
  });
  const r = await app.result();
  assert.equal(r.href, 'kelto-app://app/index.html');
  assert.equal(r.page.status, 200);
  assert.match(r.page.type, /^text\/html/);
  assert.match(r.page.head, /<!doctype html>/i);
  assert.deepEqual(r.root, r.page);
  assert.equal(r.manifest.name, 'Kelto — Pomodoro Planner');
  assert.match(r.sw.type, /^text\/javascript/);
  assert.equal(r.icon.type, 'image/png');
  assert.match(r.icon.head, /^\uFFFDPNG/);
  assert.ok(r.firebase.size > 10000, 'the Firebase compatibility build is embedded');
  assert.equal(r.font.type, 'font/woff2');
  assert.equal(r.missing.status, 404);
  await app.stop();
});

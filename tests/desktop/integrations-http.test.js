// The shell's `http_request` in the real binary: a request off the integration list is refused
// before any connection is made (a local listener sees none), each refusal names method and host
// only, and no token, header or body reaches standard output or standard error.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { startSession, afterBoot } from './session.js';

const SECRET = 'SECRET-TOKEN-7f3a';
const BODY_SECRET = 'SECRET-BODY-91c2';

let session;
let app;
let report;
let server;
let connections = 0;

before(async () => {
  server = createServer((socket) => {
    connections++;
    socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  session = await startSession();
  app = session.launch({
    evalScript: afterBoot(`
      const K = window.__KELTO__;
      const auth = { Authorization: 'Bearer ${SECRET}' };
      const body = JSON.stringify({ secret: '${BODY_SECRET}' });
      const outcome = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error) }));
      const ask = (args) => outcome(K.invoke('http_request', args));
      return {
        loopback: await ask({ method: 'POST', url: 'http://127.0.0.1:${port}/v1/search?t=${SECRET}', headers: auth, body }),
        loopbackHttps: await ask({ method: 'GET', url: 'https://127.0.0.1:${port}/v1/search', headers: auth }),
        suffix: await ask({ method: 'POST', url: 'https://api.notion.com.evil.test/v1/search', headers: auth, body }),
        userinfo: await ask({ method: 'GET', url: 'https://${SECRET}@api.notion.com/v1/users' }),
        plainHttp: await ask({ method: 'GET', url: 'http://slack.com/api/conversations.list', headers: auth }),
        port: await ask({ method: 'GET', url: 'https://slack.com:8443/api/conversations.list', headers: auth }),
        put: await ask({ method: 'PUT', url: 'https://api.notion.com/v1/pages/p', headers: auth, body }),
        header: await ask({ method: 'GET', url: 'https://api.notion.com/v1/pages/p', headers: { ...auth, Cookie: 'a=${SECRET}' } }),
        crlf: await ask({ method: 'GET', url: 'https://api.notion.com/v1/pages/p', headers: { Authorization: 'Bearer x\\r\\nX-Leak: ${SECRET}' } }),
        badArgs: await ask({ method: 'GET', url: 'https://api.notion.com/v1/pages/p', headers: { Authorization: 42 } }),
        // The page's own path: a callback with a forged state is refused without logging the code.
        forged: await outcome(Promise.resolve(_handleNotionRedirect('https://keltoplan.test/auth/callback.html?code=${SECRET}&state=forged'))
          .then(() => [...document.querySelectorAll('#toast-box .toast')].map((t) => t.textContent))),
      };
    `),
  });
  report = await app.result();
});

after(async () => {
  await app?.stop();
  await session?.close();
  await new Promise((resolve) => server?.close(resolve) ?? resolve());
});

test('requests off the integration list are refused before any connection, naming method and host only', () => {
  const cases = [
    ['loopback', 'POST 127.0.0.1: not an allowed integration address'],
    ['loopbackHttps', 'GET 127.0.0.1: not an allowed integration address'],
    ['suffix', 'POST api.notion.com.evil.test: not an allowed integration address'],
    ['userinfo', 'GET: not an allowed integration address'],
    ['plainHttp', 'GET slack.com: not an allowed integration address'],
    ['port', 'GET slack.com: not an allowed integration address'],
    ['put', 'PUT api.notion.com: the method is not allowed'],
    ['header', 'GET api.notion.com: a header is not allowed'],
    ['crlf', 'GET api.notion.com: a header value holds a line break'],
    ['badArgs', 'invalid args `headers` for command `http_request`: expected texts'],
  ];
  for (const [name, error] of cases) assert.deepEqual(report[name], { error }, name);
  assert.equal(connections, 0, 'the local listener saw no connection');
});

test('no token, header or body of a request reaches the shell\'s output', () => {
  assert.deepEqual(report.forged, { value: ['Notion auth failed'] });
  const output = [...app.lines, ...app.errors].join('\n');
  for (const secret of [SECRET, BODY_SECRET]) assert.ok(!output.includes(secret), `${secret} in the output`);
  assert.ok(app.lines.some((l) => l.includes('[KeltoTest]')), 'the page\'s console did reach the output');
});

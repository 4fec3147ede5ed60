// The integrations' one request path (the shell's `http_request` inside the desktop, `fetch`
// elsewhere) and the token exchange on top of it.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { integRequest } from '../../www/integrations/request.js';
import { exchangeCode } from '../../www/integrations/exchange.js';

const realFetch = globalThis.fetch;
afterEach(() => {
  delete globalThis.__KELTO__;
  delete globalThis.KELTO_CONFIG;
  globalThis.fetch = realFetch;
});

/** A stand-in shell whose `http_request` answers with `reply` (or rejects with it when a string). */
function shell(reply, config = {}) {
  const calls = [];
  globalThis.__KELTO__ = {
    config,
    invoke: async (cmd, args) => {
      calls.push({ cmd, args });
      if (typeof reply === 'string') throw reply;
      return reply;
    },
  };
  return calls;
}

/** A stand-in fetch answering `status` and `body`. */
function web(status, body, headers = {}) {
  const calls = [];
  globalThis.fetch = async (url, init) => {
    calls.push({ url, init });
    if (status === 0) throw new TypeError('Failed to fetch');
    return new Response(body, { status, headers });
  };
  return calls;
}

test('inside the shell a request goes through http_request and comes back as status, lower-case headers and text', async () => {
  const calls = shell({ status: 201, headers: { 'Content-Type': 'application/json' }, body: '{"a":1}' });
  const res = await integRequest({ method: 'post', url: 'https://api.notion.com/v1/search', headers: { Accept: 'application/json' }, body: '{}' });
  assert.deepEqual(res, { status: 201, headers: { 'content-type': 'application/json' }, body: '{"a":1}' });
  assert.deepEqual(calls, [{ cmd: 'http_request', args: { method: 'POST', url: 'https://api.notion.com/v1/search', headers: { Accept: 'application/json' }, body: '{}' } }]);

  const get = shell({ status: 200, headers: {}, body: 'x' });
  await integRequest({ url: 'https://slack.com/api/users.info?user=U1' });
  assert.deepEqual(get[0].args, { method: 'GET', url: 'https://slack.com/api/users.info?user=U1', headers: {} }, 'no body on GET');
});

test('failures reject with an Error that names the method and host only', async () => {
  const cases = [
    ['the shell refuses', () => shell('GET evil.example: not an allowed integration address'), 'GET evil.example: not an allowed integration address'],
    ['the shell answers nothing usable', () => shell(null), 'GET api.notion.com: no answer from the shell'],
    ['no network outside the shell', () => web(0, ''), 'GET api.notion.com failed: the service could not be reached'],
  ];
  for (const [what, arrange, message] of cases) {
    arrange();
    await assert.rejects(integRequest({ url: 'https://api.notion.com/v1/pages/p?secret=1', headers: { Authorization: 'Bearer tok-SECRET' } }),
      (e) => e instanceof Error && e.message === message, what);
    delete globalThis.__KELTO__;
  }
  for (const method of ['PUT', 'DELETE', 'PATCH']) {
    await assert.rejects(integRequest({ method, url: 'https://api.notion.com/v1/pages/p' }), new Error(`${method} is not allowed`));
  }
});

test('outside the shell fetch carries no cookies, follows no redirect and sends no referrer', async () => {
  const calls = web(404, '{"object":"error"}', { 'X-Thing': '1' });
  const res = await integRequest({ method: 'POST', url: 'https://api.notion.com/v1/search', headers: { 'Notion-Version': '2022-06-28' }, body: '{}' });
  assert.equal(res.status, 404);
  assert.equal(res.body, '{"object":"error"}');
  assert.equal(res.headers['x-thing'], '1');
  const { init } = calls[0];
  assert.deepEqual([init.method, init.credentials, init.redirect, init.referrerPolicy, init.body], ['POST', 'omit', 'error', 'no-referrer', '{}']);
});

test('the token exchange posts provider, code and redirect address to the configured service and returns its answer', async () => {
  const endpoint = 'https://auth.keltoplan.test/oauth/exchange';
  const cases = [
    // [what, answer status, answer body, expected result or error message, providerError]
    ['a token answer', 200, '{"access_token":"secret-token","workspace_name":"Acme"}', { access_token: 'secret-token', workspace_name: 'Acme' }],
    ['Slack answers 200 with ok false', 200, '{"ok":false,"error":"invalid_code"}', { ok: false, error: 'invalid_code' }],
    ['a provider error', 400, '{"error":"invalid_grant","error_description":"code secret-code was used"}', 'Token exchange failed (HTTP 400): invalid_grant', 'invalid_grant'],
    ['an error that is no code is not repeated', 400, '{"error":"bad <b>secret-code</b>"}', 'Token exchange failed (HTTP 400)', ''],
    ['a server error page', 502, '<html>Bad gateway</html>', 'Token exchange failed (HTTP 502): unreadable answer', ''],
    ['a 200 that is not JSON', 200, 'ok', 'Token exchange failed (HTTP 200): unreadable answer', ''],
  ];
  for (const [what, status, body, expected, providerError] of cases) {
    const calls = shell({ status, headers: {}, body }, { tokenExchange: { endpoint } });
    const run = exchangeCode('notion', 'secret-code', 'https://keltoplan.test/auth/callback.html');
    if (typeof expected === 'string') {
      await assert.rejects(run, (e) => {
        assert.equal(e.message, expected, what);
        assert.equal(e.status, status, what);
        assert.equal(e.providerError, providerError, what);
        assert.ok(!e.message.includes('secret'), `${what}: nothing of the request or answer in the message`);
        return true;
      });
    } else {
      assert.deepEqual(await run, expected, what);
    }
    assert.deepEqual(calls, [{ cmd: 'http_request', args: {
      method: 'POST', url: endpoint, headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: JSON.stringify({ provider: 'notion', code: 'secret-code', redirect_uri: 'https://keltoplan.test/auth/callback.html' }),
    } }], what);
  }
  shell({ status: 200, headers: {}, body: '{}' }, { tokenExchange: { endpoint: '' } });
  await assert.rejects(exchangeCode('slack', 'c', 'r'), new Error('Token exchange is not available in this build'));
});

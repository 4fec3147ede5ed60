// Deep-link rules of the page: the URL an event carries, its query, and where it goes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deepLinkUrl, deepLinkParams, routeDeepLink, callbackAddress } from '../../www/desktop/deeplink-logic.js';

test('the URL is the text payload or the first of its urls, with wrapping quotes, brackets and spaces stripped', () => {
  const cases = [
    ['kelto://cb?code=1', 'kelto://cb?code=1'],
    ['"kelto://cb?code=1"', 'kelto://cb?code=1'],
    ['["kelto://cb?code=1"]', 'kelto://cb?code=1'],
    ['  \n["kelto://x"] \t', 'kelto://x'],
    [{ urls: ['kelto://a', 'kelto://b'] }, 'kelto://a'],
    [{ urls: [] }, ''],
    [{ urls: [7] }, ''],
    [{ url: 'kelto://a' }, ''],
    [null, ''],
    [42, ''],
    ['""', ''],
    ['kelto://a?q=[1]', 'kelto://a?q=[1'],
  ];
  for (const [payload, url] of cases) assert.equal(deepLinkUrl(payload), url, JSON.stringify(payload));
});

test('query parameters are decoded, and a URL that does not parse is split by hand', () => {
  const cases = [
    ['kelto://cb?code=a%2Fb&state=S+1', { code: 'a/b', state: 'S 1' }],
    ['kelto://cb?code=1&code=2', { code: '1' }],
    ['kelto://cb', {}],
    ['cb?code=x%20y&=skipped&state=z=w&flag', { code: 'x y', state: 'z=w', flag: '' }],
    ['cb?code=%E0%A4%A&state=ok', { code: '%E0%A4%A', state: 'ok' }],
    ['no query', {}],
    ['cb?__proto__=x', { __proto__: null, ['__proto__']: 'x' }],
  ];
  for (const [url, want] of cases) assert.deepEqual({ ...deepLinkParams(url) }, { ...want }, url);
});

test('a custom token needs an outstanding browser sign-in and wins over a code; a code needs a matching state', () => {
  const ctx = { browserAuthPending: false, notionState: 'N', slackState: 'S' };
  const cases = [
    [{ customToken: 't' }, ctx, { kind: 'token-ignored' }],
    [{ customToken: 't', code: 'c', state: 'N' }, { ...ctx, browserAuthPending: true }, { kind: 'signin', token: 't' }],
    [{ customToken: 't', code: 'c', state: 'N' }, ctx, { kind: 'token-ignored' }],
    [{ code: 'c', state: 'N' }, ctx, { kind: 'notion', code: 'c', state: 'N' }],
    [{ code: 'c', state: 'S' }, ctx, { kind: 'slack', code: 'c', state: 'S' }],
    [{ code: 'c', state: 'X' }, ctx, { kind: 'no-match', code: 'c', state: 'X' }],
    [{ code: 'c' }, { ...ctx, notionState: '' }, { kind: 'no-match', code: 'c', state: '' }],
    [{ code: 'c', state: 'N' }, { ...ctx, notionState: null, slackState: null }, { kind: 'no-match', code: 'c', state: 'N' }],
    [{ state: 'N' }, ctx, { kind: 'ignored' }],
    [{}, ctx, { kind: 'ignored' }],
  ];
  for (const [params, c, want] of cases) assert.deepEqual(routeDeepLink(params, c), want, JSON.stringify(params));
});

test('the callback address carries code and state URL-encoded', () => {
  assert.equal(callbackAddress('https://k.test/auth/callback.html', 'a/b c', 'S&1'),
    'https://k.test/auth/callback.html?code=a%2Fb%20c&state=S%261');
});

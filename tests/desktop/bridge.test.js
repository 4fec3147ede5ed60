// The page bridge of the real binary: commands through `window.__KELTO__`, a stand-in `osascript`
// on PATH, and refusal of messages that do not carry the page's key.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, chmodSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startSession } from './session.js';

const CAL_LINES = 'CAL|cal-1|Work|#1badf8\nCAL|cal-2|Home \u00e9|\n';
const EVT_LINES = 'EVT|e-1|Stand-up|2026-03-04T09:00:00|2026-03-04T09:15:00|false|cal-1|Work|line one\nline two\n';

let session;
let app;
let report;
let runs;

before(async () => {
  session = await startSession();
  const bin = session.dir('stand-in');
  runs = session.dir('runs');
  // Records every script it is given, then answers like osascript would for that script.
  writeFileSync(join(bin, 'osascript'), `#!/bin/sh
n=$(ls "${runs}" | wc -l)
printf '%s' "$2" > "${runs}/run-$n"
case "$2" in
  *EventKit*) printf '%s' '${EVT_LINES}' ;;
  *) printf '%s' '${CAL_LINES}' ;;
esac
`);
  chmodSync(join(bin, 'osascript'), 0o755);
  app = session.launch({
    env: { PATH: `${bin}:${process.env.PATH}` },
    evalScript: async () => {
      const K = window.__KELTO__;
      const outcome = (p) => p.then((value) => ({ value }), (error) => ({ error }));
      const r = { kind: typeof K, api: Object.keys(K).sort() };
      r.noForward = await outcome(K.invoke('fetch_apple_calendar', { daysBack: 7 }));
      r.fractional = await outcome(K.invoke('fetch_apple_calendar', { daysBack: 7.5, daysForward: 30 }));
      r.fetch = await outcome(K.invoke('fetch_apple_calendar', { daysBack: 7, daysForward: 30 }));
      r.list = await outcome(K.invoke('list_apple_calendars'));
      r.unknown = await outcome(K.invoke('no_such_command', {}));
      r.info = await outcome(K.invoke('platform_info'));
      r.opener = await outcome(K.open('file:///etc/passwd'));
      r.badKey = await outcome(K.invoke('credential_get', { key: 'kelt_v2' }));
      const t0 = Date.now();
      r.noStore = await outcome(K.invoke('credential_get', { key: 'kelt_gcal_token' }));
      r.noStoreMs = Date.now() - t0;
      r.keyless = await window.webkit.messageHandlers.kelto.postMessage({ cmd: 'platform_info', args: {} });
      r.wrongKey = await window.webkit.messageHandlers.kelto.postMessage({ key: 'guess', cmd: 'platform_info', args: {} });
      // A frame of another (opaque) origin reaches the message handler but has no key and no bridge.
      r.frame = await new Promise((resolve) => {
        addEventListener('message', (e) => resolve(e.data), { once: true });
        const f = document.createElement('iframe');
        f.sandbox = 'allow-scripts';
        f.srcdoc = (`<script>
          const h = window.webkit.messageHandlers.kelto;
          h.postMessage({ cmd: 'list_apple_calendars', args: {} }).then(
            (v) => parent.postMessage({ bridge: typeof window.__KELTO__, reply: v }, '*'),
            (e) => parent.postMessage({ bridge: typeof window.__KELTO__, error: String(e) }, '*'));
        </scr` + `ipt>`);
        document.body.append(f);
      });
      // Events from the shell reach listen() handlers; unlisten stops them (the test below sends
      // links from second launches): `kept` hears every link, `once` unlistens after its first.
      await K.listen('deep-link', (url) => console.log(`[listen] kept ${url}`));
      const stopOnce = await K.listen('deep-link', (url) => {
        console.log(`[listen] once ${url}`);
        stopOnce();
      });
      // Registered last, so its line comes after every other handler's.
      await K.listen('deep-link', (url) => console.log(`[listen] end ${url}`));
      r.listen = typeof stopOnce;
      return r;
    },
  });
  report = await app.result();
});

after(async () => {
  await app?.stop();
  await session?.close();
});

test('the page sees window.__KELTO__ with invoke, listen, open, the deployment configuration and the file store', () => {
  assert.equal(report.kind, 'object');
  assert.deepEqual(report.api, ['config', 'invoke', 'listen', 'open', 'store']);
  assert.equal(report.listen, 'function');
});

test('events from the shell reach every listen() handler, and a handler that unlistened hears no more', async () => {
  const heard = (from) => app.lines.slice(from).filter((l) => l.includes('[listen] ') && !l.includes('[listen] end '))
    .map((l) => l.slice(l.indexOf('[listen] ') + 9));
  for (const [link, want] of [
    ['kelto://probe?n=1', ['kept kelto://probe?n=1', 'once kelto://probe?n=1']],
    ['kelto://probe?n=2', ['kept kelto://probe?n=2']],
  ]) {
    const from = app.lines.length;
    const second = session.launch({ args: [link] });
    assert.equal((await second.exited).code, 0, 'the second launch hands its link over');
    await app.waitForLine(new RegExp(`\\[listen\\] end ${link.replace(/[?]/g, '\\?')}$`), { from });
    // The handlers run in the order they listened and their lines arrive in order: every other
    // handler's line is in by now.
    assert.deepEqual(heard(from), want, link);
  }
});

test('fetch_apple_calendar without daysForward is rejected and starts no script', () => {
  assert.deepEqual(report.noForward, {
    error: 'invalid args `daysForward` for command `fetch_apple_calendar`: missing required key daysForward',
  });
  assert.match(report.fractional.error, /^invalid args `daysBack`/);
  const scripts = readdirSync(runs).map((f) => readFileSync(join(runs, f), 'utf8'));
  assert.equal(scripts.length, 2, 'only the two valid calls ran osascript');
});

test('the calendar commands run osascript with their scripts and answer with its output unchanged', () => {
  assert.deepEqual(report.fetch, { value: EVT_LINES });
  assert.deepEqual(report.list, { value: CAL_LINES });
  const scripts = readdirSync(runs).sort().map((f) => readFileSync(join(runs, f), 'utf8'));
  assert.match(scripts[0], /set windowStart to \(current date\) - \(7 \* days\)/);
  assert.match(scripts[0], /set windowEnd to \(current date\) \+ \(30 \* days\)/);
  assert.match(scripts[1], /^tell application "Calendar"/);
});

test('platform_info reports Apple Calendar available when osascript is on PATH', () => {
  assert.deepEqual(report.info, { value: { os: 'linux', version: '1.0.4', appleCalendar: true } });
});

test('an unknown command is rejected as not found', () => {
  assert.deepEqual(report.unknown, { error: 'command no_such_command not found' });
});

test('only web and mail addresses are opened, and only the three token keys are stored', () => {
  assert.deepEqual(report.opener, { error: 'not allowed to open: file:///etc/passwd' });
  assert.deepEqual(report.badKey, { error: 'credential key not allowed: kelt_v2' });
});

test('without a credential store a token read answers "none" instead of hanging', () => {
  assert.deepEqual(report.noStore, { value: null });
  assert.ok(report.noStoreMs < 8000, `took ${report.noStoreMs} ms`);
});

test('messages without this run\'s key are refused, also from a frame of another origin', () => {
  const refused = { ok: false, error: 'refused: the message does not come from the Kelto page' };
  assert.deepEqual(report.keyless, refused);
  assert.deepEqual(report.wrongKey, refused);
  assert.equal(report.frame.bridge, 'undefined');
  assert.deepEqual(report.frame.reply, refused);
});

test('console lines of the page go to standard output', () => {
  assert.ok(app.lines.some((l) => l.startsWith('CONSOLE LOG [KeltoTest] ')));
});

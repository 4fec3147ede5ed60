// The embedded page is served with a Content-Security-Policy: it boots under it, and a page script
// cannot send anything to an origin the deployment does not name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { startSession, afterBoot } from './session.js';

test('a page fetch to an unlisted origin is blocked by the policy and never reaches it', async () => {
  // A server that would answer any origin, so only the policy can stop the request.
  let hits = 0;
  const server = createServer((req, res) => {
    hits += 1;
    res.writeHead(200, { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'text/plain' });
    res.end('token received');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const target = `http://127.0.0.1:${server.address().port}/collect`;
  const session = await startSession();
  try {
    const app = session.launch({
      evalScript: afterBoot(`
        const violations = [];
        document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
        const outcome = await fetch(${JSON.stringify(target)}, { method: 'POST', body: 'kelt_notion_token=secret' })
          .then((r) => r.text(), (e) => 'blocked: ' + e.name);
        const beacon = navigator.sendBeacon(${JSON.stringify(target)}, 'secret');
        const image = await new Promise((resolve) => {
          const img = new Image();
          img.onload = () => resolve('loaded');
          img.onerror = () => resolve('blocked');
          img.src = ${JSON.stringify(target)} + '?i=secret';
        });
        while (violations.length < 3) await new Promise((r) => setTimeout(r, 20));
        return { outcome, beacon, image, violations: [...new Set(violations)].sort(),
          planner: !!document.getElementById('main-content') };`),
    });
    const report = await app.result();
    assert.equal(report.planner, true, 'the planner boots under the policy');
    assert.equal(report.outcome, 'blocked: TypeError');
    assert.equal(report.image, 'blocked');
    assert.deepEqual(report.violations, ['connect-src', 'img-src']);
    assert.equal(hits, 0, 'nothing reached the unlisted origin');
    await app.stop();
  } finally {
    await session.close();
    server.close();
  }
});

// The window shows the planner, not a black rectangle: screenshots of the real window at 1200 × 800,
// 900 × 600 and 1200 × 800 again, with the rendering path the shell chooses itself and with the
// forced fallback. (Without a GPU render node, as under this Xvfb, WebKit's DMA-BUF renderer leaves
// the window black or seconds behind the page: KELTO_RENDERER=dmabuf fails here.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSession, waitUntil, windowInfo } from './session.js';
import { grabWindow, judge, reportHeader } from './pixels.js';

// From the page's boot and from its layout at a new size to the screen: generous bounds for a busy
// two-core machine (how soon it paints is measured by bench/startup.js); a window left black, as
// the DMA-BUF renderer leaves it without a render node, stays black far longer.
const SHOWN_AFTER_BOOT_MS = 20000;
const SHOWN_AFTER_RESIZE_MS = 10000;

let session;

before(async () => {
  session = await startSession();
});

after(async () => {
  await session?.close();
});

/** Screenshots the window until it shows the planner or `within` ms pass; returns what it saw. */
async function lookAtWindow(id, header, within, png) {
  const end = Date.now() + within;
  for (;;) {
    const seen = judge(await grabWindow(id, session.env, { png }), header);
    if (seen.planner || Date.now() > end) return seen;
    await new Promise((res) => setTimeout(res, 100));
  }
}

const paths = [
  { name: 'the rendering path the shell chooses', env: {}, png: 'auto' },
  { name: 'the forced fallback path', env: { KELTO_RENDERER: 'fallback' }, png: 'fallback' },
];

for (const path of paths) {
  test(`with ${path.name} the window shows the planner at 1200 × 800 and at 900 × 600`, async () => {
    const app = session.launch({ env: path.env, evalScript: reportHeader });
    try {
      const header = await app.result();
      assert.ok(header.booted, 'the page booted');
      const { id } = await app.window();

      const first = await lookAtWindow(id, header, SHOWN_AFTER_BOOT_MS, `/tmp/kelto-render-${path.png}-1200x800.png`);
      assert.equal(first.size, '1200 × 800');
      assert.ok(first.planner, `the planner is not on the screen: ${JSON.stringify(first)}`);

      for (const [width, height] of [[900, 600], [1200, 800]]) {
        const from = app.lines.length;
        await session.run('xdotool', ['windowsize', id, String(width), String(height)]);
        await waitUntil(async () => (await windowInfo(id, session.env)).width === width, { what: 'the resize' });
        const line = await app.waitForLine(new RegExp(`^CONSOLE LOG \\[header\\] .*"innerWidth":${width}\\b`), { from });
        const resized = JSON.parse(line.slice(line.indexOf('{')));
        const png = `/tmp/kelto-render-${path.png}-${width}x${height}${width === 1200 ? '-again' : ''}.png`;
        const seen = await lookAtWindow(id, resized, SHOWN_AFTER_RESIZE_MS, png);
        assert.equal(seen.size, `${width} × ${height}`);
        assert.ok(seen.planner, `the planner is not on the screen after the resize: ${JSON.stringify(seen)}`);
      }
    } finally {
      await app.stop();
    }
  });
}

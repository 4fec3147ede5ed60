// A page whose web process keeps ending is reloaded three times in a row, no more: then the window
// shows a plain message with a Reload button, which brings the planner back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSession, run, waitUntil } from './session.js';
import { grabWindow, judge, reportHeader } from './pixels.js';

let session;

before(async () => {
  session = await startSession();
});

after(async () => {
  await session?.close();
});

/** The live WebKit web processes started by `pid` (ps shows the name cut to 15 characters). */
async function webProcesses(pid) {
  const rows = (await run('ps', ['-e', '-o', 'pid=,ppid=,stat=,comm=']))
    .trim().split('\n').map((l) => l.trim().split(/\s+/));
  const tree = new Set([pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [p, pp] of rows) if (tree.has(Number(pp)) && !tree.has(Number(p))) { tree.add(Number(p)); grew = true; }
  }
  return rows.filter(([p, , stat, name]) => tree.has(Number(p)) && !stat.startsWith('Z') && name.startsWith('WebKitWebProces'))
    .map(([p]) => Number(p));
}

test('the fourth crash within a minute shows a Reload button instead of reloading, and Reload brings the planner back', async () => {
  const app = session.launch({ evalScript: reportHeader });
  try {
    const header = await app.result();
    const { id } = await app.window();
    const ended = () => app.errors.filter((l) => l.startsWith("[Window] the page's process ended"));

    for (let crash = 1; crash <= 4; crash++) {
      const [pid] = await webProcesses(app.proc.pid);
      assert.ok(pid, `a web process runs before crash ${crash}`);
      process.kill(pid, 'SIGKILL');
      await waitUntil(() => ended().length === crash, { what: `the shell to notice crash ${crash}` });
      if (crash < 4) {
        assert.match(ended().at(-1), /; reloading$/);
        await waitUntil(async () => (await webProcesses(app.proc.pid)).some((p) => p !== pid),
          { what: `the reload after crash ${crash}` });
        // The next crash comes once the page is back (WebKit itself aborts on a web process that
        // dies while it is still being started).
        await new Promise((r) => setTimeout(r, 1500));
        await waitUntil(async () => judge(await grabWindow(id, session.env), header).planner,
          { timeout: 30000, interval: 250, what: `the planner after crash ${crash}` });
      }
    }
    assert.match(ended().at(-1), /again after 3 reloads within a minute; showing the Reload button$/);
    await new Promise((r) => setTimeout(r, 1500));
    assert.deepEqual(await webProcesses(app.proc.pid), [], 'no fourth reload');
    const message = judge(await grabWindow(id, session.env, { png: '/tmp/kelto-page-crash-message.png' }), header);
    assert.equal(message.planner, false, JSON.stringify(message));
    assert.ok(app.alive);

    // The button has the focus: Enter presses it.
    await session.run('xdotool', ['windowactivate', '--sync', id]);
    await session.run('xdotool', ['key', 'Return']);
    await waitUntil(() => app.errors.includes('[Window] reloading the page'), { what: 'the Reload button' });
    const back = await waitUntil(async () => {
      const seen = judge(await grabWindow(id, session.env, { png: '/tmp/kelto-page-crash-reloaded.png' }), header);
      return seen.planner && seen;
    }, { timeout: 30000, interval: 250, what: 'the planner after Reload' });
    assert.ok(back.planner);
  } finally {
    await app.stop();
  }
});

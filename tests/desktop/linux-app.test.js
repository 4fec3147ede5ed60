// Kelto as a Linux application: the command line, a start at login hidden in the tray, and the
// "Start at login" switch that writes and removes the XDG autostart entry.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startSession, windowInfo, run, KELTO_BIN, ROOT } from './session.js';
import { trayProperty } from './tray-menu.js';

const ENTRY = 'autostart/com.keltoplan.desktop.desktop';
const SHOTS = '/tmp/shots/packaging';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close().catch(() => {});
});

/** Runs the binary to its end without a display: { code, stdout, stderr }. */
function runBare(args, env) {
  return new Promise((resolve) => {
    execFile(KELTO_BIN, args, { env, timeout: 10000 }, (error, stdout, stderr) => {
      resolve({ code: error ? error.code : 0, stdout, stderr });
    });
  });
}

/** Sends a link to the running Kelto through a second launch (it hands over and ends). */
async function sendLink(url) {
  const second = session.launch({ args: [url] });
  assert.equal((await second.exited).code, 0);
}

test('--help, --version and an unknown option answer on the command line without a window or any data', async () => {
  const home = mkdtempSync(join(tmpdir(), 'kelto-cli-'));
  const env = { PATH: process.env.PATH, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') };
  try {
    const help = await runBare(['--help'], env);
    assert.equal(help.code, 0);
    assert.match(help.stdout, /^Usage: kelto /);
    for (const word of ['--hidden', '--dev', '--version', 'KELTO_DATA_DIR', 'KELTO_RENDERER']) assert.ok(help.stdout.includes(word), word);

    const version = await runBare(['--version'], env);
    assert.deepEqual([version.code, version.stdout], [0, 'Kelto 1.0.4\n']);

    // No DISPLAY: had it tried to open a window it would have failed with status 1.
    const bad = await runBare(['--dev', '--frobnicate', 'kelto://x'], env);
    assert.equal(bad.code, 2);
    assert.equal(bad.stdout, '');
    assert.equal(bad.stderr, "kelto: unknown option '--frobnicate' (see kelto --help)\n");
    assert.deepEqual(readdirSync(home), [], 'nothing was written');
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

test('a --hidden start runs the page in the tray with no window shown; launching Kelto shows it', async () => {
  // The installed icons (data/icons as `cmake --install` lays them out) are in the icon theme's path.
  const app = session.launch({
    args: ['--hidden'],
    env: { XDG_DATA_DIRS: `${join(ROOT, 'data')}:/usr/local/share:/usr/share` },
    evalScript: async () => {
      while (typeof openSettings !== 'function' || !document.getElementById('main-content')) await new Promise((r) => setTimeout(r, 50));
      return document.visibilityState;
    },
  });
  try {
    assert.equal(await app.result(), 'hidden', 'the page has loaded and knows it is not shown');
    const win = await app.window({ visible: false });
    assert.equal(win.mapped, false);
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal((await windowInfo(win.id, session.env)).mapped, false, 'the window stays hidden');
    const shown = await run('xdotool', ['search', '--onlyvisible', '--pid', String(app.proc.pid)], session.env).catch(() => '');
    assert.equal(shown.trim(), '', 'no window of Kelto is mapped');
    // Installed, the tray takes the symbolic icon of the icon theme.
    assert.match(await trayProperty(session, 'IconName'), /'com\.keltoplan\.desktop-symbolic'/);

    const second = session.launch();
    assert.equal((await second.exited).code, 0);
    const shownNow = await app.window({ timeout: 15000 });
    assert.equal(shownNow.title, 'Kelto');
    assert.ok(app.alive);
  } finally {
    await app.stop();
  }
});

test('"Start at login" in Settings → Behaviour writes the autostart entry and removes it again', async () => {
  const entry = join(session.env.XDG_CONFIG_HOME, ENTRY);
  rmSync(entry, { force: true });
  const app = session.launch({
    evalScript: async () => {
      const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
      const until = async (check) => { while (!check()) await sleep(50); };
      const nextLink = () => new Promise((resolve) => window.__KELTO__.listen('deep-link', resolve));
      await until(() => typeof openSettings === 'function' && document.getElementById('main-content'));
      openSettings();
      await until(() => document.getElementById('cfg-autostart'));
      const input = document.getElementById('cfg-autostart');
      const row = document.getElementById('cfg-row-autostart');
      await until(() => !input.disabled);
      const before = input.checked;
      const section = document.getElementById('cfg-sec-behaviour');
      const flip = async () => {
        input.click();
        await until(() => !input.disabled);
        return input.checked;
      };
      const on = await flip();
      const scroll = document.getElementById('cfg-scroll');
      scroll.scrollTop += row.getBoundingClientRect().top - scroll.getBoundingClientRect().top - 120;
      const go = nextLink();
      console.log('[autostart] on ' + on);
      await go;
      const off = await flip();
      const toasts = [...document.querySelectorAll('#toast-box .toast')].map((t) => [t.className, t.textContent]);
      return { label: row.querySelector('.cfg-label').textContent, inBehaviour: section.contains(row), before, on, off, toasts };
    },
  });
  try {
    await app.waitForLine(/\[autostart\] on true/, { timeout: 45000 });
    const text = readFileSync(entry, 'utf8');
    assert.match(text, new RegExp(`^Exec=${KELTO_BIN.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')} --hidden$`, 'm'));
    await run('desktop-file-validate', [entry]);
    mkdirSync(SHOTS, { recursive: true });
    await new Promise((r) => setTimeout(r, 400));
    const { x, y, width, height } = await app.window();
    await session.screenshot(join(session.tmp, 'root.png'));
    await run('convert', [join(session.tmp, 'root.png'), '-crop', `${width}x${height}+${x}+${y}`, '+repage',
      join(SHOTS, 'settings-behaviour-start-at-login.png')]);
    await sendLink('kelto://test/next');

    const result = await app.result();
    assert.equal(result.label, 'Start at login');
    assert.ok(result.inBehaviour);
    assert.deepEqual([result.before, result.on, result.off], [false, true, false]);
    assert.ok(result.toasts.some(([cls, t]) => cls.includes('toast-success') && /no longer start at login/.test(t)));
    assert.equal(existsSync(entry), false, 'the entry is gone');
  } finally {
    await app.stop();
  }
});

test('an autostart folder that cannot be made ends in an error toast and the switch goes back off', async () => {
  const config = join(session.tmp, 'blocked-config');
  mkdirSync(config, { recursive: true });
  writeFileSync(join(config, 'autostart'), 'not a folder');
  const app = session.launch({
    env: { XDG_CONFIG_HOME: config },
    evalScript: async () => {
      const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
      const until = async (check) => { while (!check()) await sleep(50); };
      await until(() => typeof openSettings === 'function' && document.getElementById('main-content'));
      openSettings();
      await until(() => document.getElementById('cfg-autostart') && !document.getElementById('cfg-autostart').disabled);
      const input = document.getElementById('cfg-autostart');
      input.click();
      await until(() => !input.disabled);
      const toast = document.querySelector('#toast-box .toast-err');
      return { checked: input.checked, toast: toast && toast.textContent };
    },
  });
  try {
    const result = await app.result();
    assert.equal(result.checked, false);
    assert.match(result.toast, /^Couldn't turn on start at login: cannot create .*blocked-config\/autostart: Not a directory$/);
    assert.equal(readFileSync(join(config, 'autostart'), 'utf8'), 'not a folder');
  } finally {
    await app.stop();
  }
});

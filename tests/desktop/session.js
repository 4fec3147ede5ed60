// A private desktop session for tests of the real binary: Xvfb, openbox, a session bus and, when
// asked, an unlocked keyring; HOME and XDG_* point into one temporary folder. Also starts the app
// and reads its console lines and window.
//
//   const session = await startSession();
//   const app = await session.launch({ evalScript: async () => localStorage.length });
//   const result = await app.result();          // what the eval script returned
//   const win = await app.window();             // { id, x, y, width, height, frame }
//   await app.stop(); await session.close();
import { spawn, execFile } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync, chmodSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const KELTO_BIN = process.env.KELTO_BIN || join(ROOT, 'build/kelto');
export const SCREEN = { width: 1920, height: 1080 };
/**
 * The time zone of every session, and of the test process itself from its first import of this
 * module, so a date a test computes is the app's date whatever zone the machine runs in (a launch
 * may still set its own `TZ`).
 */
export const SESSION_TZ = 'America/New_York';
process.env.TZ = SESSION_TZ;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Runs a program to its end; resolves with its standard output (rejects on failure). */
export function run(cmd, args, env, { timeout = 10000 } = {}) {
  return new Promise((resolve, reject) => {
    execFile(cmd, args, { env, timeout }, (error, stdout, stderr) => {
      if (error) reject(Object.assign(error, { stdout, stderr }));
      else resolve(stdout);
    });
  });
}

/** Polls `check` until it returns a truthy value or `timeout` ms pass. */
export async function waitUntil(check, { timeout = 20000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch {}
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

function startProcess(cmd, args, options) {
  const child = spawn(cmd, args, options);
  child.exited = new Promise((r) => child.once('exit', (code, signal) => r({ code, signal })));
  return child;
}

async function stopProcess(child, { timeout = 5000 } = {}) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return child?.exited;
  child.kill('SIGTERM');
  const done = await Promise.race([child.exited, sleep(timeout).then(() => null)]);
  if (done) return done;
  child.kill('SIGKILL');
  return child.exited;
}

/**
 * @param {{ keyring?: boolean, trayHost?: boolean }} [opts] keyring: start gnome-keyring with an
 *   unlocked login keyring; trayHost (default on): a tray host's name (org.kde.StatusNotifierWatcher)
 *   on the bus, as desktops with a tray have it, so closing the window leaves Kelto in the tray
 */
export async function startSession({ keyring = false, trayHost = true } = {}) {
  const tmp = mkdtempSync(join(tmpdir(), 'kelto-desktop-'));
  const dir = (name) => {
    const p = join(tmp, name);
    mkdirSync(p, { recursive: true });
    return p;
  };
  const runtime = dir('runtime');
  chmodSync(runtime, 0o700);
  const env = {
    PATH: process.env.PATH,
    LANG: 'C.UTF-8',
    TZ: SESSION_TZ,
    HOME: dir('home'),
    XDG_DATA_HOME: dir('data'),
    XDG_CONFIG_HOME: dir('config'),
    XDG_CACHE_HOME: dir('cache'),
    XDG_STATE_HOME: dir('state'),
    XDG_RUNTIME_DIR: runtime,
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    GSETTINGS_BACKEND: 'memory',
  };
  const children = [];
  const session = { tmp, env, children, dir };

  try {
    // The X server reports its display number on fd 3 once it accepts connections.
    const xvfb = startProcess('Xvfb', ['-displayfd', '3', '-screen', '0', `${SCREEN.width}x${SCREEN.height}x24`,
      '-nolisten', 'tcp', '-noreset'], { env, stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    children.push(xvfb);
    const display = await new Promise((resolve, reject) => {
      let text = '';
      xvfb.stdio[3].on('data', (d) => {
        text += d;
        if (text.includes('\n')) resolve(`:${text.trim()}`);
      });
      xvfb.once('exit', () => reject(new Error('Xvfb did not start')));
      setTimeout(() => reject(new Error('Xvfb did not report its display')), 15000);
    });
    env.DISPLAY = display;

    // The session bus (as dbus-run-session would start it, but shared by every process of the session).
    const bus = startProcess('dbus-daemon', ['--session', '--nofork', '--print-address=1'],
      { env, stdio: ['ignore', 'pipe', 'ignore'] });
    children.push(bus);
    env.DBUS_SESSION_BUS_ADDRESS = await new Promise((resolve, reject) => {
      let text = '';
      bus.stdout.on('data', (d) => {
        text += d;
        if (text.includes('\n')) resolve(text.trim());
      });
      bus.once('exit', () => reject(new Error('dbus-daemon did not start')));
    });

    if (trayHost) {
      const host = startProcess('/usr/bin/python3', [join(ROOT, 'tests/desktop/bus-name.py'), 'org.kde.StatusNotifierWatcher'],
        { env, stdio: ['ignore', 'pipe', 'ignore'] });
      children.push(host);
      await new Promise((resolve, reject) => {
        host.stdout.on('data', (d) => { if (String(d).includes('owned')) resolve(); });
        host.once('exit', () => reject(new Error('the tray host stand-in did not start')));
      });
    }

    const wm = startProcess('openbox', ['--sm-disable'], { env, stdio: 'ignore' });
    children.push(wm);
    await waitUntil(() => run('wmctrl', ['-m'], env).then((out) => /openbox/i.test(out)), { what: 'openbox' });

    if (keyring) {
      const daemon = startProcess('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'],
        { env, stdio: ['pipe', 'ignore', 'ignore'] });
      daemon.stdin.end('kelto-test-password');
      children.push(daemon);
      await waitUntil(() => run('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
        '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', 'org.freedesktop.secrets'], env)
        .then((out) => out.includes('true')), { what: 'the keyring' });
    }
  } catch (e) {
    for (const c of children.reverse()) await stopProcess(c);
    rmSync(tmp, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
    throw e;
  }

  session.run = (cmd, args, opts) => run(cmd, args, env, opts);
  session.launch = (opts) => launch(session, opts);
  session.screenshot = (file) => run('import', ['-window', 'root', file], env);
  session.close = async () => {
    for (const c of [...children].reverse()) await stopProcess(c);
    rmSync(tmp, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
  };
  return session;
}

/** The data folder the app will use with this environment (KELTO_DATA_DIR, else XDG). */
function dataDirOf(env, cwd) {
  if (env.KELTO_DATA_DIR) return resolve(cwd, env.KELTO_DATA_DIR);
  return join(env.XDG_DATA_HOME || join(env.HOME, '.local/share'), 'kelto');
}

/**
 * Marks the first-run introduction as done in the app's file store (one file per key), so it
 * does not cover the planner. A data folder without a store is left alone: it is a profile of an
 * earlier version, whose keys the page still has to move over from local storage. A folder that
 * cannot be written is left to the test that made it so.
 */
function seedOnboarded(dataDir) {
  const storeDir = join(dataDir, 'store');
  if (existsSync(dataDir) && !existsSync(storeDir)) return;
  try {
    mkdirSync(storeDir, { recursive: true });
    if (!existsSync(join(storeDir, 'kelt_onboarded'))) writeFileSync(join(storeDir, 'kelt_onboarded'), '1');
  } catch {}
}

/**
 * Starts the app in the session.
 * @param {object} session
 * @param {{ args?: string[], env?: object, evalScript?: Function|string, prefix?: string[], cwd?: string,
 *   onboarded?: boolean }} [opts]
 *   evalScript: run in the page after it has loaded (KELTO_TEST_EVAL); a function is called and what
 *   it returns (or resolves to) is reported back through the console as JSON, read by `result()`.
 *   prefix: a command the binary runs under (e.g. unshare).
 *   onboarded: false leaves the data folder as it is, so a fresh one shows the first-run introduction.
 */
export function launch(session, { args = [], env = {}, evalScript, prefix = [], cwd, onboarded = true } = {}) {
  const fullEnv = { ...session.env, ...env };
  if (onboarded) seedOnboarded(dataDirOf(fullEnv, cwd || session.tmp));
  if (evalScript) {
    const file = join(session.tmp, `eval-${Date.now()}-${Math.random().toString(16).slice(2)}.js`);
    const body = typeof evalScript === 'function'
      ? `Promise.resolve().then(${evalScript.toString()}).then(
           (r) => console.log('[KeltoTest] ' + JSON.stringify({ ok: true, value: r === undefined ? null : r })),
           (e) => console.log('[KeltoTest] ' + JSON.stringify({ ok: false, error: String(e && e.message || e) })));`
      : evalScript;
    writeFileSync(file, body);
    fullEnv.KELTO_TEST_EVAL = file;
  }
  const [cmd, ...cmdArgs] = [...prefix, KELTO_BIN, ...args];
  const proc = startProcess(cmd, cmdArgs, { env: fullEnv, cwd: cwd || session.tmp, stdio: ['ignore', 'pipe', 'pipe'] });
  session.children.push(proc);
  const lines = [];
  const errors = [];
  const collect = (stream, into) => {
    let rest = '';
    stream.on('data', (d) => {
      rest += d;
      const parts = rest.split('\n');
      rest = parts.pop();
      into.push(...parts);
    });
  };
  collect(proc.stdout, lines);
  collect(proc.stderr, errors);

  const app = {
    proc,
    lines,
    errors,
    get alive() { return proc.exitCode === null && proc.signalCode === null; },
    /** The first stdout line matching `re` (after `from` lines). */
    waitForLine: (re, opts = {}) => waitUntil(() => lines.slice(opts.from || 0).find((l) => re.test(l)),
      { timeout: 30000, what: `a line matching ${re}`, ...opts }),
    /** What the eval script returned; rejects with the page's error. */
    async result(opts) {
      const line = await app.waitForLine(/\[KeltoTest\] \{/, { timeout: 45000, ...opts });
      const report = JSON.parse(line.slice(line.indexOf('[KeltoTest] ') + 12));
      if (!report.ok) throw new Error(`page: ${report.error}`);
      return report.value;
    },
    /** The window titled "Kelto" once it is mapped: client geometry and frame extents. */
    async window({ visible = true, timeout = 30000 } = {}) {
      const id = await waitUntil(async () => {
        const out = await run('xdotool', ['search', ...(visible ? ['--onlyvisible'] : []), '--pid', String(proc.pid),
          '--name', '^Kelto$'], fullEnv).catch(() => '');
        return out.trim().split('\n').filter(Boolean)[0];
      }, { timeout, what: 'the Kelto window' });
      return windowInfo(id, fullEnv);
    },
    isMapped: async (id) => /Map State: IsViewable/.test(await run('xwininfo', ['-id', id], fullEnv)),
    /** Ends the app and the WebKit processes it started. */
    async stop() {
      const helpers = await descendants(proc.pid);
      const result = await stopProcess(proc);
      await waitUntil(() => helpers.every((pid) => !alive(pid)), { timeout: 5000, what: 'WebKit processes' })
        .catch(() => helpers.filter(alive).forEach((pid) => process.kill(pid, 'SIGKILL')));
      return result;
    },
    exited: proc.exited,
  };
  return app;
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

/** The process ids below `pid` (its WebKit processes). */
async function descendants(pid) {
  const out = await run('ps', ['-e', '-o', 'pid=,ppid=']).catch(() => '');
  const rows = out.trim().split('\n').map((l) => l.trim().split(/\s+/).map(Number));
  const found = new Set([pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [p, pp] of rows) if (found.has(pp) && !found.has(p)) { found.add(p); grew = true; }
  }
  found.delete(pid);
  return [...found];
}

/** Client geometry (absolute) and the window manager's frame extents of an X window. */
export async function windowInfo(id, env) {
  const info = await run('xwininfo', ['-id', id], env);
  const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
  const extents = await run('xprop', ['-id', id, '_NET_FRAME_EXTENTS'], env).catch(() => '');
  const [left = 0, right = 0, top = 0, bottom = 0] = (/=\s*(.*)$/m.exec(extents)?.[1] ?? '').split(',').map(Number);
  return {
    id,
    title: (await run('xdotool', ['getwindowname', id], env)).trim(),
    x: num('Absolute upper-left X'),
    y: num('Absolute upper-left Y'),
    width: num('Width'),
    height: num('Height'),
    frame: { left, right, top, bottom },
    mapped: /Map State: IsViewable/.test(info),
  };
}

/**
 * An eval script for `launch`: `body` (statements; may await) runs once the page has booted (WebKit
 * reports the load before the module scripts have run), and what it returns is read by `result()`.
 */
export const afterBoot = (body) => `Promise.resolve().then(async () => {
  while (!(globalThis.__bootTrace || []).includes('booted')) await new Promise((r) => setTimeout(r, 20));
  ${body}\n}).then(
  (r) => console.log('[KeltoTest] ' + JSON.stringify({ ok: true, value: r === undefined ? null : r })),
  (e) => console.log('[KeltoTest] ' + JSON.stringify({ ok: false, error: String(e && e.message || e) })));`;

/** An eval script for `launch`: the page logs each link it receives as `[probe] <url>`. */
export const linkProbe = () => {
  window.__KELTO__.listen('deep-link', (url) => console.log('[probe] ' + url));
  return 'listening';
};

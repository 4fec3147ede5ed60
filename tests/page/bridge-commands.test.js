// Every command the page sends to the shell is one the shell registers: a renamed or forgotten
// command would otherwise fail only in the desktop build, at the moment a user needs it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));

function* sources(dir, ext) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) {
      if (name !== 'vendor') yield* sources(path, ext);
    } else if (ext.test(name)) yield path;
  }
}

/** `name → [file:line, …]` for each match of `pattern` (its first group is the command) in the files. */
function collect(files, pattern) {
  const found = new Map();
  for (const file of files) {
    readFileSync(file, 'utf8').split('\n').forEach((line, i) => {
      for (const m of line.matchAll(pattern)) {
        if (!found.has(m[1])) found.set(m[1], []);
        found.get(m[1]).push(`${relative(ROOT, file)}:${i + 1}`);
      }
    });
  }
  return found;
}

// The page calls the bridge as `….invoke('name'`, `….invoke?.('name'` or through a local `_invoke('name'`.
const SENT = /invoke\??\.?\(\s*['"`]([a-z_]+)['"`]/gi;
// The shell registers `add_command("name", …)`, or a named constant `kSomethingCommand = "name"` it passes there.
const REGISTERED = /add_command\(\s*"([a-z_]+)"|\bk\w*Command\s*=\s*"([a-z_]+)"/g;

test('each command the page sends is registered by the shell', () => {
  const sent = collect(sources(join(ROOT, 'www'), /\.js$/), SENT);
  const registered = new Set();
  for (const file of sources(join(ROOT, 'src'), /\.(cpp|h)$/)) {
    for (const m of readFileSync(file, 'utf8').matchAll(REGISTERED)) registered.add(m[1] ?? m[2]);
  }
  assert.ok(sent.size >= 10 && registered.size >= 10, `found ${sent.size} sent and ${registered.size} registered commands`);
  const missing = [...sent].filter(([name]) => !registered.has(name)).map(([name, at]) => `${name} (${at.join(', ')})`);
  assert.deepEqual(missing, [], 'commands the page sends that the shell does not register');
});

test('the scan sees the forms the page and the shell write', () => {
  const page = "a.invoke('x_one', {}); b.invoke?.('x_two'); _invoke(\"x_three\"); bridge.invoke(cmd)";
  assert.deepEqual([...page.matchAll(SENT)].map((m) => m[1]), ['x_one', 'x_two', 'x_three']);
  const shell = 'bridge.add_command("y_one", f);\nconstexpr std::string_view kFetchCommand = "y_two";';
  assert.deepEqual([...shell.matchAll(REGISTERED)].map((m) => m[1] ?? m[2]), ['y_one', 'y_two']);
});

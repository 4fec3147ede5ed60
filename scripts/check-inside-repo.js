#!/usr/bin/env node
// Tests, benchmarks and build scripts read only what the repository holds: a fresh clone with
// nothing beside it must pass them. Lists every path in their source that leads out of the
// repository (`file:line: path`) and exits 1 when there is one.
//   node scripts/check-inside-repo.js [folder…]   (default: tests bench scripts tools)
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const SOURCE = /\.(m?js|cjs|sh|py|cpp|h|cmake|txt|json)$|^Makefile$/;
// A quoted relative path that climbs at least one folder, up to its first character that no path holds.
const CLIMB = /(['"`])((?:\.\.\/)+[^'"`\s)]*)\1?/g;
// Paths joined to the repository root rather than to the file's own folder.
const FROM_ROOT = /\b(?:join|resolve)\(\s*ROOT\s*,\s*(['"`])((?:\.\.\/)+[^'"`]*)\1/g;
// Shell words (Makefile, .sh) need no quotes.
const BARE = /(?:^|[\s=:])((?:\.\.\/)+[^\s'"`;|&)]*)/g;
// Places outside the repository named outright.
const NAMED = /(^|[^\w.-])((?:\.\.\/)*shared\/fixtures\/[^\s'"`]*|\/work\/shared\/[^\s'"`]*)/g;

/**
 * The paths in one file's text that lead out of `root`, with their line numbers.
 * @param {string} text @param {string} file absolute path of the file @param {string} root
 * @returns {{ line: number, path: string }[]}
 */
export function outsidePaths(text, file, root) {
  const inside = (p) => p === root || p.startsWith(root + sep);
  const shell = /(^|\/)Makefile$|\.sh$/.test(file);
  const found = [];
  text.split('\n').forEach((line, i) => {
    const hits = new Set();
    for (const [, , p] of line.matchAll(CLIMB)) if (!inside(resolve(dirname(file), p))) hits.add(p);
    if (shell) for (const [, p] of line.matchAll(BARE)) if (!inside(resolve(dirname(file), p))) hits.add(p);
    for (const [, , p] of line.matchAll(FROM_ROOT)) if (!inside(resolve(root, p))) hits.add(p);
    for (const [, , p] of line.matchAll(NAMED)) hits.add(p);
    for (const path of hits) found.push({ line: i + 1, path });
  });
  return found;
}

function* files(dir) {
  for (const name of readdirSync(dir)) {
    if (name === 'node_modules' || name.startsWith('.')) continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* files(path);
    else if (SOURCE.test(name)) yield path;
  }
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
  const folders = process.argv.length > 2 ? process.argv.slice(2) : ['tests', 'bench', 'scripts', 'tools'];
  const bad = [];
  for (const folder of folders) {
    for (const file of files(resolve(root, folder))) {
      for (const { line, path } of outsidePaths(readFileSync(file, 'utf8'), file, root)) bad.push(`${relative(root, file)}:${line}: ${path}`);
    }
  }
  for (const file of ['Makefile']) {
    for (const { line, path } of outsidePaths(readFileSync(join(root, file), 'utf8'), join(root, file), root)) bad.push(`${file}:${line}: ${path}`);
  }
  if (bad.length) {
    console.error('These read outside the repository (a fresh clone has nothing beside it; keep fixtures under tests/fixtures or bench/):');
    for (const b of bad) console.error(`  ${b}`);
    process.exit(1);
  }
  console.log('Tests, benchmarks and scripts read only inside the repository.');
}

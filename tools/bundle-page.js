// The page's modules as one script and its style sheets as one sheet, made from the same sources,
// for the Chromium suite: a fresh browser context opens the page in about half the time when it
// loads two files instead of some two hundred and thirty. The app embeds the modules as they are
// (WebKit paints the planner earlier from them: measured with bench/startup.js).
//
//   node tools/bundle-page.js --out build/page [--depfile build/page.d]
//
// Writes OUT/main.js, OUT/styles/index.css and OUT/bundled.txt (the www/ paths the two files hold,
// one per line). Font and vendor addresses stay as they are, so the bundle is served under the same
// paths as the sources.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { ROOT } from '../scripts/runtime-assets.js';

const WWW = join(ROOT, 'www');
export const ENTRIES = Object.freeze(['main.js', 'styles/index.css']);

/**
 * Bundles the entries into `outDir`.
 * @param {string} outDir
 * @returns {Promise<string[]>} the www/ files the bundle holds (paths relative to www/, "/"-separated)
 */
export async function bundlePage(outDir) {
  const result = await build({
    absWorkingDir: ROOT,
    entryPoints: ENTRIES.map((e) => join(WWW, e)),
    outbase: WWW,
    outdir: outDir,
    bundle: true,
    format: 'esm',
    target: 'es2022',
    charset: 'utf8',
    external: ['/vendor/*'],
    logLevel: 'warning',
    metafile: true,
    write: true,
  });
  return Object.keys(result.metafile.inputs).map((p) => relative(WWW, resolve(ROOT, p)).split(sep).join('/')).sort();
}

async function main() {
  const args = process.argv.slice(2);
  const opt = (name) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : undefined; };
  const outDir = resolve(opt('--out') || join(ROOT, 'build', 'page'));
  mkdirSync(outDir, { recursive: true });
  const inputs = await bundlePage(outDir);
  writeFileSync(join(outDir, 'bundled.txt'), inputs.map((p) => p + '\n').join(''));
  const depfile = opt('--depfile');
  if (depfile) {
    const esc = (f) => f.replace(/([ #$])/g, '\\$1');
    const deps = [...inputs.map((p) => join(WWW, p)), fileURLToPath(import.meta.url)];
    writeFileSync(depfile, `${esc(join(outDir, 'main.js'))}: ${deps.map(esc).join(' \\\n  ')}\n`);
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) await main();

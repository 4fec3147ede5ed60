// The page's modules as one script and its style sheets as one sheet, made from the same sources,
// for the Chromium suite: a fresh browser context opens the page in about half the time when it
// loads two files instead of some two hundred and thirty. The app embeds the modules as they are
// (WebKit paints the planner earlier from them: measured with bench/startup.js).
//
//   node tools/bundle-page.js --out build/page
//
// Writes OUT/main.js and OUT/styles/index.css. Font and vendor addresses stay as they are, so the
// bundle is served under the same paths as the sources.
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { ROOT } from '../scripts/runtime-assets.js';

const WWW = join(ROOT, 'www');
const ENTRIES = ['main.js', 'styles/index.css'];

/** Bundles the two entries into `outDir` (made when missing). */
export async function bundlePage(outDir) {
  await build({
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
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const at = process.argv.indexOf('--out');
  await bundlePage(resolve(at > 0 ? process.argv[at + 1] : join(ROOT, 'build', 'page')));
}

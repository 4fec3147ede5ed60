// Development server: www/ plus the runtime files of runtime-assets.json, on 127.0.0.1.
// `npm run dev` serves port 1420 (the shell's --dev flag loads it); tests call startServer({ port: 0 }).
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { join, normalize, extname, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ROOT, runtimeAssets } from './runtime-assets.js';

export const MIME = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.json': 'application/json', '.svg': 'image/svg+xml', '.png': 'image/png',
  '.ico': 'image/x-icon', '.woff2': 'font/woff2', '.woff': 'font/woff', '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json', '.wav': 'audio/wav', '.jpg': 'image/jpeg',
};

/**
 * @param {{ port?: number, root?: string, vendor?: boolean, bundle?: string }} opts  vendor: false serves
 *   www/ alone; bundle: a folder made by tools/bundle-page.js whose script and sheet are served in place
 *   of the sources (the Chromium suite)
 * @returns {Promise<{ url: string, close: () => Promise<void> }>}
 */
export function startServer({ port = 1420, root = join(ROOT, 'www'), vendor = true, bundle = '' } = {}) {
  const extra = vendor ? runtimeAssets() : new Map();
  if (bundle) for (const e of ['main.js', 'styles/index.css']) extra.set('/' + e, join(bundle, e));
  const server = createServer(async (req, res) => {
    try {
      let path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      if (path.endsWith('/')) path += 'index.html';
      let file = extra.get(path);
      if (!file) {
        file = normalize(join(root, path));
        if (file !== root && !file.startsWith(root + sep)) throw Object.assign(new Error('outside'), { code: 'ENOENT' });
      }
      if (!(await stat(file)).isFile()) throw Object.assign(new Error('dir'), { code: 'ENOENT' });
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': MIME[extname(file)] || 'application/octet-stream', 'cache-control': 'no-store' });
      res.end(body);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
    }
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        close: () => new Promise((r) => { server.closeAllConnections?.(); server.close(() => r()); }),
      });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const port = Number(process.env.PORT || 1420);
  const { url } = await startServer({ port });
  console.log(`Kelto dev server on ${url.replace('127.0.0.1', 'localhost')}`);
}

// Resolves runtime-assets.json: the node_modules files served beside www/ under /vendor/.
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');

/** @returns {Map<string, string>} URL path → absolute file path */
export function runtimeAssets(root = ROOT) {
  const spec = JSON.parse(readFileSync(join(root, 'runtime-assets.json'), 'utf8'));
  const out = new Map();
  for (const [url, file] of Object.entries(spec.files)) out.set(url, join(root, file));
  for (const [prefix, { from, match }] of Object.entries(spec.dirs)) {
    const dir = join(root, from);
    if (!existsSync(dir)) continue;
    const re = new RegExp(match);
    for (const name of readdirSync(dir).sort()) if (re.test(name)) out.set(prefix + name, join(dir, name));
  }
  return out;
}

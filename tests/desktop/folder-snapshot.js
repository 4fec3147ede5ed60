// What a folder holds, to show that a run wrote nothing into it.
import { readdirSync, statSync, existsSync } from 'node:fs';
import { join } from 'node:path';

/** Every file and folder under `dir` with its size and modification time (null when `dir` is missing). */
export function snapshot(dir) {
  if (!existsSync(dir)) return null;
  const out = {};
  const walk = (d) => {
    for (const name of readdirSync(d)) {
      const p = join(d, name);
      const st = statSync(p);
      out[p.slice(dir.length)] = `${st.isDirectory() ? 'dir' : st.size} ${st.mtimeMs}`;
      if (st.isDirectory()) walk(p);
    }
  };
  walk(dir);
  return out;
}

// Process figures for the benchmarks, read from ps and /proc.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

/** The pids of a process and all its descendants. */
export function processTree(pid) {
  const rows = execFileSync('ps', ['-e', '-o', 'pid=,ppid=']).toString().trim().split('\n')
    .map((l) => l.trim().split(/\s+/).map(Number));
  const out = new Set([pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [p, pp] of rows) if (out.has(pp) && !out.has(p)) { out.add(p); grew = true; }
  }
  return [...out];
}

/** utime + stime in clock ticks of each pid (a process gone meanwhile counts 0). */
export function cpuTicks(pids) {
  const out = new Map();
  for (const p of pids) {
    try {
      const stat = readFileSync(`/proc/${p}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      out.set(p, Number(f[11]) + Number(f[12]));
    } catch {
      out.set(p, 0);
    }
  }
  return out;
}

/** PSS in MiB summed over the pids (a process gone meanwhile counts 0). */
export function pssMiB(pids) {
  let kib = 0;
  for (const p of pids) {
    try {
      kib += Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${p}/smaps_rollup`, 'utf8'))?.[1] || 0);
    } catch { /* ended */ }
  }
  return kib / 1024;
}

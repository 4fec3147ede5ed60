// Running date rules in several time zones inside one process: Node reads `process.env.TZ` anew
// when it changes. The zone the file was started with comes back after the file.
import { after } from 'node:test';

/**
 * A runner that calls `fn(tz)` once per zone of `zones` (the zone name goes into failure messages).
 * @param {string[]} zones
 * @returns {(fn: (tz: string) => void) => void}
 */
export function zoneRunner(zones) {
  const outer = process.env.TZ;
  after(() => {
    if (outer === undefined) delete process.env.TZ;
    else process.env.TZ = outer;
  });
  return (fn) => {
    for (const tz of zones) {
      process.env.TZ = tz;
      fn(tz);
    }
  };
}

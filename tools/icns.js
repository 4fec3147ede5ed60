// Writes an Apple icon file (.icns) from square PNG images: node tools/icns.js OUT.icns A.png B.png …
// Each image goes into every slot of its pixel size (the format stores PNG data as it is).
import { readFileSync, writeFileSync } from 'node:fs';

/** Slot types by pixel size: the 1× slot, then the 2× slot that has the same pixel count. */
const SLOTS = { 16: ['icp4'], 32: ['icp5', 'ic11'], 64: ['icp6', 'ic12'], 128: ['ic07'], 256: ['ic08', 'ic13'], 512: ['ic09', 'ic14'], 1024: ['ic10'] };

const [out, ...inputs] = process.argv.slice(2);
const chunks = [];
for (const file of inputs) {
  const png = readFileSync(file);
  const width = png.readUInt32BE(16);
  for (const type of SLOTS[width] ?? []) {
    const head = Buffer.alloc(8);
    head.write(type, 0, 'latin1');
    head.writeUInt32BE(png.length + 8, 4);
    chunks.push(head, png);
  }
}
const body = Buffer.concat(chunks);
const head = Buffer.alloc(8);
head.write('icns', 0, 'latin1');
head.writeUInt32BE(body.length + 8, 4);
writeFileSync(out, Buffer.concat([head, body]));

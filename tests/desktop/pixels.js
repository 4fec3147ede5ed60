// The pixels of a window under the test session's X server (ImageMagick's `import`), and how the
// desktop tests tell the planner on the screen from a black (or otherwise blank) window.
import { execFile } from 'node:child_process';

/**
 * An eval script (KELTO_TEST_EVAL) that waits for the page to boot and reports the header's
 * "+ New Task" button: its fill colour and where it is; after every resize it logs the same as
 * "[header] {…}" on the console.
 */
export const reportHeader = async () => {
  const started = Date.now();
  while (document.body.classList.contains('app-booting') && Date.now() - started < 20000) {
    await new Promise((r) => setTimeout(r, 50));
  }
  const button = () => {
    const b = document.getElementById('add-btn');
    const r = b.getBoundingClientRect();
    const fill = getComputedStyle(b).backgroundColor.match(/\d+/g).slice(0, 3).map(Number);
    return { fill, rect: { x: r.x, y: r.y, width: r.width, height: r.height }, innerWidth, innerHeight };
  };
  addEventListener('resize', () => setTimeout(() => console.log('[header] ' + JSON.stringify(button())), 100));
  return { booted: !document.body.classList.contains('app-booting'), ...button() };
};

/**
 * What a screenshot shows, given the header `reportHeader` saw: the planner is on the screen when
 * no single colour fills the window and the button's fill is where the page put it.
 */
export function judge(image, header) {
  // The button's middle: clear of its rounded corners and mostly clear of its label.
  const r = header.rect;
  const fillArea = { x: r.x + 4, y: r.y + 6, width: r.width - 8, height: r.height - 12 };
  const seen = {
    size: `${image.width} × ${image.height}`,
    oneColour: dominantShare(image),
    buttonFill: colourShare(image, fillArea, header.fill),
  };
  seen.planner = seen.oneColour < 0.9 && seen.buttonFill > 0.4;
  return seen;
}

/** The window's pixels: { width, height, rgb(x, y) → [r, g, b] }; `png` also saves a copy to look at. */
export function grabWindow(id, env, { png } = {}) {
  return new Promise((resolve, reject) => {
    execFile('import', ['-window', id, '-depth', '8', 'ppm:-'], { env, encoding: 'buffer', maxBuffer: 256 << 20, timeout: 15000 },
      (error, ppm) => {
        if (error) return reject(error);
        const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.subarray(0, 64).toString('latin1'));
        if (!header) return reject(new Error('import did not write an 8-bit PPM'));
        const [text, width, height] = [header[0], Number(header[1]), Number(header[2])];
        const data = ppm.subarray(text.length);
        const image = {
          width,
          height,
          rgb: (x, y) => { const i = (y * width + x) * 3; return [data[i], data[i + 1], data[i + 2]]; },
        };
        if (!png) return resolve(image);
        const save = execFile('convert', ['ppm:-', png], { env }, () => resolve(image));
        save.stdin.end(ppm);
      });
  });
}

/** The share of the whole image taken by its most common colour (1 for a window of one colour). */
export function dominantShare(image) {
  const counts = new Map();
  let top = 0;
  for (let y = 0; y < image.height; y++) {
    for (let x = 0; x < image.width; x++) {
      const [r, g, b] = image.rgb(x, y);
      const key = (r << 16) | (g << 8) | b;
      const n = (counts.get(key) || 0) + 1;
      counts.set(key, n);
      if (n > top) top = n;
    }
  }
  return top / (image.width * image.height);
}

/** The share of the pixels inside `rect` ({x, y, width, height}) within `tolerance` of `colour`. */
export function colourShare(image, rect, colour, tolerance = 2) {
  let hits = 0;
  let all = 0;
  const x0 = Math.max(0, Math.ceil(rect.x));
  const y0 = Math.max(0, Math.ceil(rect.y));
  const x1 = Math.min(image.width, Math.floor(rect.x + rect.width));
  const y1 = Math.min(image.height, Math.floor(rect.y + rect.height));
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const px = image.rgb(x, y);
      all++;
      if (px.every((v, i) => Math.abs(v - colour[i]) <= tolerance)) hits++;
    }
  }
  return all ? hits / all : 0;
}

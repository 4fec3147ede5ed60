import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  THEMES, CARD_STYLES, blendHex, hexToHsl, hslToHex, themeById, themeProps, cardStyleOf, _swatchesFor, getThemeSwatches,
} from '../../www/settings/themes.js';
import { FONTS, fontById, fontCssUrl, fontProps } from '../../www/settings/fonts.js';
import { grainStrength, grainPixels } from '../../www/settings/grain.js';

const near = (a, b, eps = 1e-9) => assert.ok(Math.abs(a - b) <= eps, `${a} ≈ ${b}`);

test('every stored theme id still resolves, and each theme draws from its own four swatches', () => {
  // Settings store the id: an id that disappears would silently reset a user's theme.
  const stored = ['kelt', 'pine', 'ocean', 'frost', 'slate', 'midnight', 'amethyst', 'rose', 'cherry', 'ruby',
    'streetrace', 'apricot', 'copper', 'cafe', 'pebble', 'smoky'];
  for (const id of stored) assert.equal(themeById(id).id, id);
  assert.equal(new Set(THEMES.map((t) => t.name)).size, THEMES.length, 'names tell themes apart in the picker');
  for (const t of THEMES) {
    assert.equal(t.swatches.length, 4);
    for (const c of t.swatches) assert.match(c, /^#[0-9a-f]{6}$/);
    assert.deepEqual([t.bg0, t.bg1, t.accent], [t.swatches[0], t.swatches[1], t.swatches[3]]);
  }
});

test('an unknown theme id, font id or card style falls back to the first theme, the first font and e1', () => {
  assert.equal(themeById('nope').id, 'kelt');
  assert.equal(themeById(undefined).id, 'kelt');
  assert.equal(fontById('comic').id, 'instrument');
  assert.equal(cardStyleOf('plaid'), 'e1');
  assert.equal(cardStyleOf('ghost'), 'ghost');
  for (const c of CARD_STYLES) assert.equal(cardStyleOf(c.id), c.id, 'every offered card style is kept as chosen');
});

test('blendHex moves each channel toward the second colour and rounds', () => {
  const cases = [
    ['#000000', '#ffffff', 0.5, '#808080'],
    ['#000000', '#ffffff', 0, '#000000'],
    ['#000000', '#ffffff', 1, '#ffffff'],
    ['#080a08', '#111811', 0.45, '#0c100c'],
    ['#080A08', '#000000', 0.38, '#050605'],
    ['#102030', '#f0ece4', 0.93, '#e0ded7'],
  ];
  for (const [a, b, t, want] of cases) assert.equal(blendHex(a, b, t), want, `${a} → ${b} at ${t}`);
});

test('hexToHsl gives hue in degrees and saturation and lightness in percent', () => {
  const cases = [
    ['#ff0000', 0, 100, 50],
    ['#00ff00', 120, 100, 50],
    ['#0000ff', 240, 100, 50],
    ['#ffffff', 0, 0, 100],
    ['#808080', 0, 0, 50.19607843137255],
    ['#d8940c', 40, 89.47368421052632, 44.70588235294118],
    ['#ff00ff', 300, 100, 50],
  ];
  for (const [hex, h, s, l] of cases) {
    const got = hexToHsl(hex);
    near(got.h, h, 1e-9);
    near(got.s, s, 1e-9);
    near(got.l, l, 1e-9);
  }
});

test('hslToHex is the inverse, with the hue taken modulo 360', () => {
  const cases = [
    [[0, 100, 50], '#ff0000'],
    [[360, 100, 50], '#ff0000'],
    [[480, 100, 50], '#00ff00'],
    [[-120, 100, 50], '#0000ff'],
    [[0, 0, 100], '#ffffff'],
    [[200, 50, 0], '#000000'],
  ];
  for (const [args, want] of cases) assert.equal(hslToHex(...args), want, args.join(','));
  for (const t of THEMES) {
    const { h, s, l } = hexToHsl(t.accent);
    assert.equal(hslToHex(h, s, l), t.accent, t.id);
  }
});

test('tag swatches of "Dusk" start at the hue of #d8940c: bright then deep, eight hues 45° apart', () => {
  const sw = _swatchesFor('#d8940c');
  assert.equal(sw.length, 16);
  const h0 = hexToHsl('#d8940c').h;
  // s 89.5 → sat 78; l 44.7 → litA 52; litB 40; satB 64.
  assert.equal(sw[0], hslToHex(h0, 78, 52));
  assert.equal(sw[1], hslToHex(h0, 64, 40));
  for (let i = 0; i < 8; i++) {
    const bright = hexToHsl(sw[2 * i]);
    const hue = (h0 + 45 * i) % 360;
    assert.ok(Math.abs(((bright.h - hue + 540) % 360) - 180) < 2, `hue ${i}: ${bright.h} vs ${hue}`);
    assert.ok(bright.l > hexToHsl(sw[2 * i + 1]).l, `pair ${i} goes from bright to deep`);
  }
  globalThis.CFG = { themeId: 'pebble' };
  try {
    assert.deepEqual(getThemeSwatches(), sw);
  } finally {
    delete globalThis.CFG;
  }
});

test('swatch saturation and lightness are clamped into their bands', () => {
  // A grey accent: s 0 → 58, l 50.2 → litA 52.
  const [a, b] = _swatchesFor('#808080');
  assert.equal(a, hslToHex(0, 58, 52));
  assert.equal(b, hslToHex(0, 45, 40));
  // A pale accent: l 90 → litA 65, litB 53.
  const [c, d] = _swatchesFor('#f0e0e0');
  const pale = hexToHsl('#f0e0e0');
  assert.equal(c, hslToHex(pale.h, 58, 65));
  assert.equal(d, hslToHex(pale.h, 45, 53));
});

test('dark themes derive surfaces, borders and text from their two surface colours', () => {
  const p = themeProps('ocean', false);
  assert.equal(p['--bg-0'], '#08121a');
  assert.equal(p['--bg-1'], '#102030');
  assert.equal(p['--bg-2'], blendHex('#08121a', '#102030', 0.45));
  assert.equal(p['--bg-3'], blendHex('#08121a', '#102030', 0.70));
  assert.equal(p['--bg-4'], blendHex('#08121a', '#102030', 0.88));
  assert.equal(p['--bg-deeper'], blendHex('#08121a', '#000000', 0.38));
  const line = blendHex('#102030', '#f0ece4', 0.55);
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(line.slice(i, i + 2), 16));
  assert.equal(p['--border'], `rgba(${r},${g},${b},0.12)`);
  assert.equal(p['--border-md'], `rgba(${r},${g},${b},0.2)`);
  assert.equal(p['--border-strong'], `rgba(${r},${g},${b},0.32)`);
  assert.equal(p['--text-1'], blendHex('#102030', '#f0ece4', 0.93));
  assert.equal(p['--text-2'], blendHex('#102030', '#f0ece4', 0.62));
  assert.equal(p['--text-3'], blendHex('#102030', '#f0ece4', 0.40));
  assert.equal(p['--accent'], '#3ab888');
  assert.equal(p['--accent-2'], '#71cca9');
  assert.equal(p['--accent-rgb'], '58,184,136');
  assert.equal(p['--accent-dim'], 'rgba(58,184,136,0.14)');
  assert.equal(p['--accent-glow'], 'rgba(58,184,136,0.32)');
  assert.equal(p['--green'], '#6aab5e');
  assert.equal(p['--c-overdue'], '#ef5350');
  assert.equal(p['--c-gcal'], '#4285F4');
});

test('light mode keeps only the accent family of the theme', () => {
  const p = themeProps('rose', true);
  assert.deepEqual(
    ['--bg-0', '--bg-1', '--bg-2', '--bg-3', '--bg-4', '--bg-deeper', '--text-1', '--text-2', '--text-3'].map((k) => p[k]),
    ['#f7f5f1', '#fcfbf9', '#ffffff', '#f2f0eb', '#eae7e0', '#f2efea', '#1a1916', '#5c5852', '#8a867e']);
  assert.deepEqual([p['--border'], p['--border-md'], p['--border-strong']],
    ['rgba(50,45,35,0.08)', 'rgba(50,45,35,0.12)', 'rgba(50,45,35,0.20)']);
  assert.equal(p['--accent'], '#d84078');
  assert.equal(p['--accent-dim'], 'rgba(216,64,120,0.16)');
  assert.equal(p['--accent-glow'], 'rgba(216,64,120,0.28)');
  assert.equal(p['--green'], '#3a8a4a');
  assert.deepEqual(['overdue', 'today', 'focus', 'recurring', 'gcal', 'applecal'].map((k) => p[`--c-${k}`]),
    ['#d32f2f', '#e68a00', '#1976d2', '#8e24aa', '#1a73e8', '#d32f2f']);
});

test('accent fonts: family with a serif fallback, style and weight; fetched faces have their css2 query', () => {
  for (const f of FONTS) assert.equal(fontById(f.id), f, 'every offered font is found by its stored id');
  assert.deepEqual(fontProps(fontById('orbitron')),
    { '--font-serif': 'Orbitron, serif', '--font-serif-style': 'normal', '--font-serif-weight': '600' });
  assert.deepEqual(fontProps(fontById('seasons')),
    { '--font-serif': "'Cormorant Garamond', serif", '--font-serif-style': 'italic', '--font-serif-weight': '400' });
  const urls = FONTS.map(fontCssUrl);
  assert.deepEqual(urls, [
    null, null,
    'https://fonts.googleapis.com/css2?family=Orbitron:wght@400;500;600;700&display=swap',
    'https://fonts.googleapis.com/css2?family=Cormorant+Garamond:ital,wght@0,400;0,600;1,400;1,600&display=swap',
    'https://fonts.googleapis.com/css2?family=Space+Grotesk:wght@400;600;700&display=swap',
    'https://fonts.googleapis.com/css2?family=Baloo+2:wght@400;600;700&display=swap',
  ]);
});

test('grain strength eases out to 0.18 at full strength', () => {
  const cases = [[0, 0], [25, 0.07875], [50, 0.135], [75, 0.16875], [100, 0.18], [150, 0.18], [-5, 0], ['x', 0]];
  for (const [p, want] of cases) near(grainStrength(p), want, 1e-12);
});

test('grain pixels are opaque greys pulled toward 128 by the strength', () => {
  const noise = Uint8Array.from([0, 128, 255, 200]);
  const px = grainPixels(noise, 0.18);
  assert.deepEqual(Array.from(px), [
    105, 105, 105, 255,
    128, 128, 128, 255,
    151, 151, 151, 255,
    141, 141, 141, 255,
  ]);
  assert.deepEqual(Array.from(grainPixels(noise, 0)).filter((_, i) => i % 4 === 0), [128, 128, 128, 128]);
});

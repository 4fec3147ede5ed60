import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { hex2rgba, hexToRgb, lightenHex, darken, brighten, tagPillStyle } from '../../www/core/colour.js';
import { esc, uid } from '../../www/core/text.js';

describe('colour helpers', () => {
  const cases = [
    ['hex2rgba', () => hex2rgba('#2e4d7a', 0.15), 'rgba(46,77,122,0.15)'],
    ['hexToRgb', () => hexToRgb('#7a3232'), '122,50,50'],
    ['lightenHex by its default 0.25', () => lightenHex('#000000'), '#404040'],
    ['lightenHex by 0.1', () => lightenHex('#2e4d7a', 0.1), '#435f87'],
    ['lightenHex of white stays white', () => lightenHex('#ffffff', 0.5), '#ffffff'],
    ['darken by its default 0.28', () => darken('#ffffff'), '#b8b8b8'],
    ['darken by 0.5', () => darken('#4d6b47', 0.5), '#273624'],
    ['darken of non-hex input is unchanged', () => darken('red'), 'red'],
    ['darken of empty input is the default green', () => darken(''), '#4d6b47'],
    ['brighten by its default 0.15', () => brighten('#2e4d7a'), '#35598c'],
    ['brighten stops at 255', () => brighten('#f0f0f0', 0.5), '#ffffff'],
    ['brighten of non-hex input is unchanged', () => brighten('rgb(1,2,3)'), 'rgb(1,2,3)'],
    ['brighten of missing input is the default green', () => brighten(undefined), '#4d6b47'],
    ['upper-case input gives lower-case output', () => lightenHex('#ABCDEF', 0), '#abcdef'],
  ];
  for (const [name, run, want] of cases) test(`${name} gives ${want}`, () => assert.equal(run(), want));
});

describe('tagPillStyle', () => {
  test('light appearance: white text on the colour lightened by 0.1', () => {
    assert.equal(tagPillStyle('#2e4d7a', true), 'color:#fff;background:#435f87;border-color:#435f87');
  });
  test('dark appearance: text in the colour on the colour at alpha 0.15, border at 0.25', () => {
    assert.equal(tagPillStyle('#2e4d7a', false),
      'color:#2e4d7a;background:rgba(46,77,122,0.15);border-color:rgba(46,77,122,0.25)');
  });
  test('a colour that is not #rrggbb never reaches the style text', () => {
    const s = tagPillStyle('#000";onmouseover="x', false);
    assert.ok(!s.includes('"'));
    assert.ok(s.startsWith('color:#4d6b47;'));
  });
});

describe('text helpers', () => {
  test('esc escapes markup and quotes; empty or missing gives empty text', () => {
    assert.equal(esc('<b a="1">T&C</b>'), '&lt;b a=&quot;1&quot;&gt;T&amp;C&lt;/b&gt;');
    assert.equal(esc("it's"), 'it&#39;s');
    assert.equal(esc(0), '0');
    for (const v of ['', null, undefined]) assert.equal(esc(v), '');
  });
  test('uid gives "_", base-36 digits and the time in ms, fresh each call', () => {
    const a = uid();
    assert.match(a, /^_[0-9a-z]+\d{13}$/);
    assert.notEqual(uid(), a);
  });
});

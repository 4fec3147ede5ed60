// Keyed redraws: whatever was drawn before and whatever changed since, a redraw ends exactly as a
// fresh `innerHTML` of the same markup, and keeps the elements whose markup did not change.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';

const b = useBrowser({ vendor: false });

/** A page with the module loaded as `window.__patch`; any page of the server gives the origin to import from. */
async function modulePage() {
  const { page } = await b.open({ path: '/core/patch.js' });
  await page.evaluate(async () => {
    window.__patch = await import('/core/patch.js');
  });
  return page;
}

const A = '<div class="blk" data-id="a" style="top:10px">Alpha</div>';
const B = '<div class="blk" data-id="b">Beta <b>bold</b></div>';
const C = '<div class="blk" data-id="c" title="c &amp; d">Gamma</div>';
const D = '<section data-id="d"><ul><li>one</li><li class="x">two</li></ul></section>';
const D2 = '<section data-id="d"><ul><li>one</li><li class="y">two</li><li>three</li></ul></section>';

/**
 * [name, markup drawn first, the name of a change made to the drawn elements (CHANGES) or null,
 * markup drawn second]
 */
const CASES = [
  ['the same markup again', [A, B, C], null, [A, B, C]],
  ['reordered', [A, B, C], null, [C, A, B]],
  ['reversed', [A, B, C, D], null, [D, C, B, A]],
  ['one inserted in the middle', [A, C], null, [A, B, C]],
  ['one inserted at each end', [B], null, [A, B, C]],
  ['one removed', [A, B, C], null, [A, C]],
  ['all removed', [A, B, C], null, []],
  ['all new', [], null, [A, B, C]],
  ['changed attributes', [A, B], null, [A.replace('top:10px', 'top:20px'), B.replace('blk', 'blk done')]],
  ['changed text', [A, B], null, [A.replace('Alpha', 'Alpha two'), B]],
  ['nested change', [A, D], null, [A, D2]],
  ['the same markup twice', [A, B], null, [A, A, B, A]],
  ['a repeated one dropped', [A, A, B], null, [B, A]],
  ['a piece that is plain text', [A, B], null, [A, 'loose text', B]],
  ['a piece of two elements', [A, B], null, [A, B + C]],
  ['a kept element given a class', [A, B], 'class added', [A, B]],
  ['a kept element lost an attribute', [A, B], 'attribute removed', [B, A]],
  ['text changed inside a kept element', [A, B], 'inner text', [A, B]],
  ['a node added deep inside a kept element', [D, A], 'deep node', [A, D]],
  ['a kept element removed by someone else', [A, B, C], 'element removed', [A, B, C]],
  ['stray nodes beside the elements', [A, B], 'stray nodes', [B, A]],
];

test('a keyed redraw ends as a fresh innerHTML of the same markup', async () => {
  const page = await modulePage();
  for (const [name, first, change, second] of CASES) {
    const got = await page.evaluate(async ([first, change, second]) => {
      const { patchChildren } = window.__patch;
      /** @type {Record<string, (p: Element) => void>} What other code may do to drawn elements. */
      const CHANGES = {
        'class added': (p) => p.children[0].classList.add('hot'),
        'attribute removed': (p) => p.children[0].removeAttribute('style'),
        'inner text': (p) => { p.children[1].querySelector('b').textContent = 'plain'; },
        'deep node': (p) => p.children[0].querySelector('ul').append(document.createElement('li')),
        'element removed': (p) => p.children[1].remove(),
        'stray nodes': (p) => { p.prepend('stray'); p.append(document.createComment('c')); },
      };
      const root = document.createElement('div');
      document.body.append(root);
      const p = document.createElement('div');
      root.append(p);
      patchChildren(p, first, root);
      if (change) CHANGES[change](p);
      // Changes reach the module through a mutation observer; let its records arrive first, as
      // they would between two redraws.
      await Promise.resolve();
      const before = [...p.children];
      patchChildren(p, second, root);
      const fresh = document.createElement('div');
      fresh.innerHTML = second.join('');
      const out = {
        html: p.innerHTML,
        want: fresh.innerHTML,
        same: p.isEqualNode(fresh),
        kept: [...p.children].filter((el) => before.includes(el)).length,
      };
      root.remove();
      return out;
    }, [first, change, second]);
    assert.equal(got.html, got.want, name);
    assert.ok(got.same, `${name}: equal node by node`);
    if (!change && second.every((s) => first.includes(s)) && second.length <= first.length) {
      assert.equal(got.kept, second.length, `${name}: unchanged elements are kept, not parsed again`);
    }
  }
});

test('a change that is not yet observed still keeps the element from being reused', async () => {
  // The redraw comes in the same task as the change, before any observer callback ran.
  const page = await modulePage();
  const got = await page.evaluate(() => {
    const { patchChildren } = window.__patch;
    const root = document.createElement('div');
    const p = document.createElement('div');
    root.append(p);
    document.body.append(root);
    const a = '<div class="blk">Alpha</div>';
    patchChildren(p, [a], root);
    p.children[0].className = 'blk dragging';
    p.children[0].firstChild.data = 'moved';
    patchChildren(p, [a], root);
    const out = p.innerHTML;
    root.remove();
    return out;
  });
  assert.equal(got, '<div class="blk">Alpha</div>');
});

// Redrawing a row of elements from markup while keeping those whose markup is unchanged: a week
// redrawn after one task changed then parses, styles and lays out that task's block only.
//
// Each kept element remembers the markup it was made from. An element that anything changed since
// (a class, an inline style, a text inside it) is never kept: a mutation observer marks it, so a
// redraw always ends exactly as a fresh `innerHTML` of the same markup would.

/** Element → the markup it was made from. */
const _made = new WeakMap();
/** Made elements changed since they were made. */
const _touched = new WeakSet();
let _observer = null;
/** The subtrees watched for changes. */
const _watched = new WeakSet();

function _watch(root) {
  if (_watched.has(root)) return;
  _observer ??= new MutationObserver(_note);
  _observer.observe(root, { subtree: true, childList: true, attributes: true, characterData: true });
  _watched.add(root);
}

/** Marks the made element that holds each changed node, if any. */
function _note(records) {
  for (const r of records) {
    let n = r.target;
    for (let depth = 0; n && depth < 12; depth++, n = n.parentNode) {
      if (_made.has(n)) {
        _touched.add(n);
        break;
      }
    }
  }
}

function _flush() {
  if (_observer) _note(_observer.takeRecords());
}

/**
 * Records that the element children of `parent` were made from `pieces`, one piece per child in
 * order (after `parent.innerHTML = pieces.join('')`). Nothing is recorded when the counts differ.
 */
function _markChildren(parent, pieces) {
  const kids = parent.children;
  if (kids.length !== pieces.length) return;
  _flush();
  for (let i = 0; i < pieces.length; i++) {
    _made.set(kids[i], pieces[i]);
    _touched.delete(kids[i]);
  }
}

/**
 * Makes the children of `parent` the elements `pieces` describe, in order, each piece the markup of
 * one element. A child made from the same piece and unchanged since is kept where it is or moved;
 * the other pieces are parsed together in one step. Any other child node goes.
 * @param {Element} parent
 * @param {string[]} pieces
 * @param {Element} root  the subtree watched for changes (an element that outlives redraws)
 * @returns {number} how many pieces were parsed anew
 */
export function patchChildren(parent, pieces, root) {
  _watch(root);
  _flush();
  /** @type {Map<string, Element[]>} */
  const keep = new Map();
  for (const el of parent.children) {
    const src = _made.get(el);
    if (src === undefined || _touched.has(el)) continue;
    const list = keep.get(src);
    if (list) list.push(el);
    else keep.set(src, [el]);
  }
  const nodes = new Array(pieces.length);
  const fresh = [];
  pieces.forEach((p, i) => {
    const el = keep.get(p)?.shift();
    if (el) nodes[i] = el;
    else fresh.push(i);
  });
  if (fresh.length) {
    const box = document.createElement('div');
    box.innerHTML = fresh.map((i) => pieces[i]).join('');
    const made = [...box.children];
    if (made.length !== fresh.length) {
      // A piece that is not exactly one element: draw the whole row afresh.
      parent.innerHTML = pieces.join('');
      _markChildren(parent, pieces);
      return pieces.length;
    }
    fresh.forEach((i, k) => {
      nodes[i] = made[k];
      _made.set(made[k], pieces[i]);
    });
  }
  let ref = parent.firstChild;
  for (const n of nodes) {
    if (ref === n) ref = ref.nextSibling;
    else parent.insertBefore(n, ref);
  }
  while (ref) {
    const next = ref.nextSibling;
    ref.remove();
    ref = next;
  }
  // The moves above are this module's own; they change no made element.
  _flush();
  for (const i of fresh) _touched.delete(nodes[i]);
  return fresh.length;
}

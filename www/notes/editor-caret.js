// Keeping the caret in view: 60 ms after focus, a click, an input or a moving key, and again 320 ms
// after that, a caret below the editor body's safe area scrolls the body down, one too near the top
// scrolls it up, with an ease-out of the fourth power.
const FIRST_MS = 60;
const SECOND_MS = 320;
const MARGIN_BOTTOM = 24;
const MIN_MOVE = 2;

let _t1 = null;
let _t2 = null;
let _anim = 0;

const _easeOutQuart = (t) => 1 - (1 - t) ** 4;

function _scrollBy(body, dy, ms) {
  cancelAnimationFrame(_anim);
  const from = body.scrollTop;
  const t0 = performance.now();
  const tick = (t) => {
    const k = Math.min(1, (t - t0) / ms);
    body.scrollTop = from + dy * _easeOutQuart(k);
    if (k < 1) _anim = requestAnimationFrame(tick);
  };
  _anim = requestAnimationFrame(tick);
}

function _caretRect() {
  const sel = getSelection();
  if (!sel || !sel.rangeCount) return null;
  const range = sel.getRangeAt(0).cloneRange();
  range.collapse(false);
  let r = range.getClientRects()[0];
  if (!r) {
    const node = range.startContainer.nodeType === 1 ? range.startContainer : range.startContainer.parentElement;
    r = node?.getBoundingClientRect();
  }
  return r && (r.height || r.top) ? r : null;
}

function _check(body) {
  try {
    if (!body.isConnected) return;
    const caret = _caretRect();
    if (!caret) return;
    const box = body.getBoundingClientRect();
    const bar = document.querySelector('.notes-fmt-bar.floating');
    const safeBottom = Math.min(box.bottom, innerHeight - (bar ? bar.offsetHeight : 0)) - MARGIN_BOTTOM;
    if (caret.bottom > safeBottom) {
      const dy = caret.bottom - safeBottom + 32;
      if (dy >= MIN_MOVE) _scrollBy(body, dy, 340);
    } else if (caret.top < box.top + 12) {
      const dy = caret.top - (box.top + 12) - 8;
      if (-dy >= MIN_MOVE) _scrollBy(body, dy, 280);
    }
  } catch {}
}

/** Tests the caret 60 ms from now and again 320 ms after that. */
export function keepCaretVisible(body) {
  if (!body) return;
  clearTimeout(_t1);
  clearTimeout(_t2);
  _t1 = setTimeout(() => {
    _check(body);
    _t2 = setTimeout(() => _check(body), SECOND_MS);
  }, FIRST_MS);
}

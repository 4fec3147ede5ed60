// `[[Title]]` typed into an HTML page is stored as text. The read view draws it as a note link
// (as the plain renderer does), and takes the drawn links out again before anything writes the
// view's markup back into the page, so storage never changes by being read.
import { create } from '../core/dom.js';

const LINK = /\[\[([^\]]+)\]\]/g;
const DRAWN = 'note-link-drawn';
/** Text under these is left alone: existing links, code and links out. */
const SKIP = '.note-link, code, pre, a';

/** Draws every `[[Title]]` in the text under `root` as a note link (in place). */
export function drawNoteLinks(root) {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const hits = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    LINK.lastIndex = 0;
    if (LINK.test(n.data) && !n.parentElement?.closest(SKIP)) hits.push(n);
  }
  for (const node of hits) {
    const parts = [];
    let last = 0;
    for (const m of node.data.matchAll(LINK)) {
      if (m.index > last) parts.push(node.data.slice(last, m.index));
      parts.push(create('span', { class: `note-link ${DRAWN}`, dataset: { title: m[1] } }, m[1]));
      last = m.index + m[0].length;
    }
    if (last < node.data.length) parts.push(node.data.slice(last));
    node.replaceWith(...parts);
  }
}

/** The markup of `root` as stored: links drawn by `drawNoteLinks` turned back into their text. */
export function storedMarkup(root) {
  const copy = root.cloneNode(true);
  for (const link of copy.querySelectorAll(`.${DRAWN}`)) link.replaceWith(`[[${link.dataset.title ?? link.textContent}]]`);
  return copy.innerHTML;
}

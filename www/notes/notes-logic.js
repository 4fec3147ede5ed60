// Rules of the notebook without any DOM: the colour tables, which pages a list shows and in which
// order, previews and counts, and the records made when pages are created or copied.
import { _looksLikeHtml } from './markdown.js';

/** @typedef {import('../core/types.js').NotePage} NotePage */
/** @typedef {import('../core/types.js').NoteFolder} NoteFolder */

/** Folder colours, in the order new folders are offered them. */
export const NOTE_COLORS = Object.freeze(['#5c8054', '#4080d8', '#e85c38', '#9858d8', '#c89030', '#d84078', '#48a860', '#5080b8']);

/** Page colours with their names (tooltips); "No color" is null. */
export const PAGE_COLORS = Object.freeze([
  ['Sage', '#5c8054'], ['Blue', '#4080d8'], ['Orange', '#e85c38'], ['Purple', '#9858d8'], ['Gold', '#c89030'],
  ['Rose', '#d84078'], ['Green', '#48a860'], ['Steel', '#5080b8'], ['White', '#FAFAFA'], ['Grey', '#808080'],
].map(([name, hex]) => Object.freeze({ name, hex })));

/** The list orders, in menu order. */
export const NOTE_SORTS = Object.freeze([
  Object.freeze({ key: 'updated', label: 'Last edited' }),
  Object.freeze({ key: 'created', label: 'Date created' }),
  Object.freeze({ key: 'title', label: 'Title A–Z' }),
]);

/** True for a folder id (null and empty text mean "every page"). */
export const isFolderId = (id) => typeof id === 'string' && id !== '';

/** The pages every reader sees: records that are not marked deleted. */
export const livePages = (pages) => (Array.isArray(pages) ? pages.filter((p) => p && !p._deleted) : []);

/** The folder a page is filed in, or null (null, empty text and absent mean unfiled). */
export const folderOf = (page) => (isFolderId(page?.folderId) ? page.folderId : null);

/** The shown title. */
export const pageTitle = (page) => (typeof page?.title === 'string' && page.title ? page.title : 'Untitled');

/** `s` cut to `n` characters plus "…" when longer. */
export const clip = (s, n) => (s.length > n ? s.slice(0, n) + '…' : s);

/** The offered colour of a new folder when `count` folders exist. */
export const nextFolderColor = (count) => NOTE_COLORS[count % NOTE_COLORS.length];

/**
 * The list: live pages of the folder (every page for null or empty text), matching the search
 * (title or stored content, markup included, ignoring case), pinned first, then by the sort key.
 * @param {NotePage[]} pages
 * @param {{ folderId?: string|null, search?: string, sortBy?: string }} opts
 */
export function listPages(pages, { folderId = null, search = '', sortBy = 'updated' } = {}) {
  let out = livePages(pages);
  if (isFolderId(folderId)) out = out.filter((p) => p.folderId === folderId);
  const q = String(search ?? '').trim().toLowerCase();
  if (q) out = out.filter((p) => String(p.title ?? '').toLowerCase().includes(q) || String(p.content ?? '').toLowerCase().includes(q));
  const byKey = {
    title: (a, b) => String(a.title ?? '').localeCompare(String(b.title ?? '')),
    created: (a, b) => _desc(a.createdAt, b.createdAt),
    updated: (a, b) => _desc(a.updatedAt, b.updatedAt),
  }[sortBy] ?? ((a, b) => _desc(a.updatedAt, b.updatedAt));
  return out.slice().sort((a, b) => (!!b.pinned - !!a.pinned) || byKey(a, b));
}

function _desc(a, b) {
  const x = String(a ?? '');
  const y = String(b ?? '');
  return x < y ? 1 : x > y ? -1 : 0;
}

const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: ' ', '#39': "'" };

function _decode(s) {
  return s.replace(/&(#x[0-9a-f]{1,6}|#\d{1,7}|[a-z]+\d*);/gi, (m, e) => {
    if (e[0] === '#') {
      const n = e[1] === 'x' || e[1] === 'X' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
      return n > 0 && n < 0x110000 ? String.fromCodePoint(n) : m;
    }
    return ENTITIES[e.toLowerCase()] ?? m;
  });
}

const BLOCK_TAG = /<\/?(?:div|p|h[1-6]|li|ul|ol|blockquote|pre|hr|br|tr)\b[^>]*>/gi;

/** The text of editor HTML, one line per block, entities decoded. */
export function htmlToText(html) {
  return _decode(String(html ?? '').replace(BLOCK_TAG, '\n').replace(/<[^>]*>/g, ''));
}

/** The plain text of a page's content (HTML reduced to its text, carriage returns removed). */
export function contentText(content) {
  const s = String(content ?? '');
  return (_looksLikeHtml(s) ? htmlToText(s) : s).replace(/\r/g, '');
}

/**
 * Checkbox counts of a content: lines beginning "- [" (done: "- [x]") and checkbox elements
 * (done: ticked), so a checklist page still counts once the editor has made it HTML.
 */
export function checkCounts(content) {
  const s = String(content ?? '');
  let done = 0;
  let total = 0;
  for (const line of contentText(s).split('\n')) {
    if (!line.startsWith('- [')) continue;
    total++;
    if (line.startsWith('- [x]')) done++;
  }
  if (_looksLikeHtml(s)) {
    for (const tag of s.match(/<input\b[^>]*>/gi) ?? []) {
      if (!/\btype\s*=\s*"?checkbox/i.test(tag)) continue;
      total++;
      if (/\schecked(?=[\s=>/])/i.test(tag)) done++;
    }
  }
  return { done, total };
}

/** The list row's preview line of a page. */
export function pagePreview(page) {
  if (page?.type === 'checklist') {
    const { done, total } = checkCounts(page.content);
    return total ? `${done}/${total} done` : 'Empty checklist';
  }
  const line = contentText(page?.content).split('\n').map((l) => l.trim()).find(Boolean);
  return line ? clip(line, 80) : 'Empty note';
}

/** Words of a content with every markup tag counted as a space. */
export function wordCount(content) {
  const words = String(content ?? '').replace(/<[^>]*>/g, ' ').match(/\S+/g);
  return words ? words.length : 0;
}

export const wordLabel = (n) => `${n} ${n === 1 ? 'word' : 'words'}`;

/** Reading time of a drawn page: at least one minute, 200 words a minute. */
export const readLabel = (words) => `${Math.max(1, Math.ceil(words / 200))} min read`;

/** Reading time while typing, from the editor's text: 3.5 words a second. */
export function liveReadLabel(text) {
  const words = String(text ?? '').match(/\S+/g)?.length ?? 0;
  const secs = Math.ceil(words / 3.5);
  return secs < 60 ? `${secs}s read` : `${Math.ceil(secs / 60)} min read`;
}

/** "Notes" for null, "All Notes" for empty text, else the folder's name ("Notes" when unknown). */
export function folderName(folders, activeFolderId) {
  if (activeFolderId === '') return 'All Notes';
  if (!isFolderId(activeFolderId)) return 'Notes';
  const f = (folders ?? []).find((x) => x && x.id === activeFolderId);
  return f ? String(f.name ?? '') : 'Notes';
}

/**
 * A new empty page filed in the active folder (when it is a folder id).
 * @returns {NotePage}
 */
export function makePage({ id, activeFolderId, type, now }) {
  return {
    id, folderId: isFolderId(activeFolderId) ? activeFolderId : null, title: '', content: '', type: type || 'text',
    tags: [], pinned: false, color: null, createdAt: now, updatedAt: now,
  };
}

/** A deep copy of a page under a fresh id, titled "… (copy)", unpinned, created now. */
export function duplicatePage(page, { id, now }) {
  const copy = structuredClone(page);
  delete copy._deleted;
  return { ...copy, id, title: `${pageTitle(page)} (copy)`, pinned: false, createdAt: now, updatedAt: now };
}

/**
 * Plain content with the checklist item of line `lineIdx` ticked or unticked (the first "- [ ]"
 * or "- [x]" on that line); null when the index is beyond the lines.
 */
export function setLineTick(content, lineIdx, done) {
  const lines = String(content ?? '').split('\n');
  if (!(lineIdx >= 0 && lineIdx < lines.length)) return null;
  lines[lineIdx] = done ? lines[lineIdx].replace('- [ ]', '- [x]') : lines[lineIdx].replace('- [x]', '- [ ]');
  return lines.join('\n');
}

/** Where a restored page goes back: its old index, or the end when the list is now shorter. */
export const restoreIndex = (length, oldIndex) => Math.min(Math.max(0, oldIndex), length);

/** Counts of the folder list: every live page, and the live pages filed in each folder. */
export function folderCounts(pages) {
  const live = livePages(pages);
  const per = new Map();
  for (const p of live) {
    const f = folderOf(p);
    if (f) per.set(f, (per.get(f) ?? 0) + 1);
  }
  return { all: live.length, per };
}

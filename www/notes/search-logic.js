// Global search without any DOM: which tasks and note pages a query finds, their ranking, the tag a
// "#" query filters by, the rows shown, and the escaped, highlighted text of a row.
import { esc } from '../core/text.js';
import { _looksLikeHtml } from './markdown.js';
import { contentText, isFolderId } from './notes-logic.js';

/** @typedef {import('../core/types.js').Task} Task */
/** @typedef {import('../core/types.js').Tag} Tag */
/** @typedef {import('../core/types.js').NotePage} NotePage */
/** @typedef {import('../core/types.js').NoteFolder} NoteFolder */

/**
 * One ranked hit.
 * @typedef {object} SearchHit
 * @property {'task'|'note'} kind
 * @property {Task|NotePage} item
 * @property {number} score
 */

/** Rows drawn per section. */
export const GS_SECTION_MAX = 6;
/** Characters of a task's notes or a page's content shown under its title. */
export const GS_SNIPPET_MAX = 80;

const SCORE_TITLE = 2;
const SCORE_BODY = 1;
const SCORE_TAG = 2;
const SCORE_TAGGED = 3;

const _lower = (v) => (v === null || v === undefined ? '' : String(v).toLowerCase());
const _list = (v) => (Array.isArray(v) ? v : []);

/**
 * The tag a tag query filters by: exact name first, then a name starting with it, then one
 * containing it (each in tag-list order, names compared in lower case); null for an empty query.
 * @param {Tag[]} tags
 * @param {string} tq  the lower-cased text after "#"
 */
export function findFilterTag(tags, tq) {
  if (!tq) return null;
  const live = _list(tags).filter((t) => t && t.id);
  return live.find((t) => _lower(t.name) === tq)
    ?? live.find((t) => _lower(t.name).startsWith(tq))
    ?? live.find((t) => _lower(t.name).includes(tq))
    ?? null;
}

/** A task's searchable body: the imported `notes` and the description typed in the editor. */
const _taskBody = (t) => [t.notes, t.desc].filter((s) => typeof s === 'string' && s);

/** The text shown under a task's title: its notes, else its description. */
export function taskSnippetSource(task) {
  const notes = typeof task?.notes === 'string' ? task.notes : '';
  return notes || (typeof task?.desc === 'string' ? task.desc : '');
}

const LINE_MARKS = [/^- \[[ x]\] /, /^#{1,3} /, /^> \[!(?:tip|info|warning|danger)\] ?/i, /^> /, /^-{3,}$/, /^[-*] /];

/** One line of plain content without its light markup: the words a reader sees. */
function _readableLine(line) {
  let s = line;
  for (const re of LINE_MARKS) s = s.replace(re, '');
  return s
    .replace(/\{c:#[0-9a-fA-F]{3,8}\}([\s\S]*?)\{\/c\}/g, '$1')
    .replace(/\*\*([^*]+)\*\*/g, '$1')
    .replace(/\*([^*]+)\*/g, '$1')
    .replace(/`([^`]+)`/g, '$1')
    .replace(/\[\[([^\]]+)\]\]/g, '$1');
}

/**
 * The text of a page that is searched and shown under its title: editor HTML reduced to its text,
 * plain content without its light markup.
 */
export function pageText(page) {
  const content = page?.content;
  const text = contentText(content);
  return _looksLikeHtml(String(content ?? '')) ? text : text.split('\n').map(_readableLine).join('\n');
}

// A page's searchable text, lower-cased, kept per page until its content changes: reducing 2 000
// pages of editor HTML to text at every keystroke would cost far more than a frame.
const _pageTexts = new WeakMap();

/** A page's searchable text in lower case (from the cache while its content is the same). */
export function pageSearchText(page) {
  const content = page?.content;
  const kept = page && typeof page === 'object' ? _pageTexts.get(page) : undefined;
  if (kept && kept.content === content) return kept.text;
  const text = _lower(pageText(page));
  if (page && typeof page === 'object') _pageTexts.set(page, { content, text });
  return text;
}

function _tagHit(ids, byId, q) {
  return _list(ids).some((id) => byId.has(id) && _lower(byId.get(id).name).includes(q));
}

/**
 * Ranks tasks and note pages for the text of the search box.
 * A task scores 2 for its title, 1 when its notes or its description hold the query (once) and 2
 * for a tag name; a page 2 for its title, 1 for its text and 2 for a tag name. A "#" query scores
 * 3 for every item that carries the filter tag. Soft-deleted tasks and pages are never found.
 * @param {string} text
 * @param {{ tasks?: Task[], pages?: NotePage[], tags?: Tag[] }} data
 * @returns {{ hits: SearchHit[], tag: Tag|null, tagMode: boolean, empty: boolean }}
 */
export function rankSearch(text, { tasks = [], pages = [], tags = [] } = {}) {
  const q = _lower(text).trim();
  if (!q) return { hits: [], tag: null, tagMode: false, empty: true };
  const liveTasks = _list(tasks).filter((t) => t && !t._deleted);
  const livePages = _list(pages).filter((p) => p && !p._deleted);
  const candidates = [...liveTasks.map((item) => ({ kind: 'task', item })), ...livePages.map((item) => ({ kind: 'note', item }))];

  let tag = null;
  let scoreOf;
  if (q.startsWith('#')) {
    tag = findFilterTag(tags, q.slice(1).trim());
    scoreOf = ({ item }) => (tag && _list(item.tags).includes(tag.id) ? SCORE_TAGGED : 0);
  } else {
    const byId = new Map(_list(tags).filter((t) => t && t.id).map((t) => [t.id, t]));
    scoreOf = ({ kind, item }) => {
      const inBody = kind === 'task' ? _taskBody(item).some((s) => _lower(s).includes(q)) : pageSearchText(item).includes(q);
      return (_lower(item.title).includes(q) ? SCORE_TITLE : 0)
        + (inBody ? SCORE_BODY : 0)
        + (_tagHit(item.tags, byId, q) ? SCORE_TAG : 0);
    };
  }
  const hits = candidates
    .map((c) => ({ ...c, score: scoreOf(c) }))
    .filter((h) => h.score > 0)
    // A stable sort: equal scores keep tasks before pages, each in list order.
    .sort((a, b) => b.score - a.score);
  return { hits, tag, tagMode: q.startsWith('#'), empty: false };
}

/**
 * The rows drawn: the first six task hits, then the first six page hits, in ranked order. Their
 * concatenation is also the order of keyboard selection.
 * @param {SearchHit[]} hits
 */
export function shownRows(hits) {
  const tasks = hits.filter((h) => h.kind === 'task').slice(0, GS_SECTION_MAX);
  const notes = hits.filter((h) => h.kind === 'note').slice(0, GS_SECTION_MAX);
  return { tasks, notes, all: [...tasks, ...notes] };
}

/** The query that highlighting marks: the trimmed text without a leading "#". */
export const highlightQuery = (text) => String(text ?? '').trim().replace(/^#/, '').trim();

/**
 * The next selected row for an arrow key: down from none selects the first, up from none also
 * the first; both stop at the ends. -1 when there are no rows.
 * @param {number} current  -1 for none
 * @param {number} count
 * @param {1|-1} dir
 */
export function stepSelection(current, count, dir) {
  if (count <= 0) return -1;
  if (current < 0) return 0;
  return Math.max(0, Math.min(count - 1, current + dir));
}

const _reSpecial = (s) => s.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
const ENTITY = '&(?:amp|lt|gt|quot|#39);';

/**
 * `text` as safe markup with every occurrence of `query` (ignoring case, matched literally) wrapped
 * in a highlight mark. The text is escaped first; the escaped query is then looked for in it, and
 * an entity made by the escaping is only ever matched whole, so a mark never splits one.
 * @param {unknown} text
 * @param {string} query
 */
export function highlight(text, query) {
  const safe = esc(text);
  const q = esc(query);
  if (!q || !safe) return safe;
  const re = new RegExp(`(${_reSpecial(q)})|${ENTITY}`, 'gi');
  return safe.replace(re, (m, hit) => (hit ? `<mark class="gs-hl">${hit}</mark>` : m));
}

/** The first `n` characters of `s` with its line breaks and runs of spaces made single spaces. */
export function snippet(s, n = GS_SNIPPET_MAX) {
  return String(s ?? '').replace(/\s+/g, ' ').trim().slice(0, n);
}

/** A task date as short month and day in the user's locale, read at noon; empty without a date. */
export function shortTaskDate(date, locale) {
  const m = typeof date === 'string' ? /^(\d{4})-(\d{2})-(\d{2})$/.exec(date) : null;
  if (!m) return '';
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12);
  return Number.isNaN(d.getTime()) ? '' : d.toLocaleDateString(locale, { month: 'short', day: 'numeric' });
}

/** The name of the folder a page is filed in, or empty text. */
export function pageFolderName(page, folders) {
  if (!isFolderId(page?.folderId)) return '';
  const f = _list(folders).find((x) => x && x.id === page.folderId);
  return f ? String(f.name ?? '') : '';
}

/** The first two of an item's tag ids that name a tag, as tags. */
export function itemTags(item, tags) {
  const byId = new Map(_list(tags).filter((t) => t && t.id).map((t) => [t.id, t]));
  return _list(item?.tags).map((id) => byId.get(id)).filter(Boolean).slice(0, 2);
}

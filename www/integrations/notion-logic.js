// Notion import as pure rules: titles, the rows of a database as tasks, a page's blocks as note
// HTML, the stored source choice, the consent address and the sync's summary. No DOM, no network.
import { esc } from '../core/text.js';
import { safeHref } from '../core/safe-html.js';

/** @typedef {import('../core/types.js').Task} Task */
/** @typedef {import('../core/types.js').NotePage} NotePage */

export const NOTION_VERSION = '2022-06-28';
export const NOTION_PAGE_SIZE = 100;
export const NOTION_UNTITLED = '(Untitled)';
/** Prefix of the import's dedupe key on tasks and note pages. */
export const NOTION_ID_PREFIX = 'notion_';

// ---- text -------------------------------------------------------------------------------------

/** The `plain_text` of a rich-text list joined ('' for anything that is not a list). */
export function joinRichText(list) {
  if (!Array.isArray(list)) return '';
  return list.map((piece) => (typeof piece?.plain_text === 'string' ? piece.plain_text : '')).join('');
}

/** The first property of type `title` whose list is not empty, joined; '' when there is none. */
function _firstTitleProperty(properties) {
  if (!properties || typeof properties !== 'object') return '';
  for (const prop of Object.values(properties)) {
    if (prop?.type === 'title' && Array.isArray(prop.title) && prop.title.length) return joinRichText(prop.title);
  }
  return '';
}

/**
 * The title of a search result or page: its own `title` list, else `properties.title.title`, else
 * the first non-empty property of type `title`; "(Untitled)" when none gives any text.
 * @param {any} obj
 */
export function notionTitle(obj) {
  const own = Array.isArray(obj?.title) && obj.title.length ? joinRichText(obj.title) : '';
  if (own) return own;
  const named = obj?.properties?.title?.title;
  const fromNamed = Array.isArray(named) && named.length ? joinRichText(named) : '';
  if (fromNamed) return fromNamed;
  return _firstTitleProperty(obj?.properties) || NOTION_UNTITLED;
}

/** A database row's title: its first non-empty `title` property joined; '' (not imported) without one. */
export const rowTitle = (row) => _firstTitleProperty(row?.properties);

/**
 * A database row's date: the part before "T" of the `start` of its first `date` property that has
 * one (as Notion wrote it, whatever its offset), or null.
 * @returns {string|null}
 */
export function rowDate(row) {
  const props = row?.properties;
  if (!props || typeof props !== 'object') return null;
  for (const prop of Object.values(props)) {
    const start = prop?.type === 'date' ? prop.date?.start : null;
    if (typeof start === 'string' && start) {
      const day = start.split('T')[0];
      return /^\d{4}-\d{2}-\d{2}$/.test(day) ? day : null;
    }
  }
  return null;
}

// ---- rows → tasks ---------------------------------------------------------------------------

/**
 * A new task for a database row (the caller gives it its id and stamps).
 * @param {{ title: string, date: string|null, notionId: string }} row
 * @param {string} today  local YYYY-MM-DD
 * @returns {Task}
 */
export function notionRowTask({ title, date, notionId }, today) {
  return {
    id: '',
    notionId,
    title,
    date: date || today,
    startTime: null,
    duration: 25,
    completed: false,
    tags: [],
    notes: '',
  };
}

/**
 * What a database's rows change. A row without a title is skipped; a row matching a task by its
 * `notionId` updates that task's title (when it differs) and date (when the row has one and it
 * differs); a soft-deleted match is left alone and not counted; any other row is new.
 * @param {any[]} rows  the query's `results`
 * @param {Task[]} tasks  every task (deleted ones included)
 * @param {string} today
 * @returns {{ added: Task[], updated: { task: Task, title?: string, date?: string }[] }}
 */
export function planNotionRows(rows, tasks, today) {
  /** @type {Map<string, Task>} */
  const byKey = new Map();
  for (const t of Array.isArray(tasks) ? tasks : []) {
    if (t && typeof t.notionId === 'string' && !byKey.has(t.notionId)) byKey.set(t.notionId, t);
  }
  const added = [];
  const updated = [];
  for (const row of Array.isArray(rows) ? rows : []) {
    if (!row || typeof row.id !== 'string' || !row.id) continue;
    const title = rowTitle(row);
    if (!title) continue;
    const date = rowDate(row);
    const notionId = NOTION_ID_PREFIX + row.id;
    const match = byKey.get(notionId);
    if (match) {
      if (match._deleted) continue;
      const change = {};
      if (match.title !== title) change.title = title;
      if (date && match.date !== date) change.date = date;
      if (Object.keys(change).length) updated.push({ task: match, ...change });
      continue;
    }
    const task = notionRowTask({ title, date, notionId }, today);
    byKey.set(notionId, task);
    added.push(task);
  }
  return { added, updated };
}

// ---- blocks → HTML ----------------------------------------------------------------------------

/**
 * One rich-text piece as HTML: its escaped `plain_text` in strong, em, s and code by its
 * annotations (in that order, each around the last); a link only when `href` is an http, https or
 * mailto address as the URL parser reads it.
 */
export function richPieceHtml(piece) {
  let html = esc(typeof piece?.plain_text === 'string' ? piece.plain_text : '');
  const a = piece?.annotations || {};
  if (a.bold) html = `<strong>${html}</strong>`;
  if (a.italic) html = `<em>${html}</em>`;
  if (a.strikethrough) html = `<s>${html}</s>`;
  if (a.code) html = `<code>${html}</code>`;
  const href = typeof piece?.href === 'string' ? safeHref(piece.href) : null;
  if (href) html = `<a href="${esc(href)}">${html}</a>`;
  return html;
}

/** A rich-text list as HTML. */
export const richTextHtml = (list) => (Array.isArray(list) ? list.map(richPieceHtml).join('') : '');

const WRAP = Object.freeze({
  heading_1: 'h1',
  heading_2: 'h2',
  heading_3: 'h3',
  bulleted_list_item: 'li',
  numbered_list_item: 'li',
  quote: 'blockquote',
  code: 'pre',
});

/** One block as an HTML fragment ('' when it gives nothing). */
export function blockHtml(block) {
  const type = typeof block?.type === 'string' ? block.type : '';
  if (type === 'divider') return '<hr>';
  const body = block?.[type] && typeof block[type] === 'object' ? block[type] : {};
  const text = richTextHtml(body.rich_text);
  if (type === 'to_do') return `<div>${body.checked ? '- [x]' : '- [ ]'} ${text}</div>`;
  if (Object.hasOwn(WRAP, type)) return `<${WRAP[type]}>${text}</${WRAP[type]}>`;
  return text ? `<p>${text}</p>` : '';
}

/** A page's blocks (the first 100) as note HTML: fragments, empty ones dropped, joined by line feeds. */
export function blocksToHtml(blocks) {
  if (!Array.isArray(blocks)) return '';
  return blocks.slice(0, NOTION_PAGE_SIZE).map(blockHtml).filter(Boolean).join('\n');
}

// ---- pages → note pages -------------------------------------------------------------------------

/**
 * A new note page for an imported Notion page (the caller gives it its id).
 * @returns {NotePage}
 */
export function notionNotePage({ pageId, title, content }, nowIso) {
  return {
    id: '',
    notionId: NOTION_ID_PREFIX + pageId,
    notionSource: true,
    folderId: '',
    title,
    content,
    type: 'freeform',
    tags: [],
    color: null,
    pinned: false,
    createdAt: nowIso,
    updatedAt: nowIso,
  };
}

/** The live note page imported from that Notion page (pages marked deleted do not count). */
export function findNotionPage(pages, pageId) {
  const key = NOTION_ID_PREFIX + pageId;
  return (Array.isArray(pages) ? pages : []).find((p) => p && p.notionId === key && !p._deleted) ?? null;
}

// ---- sources, search, consent, summary ----------------------------------------------------------

/**
 * The stored source choice; anything unreadable is both lists empty.
 * @param {string|null} text
 * @returns {{ tasks: string[], notes: string[] }}
 */
export function parseNotionSources(text) {
  let v = null;
  try {
    v = JSON.parse(text ?? '');
  } catch {
    v = null;
  }
  const ids = (list) => (Array.isArray(list) ? list.filter((x) => typeof x === 'string' && x) : []);
  return { tasks: ids(v?.tasks), notes: ids(v?.notes) };
}

/** The choice with `id` added to or removed from its list (a new object). */
export function toggleSourceId(sources, kind, id, on) {
  const next = { tasks: [...sources.tasks], notes: [...sources.notes] };
  const list = next[kind];
  if (!list) return next;
  const at = list.indexOf(id);
  if (on && at < 0) list.push(id);
  if (!on && at >= 0) list.splice(at, 1);
  return next;
}

/**
 * The search results split into databases and pages, in the order returned, with their titles.
 * @returns {{ databases: {id: string, title: string}[], pages: {id: string, title: string}[] }}
 */
export function splitSearchResults(results) {
  const out = { databases: [], pages: [] };
  for (const r of Array.isArray(results) ? results : []) {
    if (!r || typeof r.id !== 'string' || !r.id) continue;
    if (r.object === 'database') out.databases.push({ id: r.id, title: notionTitle(r) });
    else if (r.object === 'page') out.pages.push({ id: r.id, title: notionTitle(r) });
  }
  return out;
}

/**
 * The consent address.
 * @param {{ apiBase: string, clientId: string, redirectUri: string, state: string }} o
 */
export function notionConsentUrl({ apiBase, clientId, redirectUri, state }) {
  return `${apiBase}/v1/oauth/authorize?client_id=${encodeURIComponent(clientId)}&response_type=code&owner=user`
    + `&redirect_uri=${encodeURIComponent(redirectUri)}&state=${encodeURIComponent(state)}`;
}

/** The sync's closing toast text, or null when nothing changed. */
export function notionSyncSummary(added, updated) {
  const parts = [];
  if (added) parts.push(`${added} new`);
  if (updated) parts.push(`${updated} updated`);
  if (!parts.length) return null;
  return `Notion: ${parts.join(', ')} item${added + updated > 1 ? 's' : ''}`;
}

// Exporting a page: the "Export Note" sheet, and the page as a Markdown, plain-text or HTML file
// (a download) or as a printable copy in a new window, from which the system print dialog saves a
// PDF. Stored markup is parsed inert and sanitised before it reaches any document made here.
import { create } from '../core/dom.js';
import { call, safeCallFor } from '../core/global.js';
import { S } from '../core/state.js';
import { safeFragment } from '../core/safe-html.js';
import { _looksLikeHtml, renderMarkdown } from './markdown.js';
import { findPage } from './notes-state.js';
import { flushIfPending } from './editor-save.js';
import { _overlay } from './dialogs.js';
import { EXPORT_FORMATS, exportFileName, htmlDocument, markdownFile, nodeToMarkdown, nodeToPlainText, plainTextFile } from './export-logic.js';

const _safe = safeCallFor('[Notes]');
const OVERLAY_ID = 'note-export-overlay';
const PRINT_DELAY_MS = 300;
const REVOKE_MS = 10_000;
const BADGES = { md: 'MD', txt: 'TXT', html: 'HTML', pdf: 'PDF' };

/** The page the sheet was opened for. */
let _exportId = null;

/** The body of `html`, parsed inert (nothing runs, nothing loads). */
const _parse = (html) => new DOMParser().parseFromString(String(html ?? ''), 'text/html').body;

/** Markdown of a content (HTML is walked; plain content keeps its own markup). */
export const _htmlToMarkdown = (html) => nodeToMarkdown(_parse(html));

/** Plain text of a content: a line per block, item and heading. */
export const _htmlToPlainText = (html) => nodeToPlainText(_parse(html));

/** The content as sanitised markup: plain content rendered first, so its lines survive. */
function _safeBody(content) {
  const s = String(content ?? '');
  const box = document.createElement('div');
  box.append(safeFragment(_looksLikeHtml(s) ? s : renderMarkdown(s)));
  return box.innerHTML;
}

/** Offers `text` as a file download named `name`. */
function _download(text, type, name) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = create('a', { href: url, download: name, hidden: true });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), REVOKE_MS);
}

/** The printable copy in a new window (without the planner as its opener), printed shortly after. */
function _print(page) {
  const w = open('', '_blank');
  if (!w) {
    _safe('toast', 'Please allow popups for PDF export', 'err');
    return;
  }
  try {
    w.opener = null;
  } catch {}
  w.document.open();
  w.document.write(htmlDocument(page.title, _safeBody(page.content), { print: true }));
  w.document.close();
  setTimeout(() => {
    try {
      w.focus();
      w.print();
    } catch (e) {
      console.warn('[Notes] printing failed:', e);
    }
  }, PRINT_DELAY_MS);
}

/** The "Export Note" sheet for page `id` (or the open page). */
export function openNoteExportMenu(id) {
  flushIfPending();
  const page = findPage(id ?? S.activeNoteId);
  if (!page) {
    _safe('toast', 'Note not found', 'err');
    return;
  }
  _exportId = page.id;
  const close = () => call('closeModal', OVERLAY_ID);
  const options = EXPORT_FORMATS.map(({ fmt, label }) => create('button', {
    type: 'button', class: 'notes-export-opt', dataset: { fmt }, onclick: () => exportNote(fmt),
  }, [create('span', { class: `notes-export-badge fmt-${fmt}`, 'aria-hidden': 'true' }, BADGES[fmt]), create('span', { class: 'notes-export-label' }, label)]));
  const modal = create('div', { class: 'modal notes-export', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'notes-export-title' }, [
    create('h2', { class: 'notes-confirm-title serif', id: 'notes-export-title' }, 'Export Note'),
    create('div', { class: 'notes-export-opts' }, options),
    create('button', { type: 'button', class: 'modal-x', 'aria-label': 'Close', title: 'Close', onclick: close }, '×'),
  ]);
  _overlay(OVERLAY_ID, modal);
  call('genieOpen', OVERLAY_ID);
}

/**
 * Exports the sheet's page (or the open page) as `md`, `txt`, `html` or `pdf`.
 * @param {'md'|'txt'|'html'|'pdf'} fmt
 */
export function exportNote(fmt) {
  call('closeModal', OVERLAY_ID);
  flushIfPending();
  const page = findPage(_exportId ?? S.activeNoteId);
  _exportId = null;
  if (!page) {
    _safe('toast', 'Note not found', 'err');
    return;
  }
  const format = EXPORT_FORMATS.find((f) => f.fmt === fmt);
  if (!format) return;
  try {
    if (fmt === 'pdf') return _print(page);
    const text = fmt === 'md' ? markdownFile(page.title, _htmlToMarkdown(page.content))
      : fmt === 'txt' ? plainTextFile(page.title, _htmlToPlainText(page.content))
        : htmlDocument(page.title, _safeBody(page.content));
    const name = exportFileName(page.title, fmt);
    _download(text, format.type, name);
    _safe('toast', `Exported as ${name}`, 'success');
  } catch (e) {
    console.warn('[Notes] export failed:', e);
    _safe('toast', `Export failed: ${e?.message || e}`, 'err');
  }
}

// Page icons: twenty fixed line drawings, the grid that picks one, and the page's choice. The
// markup here is the code's own; no outside text reaches it.
import { $, byId, create } from '../core/dom.js';
import { save } from '../core/state.js';
import { findPage } from './notes-state.js';
import { closeNotesPopup, openNotesPopup, popupOpenFor } from './popup.js';

const I = (id, label, body) => Object.freeze({ id, label, body });

/** The page icons, in grid order; `doc` is the default. */
export const NOTE_ICONS = Object.freeze([
  I('doc', 'Document', '<path d="M4 2.5h5.5L12.5 5.5v7a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1v-9a1 1 0 0 1 1-1z"/><path d="M9.5 2.5v3h3M5.5 8.5h5M5.5 11h3.5"/>'),
  I('edit', 'Writing', '<path d="M10.6 2.9 13 5.3l-7.5 7.5-3 .6.6-3z"/><path d="M9.4 4.1l2.4 2.4"/>'),
  I('bulb', 'Idea', '<path d="M6.2 11.5h3.6M6.6 13.5h2.8"/><path d="M8 2.5a4 4 0 0 0-2.3 7.3c.3.2.5.6.5 1v.7h3.6v-.7c0-.4.2-.8.5-1A4 4 0 0 0 8 2.5z"/>'),
  I('people', 'People', '<circle cx="6" cy="5.5" r="2"/><path d="M2.5 13c0-2 1.6-3.5 3.5-3.5s3.5 1.5 3.5 3.5"/><circle cx="11" cy="6" r="1.6"/><path d="M10.6 9.6c1.6 0 2.9 1.3 2.9 3.1"/>'),
  I('cal', 'Calendar', '<rect x="2.5" y="3.5" width="11" height="10" rx="1.6"/><path d="M2.5 6.5h11M5.5 2v3M10.5 2v3M5 9h1M7.5 9h1M10 9h1M5 11.2h1M7.5 11.2h1"/>'),
  I('rocket', 'Launch', '<path d="M8 1.8c2 1.6 3 3.8 3 6.2v3H5V8c0-2.4 1-4.6 3-6.2z"/><circle cx="8" cy="6.5" r="1.1"/><path d="M5 9.5 3.2 11.5V13H5M11 9.5l1.8 2V13H11M7 13.6h2"/>'),
  I('book', 'Book', '<path d="M2.5 3.5h3.7A1.8 1.8 0 0 1 8 5.3v8.2a1.4 1.4 0 0 0-1.4-1.4H2.5zM13.5 3.5H9.8A1.8 1.8 0 0 0 8 5.3v8.2a1.4 1.4 0 0 1 1.4-1.4h4.1z"/>'),
  I('mark', 'Bookmark', '<path d="M4.5 2.5h7v11L8 10.8l-3.5 2.7z"/>'),
  I('target', 'Goal', '<circle cx="8" cy="8" r="5.5"/><circle cx="8" cy="8" r="3"/><circle cx="8" cy="8" r=".8"/>'),
  I('brain', 'Thinking', '<path d="M7.6 3.2a2 2 0 0 0-3.4 1.1A2.2 2.2 0 0 0 3 8a2.2 2.2 0 0 0 1.4 3.6 2 2 0 0 0 3.2 1.2zM8.4 3.2a2 2 0 0 1 3.4 1.1A2.2 2.2 0 0 1 13 8a2.2 2.2 0 0 1-1.4 3.6 2 2 0 0 1-3.2 1.2z"/><path d="M5.3 6.6c.8 0 1.4.5 1.6 1.2M10.7 6.6c-.8 0-1.4.5-1.6 1.2"/>'),
  I('chat', 'Chat', '<path d="M4.2 2.5h7.6a1.7 1.7 0 0 1 1.7 1.7v4.6a1.7 1.7 0 0 1-1.7 1.7H7.2L4.5 13v-2.5h-.3a1.7 1.7 0 0 1-1.7-1.7V4.2a1.7 1.7 0 0 1 1.7-1.7z"/>'),
  I('pin', 'Pin', '<path d="M6 2.5h4M6.6 2.5v4L4.5 9h7L9.4 6.5v-4M8 9v4.5"/>'),
  I('bolt', 'Energy', '<path d="M9 1.8 3.8 9h3.7l-.8 5.2L12.2 7H8.4z"/>'),
  I('star', 'Star', '<path d="m8 2.2 1.8 3.7 4 .6-2.9 2.8.7 4L8 11.4l-3.6 1.9.7-4-2.9-2.8 4-.6z"/>'),
  I('party', 'Celebration', '<path d="M3 13.2 5.6 5.8l4.6 4.6z"/><path d="M8.6 4.2c.6-.8.5-1.6 0-2.1M11 6.3c.9-.5 1.8-.3 2.3.3M10.6 2.6h.1M13.2 4.2h.1M12.6 9.2h.1"/>'),
  I('search', 'Research', '<circle cx="7" cy="7" r="4.4"/><path d="m10.3 10.3 3.2 3.2"/>'),
  I('tool', 'Tools', '<path d="M10.8 2.6a3.2 3.2 0 0 0-3.9 4.1L2.8 10.8a1.4 1.4 0 0 0 2 2l4.1-4.1a3.2 3.2 0 0 0 4.1-3.9l-2 2-1.8-.3-.3-1.8z"/>'),
  I('leaf', 'Nature', '<path d="M3 13c0-6 3.5-9.5 10-10 .2 6.5-3.5 10-9 10z"/><path d="m3 13 6-6"/>'),
  I('puzzle', 'Puzzle', '<path d="M3 4.5h2.6a1.5 1.5 0 1 1 2.8 0H11v2.6a1.5 1.5 0 1 1 0 2.8v3.1H3V9.9a1.5 1.5 0 1 0 0-2.8z"/>'),
  I('heart', 'Love', '<path d="M8 13.3S2.5 10 2.5 6.2A2.9 2.9 0 0 1 8 4.8a2.9 2.9 0 0 1 5.5 1.4C13.5 10 8 13.3 8 13.3z"/>'),
]);

const _iconById = new Map(NOTE_ICONS.map((i) => [i.id, i]));

/** The icon's markup; an unknown id gives the document icon. */
export function _getNoteIconSvg(iconId, size = 20) {
  const icon = _iconById.get(iconId) ?? _iconById.get('doc');
  const px = Math.max(8, Math.min(64, Math.round(Number(size)) || 20));
  return `<svg viewBox="0 0 16 16" width="${px}" height="${px}" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.35" stroke-linecap="round" stroke-linejoin="round">${icon.body}</svg>`;
}

/** Opens the icon grid under the page icon button (a second press closes it). */
export function toggleEmojiPicker(noteId) {
  const page = findPage(noteId);
  const btn = byId('note-icon-btn');
  if (!page || !btn) return;
  if (popupOpenFor(btn)) return closeNotesPopup();
  const cur = _iconById.has(page.emoji) ? page.emoji : 'doc';
  const cells = NOTE_ICONS.map((icon) => {
    const cell = create('button', {
      type: 'button', class: 'notes-icon-cell' + (icon.id === cur ? ' on' : ''), role: 'menuitemradio', 'aria-checked': String(icon.id === cur),
      title: icon.label, 'aria-label': icon.label, dataset: { icon: icon.id }, onclick: () => setNoteIcon(noteId, icon.id),
    });
    cell.innerHTML = _getNoteIconSvg(icon.id);
    return cell;
  });
  openNotesPopup(btn, cells, { cls: 'notes-icon-grid', label: 'Page icon' });
}

/** Sets a page's icon (a known id), saves without a new edit stamp, and shows it where drawn. */
export function setNoteIcon(noteId, iconId) {
  const page = findPage(noteId);
  closeNotesPopup();
  if (!page || !_iconById.has(iconId)) return;
  page.emoji = iconId;
  save();
  const btn = byId('note-icon-btn');
  if (btn && byId('note-editor')?.dataset.id === page.id) btn.innerHTML = _getNoteIconSvg(iconId);
  const row = $(`#notes-list .nl-row[data-id="${CSS.escape(page.id)}"] .nl-row-top`);
  if (row) {
    let ico = $('.nl-icon', row);
    if (!ico) {
      ico = create('span', { class: 'nl-icon', 'aria-hidden': 'true' });
      row.prepend(ico);
    }
    ico.innerHTML = _getNoteIconSvg(iconId, 13);
  }
}

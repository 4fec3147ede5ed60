// The notebook's dialogs: the confirmation card (deleting a page or a folder) and "New Folder".
// Each is an `.overlay` with one `.modal`, opened and closed through the frame's modal calls.
import { byId, create, delegate } from '../core/dom.js';
import { call } from '../core/global.js';
import { NOTE_COLORS } from './notes-logic.js';

const CONFIRM_ID = 'notes-confirm-overlay';
const FOLDER_ID = 'notes-folder-overlay';

/** The overlay `id` (made on first use) with `modal` as its only child. */
export function _overlay(id, modal) {
  let ov = byId(id);
  if (!ov) {
    ov = create('div', { id, class: 'overlay notes-overlay' });
    ov.addEventListener('click', (e) => {
      if (e.target === ov) call('overlayClick', e, id);
    });
    document.body.append(ov);
  }
  ov.replaceChildren(modal);
  return ov;
}

const _isOpen = (ov) => ov.classList.contains('open') && !ov.classList.contains('closing');

/**
 * Asks a yes/no question on a card. Enter confirms, Escape or the backdrop cancels; once the card
 * is closed, its keys do nothing any more.
 * @param {{ title: string, text: string, ok: string, onOk: () => void, source?: Element }} o
 */
export function confirmCard({ title, text, ok, onOk, source }) {
  let keyOff = null;
  const done = (yes) => {
    keyOff?.();
    call('closeModal', CONFIRM_ID);
    if (yes) onOk();
  };
  const modal = create('div', { class: 'modal notes-confirm', role: 'alertdialog', 'aria-modal': 'true', 'aria-labelledby': 'notes-confirm-title' }, [
    create('h2', { class: 'notes-confirm-title serif', id: 'notes-confirm-title' }, title),
    create('p', { class: 'notes-confirm-text' }, text),
    create('div', { class: 'notes-dlg-actions' }, [
      create('button', { type: 'button', class: 'notes-btn', onclick: () => done(false) }, 'Cancel'),
      create('button', { type: 'button', class: 'notes-btn notes-btn-danger', onclick: () => done(true) }, ok),
    ]),
  ]);
  const ov = _overlay(CONFIRM_ID, modal);
  const onKey = (e) => {
    if (!_isOpen(ov)) {
      keyOff?.();
      return;
    }
    if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      e.stopPropagation();
      done(true);
    }
  };
  document.addEventListener('keydown', onKey, true);
  keyOff = () => document.removeEventListener('keydown', onKey, true);
  call('genieOpen', CONFIRM_ID, source instanceof Element && source.isConnected ? source : undefined);
}

/**
 * "New Folder": a name (Enter confirms) and the eight folder colours with `offered` chosen.
 * `onCreate` gets the trimmed name and the colour; an empty name keeps the dialog open.
 * @param {{ offered: string, onCreate: (name: string, color: string) => void, source?: Element }} o
 */
export function newFolderDialog({ offered, onCreate, source }) {
  let color = offered;
  const name = create('input', { type: 'text', id: 'notes-folder-name', class: 'notes-input', placeholder: 'Folder name', autocomplete: 'off', maxlength: '200' });
  const swatches = create('div', { class: 'notes-swatches', role: 'radiogroup', 'aria-label': 'Color' },
    NOTE_COLORS.map((c) => {
      const b = create('button', { type: 'button', class: 'notes-swatch' + (c === color ? ' on' : ''), role: 'radio', 'aria-checked': String(c === color), 'aria-label': c, dataset: { color: c } });
      b.style.setProperty('--c', c);
      return b;
    }));
  const create_ = () => {
    const n = name.value.trim();
    if (!n) return;
    call('closeModal', FOLDER_ID);
    onCreate(n, color);
  };
  const modal = create('div', { class: 'modal notes-folder-dlg', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'notes-folder-title' }, [
    create('h2', { class: 'notes-confirm-title serif', id: 'notes-folder-title' }, 'New Folder'),
    create('label', { class: 'notes-label', for: 'notes-folder-name' }, 'Name'),
    name,
    create('span', { class: 'notes-label' }, 'Color'),
    swatches,
    create('div', { class: 'notes-dlg-actions' }, [
      create('button', { type: 'button', class: 'notes-btn', onclick: () => call('closeModal', FOLDER_ID) }, 'Cancel'),
      create('button', { type: 'button', class: 'notes-btn notes-btn-primary', onclick: create_ }, 'Create'),
    ]),
    create('button', { type: 'button', class: 'modal-x', 'aria-label': 'Close', title: 'Close', onclick: () => call('closeModal', FOLDER_ID) }, '×'),
  ]);
  name.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      create_();
    }
  });
  delegate(swatches, 'click', '.notes-swatch', (_e, b) => {
    color = b.dataset.color;
    for (const s of swatches.children) {
      s.classList.toggle('on', s === b);
      s.setAttribute('aria-checked', String(s === b));
    }
  });
  _overlay(FOLDER_ID, modal);
  call('genieOpen', FOLDER_ID, source instanceof Element && source.isConnected ? source : undefined);
}

// Fixed line icons of the notes screen (no outside text ever reaches this markup).
import { create } from '../core/dom.js';

const P = {
  folder: '<path d="M2.5 4.5a1 1 0 0 1 1-1h3l1.5 1.6h4.5a1 1 0 0 1 1 1v6.4a1 1 0 0 1-1 1h-9a1 1 0 0 1-1-1z"/>',
  folderOpen: '<path d="M2.5 12.5v-8a1 1 0 0 1 1-1h3l1.5 1.6h4a1 1 0 0 1 1 1V7"/><path d="M2.5 12.5 4.3 7.6a1 1 0 0 1 .9-.6h8.6a.6.6 0 0 1 .6.8l-1.7 4.7z"/>',
  pin: '<path d="M6 2.5h4M6.6 2.5v4L4.5 9h7L9.4 6.5v-4M8 9v4.5"/>',
  palette: '<path d="M8 2.5a5.5 5.5 0 1 0 0 11c.8 0 1.2-.5 1.2-1.1 0-.8-.6-1-.6-1.7 0-.6.5-1 1.1-1h1.4A2.4 2.4 0 0 0 13.5 7 5.3 5.3 0 0 0 8 2.5z"/><circle cx="5.3" cy="7.2" r=".7"/><circle cx="8" cy="5.2" r=".7"/><circle cx="10.7" cy="6.6" r=".7"/>',
  eye: '<path d="M1.8 8S4 3.8 8 3.8 14.2 8 14.2 8 12 12.2 8 12.2 1.8 8 1.8 8z"/><circle cx="8" cy="8" r="1.9"/>',
  edit: '<path d="M10.6 2.9 13 5.3l-7.5 7.5-3 .6.6-3z"/><path d="M9.4 4.1l2.4 2.4"/>',
  export: '<path d="M8 10V2.8M5.3 5.3 8 2.6l2.7 2.7"/><path d="M3.5 9.5v3a1 1 0 0 0 1 1h7a1 1 0 0 0 1-1v-3"/>',
  copy: '<rect x="5.5" y="5.5" width="8" height="8" rx="1.4"/><path d="M10.5 5.5v-2a1 1 0 0 0-1-1h-6a1 1 0 0 0-1 1v6a1 1 0 0 0 1 1h2"/>',
  trash: '<path d="M3 4.5h10M6.5 4.5V3a.8.8 0 0 1 .8-.8h1.4a.8.8 0 0 1 .8.8v1.5M4.3 4.5l.6 8.3a1 1 0 0 0 1 .9h4.2a1 1 0 0 0 1-.9l.6-8.3"/>',
  undo: '<path d="M5.5 6.5h5a3 3 0 0 1 0 6H7"/><path d="M7.5 4 5 6.5 7.5 9"/>',
  redo: '<path d="M10.5 6.5h-5a3 3 0 0 0 0 6H9"/><path d="M8.5 4 11 6.5 8.5 9"/>',
  sort: '<path d="M5 3v10M2.8 10.8 5 13l2.2-2.2M11 13V3M8.8 5.2 11 3l2.2 2.2"/>',
  plus: '<path d="M8 3.2v9.6M3.2 8h9.6"/>',
  template: '<rect x="2.8" y="2.8" width="10.4" height="10.4" rx="1.5"/><path d="M2.8 6.3h10.4M6.3 6.3v6.9"/>',
  highlight: '<path d="m9.8 3 3.2 3.2-5.6 5.6H4.2V8.6z"/><path d="M3 14h10"/>',
  bullets: '<circle cx="3.5" cy="4.5" r=".9"/><circle cx="3.5" cy="8" r=".9"/><circle cx="3.5" cy="11.5" r=".9"/><path d="M6.5 4.5h7M6.5 8h7M6.5 11.5h7"/>',
  checkbox: '<rect x="2.5" y="2.5" width="11" height="11" rx="2.2"/><path d="m5.2 8.2 1.9 1.9 3.8-4.2"/>',
  task: '<rect x="2.5" y="3.5" width="11" height="10" rx="1.6"/><path d="M2.5 6.5h11M5.5 2v3M10.5 2v3M8 8.3v3.4M6.3 10h3.4"/>',
  search: '<circle cx="7" cy="7" r="4.4"/><path d="m10.3 10.3 3.2 3.2"/>',
  caret: '<path d="m4.5 6.5 3.5 3.5 3.5-3.5"/>',
  sidebar: '<rect x="2.5" y="3" width="11" height="10" rx="1.6"/><path d="M6.2 3v10"/>',
  note: '<path d="M4 2.5h5.5L12.5 5.5v7a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1v-9a1 1 0 0 1 1-1z"/><path d="M9.5 2.5v3h3M5.5 8.5h5M5.5 11h3.5"/>',
};

/** The icon `name` as markup (an empty string for an unknown name). */
export function iconSvg(name, size = 15) {
  const body = P[name];
  if (!body) return '';
  return `<svg viewBox="0 0 16 16" width="${size}" height="${size}" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round">${body}</svg>`;
}

/** An icon button: `label` is its accessible name and tooltip. */
export function iconBtn(name, label, attrs = {}) {
  const b = create('button', { type: 'button', class: 'ne-icon-btn', title: label, 'aria-label': label, ...attrs });
  b.innerHTML = iconSvg(name);
  return b;
}

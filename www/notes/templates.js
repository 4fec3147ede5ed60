// Pages made from templates: the template list, its menu under the list header's button, and the
// new page. A template's dates are written when it is chosen, so a planner left open past
// midnight still dates a new journal today.
import { byId, create } from '../core/dom.js';
import { S } from '../core/state.js';
import { uid } from '../core/text.js';
import { makePage } from './notes-logic.js';
import { nowIso } from './notes-state.js';
import { flushIfPending } from './editor-save.js';
import { closeNotesPopup, openNotesPopup, popupOpenFor } from './popup.js';
import { addNewPage } from './notes-view.js';
import { _getNoteIconSvg } from './note-icons.js';

const _day = (now, opts) => now.toLocaleDateString(undefined, opts);
const _lines = (...lines) => lines.join('\n') + '\n';

/**
 * The templates in menu order. `content(now)` gives the plain content for a page made at `now`.
 * @type {ReadonlyArray<{ name: string, desc: string, title: string, icon: string, content: (now: Date) => string }>}
 */
export const NOTE_TEMPLATES = Object.freeze([
  Object.freeze({ name: 'Blank Note', desc: 'Start from scratch', title: '', icon: 'doc', content: () => '' }),
  Object.freeze({
    name: 'Meeting Notes', desc: 'Agenda, attendees, action items', title: 'Meeting Notes', icon: 'people',
    content: (now) => _lines('## Meeting: ', `**Date:** ${_day(now)}`, '**Attendees:** ', '', '---', '', '### Agenda', '- ', '',
      '### Discussion', '', '', '### Action Items', '- [ ] ', '- [ ] '),
  }),
  Object.freeze({
    name: 'Daily Journal', desc: 'Reflect on your day', title: 'Daily Journal', icon: 'book',
    content: (now) => _lines(`## ${_day(now, { weekday: 'long', month: 'long', day: 'numeric' })}`, '', '**Grateful for:**', '- ', '',
      '**Accomplished:**', '- ', '', "**Tomorrow's focus:**", '- '),
  }),
  Object.freeze({
    name: 'Project Brief', desc: 'Goals, timeline, deliverables', title: 'Project Brief', icon: 'rocket',
    content: () => _lines('## Project: ', '', '### Goal', '', '', '### Timeline', '- **Start:** ', '- **End:** ', '',
      '### Deliverables', '- [ ] ', '- [ ] ', '', '### Notes', ''),
  }),
  Object.freeze({
    name: 'Weekly Review', desc: 'Review wins and plan ahead', title: 'Weekly Review', icon: 'cal',
    content: (now) => _lines(`## Week of ${_day(now, { month: 'long', day: 'numeric' })}`, '', '### Wins', '- ', '',
      '### Challenges', '- ', '', '### Next Week Focus', '- [ ] ', '- [ ] '),
  }),
]);

/** The "New from template" menu (a second press of the button closes it). */
export function showTemplateMenu() {
  const btn = byId('notes-template-btn');
  if (!btn) return;
  if (popupOpenFor(btn)) return closeNotesPopup();
  const items = NOTE_TEMPLATES.map((t, i) => {
    const ico = create('span', { class: 'notes-tpl-ico', 'aria-hidden': 'true' });
    ico.innerHTML = _getNoteIconSvg(t.icon);
    return create('button', {
      type: 'button', role: 'menuitem', class: 'notes-tpl-item', dataset: { index: String(i) },
      onclick: () => {
        closeNotesPopup();
        createNoteFromTemplate(i);
      },
    }, [ico, create('span', { class: 'notes-tpl-text' }, [
      create('span', { class: 'notes-tpl-name' }, t.name),
      create('span', { class: 'notes-tpl-desc' }, t.desc),
    ])]);
  });
  openNotesPopup(btn, items, { cls: 'notes-pop-templates', label: 'New from template' });
}

/**
 * A new page from the template at `index`, filed in the active folder, put first and opened in
 * the edit view; the title takes the focus shortly after.
 * @param {number} index
 */
export function createNoteFromTemplate(index) {
  const tpl = NOTE_TEMPLATES[Number(index)];
  if (!tpl) return null;
  flushIfPending();
  const now = nowIso();
  return addNewPage({ ...makePage({ id: uid(), activeFolderId: S.activeFolderId, type: 'text', now }), title: tpl.title, content: tpl.content(new Date()) });
}

// Tasks made from a page: a selected phrase opens the task editor with the date and time its words
// name, and a checklist's unticked items become tasks on today's plan (through the task store).
import { byId } from '../core/dom.js';
import { has, safeCallFor } from '../core/global.js';
import { S, mk } from '../core/state.js';
import { CFG } from '../core/cfg.js';
import { writeTasks } from '../core/task-store.js';
import { fmtDate, parseDate } from '../core/time.js';
import { _looksLikeHtml } from './markdown.js';
import { contentText } from './notes-logic.js';
import { findPage } from './notes-state.js';
import { flushIfPending } from './editor-save.js';
import { _parseNaturalDate, _stripDateFromText } from './natural-date.js';
import { _parseNaturalTime, _stripTimeFromText } from './natural-time.js';

const _safe = safeCallFor('[Notes]');
const CHECKLIST_START = '09:00';
/** The rule of a task that does not repeat (a fresh record for each task). */
const _noRepeat = () => ({ type: 'none', days: [], end: null });

/** "3:30 PM" of an HH:MM time. */
function _clock(hhmm) {
  const [h, m] = hhmm.split(':').map(Number);
  return `${h % 12 || 12}:${String(m).padStart(2, '0')} ${h < 12 ? 'AM' : 'PM'}`;
}

/** "Add selection as task": the selected text, trimmed, becomes a task; the selection is cleared. */
export function addSelectedTextAsTask() {
  const sel = getSelection();
  const text = sel ? sel.toString().trim() : '';
  sel?.removeAllRanges();
  if (!text) {
    _safe('toast', 'Select some text to turn into a task', 'info');
    return;
  }
  addNoteSelAsTask(text);
}

/**
 * Opens the task editor on a new task made from `text`: the date and then the time its words name
 * are taken out of it, and what remains is the title. The open page becomes the task's note.
 * @param {string} text
 */
export function addNoteSelAsTask(text) {
  const phrase = String(text ?? '').trim();
  if (!phrase) return;
  if (!has('openTaskModal')) {
    _safe('toast', 'The task editor is not available', 'err');
    return;
  }
  let title = phrase;
  let date = null;
  let time = null;
  try {
    date = _parseNaturalDate(title);
    if (date) title = _stripDateFromText(title, date);
  } catch (e) {
    console.warn('[Notes] reading a date failed:', e);
    date = null;
  }
  try {
    time = _parseNaturalTime(title);
    if (time) title = _stripTimeFromText(title);
  } catch (e) {
    console.warn('[Notes] reading a time failed:', e);
    time = null;
  }
  const page = findPage(S.activeNoteId);
  _safe('openTaskModal', null, date ?? undefined, time ?? undefined);
  const input = byId('task-title');
  if (input) {
    input.value = title || phrase;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }
  if (page) _safe('selectNoteForTask', page.id);
  if (date || time) {
    const when = [
      date ? parseDate(date).toLocaleDateString(undefined, { weekday: 'short', month: 'short', day: 'numeric' }) : '',
      time ? _clock(time) : '',
    ].filter(Boolean).join(' · ');
    _safe('toast', when, 'info');
  }
}

const _clean = (s) => String(s ?? '').replace(/\u200B/g, '').trim();

/**
 * The unticked items of a content: lines beginning "- [ ] ", and, in editor HTML, the lines of
 * unticked checkbox elements (a checklist is HTML once it has been edited). Empty items are left out.
 * @param {string} content
 * @returns {string[]}
 */
export function uncheckedItems(content) {
  const s = String(content ?? '');
  const out = contentText(s).split('\n').filter((l) => l.startsWith('- [ ] ')).map((l) => _clean(l.slice(6)));
  if (_looksLikeHtml(s)) {
    const body = new DOMParser().parseFromString(s, 'text/html').body;
    for (const box of body.querySelectorAll('input')) {
      if (String(box.getAttribute('type')).toLowerCase() !== 'checkbox' || box.hasAttribute('checked')) continue;
      const line = box.closest('.note-chk, .notes-check-item') ?? box.parentElement;
      out.push(_clean(line?.textContent));
    }
  }
  return out.filter(Boolean);
}

/** "Send to planner": each unticked item of the page becomes a task today at 09:00. */
export function pushChecklistToPlanner(noteId) {
  const page = findPage(noteId);
  if (!page) return;
  flushIfPending();
  const items = uncheckedItems(page.content);
  if (!items.length) {
    _safe('toast', 'No unchecked items to add', 'info');
    return;
  }
  const today = fmtDate(new Date());
  const duration = Number(CFG.defaultDuration) || 30;
  writeTasks('create', () => {
    const made = items.map((title) => mk(title, '', today, CHECKLIST_START, duration, [], _noRepeat()));
    S.tasks.push(...made);
    return made;
  });
  _safe('toast', `${items.length} ${items.length === 1 ? 'item' : 'items'} added to Planner`, 'success');
}

// Choosing which Google calendars to import ("Choose Calendars"): the calendar list, the first
// choice, and a new import whenever the choice changes.
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { toast } from '../frame/toast.js';
import { CAL_SOURCES, pickerRows, readChoice } from './calendar-merge.js';
import { GCAL_LIST_URL, GCAL_TEXTS, gcalCalendars, gcalDefaultChoice } from './gcal-logic.js';
import { removeCalendarTasks } from './calendar-import.js';
import { gcalToken } from './gcal-token.js';
import { fetchGcalEvents, startGcalAuth } from './gcal.js';
import { checkedCalendarIds, showCalendarOptions } from './calendar-settings-view.js';

const LOG = '[GCal]';

/** The calendars the list answered last (this run), for redrawing an open picker. */
let _calendars = null;

export const cachedGcalCalendars = () => _calendars;

/** Loads the calendar list and shows the picker. */
export async function openGcalPicker() {
  const token = gcalToken();
  if (!token) {
    toast(GCAL_TEXTS.signInFirst, 'info');
    return;
  }
  try {
    const res = await fetch(GCAL_LIST_URL, { headers: { Authorization: `Bearer ${token}` } });
    if (res.status === 401 || res.status === 403) {
      toast(GCAL_TEXTS.permission, 'info');
      startGcalAuth();
      return;
    }
    if (!res.ok) {
      toast(`Could not load calendars (error ${res.status})`, 'err');
      return;
    }
    const calendars = gcalCalendars(await res.json());
    if (!calendars.length) {
      toast(GCAL_TEXTS.noCalendars, 'info');
      return;
    }
    renderGcalPicker(calendars);
  } catch (e) {
    console.warn(`${LOG} Could not load calendars:`, e?.message ?? e);
    toast(`Could not load calendars: ${e?.message || 'unknown'}`, 'err');
  }
}

/**
 * Shows the calendars with their ticks; the first time, every calendar but holidays, birthdays and
 * contacts is chosen and that choice stored.
 * @param {{ id: string, title: string, colour: string }[]} calendars
 */
export function renderGcalPicker(calendars) {
  _calendars = calendars;
  let choice = readChoice(store.get(KEY.gcalCalids));
  if (choice === null) {
    choice = gcalDefaultChoice(calendars);
    store.setJSON(KEY.gcalCalids, choice);
  }
  showCalendarOptions('gcal', pickerRows(calendars, choice));
}

/** A tick changed: the choice is stored, Google's imported tasks go, and the import runs anew. */
export async function onGcalPickerChange() {
  store.setJSON(KEY.gcalCalids, checkedCalendarIds('gcal'));
  removeCalendarTasks(CAL_SOURCES.gcal);
  await fetchGcalEvents(false, { interactive: true });
}

// Apple Calendar import on the desktop: the settings switch, the calendar picker and the import,
// through the shell's `list_apple_calendars` and `fetch_apple_calendar` (their text lines are read
// by applecal-logic.js).
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { toast } from '../frame/toast.js';
import { CAL_SOURCES, pickerRows, readChoice } from './calendar-merge.js';
import {
  APPLECAL_FETCH_ARGS, APPLECAL_TEXTS, appleDefaultChoice, appleItems, filterByChoice, parseAppleCalendars, parseAppleEvents,
} from './applecal-logic.js';
import { mergeCalendarItems, removeCalendarTasks } from './calendar-import.js';
import { _supportsAppleCal, platformKnown } from './calendar-shell.js';
import {
  checkedCalendarIds, closeCalendarOptions, setAppleSyncBusy, showCalendarOptions, updateAppleCalSettingsUI,
} from './calendar-settings-view.js';

const LOG = '[AppleCal]';
const PICKER_DELAY_MS = 400;
/** Longest shell error shown in a toast (the runner's error output can be long). */
const MAX_ERROR_CHARS = 200;

let _busy = false;

/** True while an Apple import runs. */
export const isAppleCalBusy = () => _busy;

/** An error's words: its message, or the text the shell rejected with; cut to a toast's length. */
function _errorText(e) {
  const text = String((typeof e === 'string' ? e : e?.message) || e || 'unknown error').trim();
  return text.length > MAX_ERROR_CHARS ? `${text.slice(0, MAX_ERROR_CHARS - 1)}…` : text;
}

const _choice = () => readChoice(store.get(KEY.applecalCalids));
const _invoke = (cmd, args) => globalThis.__KELTO__.invoke(cmd, args);

/**
 * The settings switch "Apple Calendar".
 * @param {boolean} enabled
 */
export async function toggleAppleCalSetting(enabled) {
  try {
    if (!enabled) {
      store.remove(KEY.applecalEnabled);
      _clearAppleCalEvents();
      closeCalendarOptions('applecal');
      updateAppleCalSettingsUI();
      toast(APPLECAL_TEXTS.disconnected, 'info');
      return;
    }
    await platformKnown();
    if (!_supportsAppleCal()) {
      toast(APPLECAL_TEXTS.notAvailable, 'info');
      const sw = /** @type {HTMLInputElement|null} */ (document.getElementById('cfg-applecal'));
      if (sw) sw.checked = false;
      return;
    }
    store.set(KEY.applecalEnabled, '1');
    updateAppleCalSettingsUI();
    if (_choice() === null) setTimeout(() => openAppleCalPicker(), PICKER_DELAY_MS);
    await fetchAppleCalEvents();
  } catch (e) {
    console.warn(`${LOG} ${_errorText(e)}`);
    toast(`${APPLECAL_TEXTS.syncFailed} ${_errorText(e)}`, 'err');
  }
}

/** Lists the calendars and shows the picker. */
export async function openAppleCalPicker() {
  try {
    const text = await _invoke('list_apple_calendars');
    const calendars = parseAppleCalendars(typeof text === 'string' ? text : '');
    if (!calendars.length) {
      toast(APPLECAL_TEXTS.noCalendars, 'info');
      return;
    }
    renderAppleCalPicker(calendars);
  } catch (e) {
    console.warn(`${LOG} Could not load calendars: ${_errorText(e)}`);
    toast(`${APPLECAL_TEXTS.loadFailed} ${_errorText(e)}`, 'err');
  }
}

/**
 * Shows the calendars with their ticks; the first time, every calendar but holidays, birthdays and
 * Siri suggestions is chosen and that choice stored.
 * @param {{ id: string, title: string, colour: string }[]} calendars
 */
export function renderAppleCalPicker(calendars) {
  let choice = _choice();
  if (choice === null) {
    choice = appleDefaultChoice(calendars);
    store.setJSON(KEY.applecalCalids, choice);
  }
  showCalendarOptions('applecal', pickerRows(calendars, choice));
}

/** A tick changed: the choice is stored, Apple's imported tasks go, and the import runs anew. */
export async function onAppleCalPickerChange() {
  store.setJSON(KEY.applecalCalids, checkedCalendarIds('applecal'));
  removeCalendarTasks(CAL_SOURCES.applecal);
  await fetchAppleCalEvents();
}

/** Reads the events of 7 days back to 30 ahead from the shell and merges them into the plan. */
export async function fetchAppleCalEvents() {
  await platformKnown();
  if (!_supportsAppleCal()) {
    console.info(`${LOG} Apple Calendar cannot be read here; nothing imported`);
    return;
  }
  _busy = true;
  setAppleSyncBusy(true);
  try {
    const text = await _invoke('fetch_apple_calendar', { ...APPLECAL_FETCH_ARGS });
    const events = filterByChoice(parseAppleEvents(typeof text === 'string' ? text : ''), _choice());
    _importAppleCalEvents(events);
  } catch (e) {
    console.warn(`${LOG} Sync failed: ${_errorText(e)}`);
    toast(`${APPLECAL_TEXTS.syncFailed} ${_errorText(e)}`, 'err');
  } finally {
    _busy = false;
    setAppleSyncBusy(false);
  }
}

/**
 * Merges Apple events into the plan (the calendar choice applied again); events whose start does
 * not read as a date are skipped.
 * @param {import('./applecal-logic.js').AppleEvent[]} events
 */
export function _importAppleCalEvents(events) {
  const items = appleItems(filterByChoice(Array.isArray(events) ? events : [], _choice()));
  return mergeCalendarItems(items, CAL_SOURCES.applecal, { prefix: APPLECAL_TEXTS.resultPrefix, upToDate: APPLECAL_TEXTS.upToDate });
}

/** Takes every Apple-imported task out of the plan; answers how many went. */
export function _clearAppleCalEvents() {
  return removeCalendarTasks(CAL_SOURCES.applecal);
}

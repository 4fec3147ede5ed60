// Where the calendar import runs: inside the desktop shell or not, whether the shell can read Apple
// Calendar (it says so in `platform_info`, asked once at start), and whether this build can connect
// Google Calendar.
import { deployConfig } from '../desktop/deploy.js';
import { gcalConsentSettings } from './gcal-logic.js';

const LOG = '[AppleCal]';

const _bridge = () => globalThis.__KELTO__;

/** @type {boolean} */
let _appleCal = false;
/** @type {Promise<boolean>|null} */
let _asked = null;

/** True inside the desktop shell (its bridge is present). */
export function _isDesktopShell() {
  return typeof _bridge()?.invoke === 'function';
}

/**
 * Asks the shell once whether it can read Apple Calendar; the answer (false outside the shell or
 * when the question fails) is kept for `_supportsAppleCal`.
 * @returns {Promise<boolean>}
 */
export function platformKnown() {
  if (_asked) return _asked;
  if (!_isDesktopShell()) {
    _asked = Promise.resolve(false);
    return _asked;
  }
  _asked = Promise.resolve()
    .then(() => _bridge().invoke('platform_info'))
    .then((info) => {
      _appleCal = info?.appleCalendar === true;
      return _appleCal;
    })
    .catch((e) => {
      console.warn(`${LOG} The shell did not say whether Apple Calendar can be read:`, e?.message ?? e);
      return false;
    });
  return _asked;
}

/** Whether Apple Calendar can be offered: inside the shell, and the shell said it can read it. */
export function _supportsAppleCal() {
  return _isDesktopShell() && _appleCal;
}

/**
 * What the desktop consent needs (client id, callback page, token exchange), or null when this
 * build lacks any of them.
 */
export function gcalDesktopSettings() {
  return gcalConsentSettings(deployConfig());
}

/**
 * Whether Google Calendar can be connected here: in a plain browser through the account's popup;
 * inside the shell only when the build carries the desktop consent's settings.
 */
export function gcalAvailable() {
  return !_isDesktopShell() || gcalDesktopSettings() !== null;
}

// "Start at login" in Settings → Behaviour (desktop shell only). The shell owns the login entry
// (where it lives and what it says); the page only asks whether it is on and turns it on or off.
// Like the light-mode switch, a change takes effect at once: "Save" and "Back" leave it alone.
import { byId } from '../core/dom.js';
import { toast } from '../frame/toast.js';

const LOG = '[Autostart]';
const SWITCH_ID = 'cfg-autostart';

const _bridge = () => globalThis.__KELTO__;

const _message = (e) => (typeof e === 'string' ? e : e?.message ?? String(e));

/** True inside the desktop shell, the only place a login start exists. */
export function hasAutostart() {
  return typeof _bridge()?.invoke === 'function';
}

/** Fills the switch from the shell once the settings panel shows it. */
export async function syncAutostartSwitch() {
  const input = /** @type {HTMLInputElement|null} */ (byId(SWITCH_ID));
  if (!input || !hasAutostart()) return;
  input.disabled = true;
  try {
    const state = await _bridge().invoke('autostart_get');
    input.checked = !!state?.enabled;
  } catch (e) {
    console.warn(LOG, 'Could not read the login entry:', e);
    toast(`Couldn't read the start-at-login setting: ${_message(e)}`, 'err');
  } finally {
    input.disabled = false;
  }
}

/**
 * The switch's change handler: writes or removes the login entry. On failure the switch goes
 * back and a toast names the cause.
 * @param {HTMLInputElement} input
 */
export async function toggleAutostart(input) {
  if (!input || !hasAutostart()) return;
  const wanted = !!input.checked;
  input.disabled = true;
  try {
    const state = await _bridge().invoke('autostart_set', { enabled: wanted });
    input.checked = !!state?.enabled;
    toast(wanted ? 'Kelto will start in the tray when you log in' : 'Kelto will no longer start at login', 'success');
  } catch (e) {
    console.warn(LOG, 'Could not change the login entry:', e);
    input.checked = !wanted;
    toast(`Couldn't ${wanted ? 'turn on' : 'turn off'} start at login: ${_message(e)}`, 'err');
  } finally {
    input.disabled = false;
  }
}

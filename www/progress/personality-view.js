// Messages in the chosen personality's voice, and the settings picker's handler.
import { CFG } from '../core/cfg.js';
import { call } from '../core/global.js';
import { PERSONALITIES, persContextMsg, persGeneralMsg, persName } from './personalities.js';

const _chosen = () => CFG.personality || 'pip';

/**
 * A message of the chosen personality for a context (allDone, sessionDone, autoSchedule,
 * reschedule, overreschedule: text; morning: { title, body }). Empty text for an unknown context.
 */
export function _persContext(context) {
  return persContextMsg(context, _chosen());
}

/** A general message of the chosen personality. */
export function getPersonalityMsg() {
  return persGeneralMsg(_chosen());
}

/** The chosen personality's display name. */
export function getPersonalityName() {
  return persName(_chosen());
}

/** Marks the button of `id` in every personality picker on screen and shows its description. */
function _markPickers(id) {
  const groups = new Set();
  for (const b of document.querySelectorAll('[data-personality]')) {
    const on = b.dataset.personality === id;
    b.classList.toggle('active', on);
    b.setAttribute('aria-selected', String(on));
    if (on && b.parentElement) groups.add([b.parentElement, b]);
  }
  for (const [seg, btn] of groups) call('setSegActive', seg, btn);
  const desc = document.getElementById('cfg-personality-desc');
  if (desc) desc.textContent = PERSONALITIES[id].desc;
}

/**
 * The settings picker's handler: chooses a personality, marks it, stores the settings at once
 * and lets the new voice say hello in a toast.
 * @param {string} id  pip, khaos, atlas, aura or blair
 */
export function setPersonality(id) {
  if (!Object.hasOwn(PERSONALITIES, id)) return;
  CFG.personality = id;
  _markPickers(id);
  try {
    call('saveCFG');
  } catch (e) {
    console.warn('[Settings] saving the personality failed:', e);
  }
  call('toast', `${PERSONALITIES[id].name}: "${persGeneralMsg(id)}"`, 'info');
}

// The five personalities that speak the planner's encouragement, their message pools, and the
// rule for picking a message. Pure: the chosen id is passed in.
import PIP from './pers-pip.js';
import KHAOS from './pers-khaos.js';
import ATLAS from './pers-atlas.js';
import AURA from './pers-aura.js';
import BLAIR from './pers-blair.js';

/**
 * @typedef {object} Personality
 * @property {string} id
 * @property {string} name      display name
 * @property {string} desc      one line shown under the picker
 * @property {string[]} msgs    general messages (reminders, nudges, the picker's sample)
 */

/** @typedef {{ title: string, body: string }} MorningMsg */

/**
 * @typedef {object} PersonalityPools
 * @property {string[]} general
 * @property {string[]} allDone
 * @property {string[]} sessionDone
 * @property {string[]} autoSchedule
 * @property {string[]} reschedule
 * @property {string[]} overreschedule
 * @property {MorningMsg[]} morning
 */

const POOLS = { pip: PIP, khaos: KHAOS, atlas: ATLAS, aura: AURA, blair: BLAIR };

const _p = (id, name, desc) => Object.freeze({ id, name, desc, msgs: POOLS[id].general });

/** @type {Readonly<Record<string, Personality>>} In the picker's order. */
export const PERSONALITIES = Object.freeze({
  pip: _p('pip', 'Pip', 'Your slightly bewildered digital sidekick'),
  khaos: _p('khaos', 'KHAOS', 'Zero chill, ten espressos, pure rage productivity'),
  atlas: _p('atlas', 'Atlas', 'Stoic, intentional, process-oriented coach'),
  aura: _p('aura', 'Aura', 'Soft, forgiving, focused on sustainable progress'),
  blair: _p('blair', 'Blair', 'Dry, unimpressed, keeps the receipts'),
});

/** The contexts with a pool of their own for every personality. */
export const CONTEXTS = ['allDone', 'sessionDone', 'autoSchedule', 'reschedule', 'overreschedule', 'morning'];

/** Context → personality id → messages (`morning` entries have a title and a body). */
export const PERS_CONTEXTS = Object.freeze(
  Object.fromEntries(
    CONTEXTS.map((c) => [c, Object.freeze(Object.fromEntries(Object.keys(POOLS).map((id) => [id, POOLS[id][c]])))]),
  ),
);

/** The id to speak with: the given one when it exists, else `pip`. */
export function persIdOf(id) {
  return typeof id === 'string' && Object.hasOwn(PERSONALITIES, id) ? id : 'pip';
}

/** One entry drawn uniformly at random; undefined for an empty list. */
export function pickFrom(list, rand = Math.random) {
  return list.length ? list[Math.floor(rand() * list.length)] : undefined;
}

/**
 * A message of personality `id` for `context`: the empty text for an unknown context,
 * `pip`'s list when the id has none there.
 * @returns {string|MorningMsg}
 */
export function persContextMsg(context, id, rand = Math.random) {
  if (typeof context !== 'string' || !Object.hasOwn(PERS_CONTEXTS, context)) return '';
  const pools = PERS_CONTEXTS[context];
  const list = (typeof id === 'string' && Object.hasOwn(pools, id) && pools[id]) || pools.pip;
  return pickFrom(list, rand) ?? '';
}

/** A general message of personality `id` (`pip`'s when unknown). */
export function persGeneralMsg(id, rand = Math.random) {
  return pickFrom(PERSONALITIES[persIdOf(id)].msgs, rand) ?? '';
}

/** The display name of personality `id` (`pip`'s when unknown). */
export function persName(id) {
  return PERSONALITIES[persIdOf(id)].name;
}

// The settings panel's Integrations section: one block per service, always in the same order,
// whichever service draws first.
import { byId } from '../core/dom.js';

const ORDER = ['gcal', 'applecal', 'notion', 'slack'];

/**
 * The block of one service inside `cfg-integrations` (made on first use), or null while the
 * settings panel has not been drawn.
 * @param {'gcal'|'applecal'|'notion'|'slack'} name
 */
export function integSlot(name) {
  const box = byId('cfg-integrations');
  if (!box) return null;
  const id = `cfg-integ-${name}`;
  let slot = byId(id);
  if (slot) return slot;
  slot = document.createElement('div');
  slot.id = id;
  slot.className = 'cfg-integ-slot';
  const after = ORDER.slice(ORDER.indexOf(name) + 1).map((n) => byId(`cfg-integ-${n}`)).find(Boolean);
  box.insertBefore(slot, after ?? null);
  return slot;
}

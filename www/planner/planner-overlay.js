// The planner's small dialogs (someday list, new seed, tag manager): each an `.overlay` holding one
// `.modal`, built once on first use and kept in the document; a click on the backdrop closes it.
import { byId, create } from '../core/dom.js';
import { call } from '../core/global.js';

/**
 * The overlay `id`, created on first call with the modal `build` returns.
 * @param {string} id
 * @param {string} cls  extra class of the overlay
 * @param {() => Element} build  the `.modal` element
 * @param {{ first?: boolean }} [opts]  first: placed before every other dialog of the page, so the
 *   page's Escape (which closes the first open overlay) closes it before one it is opened over
 */
export function plannerOverlay(id, cls, build, opts = {}) {
  let ov = byId(id);
  if (ov) return ov;
  ov = create('div', { id, class: `overlay ${cls}` }, [build()]);
  ov.addEventListener('click', (e) => {
    if (e.target === ov) call('overlayClick', e, id);
  });
  if (opts.first) document.body.prepend(ov);
  else document.body.append(ov);
  return ov;
}

/** True while the overlay `id` is open (and not closing). */
export function overlayOpen(id) {
  const ov = byId(id);
  return !!ov && ov.classList.contains('open') && !ov.classList.contains('closing');
}

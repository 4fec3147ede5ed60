// Segmented controls (a sliding highlight under the active button) and collapsible sections.
import { byId, create } from '../core/dom.js';
import { call } from '../core/global.js';

const SECTION_MS = 280;

/**
 * Places the sliding highlight of a segmented control under its `.active` button. The highlight
 * (class `slide-pill`) is created as the control's first child on first use; on first use or when
 * `instant` is set it jumps there without animation.
 * @param {Element|string} control  the control or its id
 * @param {boolean} [instant]
 */
export function updateSliderPill(control, instant = false) {
  const el = typeof control === 'string' ? byId(control) : control;
  if (!(el instanceof HTMLElement)) return;
  let pill = el.querySelector(':scope > .slide-pill');
  const first = !pill;
  if (first) {
    pill = create('span', { class: 'slide-pill', 'aria-hidden': 'true' });
    el.prepend(pill);
  }
  const btn = el.querySelector(':scope > .active');
  if (!btn || !btn.offsetWidth) {
    pill.classList.add('pill-off');
    return;
  }
  const wasOff = pill.classList.contains('pill-off');
  pill.classList.remove('pill-off');
  if (first || instant || wasOff) pill.style.transition = 'none';
  pill.style.width = `${btn.offsetWidth}px`;
  pill.style.height = `${btn.offsetHeight}px`;
  pill.style.transform = `translate(${btn.offsetLeft}px, ${btn.offsetTop}px)`;
  if (pill.style.transition === 'none') {
    void pill.offsetWidth;
    pill.style.transition = '';
  }
}

/** Marks `btn` (a child of a segmented control) active, its siblings not, and moves the highlight. */
export function setSegActive(control, btn, instant = false) {
  const el = typeof control === 'string' ? byId(control) : control;
  if (!el) return;
  for (const b of el.querySelectorAll(':scope > button')) {
    b.classList.toggle('active', b === btn);
    b.setAttribute('aria-selected', String(b === btn));
  }
  updateSliderPill(el, instant);
}

/**
 * Collapses or expands a sidebar or settings section. `head` is any element inside the section
 * (usually its header button); the section is its closest `.sb-section`/`.cfg-section`, the body
 * its `.sb-section-body`/`.cfg-section-body`, and the caret an element carrying `data-open` and
 * `data-closed` texts.
 * @param {Element|string} head
 */
export function toggleSbSection(head) {
  const h = typeof head === 'string' ? byId(head) : head;
  const sec = h?.closest?.('.sb-section, .cfg-section, [data-section]');
  const body = sec?.querySelector('.sb-section-body, .cfg-section-body, [data-section-body]');
  if (!sec || !body) return;
  const opening = sec.classList.contains('collapsed');
  const caret = sec.querySelector('[data-open][data-closed]');
  clearTimeout(body._sbTimer);
  const full = body.scrollHeight;
  body.style.overflow = 'hidden';
  body.style.transition = 'none';
  body.style.height = `${opening ? 0 : full}px`;
  void body.offsetHeight;
  body.style.transition = `height ${SECTION_MS}ms cubic-bezier(0.22, 1, 0.36, 1), opacity ${SECTION_MS}ms ease`;
  body.style.height = `${opening ? full : 0}px`;
  body.style.opacity = opening ? '1' : '0';
  sec.classList.toggle('collapsed', !opening);
  h.setAttribute?.('aria-expanded', String(opening));
  if (caret) caret.textContent = opening ? caret.dataset.open : caret.dataset.closed;
  call('playSound', opening ? 'open' : 'close');
  body._sbTimer = setTimeout(() => {
    body.style.transition = '';
    if (opening) {
      body.style.height = '';
      body.style.overflow = '';
      body.style.opacity = '';
    }
  }, SECTION_MS + 20);
}

// The small drawn signs of the streak, the grace card and the rating card. Drawn rather than
// typed as emoji, so they look the same on a system without an emoji font. Fixed markup only.
import { create } from '../core/dom.js';

const SVG = {
  flame: '<svg viewBox="0 0 20 20" aria-hidden="true"><path d="M10.2 1.6c.5 2.6-.6 4-1.9 5.5C7 8.6 5.6 10.2 5.6 12.6A4.5 4.5 0 0 0 10 17.4a4.7 4.7 0 0 0 4.6-4.7c0-2.1-1-3.6-1.9-4.6-.2 1.3-.8 2.1-1.6 2.5.4-3.2-.2-6.2-.9-8.9z" fill="currentColor"/><path d="M10 17.4c-1.6 0-2.7-1.1-2.7-2.6 0-1.3.9-2.2 1.8-3.1.3 1 .9 1.5 1.6 1.7-.1-1.1.2-2 .8-2.8.7 1 1.3 2 1.3 3.4 0 2-1.3 3.4-2.8 3.4z" fill="#fff" fill-opacity=".55"/></svg>',
  shield: '<svg viewBox="0 0 20 20" aria-hidden="true"><path d="M10 1.8 3.6 4.3v5c0 4 2.7 7.4 6.4 8.9 3.7-1.5 6.4-4.9 6.4-8.9v-5z" fill="currentColor" fill-opacity=".18" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"/><path d="m7.2 10 2 2 3.8-4" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/></svg>',
  star: '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="m12 2.6 2.9 5.9 6.5.9-4.7 4.6 1.1 6.5L12 17.4l-5.8 3.1 1.1-6.5-4.7-4.6 6.5-.9z" fill="currentColor" stroke="currentColor" stroke-width="1.2" stroke-linejoin="round"/></svg>',
};

/**
 * A drawn sign in a span of class `cls`.
 * @param {'flame'|'shield'|'star'} name
 * @param {string} cls
 * @param {Record<string, string>} [attrs]  more attributes of the span (e.g. role and aria-label)
 */
export function icon(name, cls, attrs = {}) {
  const el = create('span', { class: cls, 'aria-hidden': attrs['aria-label'] ? null : 'true', ...attrs });
  el.innerHTML = SVG[name];
  return el;
}

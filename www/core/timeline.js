// Timeline geometry shared by the day and week views and by dragging. H_START and H_END follow
// the settings (dayStart, dayEnd); H_PX is the zoom level in pixels per hour. The bindings are
// live: importers always read the current value, and the page's global names read and write the
// same variables (index.js links them).

/** Pixels per hour of the three zoom steps: compact, normal, expanded. */
export const ZOOM_LEVELS = Object.freeze([48, 64, 96]);

export let H_START = 6;
export let H_END = 23;
export let H_PX = 64;

export const getHStart = () => H_START;
export const getHEnd = () => H_END;
export const getHPx = () => H_PX;

export function setHStart(v) {
  H_START = Number(v);
}
export function setHEnd(v) {
  H_END = Number(v);
}
export function setHPx(v) {
  H_PX = Number(v);
}

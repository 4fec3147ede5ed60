// The week and month views' names on the page's global object: what `render`, the frame (the strip
// offset, the minute refresh) and markup handlers reach.
export { WSTRIP, renderWeek, buildWeekPanel, applyStripOffset, toggleTblockDone, quickAdd, _weekBusy } from './week-view.js';
export { renderMonth, openDayDetail, closeDayDetail } from './month-view.js';

// The someday list's, quick add's, the context menu's and the tags' names on the page's global
// object: what `render`, the key handler, the views and markup handlers call.
export {
  renderSomedayView, openSomedayList, openSomedayAddModal, saveSomedaySeed, promoteSomeday, archiveSomeday,
} from './someday.js';
export { openQuickAdd, closeQuickAdd, handleQuickAdd, parseNaturalTask, nextWeekday, commitQuickAdd } from './quick-add.js';
export { showCtx, closeCtx, ctxAct } from './ctx-menu.js';
export {
  openTagModal, renderTagMgmtList, addTag, updateTagName, updateTagColor, deleteTag, toggleTagCP, renderTagCPSwatches,
  pickTagColor, renderTagsSidebar,
} from './tags.js';

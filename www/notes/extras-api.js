// The names of the page extras (tags, icons, templates, links, export, tasks from a page) that
// the notes subsystem puts on the page.
export { NOTE_ICONS, _getNoteIconSvg, toggleEmojiPicker, setNoteIcon } from './note-icons.js';
export { _renderNoteTagsRow, toggleNoteTagPicker, toggleNoteTag, removeNoteTag } from './note-tags.js';
export { NOTE_TEMPLATES, showTemplateMenu, createNoteFromTemplate } from './templates.js';
export { openNoteByTitle, checkLinkTrigger, insertNoteLink } from './note-links.js';
export { openNoteExportMenu, exportNote, _htmlToMarkdown, _htmlToPlainText } from './export.js';
export { addSelectedTextAsTask, addNoteSelAsTask, pushChecklistToPlanner } from './note-to-task.js';
export { _parseNaturalDate, _stripDateFromText } from './natural-date.js';
export { _parseNaturalTime, _stripTimeFromText } from './natural-time.js';

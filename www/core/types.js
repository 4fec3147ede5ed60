// Record shapes of the planner, in one place. Types only: nothing here runs.

/**
 * Recurrence rule of a task.
 * @typedef {object} RecRule
 * @property {'none'|'daily'|'weekly'|'monthly'} type
 * @property {number[]} [days]  weekdays (0 = Sunday) of a weekly rule
 * @property {string|null} [end]  YYYY-MM-DD of the last occurrence, or none
 */

/**
 * One checklist item of a task.
 * @typedef {object} Subtask
 * @property {string} id
 * @property {string} text
 * @property {boolean} done
 */

/**
 * One task. Every field but `id` may be absent; readers take an absent field as its neutral
 * value (empty text, empty array, false, null). Dates are YYYY-MM-DD, times HH:MM (24-hour),
 * durations whole minutes, timestamps ISO 8601 UTC with milliseconds.
 * @typedef {object} Task
 * @property {string} id  unique, never reused
 * @property {string} [title]
 * @property {string} [desc]
 * @property {string|null} [date]  null while parked in the someday list
 * @property {string|null} [startTime]  null or empty: unscheduled on its date
 * @property {number} [duration]
 * @property {string[]} [tags]  tag ids; the first gives the task its colour
 * @property {boolean} [completed]  done (tasks without recurrence)
 * @property {string[]} [completedDates]  dates on which a recurring task was done
 * @property {RecRule} [rec]
 * @property {string[]} [skipDates]  occurrences skipped or moved away
 * @property {Subtask[]} [subtasks]
 * @property {string|null} [noteId]  linked note page
 * @property {'easy'|'medium'|'hard'|'dreaded'} [difficulty]
 * @property {boolean} [someday]
 * @property {number} [moveCount]  times carried to another day
 * @property {number|null} [actualMinutes]  time actually spent
 * @property {string} [createdAt]
 * @property {string} [updatedAt]  last change that counts for synchronisation
 * @property {boolean} [_deleted]  soft-deleted, pruned seven days after `updatedAt`
 * @property {true} [gcalSource]
 * @property {string} [gcalId]  "gcal_" + event id
 * @property {true} [appleCalSource]
 * @property {string} [appleCalId]  "applecal_" + event uid
 * @property {string} [notionId]  "notion_" + row id
 * @property {string} [notes]  text carried in from an import (read-only)
 */

/**
 * One tag.
 * @typedef {object} Tag
 * @property {string} id
 * @property {string} name
 * @property {string} color  #rrggbb
 * @property {string} [emoji]  shown before the name
 */

/**
 * One note page. Readers tolerate every optional field being absent.
 * @typedef {object} NotePage
 * @property {string} id
 * @property {string|null} [folderId]  null, empty text or absent: unfiled
 * @property {string} [title]  shown as "Untitled" when empty
 * @property {string} [content]  plain text with light markup, or editor HTML
 * @property {'text'|'checklist'|'freeform'} [type]
 * @property {string[]} [tags]  planner tag ids
 * @property {boolean} [pinned]
 * @property {string|null} [color]  one of the page colours, or none
 * @property {string} [emoji]  page icon id
 * @property {string} [createdAt]
 * @property {string} [updatedAt]
 * @property {string|null} [linkedTaskId]  task whose noteId points here
 * @property {string} [notionId]
 * @property {boolean} [notionSource]
 * @property {boolean} [_deleted]  soft-deleted: hidden everywhere, kept for synchronisation
 */

/**
 * One note folder (no nesting; folders keep their creation order).
 * @typedef {object} NoteFolder
 * @property {string} id
 * @property {string} name  trimmed, never empty
 * @property {string} color  one of the folder colours
 */

/**
 * The notebook.
 * @typedef {object} Notebook
 * @property {NoteFolder[]} folders
 * @property {NotePage[]} pages
 */

/**
 * The state document `kelt_v2`.
 * @typedef {object} StateDocument
 * @property {Task[]} tasks
 * @property {Tag[]} tags
 * @property {Notebook} notes
 */

/**
 * The streak record, stored as `kelt_streak`.
 * @typedef {object} StreakRecord
 * @property {string} lastDate  the last date credited, YYYY-MM-DD, or ''
 * @property {number} count  current streak length in days
 * @property {string[]} completedDays  dates credited, oldest first; the 14 most recent
 * @property {string[]} graceDates  dates protected by a grace day; the 30 most recent
 * @property {string} graceMonth  YYYY-MM of the month whose grace days `graceDaysUsed` counts, or ''
 * @property {number} graceDaysUsed  grace days used in `graceMonth`
 */

/**
 * Pomodoro timer state.
 * @typedef {object} PomoState
 * @property {'work'|'short'|'long'} mode
 * @property {{work: number, short: number, long: number}} durations  seconds
 * @property {number} left  seconds
 * @property {boolean} running
 * @property {*} interval  timer handle
 * @property {number} sessions
 */

/**
 * The application state `S`; only `tasks`, `tags` and `notes` are persisted.
 * @typedef {object} AppState
 * @property {'day'|'week'|'month'|'someday'} view
 * @property {Date} cur  the date shown (time of day irrelevant)
 * @property {Task[]} tasks
 * @property {Tag[]} tags
 * @property {string|null} editId
 * @property {string|null} editLinkedNote
 * @property {string[]} selTags
 * @property {string} selRecur
 * @property {number[]} selWds
 * @property {string|null} ctxId
 * @property {string|null} ctxDate
 * @property {PomoState} pomo
 * @property {'planner'|'notes'|'settings'} mode
 * @property {Notebook} notes
 * @property {string|null} activeNoteId
 * @property {string|null} activeFolderId
 * @property {boolean} _noteViewRead
 * @property {boolean} notesFocusMode
 * @property {boolean} notesSidebarOpen
 */

/**
 * The settings `CFG` (stored whole as `kelt_cfg`).
 * @typedef {object} Settings
 * @property {string} themeId
 * @property {string} fontId
 * @property {'day'|'week'|'month'} startView
 * @property {'12h'|'24h'} timeFormat
 * @property {number} dayStart  hour 0–12
 * @property {number} dayEnd  hour 13–24
 * @property {number} defaultDuration  minutes
 * @property {boolean} autoBreak
 * @property {number} longBreakEvery
 * @property {boolean} confetti
 * @property {boolean} sounds
 * @property {boolean} notifications
 * @property {boolean} taskReminders
 * @property {number} notifTaskLead  minutes 0–60
 * @property {boolean} notifMorning
 * @property {string} notifMorningTime  HH:MM
 * @property {boolean} notifMotivation
 * @property {string} ambient  ambient sound id or "none"
 * @property {{work: number, short: number, long: number}} pomo  minutes
 * @property {boolean} lightMode
 * @property {number} grainOpacity  0–100
 * @property {'classic'|'e1'|'e2'|'e3'|'e4'|'ghost'} cardStyle
 * @property {'pip'|'khaos'|'atlas'|'aura'|'blair'} personality
 * @property {number} workStart  hour 0–23
 * @property {number} workEnd  hour 1–24
 * @property {number[]} workDays  0 = Sunday
 */

export {};

// A realistic day for the day-view tests: Wednesday 4 March 2026, seen at 14:02.
// Overlapping blocks, two at the same start, recurring and imported tasks, done ones,
// unscheduled ones, every badge.

export const DAY = '2026-03-04';
export const CLOCK = '2026-03-04T14:02:00-05:00';

export const TAGS = [
  { id: 'tg-work', name: 'Work', color: '#2e4d7a' },
  { id: 'tg-personal', name: 'Personal', color: '#4d6b47' },
  { id: 'tg-health', name: 'Health', color: '#7a5c2a', emoji: '🏃' },
  { id: 'tg-urgent', name: 'Urgent', color: '#7a3232' },
  { id: 'tg-creative', name: 'Creative', color: '#2a6070' },
];

let _n = 0;
/** One task with sensible defaults. */
export function task(fields) {
  _n += 1;
  return {
    id: `t${_n}`,
    title: `Task ${_n}`,
    desc: '',
    date: DAY,
    startTime: null,
    duration: 30,
    tags: [],
    completed: false,
    actualMinutes: null,
    createdAt: '2026-03-01T09:00:00.000Z',
    updatedAt: '2026-03-01T09:00:00.000Z',
    ...fields,
  };
}

/** The full day (14 tasks). */
export function realisticDay() {
  _n = 0;
  return [
    task({ id: 'run', title: 'Morning run', startTime: '07:00', duration: 45, tags: ['tg-health'], date: '2026-03-01',
      rec: { type: 'daily', days: [], end: null }, completedDates: [DAY] }),
    task({ id: 'standup', title: 'Standup with design team', startTime: '09:00', duration: 15, tags: ['tg-work'],
      gcalSource: true, gcalId: 'gcal_abc', completed: true, actualMinutes: 20 }),
    task({ id: 'doc', title: 'Write Q2 planning doc', startTime: '09:30', duration: 90, tags: ['tg-work', 'tg-creative'],
      difficulty: 'hard', noteId: 'n1', desc: 'Outline goals, budget and hiring plan.\nShare with Maya by Friday.',
      subtasks: [{ id: 's1', text: 'Goals', done: true }, { id: 's2', text: 'Budget', done: false }, { id: 's3', text: 'Hiring', done: false }] }),
    task({ id: 'prs', title: 'Review pull requests', startTime: '10:00', duration: 30, tags: ['tg-urgent', 'tg-work'] }),
    task({ id: 'lunch', title: 'Lunch with Maya', startTime: '12:00', duration: 60, tags: ['tg-personal'],
      appleCalSource: true, appleCalId: 'applecal_x', completed: true }),
    task({ id: 'deep', title: 'Deep work: API migration', startTime: '13:00', duration: 120, tags: ['tg-creative'],
      difficulty: 'dreaded', moveCount: 3 }),
    task({ id: 'email', title: 'Quick email triage', startTime: '13:00', duration: 10, tags: ['tg-urgent'] }),
    task({ id: 'dentist', title: 'Dentist appointment', startTime: '15:30', duration: 45, tags: ['tg-health'], gcalSource: true }),
    task({ id: 'logo', title: 'Sketch logo ideas', startTime: '16:30', duration: 60, tags: ['tg-creative'], difficulty: 'medium' }),
    task({ id: 'guitar', title: 'Guitar practice', startTime: '18:00', duration: 30, tags: ['tg-personal'], date: '2026-02-23',
      rec: { type: 'weekly', days: [1, 3, 5], end: null } }),
    task({ id: 'read', title: 'Read 20 pages', startTime: '21:00', duration: undefined, tags: ['tg-personal'] }),
    task({ id: 'bank', title: 'Call the bank about the mortgage', duration: 15, tags: ['tg-personal'], moveCount: 5 }),
    task({ id: 'trip', title: 'Plan weekend trip', duration: 30, difficulty: 'easy', moveCount: 7 }),
    task({ id: 'plants', title: 'Water plants', duration: 10, tags: ['tg-personal'], completed: true }),
  ];
}

/**
 * Local storage for a page showing the day view.
 * @param {object[]} tasks
 * @param {object} [cfg]  settings fields over the day-view defaults
 */
export function storageFor(tasks, cfg = {}) {
  return {
    kelt_v2: JSON.stringify({ tasks, tags: TAGS, notes: { folders: [], pages: [] } }),
    kelt_cfg: JSON.stringify({ startView: 'day', ...cfg }),
    kelt_onboarded: '1',
  };
}

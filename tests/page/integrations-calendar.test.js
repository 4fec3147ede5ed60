// Calendar import rules: Google events and Apple lines become items on the right local day in a
// zone ten hours west and one fourteen hours east of UTC; earlier imports are updated in place by
// source id; choices, colours and the result line. Inputs are answers in the shape
// Google Calendar sends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zoneRunner } from './zones.js';
import {
  CAL_SOURCES, applyCalendarMerge, importResultText, planCalendarMerge, readChoice, safeColour, pickerRows,
} from '../../www/integrations/calendar-merge.js';
import {
  GCAL_SCOPE, gcalCalendarIds, gcalCalendars, gcalConsentSettings, gcalConsentUrl, gcalDefaultChoice, gcalEventToItem,
  gcalEventsUrl, gcalItems, gcalTokenOf, gcalWindow, pkceChallenge,
} from '../../www/integrations/gcal-logic.js';
import {
  appleDefaultChoice, appleItems, filterByChoice, parseAppleCalendars, parseAppleDate, parseAppleEvents,
} from '../../www/integrations/applecal-logic.js';
import { routeDeepLink } from '../../www/desktop/deeplink-logic.js';
import { apiSample } from '../fixtures/api/read.js';

const eachZone = zoneRunner(['Pacific/Honolulu', 'Pacific/Kiritimati']);
const sample = (name) => apiSample('google-calendar', name);
const fixedKey = () => 'rnd';

/** date, start, minutes and title of items, one text per item: easy to read in a table. */
const brief = (items) => items.map((i) => `${i.sourceId} ${i.date} ${i.startTime ?? '--:--'} ${i.duration} ${i.title}`);

// [zone → expected items] for each answer (or synthetic event list).
const GOOGLE = [
  ['timed events in Z and an all-day date', sample('eventsUtcAndAllDay').items, {
    'Pacific/Honolulu': [
      'gcal_7b2q1kelto0utcstart0a 2025-11-20 12:15 0 Quarterly review',
      'gcal_7b2q1kelto0utcstart0b 2025-11-20 12:03 17 Dentist',
      'gcal_7b2q1kelto0alldaydate 2025-11-20 --:-- 60 Moving day',
    ],
    'Pacific/Kiritimati': [
      'gcal_7b2q1kelto0utcstart0a 2025-11-21 12:15 0 Quarterly review',
      'gcal_7b2q1kelto0utcstart0b 2025-11-21 12:03 17 Dentist',
      'gcal_7b2q1kelto0alldaydate 2025-11-20 --:-- 60 Moving day',
    ],
  }],
  ['a +02:00 time lands on the local day of that moment', sample('eventsOffsetWithNextPage').items, {
    'Pacific/Honolulu': ['gcal_9off2kelto0prague0001 2025-04-05 22:30 60 Planning with the Prague team'],
    'Pacific/Kiritimati': ['gcal_9off2kelto0prague0001 2025-04-06 22:30 60 Planning with the Prague team'],
  }],
  ['a three-day all-day event keeps its date and counts 60 minutes', sample('eventsAllDayRecurring').items, {
    any: ['gcal__6kr3kelto0conference0abc 2025-05-12 --:-- 60 Design conference'],
  }],
  ['an event without a summary is "(No title)"', sample('eventsWithoutSummary').items, {
    any: ['gcal_no-summary-1 2025-06-02 --:-- 60 (No title)'],
  }],
  ['cancelled instances have no start and are skipped', sample('recurringWithCancelledInstances'), {
    any: ['gcal_weekly-run 2025-09-07 --:-- 60 Long run'],
  }],
  ['a local time without offset, no end (60), no start (skipped), a missing id', [
    ...['localTimeWithZone', 'utcWithoutEnd', 'taskItem', 'deletedTask'].map((k) => sample('oddEvents')[k]),
    { summary: 'No id', start: { date: '2026-03-04' } },
  ], {
    'Pacific/Honolulu': [
      'gcal_odd0localtime0berlin 2024-06-08 18:00 120 Choir',
      'gcal_odd0utc0noend 2024-06-07 15:02 60 Call back the bank',
      'gcal_rnd 2026-03-04 --:-- 60 No id',
    ],
    'Pacific/Kiritimati': [
      'gcal_odd0localtime0berlin 2024-06-08 18:00 120 Choir',
      'gcal_odd0utc0noend 2024-06-08 15:02 60 Call back the bank',
      'gcal_rnd 2026-03-04 --:-- 60 No id',
    ],
  }],
];

test('Google events become items on the local day and time of their start', () => {
  eachZone((tz) => {
    for (const [what, events, want] of GOOGLE) {
      assert.deepEqual(brief(gcalItems([events], fixedKey)), want[tz] ?? want.any, `${tz}: ${what}`);
    }
  });
});

test('a Google event at 23:30 local time stays on its day; five minutes stay five; a broken start is skipped', () => {
  eachZone((tz) => {
    const at = (h, m) => new Date(2026, 2, 4, h, m).toISOString();
    const late = gcalEventToItem({ id: 'late', summary: 'Late', start: { dateTime: at(23, 30) }, end: { dateTime: at(23, 35) } });
    assert.deepEqual([late.date, late.startTime, late.duration], ['2026-03-04', '23:30', 5], tz);
    assert.equal(gcalEventToItem({ id: 'x', start: { dateTime: 'not a time' } }), null, tz);
    assert.equal(gcalEventToItem({ id: 'y', start: { date: '2026-3-4' } }), null, tz);
  });
});

test('an HTML description is kept as its text', () => {
  const item = gcalEventToItem(sample('oddEvents').htmlDescription);
  assert.equal(item.notes, '<b>Bold</b>');
});

test('the window runs from local midnight 7 days back to local midnight 30 days ahead, in UTC', () => {
  eachZone((tz) => {
    const win = gcalWindow(new Date(2026, 2, 4, 12, 0));
    const want = tz === 'Pacific/Honolulu'
      ? { timeMin: '2026-02-25T10:00:00.000Z', timeMax: '2026-04-03T10:00:00.000Z' }
      : { timeMin: '2026-02-24T10:00:00.000Z', timeMax: '2026-04-02T10:00:00.000Z' };
    assert.deepEqual(win, want, tz);
  });
});

test('calendar ids are read from the choice (an empty or missing one reads primary) and encoded in the address', () => {
  for (const [choice, ids] of [[null, ['primary']], [[], ['primary']], [['a@x', 'b'], ['a@x', 'b']]]) {
    assert.deepEqual(gcalCalendarIds(choice), ids, JSON.stringify(choice));
  }
  const url = gcalEventsUrl('#contacts@group.v.calendar.google.com', { timeMin: '2026-02-25T10:00:00.000Z', timeMax: '2026-04-03T10:00:00.000Z' });
  assert.equal(url, 'https://www.googleapis.com/calendar/v3/calendars/%23contacts%40group.v.calendar.google.com/events' +
    '?timeMin=2026-02-25T10%3A00%3A00.000Z&timeMax=2026-04-03T10%3A00%3A00.000Z&singleEvents=true&orderBy=startTime&maxResults=200');
});

test('calendar lists: names, safe colours and the first choice without holidays, birthdays and contacts', () => {
  const cases = [
    ['calendarListWithSpecials', ['Contacts', 'Holidays in United States']],
    ['calendarListBirthdays', ['Birthdays', 'Holidays in United Kingdom']],
    ['calendarListOne', []],
  ];
  for (const [file, left] of cases) {
    const cals = gcalCalendars(sample(file));
    const body = sample(file).items;
    assert.equal(cals.length, body.length, file);
    assert.deepEqual(cals.map((c) => c.colour), body.map((c) => c.backgroundColor), `${file}: colours`);
    const chosen = new Set(gcalDefaultChoice(cals));
    assert.deepEqual(cals.filter((c) => !chosen.has(c.id)).map((c) => c.title), left, file);
  }
  const odd = gcalCalendars({ items: [
    { id: 'a', summary: '<b>x</b>', backgroundColor: 'red;background:url(https://t.test/x)' },
    { id: 'b', backgroundColor: '#AbC' },
    { id: 'c', backgroundColor: 'javascript:alert(1)' },
    { summary: 'no id' },
  ] });
  assert.deepEqual(odd, [
    { id: 'a', title: '<b>x</b>', colour: '#4285F4' },
    { id: 'b', title: 'Untitled', colour: '#AbC' },
    { id: 'c', title: 'Untitled', colour: '#4285F4' },
  ]);
  assert.deepEqual(pickerRows(odd, ['b']).map((r) => r.checked), [false, true, false]);
});

test('a stored choice is a list of ids; a missing or unreadable key means none was made yet', () => {
  const cases = [[null, null], ['', null], ['not json', null], ['{"a":1}', null], ['[]', []], ['["a",1,"b"]', ['a', 'b']]];
  for (const [raw, want] of cases) assert.deepEqual(readChoice(raw), want, String(raw));
});

test('colours for a style are plain #rgb or #rrggbb only', () => {
  const cases = [['#fff', '#fff'], [' #A1b2C3 ', '#A1b2C3'], ['#ffff', 'D'], ['red', 'D'], ['url(x)', 'D'], ['', 'D'],
    [undefined, 'D'], ['#fff;background:red', 'D'], ['65535, 0, 0', 'D']];
  for (const [text, want] of cases) assert.equal(safeColour(text, 'D'), want, String(text));
});

// ---- merge ------------------------------------------------------------------------------------

const item = (id, fields = {}) => ({ sourceId: `gcal_${id}`, title: id, date: '2026-03-04', startTime: '09:00', duration: 30, notes: '', ...fields });

function run(tasks, items) {
  let n = 0;
  const plan = planCalendarMerge(tasks, items, CAL_SOURCES.gcal, () => `t${++n}`);
  return applyCalendarMerge(tasks, plan);
}

test('new events become tasks with their source fields; an unchanged re-run changes nothing', () => {
  const tasks = [];
  assert.deepEqual(run(tasks, [item('a'), item('b', { startTime: null, duration: 60, notes: 'n' })]), { added: 2, updated: 0 });
  assert.deepEqual(tasks[1], {
    id: 't2', title: 'b', date: '2026-03-04', startTime: null, duration: 60, notes: 'n', tags: [], completed: false,
    gcalSource: true, gcalId: 'gcal_b',
  });
  const before = JSON.stringify(tasks);
  assert.deepEqual(run(tasks, [item('a'), item('b', { startTime: null, duration: 60, notes: 'n' })]), { added: 0, updated: 0 });
  assert.equal(JSON.stringify(tasks), before);
});

test('an earlier import is updated in place: the event\'s fields only, never completion, tags or subtasks', () => {
  const kept = { completed: true, tags: ['tg-work'], subtasks: [{ id: 's', text: 'x', done: true }], updatedAt: 'U' };
  const tasks = [{ id: 'k', gcalSource: true, gcalId: 'gcal_a', ...item('a'), ...kept }];
  delete tasks[0].sourceId;
  const moved = item('a', { title: 'A2', date: '2026-03-05', startTime: '10:00', duration: 45, notes: 'new' });
  assert.deepEqual(run(tasks, [moved]), { added: 0, updated: 1 });
  assert.equal(tasks.length, 1);
  assert.deepEqual(tasks[0], { id: 'k', gcalSource: true, gcalId: 'gcal_a', title: 'A2', date: '2026-03-05', startTime: '10:00',
    duration: 45, notes: 'new', ...kept });
});

test('a deleted import still matches but is never changed or counted; an event listed twice is taken once', () => {
  const tasks = [{ id: 'd', gcalSource: true, gcalId: 'gcal_a', title: 'old', _deleted: true }];
  assert.deepEqual(run(tasks, [item('a'), item('b'), item('b', { title: 'again' })]), { added: 1, updated: 0 });
  assert.deepEqual(tasks.map((t) => [t.id, t.title]), [['d', 'old'], ['t1', 'b']]);
});

test('the result line counts new and updated events', () => {
  const cases = [
    ['Calendar:', 2, 1, 'Calendar: 2 new, 1 updated events'],
    ['Calendar:', 1, 0, 'Calendar: 1 new event'],
    ['Calendar:', 0, 1, 'Calendar: 1 updated event'],
    ['Apple Calendar:', 0, 3, 'Apple Calendar: 3 updated events'],
  ];
  for (const [prefix, a, u, want] of cases) assert.equal(importResultText(prefix, a, u), want);
});

// ---- Apple lines -------------------------------------------------------------------------------

const EVT = (...f) => `EVT|${f.join('|')}`;
const APPLE_TEXT = [
  EVT('u1', 'Stand-up', '2026-03-04T09:00:00', '2026-03-04T09:05:00', 'false', 'c1', 'Work', 'short'),
  EVT('u2', 'Late call', '2026-03-04T23:30:00', '2026-03-05T00:15:00', 'false', 'c1', 'Work', ''),
  EVT('u3', 'Holiday', '2026-03-06T00:00:00', '2026-03-07T00:00:00', 'true', 'c2', 'Home', ''),
  EVT('u4', 'A | B', '2026-03-04T10:00:00', '2026-03-04T11:00:00', 'false', 'c1', 'Work', ''),
  EVT('u5', 'Notes', '2026-03-04T12:00:00', '2026-03-04T13:00:00', 'false', 'c2', 'Home', 'line one') + '\nline two\nEVT|not|an|event',
  EVT('', '', '2026-03-04T14:00:00', '', 'false', '', '', '') + '\r',
  'CAL|c1|Work|#fff',
  EVT('u6', 'No date', 'soon', '', 'false', 'c1', 'Work', ''),
  EVT('u7', 'Bad day', '2026-02-30T10:00:00', '', 'false', 'c1', 'Work', ''),
  '',
].join('\n');

test('Apple event lines: local days, all-day, 15 minutes at least, a | in a title and a second line of notes', () => {
  eachZone((tz) => {
    const events = parseAppleEvents(APPLE_TEXT);
    assert.equal(events.length, 9, `${tz}: only lines beginning with EVT| are read`);
    const items = appleItems(events, fixedKey);
    assert.deepEqual(brief(items), [
      'applecal_u1 2026-03-04 09:00 15 Stand-up',
      'applecal_u2 2026-03-04 23:30 45 Late call',
      'applecal_u3 2026-03-06 --:-- 60 Holiday',
      'applecal_u5 2026-03-04 12:00 60 Notes',
      'applecal_rnd 2026-03-04 14:00 60 (No title)',
    ], tz);
    assert.equal(items.find((i) => i.sourceId === 'applecal_u5').notes, 'line one');
  });
});

test('Apple dates are local date-times as the script writes them; anything else does not read', () => {
  const cases = [['2026-03-04T09:30:00', [2026, 2, 4, 9, 30]], ['2026-03-04T00:00:00', [2026, 2, 4, 0, 0]],
    ['2026-02-30T10:00:00', null], ['2026-13-01T10:00:00', null], ['Work', null], ['', null], ['2026-03-04T24:00:00', null]];
  eachZone((tz) => {
    for (const [text, want] of cases) {
      const d = parseAppleDate(text);
      assert.deepEqual(d && [d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(), d.getMinutes()], want, `${tz} ${text}`);
    }
  });
});

test('Apple calendar lines: a | in a name never reaches the colour; the first choice leaves out holidays, birthdays and Siri', () => {
  const cals = parseAppleCalendars([
    'CAL|c1|Work|#1badf8', 'CAL|c2|Home|Family|#fff', 'CAL|c3|x|url(javascript:alert(1))', 'CAL|c4||', 'CAL|c5|US Holidays|',
    'CAL|c6|Birthdays|#abc', 'CAL|c7|Siri Suggestions|', 'EVT|e|not a calendar', '',
  ].join('\n'));
  assert.deepEqual(cals.map((c) => [c.id, c.title, c.colour]), [
    ['c1', 'Work', '#1badf8'], ['c2', 'Home', '#4080D8'], ['c3', 'x', '#4080D8'], ['c4', 'Untitled', '#4080D8'],
    ['c5', 'US Holidays', '#4080D8'], ['c6', 'Birthdays', '#abc'], ['c7', 'Siri Suggestions', '#4080D8'],
  ]);
  assert.deepEqual(appleDefaultChoice(cals), ['c1', 'c2', 'c3', 'c4']);
});

test('a chosen set keeps its calendars and events without one; no choice or an empty one keeps all', () => {
  const events = parseAppleEvents(APPLE_TEXT);
  const cals = (list) => list.map((e) => e.calendarId);
  assert.deepEqual(cals(filterByChoice(events, ['c2'])), ['c2', 'c2', '', '']);
  assert.equal(filterByChoice(events, []).length, events.length);
  assert.equal(filterByChoice(events, null).length, events.length);
});

// ---- desktop consent -------------------------------------------------------------------------

test('the desktop consent needs a client id, the callback page and the token exchange', () => {
  const full = { google: { clientId: 'cid' }, site: { callbackPage: 'https://k.test/auth/callback.html' }, tokenExchange: { endpoint: 'https://k.test/x' } };
  assert.deepEqual(gcalConsentSettings(full), { clientId: 'cid', redirectUri: 'https://k.test/auth/callback.html', endpoint: 'https://k.test/x' });
  for (const cut of [{ google: { clientId: ' ' } }, { site: {} }, { tokenExchange: { endpoint: '' } }, { google: null }]) {
    assert.equal(gcalConsentSettings({ ...full, ...cut }), null, JSON.stringify(cut));
  }
  assert.equal(gcalConsentSettings({}), null);
});

test('the consent page asks for the read-only calendar scope every time, with state and an S256 challenge', async () => {
  // RFC 7636, appendix B.
  assert.equal(await pkceChallenge('dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk'), 'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM');
  const url = new URL(gcalConsentUrl({ clientId: 'cid', redirectUri: 'https://k.test/cb', state: 's1', challenge: 'ch' }));
  assert.equal(url.origin + url.pathname, 'https://accounts.google.com/o/oauth2/v2/auth');
  assert.deepEqual(Object.fromEntries(url.searchParams), {
    client_id: 'cid', redirect_uri: 'https://k.test/cb', response_type: 'code', scope: GCAL_SCOPE, prompt: 'consent', state: 's1',
    code_challenge: 'ch', code_challenge_method: 'S256',
  });
});

test('a token answer counts only with an access token and, when it names scopes, the calendar scope', () => {
  const cases = [
    [{ access_token: 'a' }, { token: 'a', granted: true }],
    [{ access_token: 'a', scope: `openid ${GCAL_SCOPE}` }, { token: 'a', granted: true }],
    [{ access_token: 'a', scope: 'openid email' }, { token: 'a', granted: false }],
    [{ error: 'invalid_grant' }, { token: null, granted: true }],
    [null, { token: null, granted: true }],
  ];
  for (const [data, want] of cases) assert.deepEqual(gcalTokenOf(data), want, JSON.stringify(data));
});

test('a link goes to the calendar consent only with its pending state', () => {
  const ctx = { browserAuthPending: false, notionState: 'N', slackState: 'S', gcalState: 'G' };
  const cases = [
    [{ code: 'c', state: 'G' }, ctx, { kind: 'gcal', code: 'c', state: 'G' }],
    [{ code: 'c', state: 'G' }, { ...ctx, gcalState: null }, { kind: 'no-match', code: 'c', state: 'G' }],
    [{ code: 'c' }, { ...ctx, gcalState: '' }, { kind: 'no-match', code: 'c', state: '' }],
    [{ customToken: 't', code: 'c', state: 'G' }, { ...ctx, browserAuthPending: true }, { kind: 'signin', token: 't' }],
  ];
  for (const [params, c, want] of cases) assert.deepEqual(routeDeepLink(params, c), want, JSON.stringify([params, c.gcalState]));
});

// Every local-storage key of the application, in one table. Each key begins with `kelt_`;
// signing out removes every key with that prefix. The three integration tokens are named here
// too, but they live in the credential store (tokens.js), never in local storage.

/** Prefix shared by every key of the application. */
export const KEY_PREFIX = 'kelt_';

export const KEY = Object.freeze({
  v2: 'kelt_v2',                          // state document: tasks, tags, notes
  v2Unreadable: 'kelt_v2_unreadable',     // copy of a state document that could not be read
  cfg: 'kelt_cfg',                        // settings document
  lastModified: 'kelt_last_modified',     // ms since the epoch of the last local edit
  keys: 'kelt_keys',                      // keyboard shortcut bindings
  streak: 'kelt_streak',
  ratings: 'kelt_ratings',
  recapToastDate: 'kelt_recap_toast_date',
  reschedLast: 'kelt_resched_last',
  forecastLast: 'kelt_forecast_last',
  onboarded: 'kelt_onboarded',
  obTipsDone: 'kelt_ob_tips_done',
  gcalToken: 'kelt_gcal_token',           // credential store
  gcalTokenTime: 'kelt_gcal_token_time',
  gcalEnabled: 'kelt_gcal_enabled',
  gcalCalids: 'kelt_gcal_calids',
  applecalEnabled: 'kelt_applecal_enabled',
  applecalCalids: 'kelt_applecal_calids',
  oauthStateGcal: 'kelt_oauth_state_gcal',  // the state value of the pending Google Calendar consent (desktop)
  notionToken: 'kelt_notion_token',       // credential store
  notionEnabled: 'kelt_notion_enabled',
  notionWorkspace: 'kelt_notion_workspace',
  notionSources: 'kelt_notion_sources',
  oauthStateNotion: 'kelt_oauth_state_notion',
  slackToken: 'kelt_slack_token',         // credential store
  slackEnabled: 'kelt_slack_enabled',
  slackTeam: 'kelt_slack_team',
  oauthStateSlack: 'kelt_oauth_state_slack',
});

/** The keys whose values live in the credential store. */
export const TOKEN_KEYS = Object.freeze([KEY.gcalToken, KEY.notionToken, KEY.slackToken]);

/** Prefix of the phone packaging's rating-prompt keys (nothing on the desktop reads them). */
export const RATE_KEY_PREFIX = 'kelt_rate_';

const _STORABLE_RE = /^kelt_[A-Za-z0-9_-]{1,120}$/;

/** A key the desktop's file store and the planner file keep: an application key of a safe
 *  character set (it becomes a file name), and not a token. */
export const isStorableKey = (key) => typeof key === 'string' && _STORABLE_RE.test(key) && !TOKEN_KEYS.includes(key);

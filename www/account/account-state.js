// The account module's state: the cloud app and its services, the signed-in user, the user id
// seen last in this run, the Google Calendar token in memory and how far the client has loaded.
// The page reaches each under its global name (`_fbApp`, `_fbAuth`, `_fbDb`, `_fbUser`,
// `_fbPrevUid`, `GCAL_TOKEN`).

/**
 * @typedef {object} AccountState
 * @property {any} app
 * @property {any} auth
 * @property {any} db
 * @property {{ uid: string, email: string|null, displayName: string|null, emailVerified?: boolean }|null} user
 * @property {string|null} prevUid
 * @property {string|null} gcalToken
 * @property {'idle'|'loading'|'loaded'|'failed'|'off'} sdk
 */

/** @type {AccountState} */
export const acct = {
  app: null,
  auth: null,
  db: null,
  user: null,
  prevUid: null,
  gcalToken: null,
  sdk: 'idle',
};

/** Global name → field of `acct`. */
export const ACCOUNT_GLOBALS = Object.freeze({
  _fbApp: 'app',
  _fbAuth: 'auth',
  _fbDb: 'db',
  _fbUser: 'user',
  _fbPrevUid: 'prevUid',
  GCAL_TOKEN: 'gcalToken',
});

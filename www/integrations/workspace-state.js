// In-memory state of the Notion and Slack import: the access tokens (`NOTION_TOKEN`, `SLACK_TOKEN`,
// loaded from the credential store when the page starts), the Slack workspace name (`SLACK_TEAM`),
// the Notion busy flag and the cache of Slack user names. The deployment values they need are read
// here too.
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { deployConfig } from '../desktop/deploy.js';
import { exchangeEndpoint } from './exchange.js';
import { getToken, setToken, deleteToken } from '../desktop/tokens.js';

export const ws = {
  /** @type {string|null} */ notionToken: null,
  /** @type {string|null} */ slackToken: null,
  /** @type {string} */ slackTeam: '',
  notionBusy: false,
  /** @type {Map<string, string>} Slack user id → shown name */
  slackNames: new Map(),
};

/** Global names of this state (read and written through `ws`). */
export const WORKSPACE_GLOBALS = Object.freeze({
  NOTION_TOKEN: 'notionToken',
  SLACK_TOKEN: 'slackToken',
  SLACK_TEAM: 'slackTeam',
});

let _loaded = null;

/**
 * Loads the tokens and the Slack workspace name once. Only a service that is switched on is asked
 * for: a locked credential store may prompt.
 */
export function loadWorkspaceTokens() {
  if (!_loaded) {
    _loaded = (async () => {
      ws.slackTeam = store.get(KEY.slackTeam) || '';
      const [notion, slack] = await Promise.all([
        store.get(KEY.notionEnabled) === '1' ? getToken(KEY.notionToken) : null,
        store.get(KEY.slackEnabled) === '1' ? getToken(KEY.slackToken) : null,
      ]);
      // A token kept meanwhile (a consent that finished first) wins over the stored one.
      if (notion && !ws.notionToken) ws.notionToken = notion;
      if (slack && !ws.slackToken) ws.slackToken = slack;
    })().catch((e) => console.warn('[Integrations] tokens could not be read:', e?.message ?? e));
  }
  return _loaded;
}

/** Keeps or (with null) drops a service's token, in memory and in the credential store. */
export async function keepToken(service, token) {
  const key = service === 'notion' ? KEY.notionToken : KEY.slackToken;
  const field = service === 'notion' ? 'notionToken' : 'slackToken';
  ws[field] = token || null;
  if (token) await setToken(key, token);
  else await deleteToken(key);
}

/**
 * A service's deployment values; `ready` when everything a consent needs is there.
 * @param {'notion'|'slack'} service
 */
export function serviceConfig(service) {
  const c = deployConfig()?.[service] || {};
  const text = (v) => (typeof v === 'string' ? v : '');
  const cfg = {
    clientId: text(c.clientId),
    redirectUri: text(c.redirectUri),
    apiBase: text(c.apiBase).replace(/\/+$/, ''),
  };
  return { ...cfg, ready: !!(cfg.clientId && cfg.redirectUri && cfg.apiBase && exchangeEndpoint()) };
}

/** Random base-36 text for a consent's state. */
export function randomState() {
  const words = new Uint32Array(4);
  globalThis.crypto.getRandomValues(words);
  return Array.from(words, (w) => w.toString(36)).join('');
}

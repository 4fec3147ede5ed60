// Slack as pure rules: message text as plain text and as display HTML, a message's task title and
// record, the channel list, user names, and the consent address. No DOM, no network.
import { esc } from '../core/text.js';

/** @typedef {import('../core/types.js').Task} Task */

export const SLACK_USER_SCOPES = Object.freeze([
  'channels:read', 'channels:history', 'groups:read', 'groups:history', 'im:read', 'im:history',
  'mpim:read', 'mpim:history', 'users:read',
]);
export const SLACK_TITLE_MAX = 80;
export const SLACK_DM_LOOKUPS = 20;
export const SLACK_SENDER_LOOKUPS = 15;

/** @typedef {Map<string, string> | Record<string, string>} NameCache */

const _name = (cache, id) => (cache instanceof Map ? cache.get(id) : cache?.[id]) || '';

// Slack's angle-bracket forms, read in one pass so a substituted name is never read again.
const ANGLE = /<([^<>]*)>/g;
const USER_FORM = /^@([A-Z0-9]+)(?:\|(.*))?$/s;
const CHANNEL_FORM = /^#([A-Z0-9]+)(?:\|(.*))?$/s;
const SPECIAL_FORM = /^!([a-z]+)(?:\^[^|]*)?(?:\|(.*))?$/s;
const LINK_WITH_LABEL = /^[^|]+\|(.*)$/s;
const BARE_LINK = /^[a-z][a-z0-9+.-]*:/i;
const BROADCASTS = new Set(['here', 'channel', 'everyone']);

/** Slack's three entities (`&amp;`, `&lt;`, `&gt;`) back to their characters. */
export function decodeSlackEntities(text) {
  return String(text ?? '').replace(/&(amp|lt|gt);/g, (_m, n) => ({ amp: '&', lt: '<', gt: '>' })[n]);
}

/** One angle-bracket form as plain text, or null when it is none of Slack's forms. */
function _angleText(inner, names) {
  let m = USER_FORM.exec(inner);
  if (m) return '@' + (_name(names, m[1]) || (m[2] || '').replace(/^@/, '') || m[1]);
  m = CHANNEL_FORM.exec(inner);
  if (m) return '#' + (m[2] || m[1]);
  m = SPECIAL_FORM.exec(inner);
  if (m) return BROADCASTS.has(m[1]) ? '@' + m[1] : m[2] || '@' + m[1];
  m = LINK_WITH_LABEL.exec(inner);
  if (m) return m[1];
  return BARE_LINK.test(inner) ? inner : null;
}

/**
 * A message's text as plain text: user mentions as "@" and the cached name (else their label, else
 * the id), channel mentions as "#" and the name, `<!here>` and its kin as "@here", labelled links
 * as their label, bare links as the address; then Slack's entities decoded.
 * @param {string} text
 * @param {NameCache} [names]
 */
export function slackPlainText(text, names) {
  const out = String(text ?? '').replace(ANGLE, (whole, inner) => _angleText(inner, names) ?? whole);
  return decodeSlackEntities(out);
}

/**
 * A run between two `delim` characters, as Slack reads them: the opening one at the start or after
 * a character that is not a letter, digit or delimiter, the closing one before the end or such a
 * character, no blank just inside either, no delimiter and no line break inside (so snake_case
 * names and addresses with underscores stay as they are).
 */
const RUNS = [
  [/(^|[^\p{L}\p{N}_*~])\*(?!\s)([^*\n]+?)(?<!\s)\*(?![\p{L}\p{N}_*~])/gu, 'strong'],
  [/(^|[^\p{L}\p{N}_*~])_(?!\s)([^_\n]+?)(?<!\s)_(?![\p{L}\p{N}_*~])/gu, 'em'],
  [/(^|[^\p{L}\p{N}_*~])~(?!\s)([^~\n]+?)(?<!\s)~(?![\p{L}\p{N}_*~])/gu, 's'],
];

/**
 * A message's text for display: the plain text escaped, then *bold*, _italic_ and ~struck~ runs.
 * Only strong, em and s elements are ever made.
 * @param {string} text
 * @param {NameCache} [names]
 */
export function formatSlackText(text, names) {
  let html = esc(slackPlainText(text, names));
  for (const [re, tag] of RUNS) html = html.replace(re, (_m, before, inner) => `${before}<${tag}>${inner}</${tag}>`);
  return html;
}

/** `text` cut to `max` characters (whole code points, so no emoji is split) plus "…" when longer. */
export function cutCodePoints(text, max) {
  const chars = Array.from(String(text ?? ''));
  return chars.length > max ? chars.slice(0, max).join('') + '…' : chars.join('');
}

/**
 * A message's task title: the raw text cut to 80 characters (plus "…"), then user mentions removed,
 * channel mentions as "#" and the name, any other text in angle brackets removed, Slack's entities
 * decoded, trimmed.
 */
export function slackTitle(text) {
  const cut = cutCodePoints(text, SLACK_TITLE_MAX).replace(ANGLE, (_m, inner) => {
    const channel = CHANNEL_FORM.exec(inner);
    return channel && channel[2] !== undefined ? '#' + channel[2] : '';
  });
  return decodeSlackEntities(cut).trim();
}

/**
 * The task made from a message (the caller gives it its id and stamps).
 * @param {{ text: string, channelName: string, senderName: string, names?: NameCache }} m
 * @param {string} today  local YYYY-MM-DD
 * @returns {Task}
 */
export function slackMessageTask({ text, channelName, senderName, names }, today) {
  return {
    id: '',
    title: slackTitle(text),
    date: today,
    startTime: null,
    duration: 25,
    completed: false,
    tags: [],
    notes: `From Slack #${channelName} — ${senderName}:\n\n${slackPlainText(text, names)}`,
  };
}

/** The messages a conversation shows: entries of type `message` with text and without a subtype. */
export const shownMessages = (messages) =>
  (Array.isArray(messages) ? messages : []).filter((m) => m && m.type === 'message' && typeof m.text === 'string' && m.text && !m.subtype);

/** The distinct senders of `messages` whose names are not cached, at most `max`, in order. */
export function unknownSenders(messages, names, max = SLACK_SENDER_LOOKUPS) {
  const out = [];
  for (const m of messages) {
    const id = typeof m?.user === 'string' ? m.user : '';
    if (id && !_name(names, id) && !out.includes(id)) out.push(id);
    if (out.length >= max) break;
  }
  return out;
}

/** A user's shown name from `users.info`: real name, else user name, else the id. */
export function slackUserName(user, id) {
  const pick = (v) => (typeof v === 'string' && v.trim() ? v : '');
  return pick(user?.real_name) || pick(user?.profile?.real_name) || pick(user?.name) || id;
}

/** A sender's shown name: the cached name, else the user id, else "Unknown". */
export const senderName = (message, names) => _name(names, message?.user) || (typeof message?.user === 'string' && message.user) || 'Unknown';

/** True for a one-to-one or group direct conversation. */
const _isDirect = (c) => !!(c?.is_im || c?.is_mpim);

/**
 * A conversation's shown name (plain text): a channel's name; a group conversation's purpose
 * ("Group DM" without one); a one-to-one conversation's user name once known, else the user id,
 * else "DM".
 */
export function conversationName(c, names) {
  if (c?.is_mpim) return (typeof c.purpose?.value === 'string' && c.purpose.value) || 'Group DM';
  if (c?.is_im) return _name(names, c.user) || (typeof c.user === 'string' && c.user) || 'DM';
  return typeof c?.name === 'string' ? c.name : '';
}

/**
 * The browser's lists: channels sorted by name (locale-aware), each with "🔒 " when private or "# ";
 * then the direct conversations in the order returned, each with "💬".
 * @returns {{ channels: {id: string, name: string, mark: string}[], direct: {id: string, name: string, mark: string, user: string|null}[] }}
 */
export function slackChannelList(conversations, names) {
  const list = (Array.isArray(conversations) ? conversations : []).filter((c) => c && typeof c.id === 'string' && c.id);
  const channels = list
    .filter((c) => !_isDirect(c))
    .map((c) => ({ id: c.id, name: conversationName(c, names), mark: c.is_private || c.is_group ? '🔒 ' : '# ' }))
    .sort((a, b) => a.name.localeCompare(b.name));
  const direct = list
    .filter(_isDirect)
    .map((c) => ({ id: c.id, name: conversationName(c, names), mark: '💬', user: c.is_im && typeof c.user === 'string' ? c.user : null }));
  return { channels, direct };
}

/** The one-to-one conversations' users whose names are not cached, at most `max`. */
export function unknownDmUsers(direct, names, max = SLACK_DM_LOOKUPS) {
  const out = [];
  for (const d of direct) {
    if (d.user && !_name(names, d.user) && !out.includes(d.user)) out.push(d.user);
    if (out.length >= max) break;
  }
  return out;
}

/** A message's time as short month and day and hour with two-digit minutes, in the user's locale. */
export function slackTime(ts, locale) {
  const d = new Date(Number.parseFloat(ts) * 1000);
  if (Number.isNaN(d.getTime())) return '';
  const day = d.toLocaleDateString(locale, { month: 'short', day: 'numeric' });
  const time = d.toLocaleTimeString(locale, { hour: 'numeric', minute: '2-digit' });
  return `${day} ${time}`;
}

/** The expired-access errors that drop the token. */
export const isSlackAuthGone = (error) => error === 'token_revoked' || error === 'invalid_auth';

/**
 * The consent address.
 * @param {{ apiBase: string, clientId: string, redirectUri: string, state: string }} o
 */
export function slackConsentUrl({ apiBase, clientId, redirectUri, state }) {
  return `${apiBase}/oauth/v2/authorize?client_id=${encodeURIComponent(clientId)}`
    + `&user_scope=${encodeURIComponent(SLACK_USER_SCOPES.join(','))}`
    + `&redirect_uri=${encodeURIComponent(redirectUri)}&state=${encodeURIComponent(state)}`;
}

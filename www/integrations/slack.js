// Slack: the consent and its callback, the settings rows, and the message browser in which one
// click turns a message into a task.
import { byId, create } from '../core/dom.js';
import { setSafeHtml } from '../core/safe-html.js';
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { addTask } from '../core/task-store.js';
import { uid } from '../core/text.js';
import { fmtDate } from '../core/time.js';
import { closeModal, genieOpen, overlayClick } from '../frame/modal.js';
import { toast } from '../frame/toast.js';
import { callbackParams, openConsent } from './consent.js';
import { exchangeCode, providerErrorCode } from './exchange.js';
import { integRequest, jsonBody } from './request.js';
import { integSlot } from './section.js';
import {
  formatSlackText, isSlackAuthGone, senderName, shownMessages, slackChannelList, slackConsentUrl, slackMessageTask,
  slackTime, slackUserName, unknownDmUsers, unknownSenders,
} from './slack-logic.js';
import { keepToken, loadWorkspaceTokens, randomState, serviceConfig, ws } from './workspace-state.js';
import { spinner, statusText } from './workspace-view.js';

const LOG = '[Slack]';
export const SLACK_OVERLAY_ID = 'slack-overlay';
const CHANNELS_TITLE = 'Slack — Channels';
const CONVERSATION_TYPES = 'public_channel,private_channel,mpim,im';

const _enabled = () => store.get(KEY.slackEnabled) === '1';

/** The messages on screen and the conversation they came from. */
let _shown = { channelName: '', messages: /** @type {any[]} */ ([]) };
/** Counts conversation loads, so an answer that arrives after the user moved on is dropped. */
let _loadNo = 0;

/** One Slack Web API call (GET with its query) with the held token; the answer's JSON or null. */
async function _slack(method, params) {
  const { apiBase } = serviceConfig('slack');
  if (!apiBase) throw new Error('Slack is not configured in this build');
  const res = await integRequest({
    method: 'GET',
    url: `${apiBase}/api/${method}?${new URLSearchParams(params)}`,
    headers: { Authorization: `Bearer ${ws.slackToken}` },
  });
  const data = jsonBody(res);
  if (!data?.ok) console.warn(`${LOG} ${method} answered ${res.status}: ${providerErrorCode(data) || 'unknown'}`);
  return data;
}

/** A user's name from `users.info` into the cache; false when the lookup failed. */
async function _lookUpUser(id) {
  try {
    const data = await _slack('users.info', { user: id });
    if (!data?.ok) return false;
    ws.slackNames.set(id, slackUserName(data.user, id));
    return true;
  } catch (e) {
    console.warn(`${LOG} a user lookup failed: ${e?.message ?? e}`);
    return false;
  }
}

// ---- consent ----------------------------------------------------------------------------------

/** Starts the Slack consent in the browser (or a popup outside the desktop shell). */
export async function slackSignIn() {
  const cfg = serviceConfig('slack');
  if (!cfg.ready) {
    toast('Slack integration not configured yet', 'info');
    return;
  }
  const state = randomState();
  store.set(KEY.oauthStateSlack, state);
  await openConsent({
    service: 'slack',
    url: slackConsentUrl({ ...cfg, state }),
    redirectUri: cfg.redirectUri,
    popup: { name: 'slack_auth', width: 600, height: 700 },
    finish: _handleSlackRedirect,
  });
}

function _authFailed(status, error) {
  console.warn(`${LOG} token exchange failed${status ? ` (HTTP ${status})` : ''}: ${error || 'unknown'}`);
  toast(`Slack auth failed: ${error || 'unknown'}`, 'err');
}

/**
 * Finishes the consent from the callback address carrying `code` and `state`.
 * @param {string} url
 */
export async function _handleSlackRedirect(url) {
  const { code, state } = callbackParams(url);
  if (!code || !state || state !== store.get(KEY.oauthStateSlack)) {
    toast('Slack auth failed — invalid response', 'err');
    return;
  }
  let data;
  try {
    data = await exchangeCode('slack', code, serviceConfig('slack').redirectUri);
  } catch (e) {
    if (e?.providerError) return _authFailed(e.status, e.providerError);
    console.warn(`${LOG} token exchange failed: ${e?.message ?? e}`);
    toast('Slack auth failed', 'err');
    return;
  }
  const token = data?.ok === true ? data.authed_user?.access_token : null;
  if (typeof token !== 'string' || !token) return _authFailed(0, providerErrorCode(data));
  await keepToken('slack', token);
  ws.slackTeam = typeof data.team?.name === 'string' ? data.team.name : '';
  store.set(KEY.slackTeam, ws.slackTeam);
  _drawRows();
  toast(`Slack connected: ${ws.slackTeam || 'Workspace'}`, 'success');
}

// ---- switch and rows --------------------------------------------------------------------------

/**
 * The "Slack" switch.
 * @param {boolean} enabled
 */
export async function toggleSlackSetting(enabled) {
  await loadWorkspaceTokens();
  if (enabled) {
    store.set(KEY.slackEnabled, '1');
    _drawRows();
    if (!ws.slackToken) await slackSignIn();
    return;
  }
  store.remove(KEY.slackEnabled);
  store.remove(KEY.slackTeam);
  await keepToken('slack', null);
  ws.slackTeam = '';
  ws.slackNames.clear();
  _drawRows();
  toast('Slack disconnected', 'info');
}

function _rows() {
  const slot = integSlot('slack');
  if (!slot) return null;
  if (slot.dataset.built) return slot;
  slot.dataset.built = '1';
  const input = create('input', { type: 'checkbox', role: 'switch', id: 'cfg-slack',
    onchange: (e) => { toggleSlackSetting(e.target.checked).catch((err) => console.warn(`${LOG} switch failed:`, err)); } });
  slot.append(
    create('div', { class: 'cfg-row integ-row' }, [
      create('div', { class: 'cfg-row-text' }, [
        create('label', { class: 'cfg-label', for: 'cfg-slack' }, ['Slack']),
        create('span', { class: 'cfg-sub' }, ['Turn a message into a task with one click.']),
      ]),
      create('div', { class: 'cfg-row-control' }, [
        create('label', { class: 'cfg-switch' }, [input, create('span', { class: 'cfg-switch-track', 'aria-hidden': 'true' })]),
      ]),
    ]),
    create('div', { class: 'cfg-row cfg-row-sub integ-status', id: 'cfg-slack-status', hidden: true }, [
      create('div', { class: 'cfg-row-text' }, [create('span', { class: 'integ-status-text', id: 'cfg-slack-status-text' })]),
      create('div', { class: 'cfg-row-control integ-actions', id: 'cfg-slack-actions' }, [
        create('button', { type: 'button', class: 'cfg-btn', id: 'cfg-slack-browse',
          onclick: (e) => { openSlackBrowser(e.currentTarget).catch(() => {}); } }, ['Browse Messages']),
      ]),
    ]),
  );
  return slot;
}

function _drawRows() {
  if (!_rows()) return;
  const on = _enabled();
  const connected = on && !!ws.slackToken;
  /** @type {HTMLInputElement} */ (byId('cfg-slack')).checked = on;
  byId('cfg-slack-status').hidden = !on;
  const text = byId('cfg-slack-status-text');
  text.textContent = statusText(connected, ws.slackTeam);
  text.classList.toggle('integ-connected', connected);
  byId('cfg-slack-actions').hidden = !connected;
}

/** The Slack rows of the settings panel. */
export async function updateSlackSettingsUI() {
  _drawRows();
  await loadWorkspaceTokens();
  _drawRows();
}

// ---- the browser ------------------------------------------------------------------------------

function _overlay() {
  byId(SLACK_OVERLAY_ID)?.remove();
  const ov = create('div', { class: 'overlay slack-overlay', id: SLACK_OVERLAY_ID, onclick: (e) => overlayClick(e, SLACK_OVERLAY_ID) }, [
    create('div', { class: 'modal slack-modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'slack-title' }, [
      create('button', { type: 'button', class: 'modal-x', 'aria-label': 'Close', onclick: () => closeModal(SLACK_OVERLAY_ID) }, ['×']),
      create('div', { class: 'slack-head', id: 'slack-head' }, [create('h2', { class: 'slack-title serif', id: 'slack-title' }, [CHANNELS_TITLE])]),
      create('div', { class: 'slack-body' }, [
        create('div', { class: 'slack-channels', id: 'slack-channels' }),
        create('div', { class: 'slack-messages', id: 'slack-messages', hidden: true }),
      ]),
    ]),
  ]);
  document.body.append(ov);
  return ov;
}

function _channelRow(item) {
  return create('button', { type: 'button', class: 'slack-ch', dataset: { id: item.id, ...(item.user ? { user: item.user } : {}) },
    onclick: () => { loadSlackChannel(item.id, item.name).catch(() => {}); } }, [
    create('span', { class: 'slack-ch-mark', 'aria-hidden': 'true' }, [item.mark]),
    create('span', { class: 'slack-ch-name' }, [item.name]),
  ]);
}

/** Names the one-to-one conversations whose users were not known yet (at most 20 lookups). */
async function _resolveDmNames(ov, direct) {
  const looked = [];
  for (const id of unknownDmUsers(direct, ws.slackNames)) {
    if (!ov.isConnected) return;
    if (await _lookUpUser(id)) looked.push(id);
  }
  for (const row of ov.querySelectorAll('.slack-ch[data-user]')) {
    const name = ws.slackNames.get(row.dataset.user);
    if (!name) continue;
    row.querySelector('.slack-ch-name').textContent = name;
    const item = direct.find((d) => d.id === row.dataset.id);
    if (item) item.name = name;
  }
}

/**
 * "Browse Messages": lists the channels and direct conversations in a dialog (one at a time).
 * @param {Element} [sourceEl]
 */
export async function openSlackBrowser(sourceEl) {
  await loadWorkspaceTokens();
  if (!ws.slackToken) {
    toast('Connect to Slack first', 'info');
    return;
  }
  let data;
  try {
    data = await _slack('conversations.list', { types: CONVERSATION_TYPES, exclude_archived: 'true', limit: '200' });
  } catch (e) {
    console.warn(`${LOG} the conversations could not be listed: ${e?.message ?? e}`);
    toast('Could not load Slack channels', 'err');
    return;
  }
  if (!data?.ok) {
    const error = providerErrorCode(data);
    if (isSlackAuthGone(error)) {
      await keepToken('slack', null);
      toast('Slack session expired — reconnect', 'err');
      _drawRows();
      return;
    }
    toast(`Could not load channels: ${error || 'unknown'}`, 'err');
    return;
  }
  const { channels, direct } = slackChannelList(data.channels, ws.slackNames);
  _loadNo++;
  const ov = _overlay();
  const list = byId('slack-channels');
  list.append(...channels.map(_channelRow));
  if (direct.length) list.append(create('div', { class: 'slack-dm-head' }, ['Direct Messages']), ...direct.map(_channelRow));
  if (!channels.length && !direct.length) list.append(create('p', { class: 'slack-note' }, ['No channels to show.']));
  genieOpen(SLACK_OVERLAY_ID, sourceEl instanceof Element ? sourceEl : undefined);
  await _resolveDmNames(ov, direct);
}

function _note(box, children) {
  box.replaceChildren(create('p', { class: 'slack-note' }, children));
}

function _messageRow(msg, index) {
  const text = create('div', { class: 'slack-msg-text' });
  setSafeHtml(text, formatSlackText(msg.text, ws.slackNames));
  return create('div', { class: 'slack-msg', role: 'button', tabindex: '0', dataset: { index: String(index) },
    onclick: () => slackMsgToTask(index),
    onkeydown: (e) => { if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); slackMsgToTask(index); } } }, [
    create('div', { class: 'slack-msg-head' }, [
      create('span', { class: 'slack-msg-user' }, [senderName(msg, ws.slackNames)]),
      create('span', { class: 'slack-msg-time' }, [slackTime(msg.ts)]),
    ]),
    text,
    create('div', { class: 'slack-msg-hint' }, ['Tap to create task →']),
  ]);
}

/**
 * Opens one conversation: its last messages, newest as Slack returns them.
 * @param {string} id
 * @param {string} name
 */
export async function loadSlackChannel(id, name) {
  const head = byId('slack-head');
  const list = byId('slack-channels');
  const box = byId('slack-messages');
  if (!head || !list || !box) return;
  const no = ++_loadNo;
  head.replaceChildren(
    create('button', { type: 'button', class: 'slack-back', 'aria-label': 'Back to channels', onclick: () => backToSlackChannels() }, ['←']),
    create('h2', { class: 'slack-title serif', id: 'slack-title' }, [`#${name}`]),
  );
  list.hidden = true;
  box.hidden = false;
  _note(box, [spinner(), 'Loading messages…']);
  _shown = { channelName: name, messages: [] };
  try {
    const data = await _slack('conversations.history', { channel: id, limit: '30' });
    if (no !== _loadNo) return;
    if (!data?.ok) {
      _note(box, [`Could not load messages: ${providerErrorCode(data) || 'unknown'}`]);
      return;
    }
    const messages = shownMessages(data.messages);
    if (!messages.length) {
      _note(box, ['No recent messages in this channel.']);
      return;
    }
    for (const user of unknownSenders(messages, ws.slackNames)) {
      await _lookUpUser(user);
      if (no !== _loadNo) return;
    }
    _shown = { channelName: name, messages };
    box.replaceChildren(...messages.map(_messageRow));
  } catch (e) {
    if (no !== _loadNo) return;
    console.warn(`${LOG} the messages could not be loaded: ${e?.message ?? e}`);
    _note(box, ['Failed to load messages.']);
  }
}

/** Back from a conversation to the channel list. */
export function backToSlackChannels() {
  _loadNo++;
  const head = byId('slack-head');
  if (!head) return;
  head.replaceChildren(create('h2', { class: 'slack-title serif', id: 'slack-title' }, [CHANNELS_TITLE]));
  const box = byId('slack-messages');
  box.hidden = true;
  box.replaceChildren();
  byId('slack-channels').hidden = false;
}

/**
 * Turns the shown message at `index` into a task for today; its row fades and says so.
 * @param {number} index
 */
export function slackMsgToTask(index) {
  const msg = _shown.messages[index];
  const row = byId('slack-messages')?.querySelector(`.slack-msg[data-index="${Number(index)}"]`);
  if (!msg || row?.classList.contains('slack-msg-done')) return;
  const task = slackMessageTask({
    text: msg.text,
    channelName: _shown.channelName,
    senderName: senderName(msg, ws.slackNames),
    names: ws.slackNames,
  }, fmtDate(new Date()));
  task.id = uid();
  addTask('slackNew', task);
  if (row) {
    row.classList.add('slack-msg-done');
    row.setAttribute('aria-disabled', 'true');
    row.tabIndex = -1;
    const hint = row.querySelector('.slack-msg-hint');
    hint.textContent = '✓ Task created';
    hint.classList.add('slack-msg-hint-done');
  }
  toast('Task created from Slack message', 'success');
}

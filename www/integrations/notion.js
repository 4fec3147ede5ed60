// Notion import: the consent and its callback, the settings rows, the source picker and the sync
// that brings chosen databases in as tasks and chosen pages in as notes.
import { byId, create } from '../core/dom.js';
import { safeCallFor } from '../core/global.js';
import { S, save } from '../core/state.js';
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { writeTasks } from '../core/task-store.js';
import { stampTask } from '../core/task-stamps.js';
import { uid } from '../core/text.js';
import { fmtDate } from '../core/time.js';
import { toast } from '../frame/toast.js';
import { notebook } from '../notes/notes-state.js';
import { callbackParams, openConsent } from './consent.js';
import { exchangeCode, providerErrorCode } from './exchange.js';
import {
  NOTION_PAGE_SIZE, NOTION_VERSION, blocksToHtml, findNotionPage, notionConsentUrl, notionNotePage, notionSyncSummary,
  notionTitle, parseNotionSources, planNotionRows, splitSearchResults, toggleSourceId,
} from './notion-logic.js';
import { integRequest, jsonBody } from './request.js';
import { integSlot } from './section.js';
import { keepToken, loadWorkspaceTokens, randomState, serviceConfig, ws } from './workspace-state.js';
import { busyLabel, statusText } from './workspace-view.js';

const LOG = '[Notion]';
const _safe = safeCallFor(LOG);
const PICKER_DELAY_MS = 500;
const HINT = "New pages or databases won't appear automatically. To share new content, open the page in Notion, tap ••• → Connections → add Kelto, then tap Sync Now here.";

const _enabled = () => store.get(KEY.notionEnabled) === '1';
const _ok = (res) => res.status >= 200 && res.status < 300;

/** One request to the Notion API with the held token. */
function _notion(method, path, body) {
  const { apiBase } = serviceConfig('notion');
  if (!apiBase) return Promise.reject(new Error('Notion is not configured in this build'));
  /** @type {Record<string, string>} */
  const headers = { Authorization: `Bearer ${ws.notionToken}`, 'Notion-Version': NOTION_VERSION };
  if (body) headers['Content-Type'] = 'application/json';
  return integRequest({ method, url: apiBase + path, headers, body: body ? JSON.stringify(body) : undefined });
}

/** Logs an answer that failed: its status and the provider's error code only. */
function _logFailure(what, res) {
  console.warn(`${LOG} ${what} answered ${res.status}${providerErrorCode(jsonBody(res)) ? ` (${providerErrorCode(jsonBody(res))})` : ''}`);
}

/** Expired access: the token goes (memory and store), the rows show the pending state. */
async function _dropToken() {
  await keepToken('notion', null);
  _drawRows();
}

// ---- consent ----------------------------------------------------------------------------------

/** Starts the Notion consent in the browser (or a popup outside the desktop shell). */
export async function notionSignIn() {
  const cfg = serviceConfig('notion');
  if (!cfg.ready) {
    toast('Notion integration not configured yet', 'info');
    return;
  }
  const state = randomState();
  store.set(KEY.oauthStateNotion, state);
  await openConsent({
    service: 'notion',
    url: notionConsentUrl({ ...cfg, state }),
    redirectUri: cfg.redirectUri,
    popup: { name: 'notion_auth', width: 500, height: 700 },
    finish: _handleNotionRedirect,
  });
}

function _authFailed(status, error) {
  console.warn(`${LOG} token exchange failed${status ? ` (HTTP ${status})` : ''}: ${error || 'unknown'}`);
  toast(`Notion auth failed: ${error || 'unknown'}`, 'err');
}

/**
 * Finishes the consent from the callback address carrying `code` and `state`.
 * @param {string} url
 */
export async function _handleNotionRedirect(url) {
  const { code, state } = callbackParams(url);
  if (!code) {
    toast('Notion auth failed — no code', 'err');
    return;
  }
  if (!state || state !== store.get(KEY.oauthStateNotion)) {
    console.warn(`${LOG} the callback's state does not match the pending consent`);
    toast('Notion auth failed', 'err');
    return;
  }
  let data;
  try {
    data = await exchangeCode('notion', code, serviceConfig('notion').redirectUri);
  } catch (e) {
    if (e?.providerError) return _authFailed(e.status, e.providerError);
    console.warn(`${LOG} token exchange failed: ${e?.message ?? e}`);
    toast('Notion auth failed', 'err');
    return;
  }
  if (typeof data?.access_token !== 'string' || !data.access_token) return _authFailed(0, providerErrorCode(data));
  await keepToken('notion', data.access_token);
  const workspace = typeof data.workspace_name === 'string' ? data.workspace_name : '';
  if (workspace) store.set(KEY.notionWorkspace, workspace);
  _drawRows();
  toast(`Notion connected: ${workspace || 'Workspace'}`, 'success');
  setTimeout(() => _safe('openNotionPicker'), PICKER_DELAY_MS);
}

// ---- switch and rows --------------------------------------------------------------------------

/**
 * The "Notion" switch.
 * @param {boolean} enabled
 */
export async function toggleNotionSetting(enabled) {
  await loadWorkspaceTokens();
  if (enabled) {
    store.set(KEY.notionEnabled, '1');
    _drawRows();
    if (!ws.notionToken) await notionSignIn();
    else await fetchNotionData();
    return;
  }
  store.remove(KEY.notionEnabled);
  store.remove(KEY.notionSources);
  await keepToken('notion', null);
  byId('cfg-notion-options')?.replaceChildren();
  _drawRows();
  toast('Notion disconnected', 'info');
}

/** The Notion block of the Integrations section, made once; null while the panel is not drawn. */
function _rows() {
  const slot = integSlot('notion');
  if (!slot) return null;
  if (slot.dataset.built) return slot;
  slot.dataset.built = '1';
  const input = create('input', { type: 'checkbox', role: 'switch', id: 'cfg-notion',
    onchange: (e) => { toggleNotionSetting(e.target.checked).catch((err) => console.warn(`${LOG} switch failed:`, err)); } });
  slot.append(
    create('div', { class: 'cfg-row integ-row' }, [
      create('div', { class: 'cfg-row-text' }, [
        create('label', { class: 'cfg-label', for: 'cfg-notion' }, ['Notion']),
        create('span', { class: 'cfg-sub' }, ['Databases become tasks, pages become notes.']),
      ]),
      create('div', { class: 'cfg-row-control' }, [
        create('label', { class: 'cfg-switch' }, [input, create('span', { class: 'cfg-switch-track', 'aria-hidden': 'true' })]),
      ]),
    ]),
    create('div', { class: 'cfg-row cfg-row-sub integ-status', id: 'cfg-notion-status', hidden: true }, [
      create('div', { class: 'cfg-row-text' }, [create('span', { class: 'integ-status-text', id: 'cfg-notion-status-text' })]),
      create('div', { class: 'cfg-row-control integ-actions', id: 'cfg-notion-actions' }, [
        create('button', { type: 'button', class: 'cfg-btn', onclick: () => { openNotionPicker().catch(() => {}); } }, ['Choose Sources']),
        create('button', { type: 'button', class: 'cfg-btn notion-sync-btn', onclick: () => { fetchNotionData({ fromUser: true }).catch(() => {}); } }, ['Sync Now']),
      ]),
    ]),
    create('p', { class: 'integ-hint', id: 'cfg-notion-hint', hidden: true }, [HINT]),
    create('div', { class: 'integ-options', id: 'cfg-notion-options' }),
  );
  return slot;
}

/** Redraws the rows from the stored keys and the held token (when the panel is drawn). */
function _drawRows() {
  const slot = _rows();
  if (!slot) return;
  const on = _enabled();
  const connected = on && !!ws.notionToken;
  const input = /** @type {HTMLInputElement} */ (byId('cfg-notion'));
  input.checked = on;
  byId('cfg-notion-status').hidden = !on;
  const text = byId('cfg-notion-status-text');
  text.textContent = statusText(connected, store.get(KEY.notionWorkspace));
  text.classList.toggle('integ-connected', connected);
  byId('cfg-notion-actions').hidden = !connected;
  byId('cfg-notion-hint').hidden = !connected;
  if (!on) byId('cfg-notion-options').replaceChildren();
  _showBusy(ws.notionBusy);
}

/** The Notion rows of the settings panel. */
export async function updateNotionSettingsUI() {
  _drawRows();
  await loadWorkspaceTokens();
  _drawRows();
}

/** Every "Sync Now" of Notion: disabled with a spinner and "Syncing…" while an import runs. */
function _showBusy(busy) {
  for (const btn of document.querySelectorAll('.notion-sync-btn')) {
    btn.disabled = busy;
    btn.replaceChildren(...busyLabel(busy, 'Sync Now'));
  }
}

// ---- source picker ----------------------------------------------------------------------------

/** "Choose Sources": lists the shared databases and pages to tick. */
export async function openNotionPicker() {
  await loadWorkspaceTokens();
  if (!ws.notionToken) {
    toast('Connect to Notion first', 'info');
    return;
  }
  let res;
  try {
    res = await _notion('POST', '/v1/search', { page_size: NOTION_PAGE_SIZE });
  } catch (e) {
    console.warn(`${LOG} search failed: ${e?.message ?? e}`);
    toast('Could not load Notion sources', 'err');
    return;
  }
  if (res.status === 401) {
    toast('Notion session expired — reconnect', 'err');
    await _dropToken();
    return;
  }
  if (!_ok(res)) {
    _logFailure('search', res);
    toast(`Could not load Notion sources (error ${res.status})`, 'err');
    return;
  }
  const results = jsonBody(res)?.results;
  if (!Array.isArray(results) || !results.length) {
    toast('No databases or pages found. Make sure you shared pages with the Kelto integration in Notion.', 'info');
    return;
  }
  if (!byId('cfg-notion-options')) {
    // The panel was closed meanwhile: open it, so the choice has somewhere to show.
    _safe('openSettings');
    _drawRows();
  }
  renderNotionPicker(results);
  byId('cfg-notion-options')?.scrollIntoView?.({ block: 'nearest', behavior: 'smooth' });
}

function _sourceRow(kind, item, chosen) {
  const box = create('input', { type: 'checkbox', class: 'integ-source-box', dataset: { kind, id: item.id },
    onchange: (e) => toggleNotionSource(kind, item.id, e.target.checked) });
  box.checked = chosen.includes(item.id);
  return create('label', { class: 'integ-source' }, [
    box,
    create('span', { class: `integ-square integ-square-${kind}`, 'aria-hidden': 'true' }),
    create('span', { class: 'integ-source-title' }, [item.title]),
  ]);
}

/**
 * Draws the picker into `cfg-notion-options`: databases under "Databases → Tasks", pages under
 * "Pages → Notes", each ticked when chosen; titles as plain text.
 * @param {any[]} results  the search's results
 */
export function renderNotionPicker(results) {
  const box = byId('cfg-notion-options');
  if (!box) return;
  const { databases, pages } = splitSearchResults(results);
  const sources = parseNotionSources(store.get(KEY.notionSources));
  const parts = [create('div', { class: 'integ-options-head' }, ['What to import from Notion'])];
  if (databases.length) {
    parts.push(create('div', { class: 'integ-options-sub' }, ['Databases → Tasks']), ...databases.map((d) => _sourceRow('tasks', d, sources.tasks)));
  }
  if (pages.length) {
    parts.push(create('div', { class: 'integ-options-sub' }, ['Pages → Notes']), ...pages.map((p) => _sourceRow('notes', p, sources.notes)));
  }
  if (!databases.length && !pages.length) parts.push(create('p', { class: 'integ-empty' }, ['No shared databases or pages found.']));
  box.replaceChildren(...parts);
}

/**
 * Ticks or unticks a source; the choice is stored at once and imported at the next sync.
 * @param {'tasks'|'notes'} kind
 * @param {string} id
 * @param {boolean} on
 */
export function toggleNotionSource(kind, id, on) {
  if (kind !== 'tasks' && kind !== 'notes') return;
  const next = toggleSourceId(parseNotionSources(store.get(KEY.notionSources)), kind, String(id), !!on);
  store.set(KEY.notionSources, JSON.stringify(next));
}

// ---- import -----------------------------------------------------------------------------------

/**
 * Reads the chosen databases (rows → tasks) and pages (→ notes), one request after another.
 * @returns {Promise<{ tasks: ReturnType<typeof planNotionRows>, added: any[], updated: any[], expired: boolean }>}
 */
async function _readSources(sources, today, nowIso) {
  const tasks = { added: [], updated: [] };
  const pages = { added: [], updated: [] };
  for (const dbId of sources.tasks) {
    let res;
    try {
      res = await _notion('POST', `/v1/databases/${encodeURIComponent(dbId)}/query`, { page_size: NOTION_PAGE_SIZE });
    } catch (e) {
      console.warn(`${LOG} a database was skipped: ${e?.message ?? e}`);
      continue;
    }
    if (res.status === 401) return { tasks, pages, expired: true };
    if (!_ok(res)) {
      _logFailure('a database query', res);
      continue;
    }
    const plan = planNotionRows(jsonBody(res)?.results, [...S.tasks, ...tasks.added], today);
    tasks.added.push(...plan.added);
    tasks.updated.push(...plan.updated);
  }
  for (const pageId of sources.notes) {
    let res;
    try {
      res = await _notion('GET', `/v1/pages/${encodeURIComponent(pageId)}`);
    } catch (e) {
      console.warn(`${LOG} a page was skipped: ${e?.message ?? e}`);
      continue;
    }
    if (res.status === 401) return { tasks, pages, expired: true };
    if (!_ok(res)) {
      _logFailure('a page', res);
      continue;
    }
    const title = notionTitle(jsonBody(res));
    let content = '';
    try {
      const blocks = await _notion('GET', `/v1/blocks/${encodeURIComponent(pageId)}/children?page_size=${NOTION_PAGE_SIZE}`);
      if (blocks.status === 401) return { tasks, pages, expired: true };
      if (_ok(blocks)) content = blocksToHtml(jsonBody(blocks)?.results);
      else _logFailure("a page's blocks", blocks);
    } catch (e) {
      console.warn(`${LOG} a page's blocks could not be read: ${e?.message ?? e}`);
    }
    const existing = findNotionPage(notebook().pages, pageId);
    if (existing) {
      if (existing.title !== title || existing.content !== content) pages.updated.push({ page: existing, title, content });
    } else if (!pages.added.some((p) => p.notionId === `notion_${pageId}`)) {
      pages.added.push({ ...notionNotePage({ pageId, title, content }, nowIso), id: uid() });
    }
  }
  return { tasks, pages, expired: false };
}

/** Puts what was read into the plan and the notebook (one undo step for the tasks) and saves. */
function _apply({ tasks, pages }, nowIso) {
  if (pages.added.length || pages.updated.length) {
    _safe('flushNoteSave');
    const book = notebook();
    book.pages.push(...pages.added);
    for (const u of pages.updated) Object.assign(u.page, { title: u.title, content: u.content, updatedAt: nowIso });
  }
  if (tasks.added.length || tasks.updated.length) {
    writeTasks('notionUpdate', () => {
      for (const t of tasks.added) {
        t.id = uid();
        S.tasks.push(t);
        stampTask('notionNew', t, nowIso);
      }
      for (const u of tasks.updated) {
        if (u.title !== undefined) u.task.title = u.title;
        if (u.date !== undefined) u.task.date = u.date;
        stampTask('notionUpdate', u.task, nowIso);
      }
    }, { render: false });
  } else if (pages.added.length || pages.updated.length) {
    save();
  }
  return {
    added: tasks.added.length + pages.added.length,
    updated: tasks.updated.length + pages.updated.length,
  };
}

/**
 * Imports the chosen sources ("Sync Now", the switch, and at start). Without a token it starts the
 * consent, but only when a person asked (`fromUser`) and the switch is on; a second call while one
 * runs does nothing.
 * @param {{ fromUser?: boolean }} [opts]
 */
export async function fetchNotionData({ fromUser = false } = {}) {
  await loadWorkspaceTokens();
  if (!ws.notionToken) {
    if (fromUser && _enabled()) await notionSignIn();
    return;
  }
  if (ws.notionBusy) return;
  ws.notionBusy = true;
  _showBusy(true);
  try {
    const nowIso = new Date().toISOString();
    const read = await _readSources(parseNotionSources(store.get(KEY.notionSources)), fmtDate(new Date()), nowIso);
    const { added, updated } = _apply(read, nowIso);
    if (added || updated) {
      _safe('render');
      if (S.mode === 'notes') _safe('renderNotes');
    }
    if (read.expired) {
      await keepToken('notion', null);
      toast('Notion session expired', 'err');
      _drawRows();
      return;
    }
    const summary = notionSyncSummary(added, updated);
    toast(summary ?? 'Notion is up to date', summary ? 'success' : 'info');
  } catch (e) {
    console.warn(`${LOG} sync failed: ${e?.message ?? e}`);
    toast('Notion sync failed', 'err');
  } finally {
    ws.notionBusy = false;
    _showBusy(false);
  }
}

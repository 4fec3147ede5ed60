// The account widget at the foot of the sidebar and the profile menu it opens.
import { byId, create } from '../core/dom.js';
import { call } from '../core/global.js';
import * as store from '../core/storage.js';
import { KEY } from '../core/storage-keys.js';
import { acct } from './account-state.js';
import { accountsOff } from './cloud.js';
import { menuPlacement, profileLabel } from './account-logic.js';

export const PROFILE_MENU_ID = 'profile-dropdown';
export const ACCOUNTS_OFF_LINE = 'Sync is off in this build — your planner stays on this device';

const SVG_NS = 'http://www.w3.org/2000/svg';

/** A small fixed icon (no outside text): the avatar or the chevron. */
function _icon(kind) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('class', `acct-icon acct-icon-${kind}`);
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('fill', 'none');
  path.setAttribute('stroke', 'currentColor');
  path.setAttribute('stroke-width', '1.6');
  path.setAttribute('stroke-linecap', 'round');
  path.setAttribute('d', kind === 'avatar'
    ? 'M8 8.2a2.6 2.6 0 1 0 0-5.2 2.6 2.6 0 0 0 0 5.2ZM3 13.6c.8-2.3 2.7-3.6 5-3.6s4.2 1.3 5 3.6'
    : 'M4.5 10 8 6.5l3.5 3.5');
  svg.append(path);
  return svg;
}

const _links = () => create('div', { class: 'sb-foot-links' }, [
  create('button', { type: 'button', class: 'sb-link-btn', onclick: (e) => call('openSettings', e.currentTarget) }, ['Settings']),
  create('button', { type: 'button', class: 'sb-link-btn', onclick: (e) => call('openHelp', 'guide', e.currentTarget) }, ['Help']),
]);

function _streakCount() {
  const n = Number(store.getJSON(KEY.streak, null)?.count);
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
}

/** Redraws the widget for the current user (or none, or accounts off). */
export function renderAuthWidget() {
  const box = byId('auth-widget');
  if (!box) return;
  closeProfileDropdown();
  const user = acct.user;
  box.classList.toggle('signed-in', Boolean(user));
  if (user) {
    const label = profileLabel(user);
    box.replaceChildren(create('div', { class: 'acct-pill-row' }, [
      create('button', {
        type: 'button', class: 'acct-pill', id: 'profile-pill', 'aria-haspopup': 'menu', 'aria-expanded': 'false',
        title: label, onclick: (e) => toggleProfileDropdown(e),
      }, [_icon('avatar'), create('span', { class: 'acct-pill-name' }, [label]), _icon('chevron')]),
      create('span', { class: 'auth-sync-dot', id: 'auth-sync-dot', title: 'Sync' }),
    ]));
    call('updateSyncDot');
    return;
  }
  const head = accountsOff()
    ? create('p', { class: 'acct-off-line', id: 'accounts-off-line' }, [ACCOUNTS_OFF_LINE])
    : create('button', { type: 'button', class: 'sb-signin-btn', id: 'auth-signin-btn', onclick: (e) => call('openAuth', 'signin', e.currentTarget) }, ['Sign in to sync across devices']);
  box.replaceChildren(head, _links());
}

function _menuItem(label, fn, extra = {}) {
  return create('button', {
    type: 'button', role: 'menuitem', class: 'acct-menu-item', ...extra,
    onclick: (e) => {
      closeProfileDropdown();
      fn(e);
    },
  }, [label]);
}

function _buildMenu() {
  const user = acct.user;
  const pill = byId('profile-pill');
  return create('div', { class: 'acct-menu', id: PROFILE_MENU_ID, role: 'menu' }, [
    create('div', { class: 'acct-menu-head' }, [
      create('div', { class: 'acct-menu-name' }, [profileLabel(user)]),
      create('div', { class: 'acct-menu-streak' }, [`${_streakCount()} day streak`]),
    ]),
    _menuItem('Recap', () => call('openRecap', pill)),
    _menuItem('Settings', () => call('openSettings', pill)),
    _menuItem('Help', () => call('openHelp', 'guide', pill)),
    _menuItem('Report / Request', () => call('openFeedbackModal', 'bug', pill)),
    create('div', { class: 'acct-menu-divider', role: 'separator' }),
    _menuItem('Sign Out', () => call('authSignOut'), { id: 'acct-signout' }),
  ]);
}

function _place(menu) {
  const sidebar = byId('sidebar')?.getBoundingClientRect();
  const pill = byId('profile-pill')?.getBoundingClientRect();
  if (!sidebar || !pill) return;
  menu.style.width = '';
  const pos = menuPlacement(sidebar, pill, 0);
  menu.style.width = `${pos.width}px`;
  const at = menuPlacement(sidebar, pill, menu.getBoundingClientRect().height);
  menu.style.left = `${at.left}px`;
  menu.style.top = `${at.top}px`;
  menu.classList.toggle('below', at.below);
}

function _outside(e) {
  const menu = byId(PROFILE_MENU_ID);
  if (!menu || menu.contains(e.target) || byId('profile-pill')?.contains(e.target)) return;
  closeProfileDropdown();
}

/** Opens or closes the profile menu under the pill. */
export function toggleProfileDropdown(e) {
  e?.stopPropagation?.();
  if (byId(PROFILE_MENU_ID)) {
    closeProfileDropdown();
    return;
  }
  if (!acct.user) return;
  const menu = _buildMenu();
  document.body.append(menu); // top level, so the sidebar's clipping cannot cut it
  _place(menu);
  byId('profile-pill')?.setAttribute('aria-expanded', 'true');
  document.addEventListener('mousedown', _outside, true);
}

/** Closes the profile menu. */
export function closeProfileDropdown() {
  byId(PROFILE_MENU_ID)?.remove();
  byId('profile-pill')?.setAttribute('aria-expanded', 'false');
  document.removeEventListener('mousedown', _outside, true);
}

// The question sign-out asks when changes have not reached the cloud.
import { byId, create } from '../core/dom.js';
import { genieOpen, closeModal } from '../frame/modal.js';

export const SIGNOUT_CONFIRM_ID = 'signout-confirm-overlay';
export const UNSYNCED_QUESTION = "Some changes haven't synced yet. Sign out and discard them?";

/** @type {((yes: boolean) => void) | null} */
let _answer = null;

function _settle(yes) {
  const done = _answer;
  _answer = null;
  closeModal(SIGNOUT_CONFIRM_ID);
  done?.(yes);
}

function _ensure() {
  let ov = byId(SIGNOUT_CONFIRM_ID);
  if (ov) return ov;
  ov = create('div', { class: 'overlay acct-confirm-overlay', id: SIGNOUT_CONFIRM_ID }, [
    create('div', { class: 'modal acct-confirm', role: 'alertdialog', 'aria-modal': 'true', 'aria-labelledby': 'signout-confirm-text' }, [
      create('p', { class: 'acct-confirm-text', id: 'signout-confirm-text' }, [UNSYNCED_QUESTION]),
      create('div', { class: 'acct-confirm-actions' }, [
        create('button', { type: 'button', class: 'acct-btn', id: 'signout-cancel', onclick: () => _settle(false) }, ['Cancel']),
        create('button', { type: 'button', class: 'acct-btn acct-btn-danger', id: 'signout-discard', onclick: () => _settle(true) }, ['Sign out']),
      ]),
    ]),
  ]);
  ov.addEventListener('click', (e) => { if (e.target === ov) _settle(false); });
  ov.addEventListener('keydown', (e) => { if (e.key === 'Escape') _settle(false); });
  document.body.append(ov);
  return ov;
}

/** Asks whether to sign out anyway; Cancel (or closing) keeps everything. */
export function askDiscardUnsynced() {
  _answer?.(false);
  const ov = _ensure();
  genieOpen(ov);
  return new Promise((resolve) => { _answer = resolve; });
}

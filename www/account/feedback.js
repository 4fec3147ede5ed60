// The "Report / Request" form: a bug report or a feature request, stored as one feedback document.
import { byId, create } from '../core/dom.js';
import { call } from '../core/global.js';
import { CFG } from '../core/cfg.js';
import { APP_VERSION } from '../core/state.js';
import { toast } from '../frame/toast.js';
import { genieOpen, closeModal, overlayClick } from '../frame/modal.js';
import { acct } from './account-state.js';
import * as cloudStore from './cloud-store.js';
import { FEEDBACK_BODY_MAX, FEEDBACK_SUBJECT_MAX, FEEDBACK_TEXTS, authLogText, feedbackDoc, feedbackProblem } from './account-logic.js';

export const FEEDBACK_OVERLAY_ID = 'feedback-overlay';

let _type = 'bug';
let _sending = false;

function _ensure() {
  let ov = byId(FEEDBACK_OVERLAY_ID);
  if (ov) return ov;
  const form = create('form', { class: 'fb-form', id: 'fb-form', onsubmit: (e) => { e.preventDefault(); submitFeedback(); } }, [
    create('span', { class: 'fb-badge', id: 'fb-badge' }),
    create('h2', { class: 'fb-title serif', id: 'fb-title' }),
    create('p', { class: 'fb-desc', id: 'fb-desc' }),
    create('div', { class: 'fb-type', role: 'radiogroup', 'aria-label': 'Kind' }, [
      create('button', { type: 'button', class: 'fb-type-btn', dataset: { type: 'bug' }, onclick: () => _setType('bug') }, ['Bug']),
      create('button', { type: 'button', class: 'fb-type-btn', dataset: { type: 'feature' }, onclick: () => _setType('feature') }, ['Feature']),
    ]),
    create('input', { class: 'auth-input', id: 'fb-subject', type: 'text', maxlength: FEEDBACK_SUBJECT_MAX, 'aria-label': 'Subject' }),
    create('textarea', { class: 'auth-input fb-body', id: 'fb-body', rows: 5, maxlength: FEEDBACK_BODY_MAX, 'aria-label': 'Details' }),
    create('div', { class: 'auth-err', id: 'fb-err', role: 'alert', 'aria-live': 'polite' }),
    create('div', { class: 'fb-foot' }, [
      create('span', { class: 'fb-who', id: 'fb-who' }),
      create('button', { type: 'submit', class: 'acct-btn acct-btn-primary', id: 'fb-send' }, ['Send']),
    ]),
  ]);
  const thanks = create('div', { class: 'fb-thanks', id: 'fb-thanks', hidden: true }, [
    create('div', { class: 'fb-thanks-mark', 'aria-hidden': 'true' }, ['✓']),
    create('h2', { class: 'fb-title serif' }, ['Got it — thank you!']),
    create('p', { class: 'fb-desc' }, ['Your note landed in our inbox. We read everything.']),
    create('button', { type: 'button', class: 'acct-btn', onclick: () => closeFeedbackModal() }, ['Close']),
  ]);
  ov = create('div', { class: 'overlay fb-overlay', id: FEEDBACK_OVERLAY_ID, onclick: (e) => overlayClick(e, FEEDBACK_OVERLAY_ID) }, [
    create('div', { class: 'modal fb-modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'fb-title' }, [
      create('button', { type: 'button', class: 'acct-close', 'aria-label': 'Close', onclick: () => closeFeedbackModal() }, ['×']),
      form,
      thanks,
    ]),
  ]);
  document.body.append(ov);
  return ov;
}

function _setType(type) {
  _type = type === 'feature' ? 'feature' : 'bug';
  const t = FEEDBACK_TEXTS[_type];
  byId('fb-title').textContent = t.title;
  byId('fb-desc').textContent = t.desc;
  byId('fb-badge').textContent = t.badge;
  byId('fb-subject').placeholder = t.subject;
  byId('fb-body').placeholder = t.details;
  for (const b of byId(FEEDBACK_OVERLAY_ID).querySelectorAll('.fb-type-btn')) b.classList.toggle('active', b.dataset.type === _type);
}

function _err(text) {
  byId('fb-err').textContent = text;
}

/** Opens the form, reset, on the type asked for ("bug" unless "feature"). */
export function openFeedbackModal(type = 'bug', sourceEl) {
  if (!acct.user) {
    toast('Sign in to send feedback', 'warning');
    return;
  }
  const ov = _ensure();
  byId('fb-form').hidden = false;
  byId('fb-thanks').hidden = true;
  byId('fb-subject').value = '';
  byId('fb-body').value = '';
  const send = byId('fb-send');
  send.disabled = false;
  send.textContent = 'Send';
  _err('');
  byId('fb-who').textContent = `Signed in as ${acct.user.email ?? ''}`;
  _setType(type);
  call('playSound', 'open');
  genieOpen(ov, sourceEl);
}

/** Closes the form. */
export function closeFeedbackModal() {
  closeModal(FEEDBACK_OVERLAY_ID);
}

function _platform() {
  return globalThis.__KELTO__ ? 'desktop' : 'web';
}

/** Checks and sends the form; a second send while one is under way is ignored. */
export async function submitFeedback() {
  if (_sending || !byId(FEEDBACK_OVERLAY_ID)) return;
  const subject = byId('fb-subject').value.trim();
  const body = byId('fb-body').value.trim();
  const problem = feedbackProblem({ subject, body, signedIn: Boolean(acct.user), online: Boolean(acct.db) });
  if (problem) {
    _err(problem);
    return;
  }
  _err('');
  const send = byId('fb-send');
  _sending = true;
  send.disabled = true;
  send.textContent = 'Sending…';
  try {
    await cloudStore.addFeedback(feedbackDoc({
      type: _type, subject, body, user: acct.user, appVersion: APP_VERSION, platform: _platform(),
      userAgent: navigator.userAgent, width: innerWidth, height: innerHeight, themeId: CFG.themeId,
      createdAt: cloudStore.serverTimestamp(),
    }));
    byId('fb-form').hidden = true;
    byId('fb-thanks').hidden = false;
    toast('Thanks — sent!', 'success');
  } catch (e) {
    console.warn(`[Feedback] Sending failed: ${authLogText(e)}`);
    _err('Could not send. Please try again in a moment.');
    send.disabled = false;
    send.textContent = 'Send';
  } finally {
    _sending = false;
  }
}

// Small view pieces the Notion and Slack rows share.
import { create } from '../core/dom.js';

/** The status row's text: connected (with the workspace's name when known) or waiting. */
export function statusText(connected, workspace) {
  if (!connected) return 'Waiting for authentication…';
  return workspace ? `✓ Connected to ${workspace}` : '✓ Connected';
}

/** A small spinning ring. */
export const spinner = () => create('span', { class: 'integ-spinner', 'aria-hidden': 'true' });

/** A button's content: a spinner and "Syncing…" while busy, else its label. */
export const busyLabel = (busy, label) => (busy ? [spinner(), 'Syncing…'] : [label]);

// Page notifications through the web view's standard notification interface (the desktop shell
// grants its own origin in advance; elsewhere the page asks once).

/** The small icon of page notifications: a white "◈" on a green disc. */
export const NOTIF_ICON = `data:image/svg+xml,${encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><circle cx="32" cy="32" r="32" fill="#5a7a52"/>'
  + '<text x="32" y="43" text-anchor="middle" font-family="sans-serif" font-size="32" fill="#ffffff">◈</text></svg>',
)}`;

export const DEFAULT_NOTIF_TITLE = 'Kelto Planner';

const _api = () => (typeof globalThis.Notification === 'function' ? globalThis.Notification : null);

function _show(N, title, body, withIcon) {
  try {
    const opts = withIcon ? { body, icon: NOTIF_ICON } : { body };
    return new N(title, opts);
  } catch (e) {
    console.warn('[Notif] could not show a notification:', e);
    return null;
  }
}

/** Asks for permission; resolves to the answer ("default" when asking failed). */
async function _ask(N) {
  try {
    return (await N.requestPermission()) ?? N.permission;
  } catch {
    return 'default';
  }
}

/**
 * Shows a page notification: at once when granted; when undecided, after asking (and only when
 * granted then); never when denied or when the web view has no notification interface.
 * @param {string} body
 * @param {string} [title]
 */
export function sendNotification(body, title = DEFAULT_NOTIF_TITLE) {
  const N = _api();
  if (!N) return;
  const t = title || DEFAULT_NOTIF_TITLE;
  const b = body == null ? '' : String(body);
  try {
    if (N.permission === 'granted') {
      _show(N, t, b, true);
      return;
    }
    if (N.permission === 'default') {
      _ask(N).then((answer) => {
        if (answer === 'granted') _show(N, t, b, false);
      });
    }
  } catch (e) {
    console.warn('[Notif] notification failed:', e);
  }
}

/** Start-up: asks for permission while it has not been decided. */
export function setupNotifications() {
  const N = _api();
  try {
    if (N && N.permission === 'default' && typeof N.requestPermission === 'function') _ask(N);
  } catch {}
}

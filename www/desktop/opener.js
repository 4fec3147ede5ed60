// Opening an address outside the page: the maker's pages, the hosted sign-in, a new e-mail.

/**
 * Opens `url` in the user's browser (a `mailto:` address in their mail app). Inside the desktop
 * shell the shell opens it; in a plain browser a web address opens in a new tab and a `mailto:`
 * address is handed to the mail app. The shell is called before the first pause, so the call
 * still counts as part of the click that asked for it.
 * @param {string} url
 * @returns {Promise<unknown>} settles once the shell has answered; rejects when it refused
 */
export async function openInBrowser(url) {
  const bridge = globalThis.__KELTO__;
  if (typeof bridge?.open === 'function') return bridge.open(url);
  if (typeof bridge?.invoke === 'function') return bridge.invoke('opener_open', { path: url });
  if (/^mailto:/i.test(url)) {
    globalThis.location.href = url;
    return undefined;
  }
  globalThis.open(url, '_blank', 'noopener,noreferrer');
  return undefined;
}

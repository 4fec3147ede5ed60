// The token exchange: an authorisation code goes to the maker's exchange service (which holds the
// client secrets) and comes back as the provider's own token response. The page never holds a
// client secret; nothing of the request or the answer is logged.
import { deployConfig } from '../desktop/deploy.js';
import { integRequest, jsonBody } from './request.js';

/** The exchange service's address from the deployment configuration ('' when there is none). */
export function exchangeEndpoint() {
  const v = deployConfig()?.tokenExchange?.endpoint;
  return typeof v === 'string' ? v : '';
}

/**
 * A provider's `error` when it reads as an error code (letters, digits, `_ . -`, at most 64);
 * anything else is not repeated, as it may echo what was sent.
 * @param {Record<string, any>|null} data
 */
export function providerErrorCode(data) {
  const v = data?.error;
  return typeof v === 'string' && /^[A-Za-z0-9_.-]{1,64}$/.test(v) ? v : '';
}

/**
 * Trades an authorisation code for the provider's token response.
 * Throws an Error whose message holds only the status and the provider's `error` code; the error
 * carries them as `status` and `providerError` too.
 * @param {'notion'|'slack'|string} provider
 * @param {string} code
 * @param {string} redirectUri
 * @param {{ code_verifier?: string }} [extra]  the PKCE verifier of a consent that sent a challenge
 * @returns {Promise<Record<string, any>>}
 */
export async function exchangeCode(provider, code, redirectUri, extra = {}) {
  const endpoint = exchangeEndpoint();
  if (!endpoint) throw new Error('Token exchange is not available in this build');
  const res = await integRequest({
    method: 'POST',
    url: endpoint,
    headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
    body: JSON.stringify({
      provider, code, redirect_uri: redirectUri,
      ...(typeof extra?.code_verifier === 'string' && extra.code_verifier ? { code_verifier: extra.code_verifier } : {}),
    }),
  });
  const data = jsonBody(res);
  const providerError = providerErrorCode(data);
  if (res.status < 200 || res.status >= 300 || !data) {
    const why = providerError ? `: ${providerError}` : data ? '' : ': unreadable answer';
    const err = /** @type {Error & { status?: number, providerError?: string }} */ (
      new Error(`Token exchange failed (HTTP ${res.status})${why}`));
    err.status = res.status;
    err.providerError = providerError;
    throw err;
  }
  return data;
}

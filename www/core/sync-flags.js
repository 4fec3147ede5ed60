// What persistence needs to know about cloud sync, without depending on the sync code:
// whether remote data is being applied (the sync code raises the flag around its own saves)
// and whether a user is signed in.

export let _applyingRemote = false;

/** Raised by the sync code while it merges or applies remote data, lowered afterwards. */
export function setApplyingRemote(on) {
  _applyingRemote = Boolean(on);
}

export const isApplyingRemote = () => _applyingRemote;

/** True while the account code holds a signed-in user (`_fbUser`). */
export function _isSignedIn() {
  return Boolean(globalThis._fbUser);
}

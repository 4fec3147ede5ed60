import { test, describe, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installMemStore } from './core-memstore.js';
import { getToken, setToken, deleteToken, clearTokens } from '../../www/desktop/tokens.js';
import { KEY } from '../../www/core/storage-keys.js';

afterEach(async () => {
  delete globalThis.__KELTO__;
  await clearTokens();
});

/** A stand-in for the shell's bridge with a credential store; `fail` makes every command reject. */
function fakeShell({ fail = false } = {}) {
  const vault = new Map();
  const log = [];
  globalThis.__KELTO__ = {
    async invoke(cmd, args) {
      log.push([cmd, args.key]);
      if (fail) throw new Error('Secret Service unavailable');
      if (cmd === 'credential_get') return vault.get(args.key) ?? null;
      if (cmd === 'credential_set') vault.set(args.key, args.value);
      if (cmd === 'credential_delete') vault.delete(args.key);
      return null;
    },
  };
  return { vault, log };
}

describe('integration tokens', () => {
  test('in a plain browser they live in memory only, never in local storage', async () => {
    const ls = installMemStore();
    assert.equal(await getToken(KEY.notionToken), null);
    assert.equal(await setToken(KEY.notionToken, 'secret-1'), false, 'not kept beyond this run');
    assert.equal(await getToken(KEY.notionToken), 'secret-1');
    assert.deepEqual(ls.dump(), {});
    await deleteToken(KEY.notionToken);
    assert.equal(await getToken(KEY.notionToken), null);
  });
  test('inside the shell they go through the credential commands', async () => {
    const ls = installMemStore();
    const { vault, log } = fakeShell();
    assert.equal(await setToken(KEY.slackToken, 'xoxp-1'), true);
    assert.equal(vault.get(KEY.slackToken), 'xoxp-1');
    vault.set(KEY.gcalToken, 'ya29');
    assert.equal(await getToken(KEY.gcalToken), 'ya29');
    await deleteToken(KEY.slackToken);
    assert.equal(vault.has(KEY.slackToken), false);
    assert.deepEqual(log.map((l) => l[0]), ['credential_set', 'credential_get', 'credential_delete']);
    assert.deepEqual(ls.dump(), {});
  });
  test('a failing credential store counts as no token and throws nothing', async () => {
    fakeShell({ fail: true });
    assert.equal(await getToken(KEY.gcalToken), null);
    assert.equal(await setToken(KEY.gcalToken, 'ya29'), false);
    assert.equal(await getToken(KEY.gcalToken), 'ya29', 'still usable for this run');
    assert.equal(await deleteToken(KEY.gcalToken), false);
    assert.equal(await getToken(KEY.gcalToken), null);
  });
  test('only the three token keys are accepted', async () => {
    await assert.rejects(getToken('kelt_v2'));
    await assert.rejects(setToken('kelt_cfg', 'x'));
  });
});

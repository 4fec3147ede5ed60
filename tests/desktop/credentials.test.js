// Integration tokens in a real Secret Service (an unlocked gnome-keyring in the test session).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSession } from './session.js';

let session;

before(async () => {
  session = await startSession({ keyring: true });
});

after(async () => {
  await session?.close();
});

test('a token is stored, read back, survives a restart and is deleted', async () => {
  const first = session.launch({
    evalScript: async () => {
      const K = window.__KELTO__;
      await K.invoke('credential_set', { key: 'kelt_notion_token', value: 'secret_abc' });
      return await K.invoke('credential_get', { key: 'kelt_notion_token' });
    },
  });
  assert.equal(await first.result(), 'secret_abc');
  await first.stop();

  const second = session.launch({
    evalScript: async () => {
      const K = window.__KELTO__;
      const before = await K.invoke('credential_get', { key: 'kelt_notion_token' });
      await K.invoke('credential_delete', { key: 'kelt_notion_token' });
      const after = await K.invoke('credential_get', { key: 'kelt_notion_token' });
      const other = await K.invoke('credential_get', { key: 'kelt_slack_token' });
      return { before, after, other };
    },
  });
  assert.deepEqual(await second.result(), { before: 'secret_abc', after: null, other: null });
  await second.stop();
});

// The storage helper inside the desktop shell: values handed over at start, writes through to the
// shell's file store, one toast per disk fault, and the one-time move out of local storage.
import { test, describe, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installMemStore, stubGlobal } from './core-memstore.js';

let stubs = [];
let instance = 0;
afterEach(() => {
  delete globalThis.__KELTO__;
  stubs.reverse().forEach((u) => u());
  stubs = [];
});

/**
 * A stand-in for the shell's file store (`__KELTO__.store`): `disk` is what has landed, `sent` the
 * writes in the order the page sent them; while `refusing` is true every write is refused.
 */
function fakeShell({ fresh = false, values = {} } = {}) {
  const shell = {
    disk: { ...values },
    sent: [],
    refusing: false,
    handedOver: 0,
  };
  const land = (what, apply) => {
    shell.sent.push(what);
    return new Promise((resolve, reject) => setTimeout(() => {
      if (shell.refusing) return reject(new Error('cannot store: No space left on device'));
      apply();
      resolve(null);
    }, 1));
  };
  globalThis.__KELTO__ = {
    invoke: async () => null,
    store: {
      take() {
        shell.handedOver++;
        return shell.handedOver === 1 ? { fresh, values: { ...values } } : null;
      },
      set: (key, value) => land(['set', key, value], () => { shell.disk[key] = value; }),
      remove: (key) => land(['remove', key], () => { delete shell.disk[key]; }),
      import: (entries) => land(['import', entries], () => {
        for (const [k, v] of Object.entries(entries)) if (!(k in shell.disk)) shell.disk[k] = v;
      }),
    },
  };
  return shell;
}

/** A fresh instance of the helper, which decides at its first use where the keys live. */
const freshHelper = () => import(`../../www/core/storage.js?instance=${++instance}`);
const settle = () => new Promise((r) => setTimeout(r, 20));
const recordToasts = () => {
  const shown = [];
  stubs.push(stubGlobal('toast', (msg, kind) => { shown.push([kind, msg]); }));
  return shown;
};

describe('storage inside the desktop shell', () => {
  test('reads come from the values handed over at start; each write is accepted at once and lands in order', async () => {
    const ls = installMemStore({ kelt_v2: '{"tasks":["from local storage"]}' });
    const shell = fakeShell({ values: { kelt_v2: '{"tasks":[]}', kelt_cfg: '{"themeId":"kelt"}' } });
    const store = await freshHelper();

    assert.equal(store.get('kelt_v2'), '{"tasks":[]}', 'the file store, not local storage, is the source');
    assert.deepEqual(store.getJSON('kelt_cfg'), { themeId: 'kelt' });
    assert.deepEqual(store.keys().sort(), ['kelt_cfg', 'kelt_v2']);

    assert.equal(store.setJSON('kelt_v2', { tasks: [1] }), true);
    assert.equal(store.set('kelt_last_modified', 1700000000000), true);
    assert.equal(store.setJSON('kelt_v2', { tasks: [1, 2] }), true);
    assert.equal(store.remove('kelt_cfg'), true);
    assert.equal(store.get('kelt_v2'), '{"tasks":[1,2]}', 'readable before it has landed');
    assert.equal(store.get('kelt_cfg'), null);
    assert.deepEqual(shell.sent, [
      ['set', 'kelt_v2', '{"tasks":[1]}'],
      ['set', 'kelt_last_modified', '1700000000000'],
      ['set', 'kelt_v2', '{"tasks":[1,2]}'],
      ['remove', 'kelt_cfg'],
    ]);
    await settle();
    assert.deepEqual(shell.disk, { kelt_v2: '{"tasks":[1,2]}', kelt_last_modified: '1700000000000' });
    assert.deepEqual(ls.dump(), { kelt_v2: '{"tasks":["from local storage"]}' }, 'local storage is not written');
  });

  test('keys that cannot be file names, and the integration tokens, are refused and never sent', async () => {
    const shell = fakeShell();
    const store = await freshHelper();
    for (const key of ['kelt_gcal_token', 'kelt_notion_token', 'kelt_slack_token', 'other', 'kelt_', 'kelt_../x',
      'kelt_a/b', 'kelt_v2.bak', '']) {
      assert.equal(store.set(key, 'x'), false, key);
      assert.equal(store.get(key), null, key);
    }
    assert.deepEqual(shell.sent, []);
  });

  test('a refused write shows one error toast while the fault lasts; the next write that lands stores every held-back value', async () => {
    const shown = recordToasts();
    const shell = fakeShell({ values: { kelt_v2: 'plan 0' } });
    const store = await freshHelper();
    shell.refusing = true;
    store.set('kelt_v2', 'plan 1');
    store.set('kelt_last_modified', '1');
    await settle();
    store.set('kelt_v2', 'plan 2');
    store.set('kelt_streak', '{"n":3}');
    await settle();
    assert.deepEqual(shown, [['err', store.STORE_FAULT_MSG]]);
    assert.deepEqual(shell.disk, { kelt_v2: 'plan 0' }, 'nothing landed');

    shell.refusing = false;
    store.set('kelt_cfg', '{}');
    await settle();
    await settle();
    assert.deepEqual(shell.disk, {
      kelt_v2: 'plan 2', kelt_last_modified: '1', kelt_streak: '{"n":3}', kelt_cfg: '{}',
    });
    assert.deepEqual(shown, [['err', store.STORE_FAULT_MSG], ['success', store.STORE_RECOVERED_MSG]]);

    // A later fault is told again.
    shell.refusing = true;
    store.set('kelt_v2', 'plan 3');
    await settle();
    assert.equal(shown.filter(([kind]) => kind === 'err').length, 2);
  });

  const moves = [
    {
      name: 'a first start copies the application keys of local storage, never the tokens',
      fresh: true,
      local: { kelt_v2: 'plan', kelt_cfg: 'cfg', kelt_notion_token: 'secret', other_app: 'x', 'kelt_bad key': 'y' },
      imported: { kelt_v2: 'plan', kelt_cfg: 'cfg' },
      read: { kelt_v2: 'plan', kelt_cfg: 'cfg', kelt_notion_token: null },
    },
    {
      name: 'a first start with nothing in local storage still settles the store, with no entries',
      fresh: true,
      local: {},
      imported: {},
      read: { kelt_v2: null },
    },
    {
      name: 'once the store exists, local storage is no longer read',
      fresh: false,
      stored: { kelt_cfg: 'stored cfg' },
      local: { kelt_v2: 'old plan', kelt_cfg: 'old cfg' },
      imported: undefined,
      read: { kelt_v2: null, kelt_cfg: 'stored cfg' },
    },
  ];
  for (const c of moves) {
    test(c.name, async () => {
      const ls = installMemStore(c.local);
      const shell = fakeShell({ fresh: c.fresh, values: c.stored ?? {} });
      const store = await freshHelper();
      for (const [key, value] of Object.entries(c.read)) assert.equal(store.get(key), value, key);
      const imports = shell.sent.filter(([what]) => what === 'import');
      assert.deepEqual(imports, c.imported === undefined ? [] : [['import', c.imported]]);
      await settle();
      assert.deepEqual(ls.dump(), c.local, 'local storage is left as it was');
      if (c.imported) assert.deepEqual(shell.disk, c.imported);
    });
  }

  test('a plan stored soon is sent once, as it is when its text is made, within the bound or at the first read', async () => {
    const shell = fakeShell();
    const store = await freshHelper();
    const plan = { tasks: ['a'] };
    const made = [];
    const later = () => { made.push(plan.tasks.length); return plan; };
    assert.equal(store.setJSONSoon('kelt_v2', later), true);
    plan.tasks.push('b');
    store.setJSONSoon('kelt_v2', later);
    assert.deepEqual(shell.sent, [], 'nothing is made or sent inside the interaction');
    assert.deepEqual(store.keys(), ['kelt_v2']);
    await new Promise((r) => setTimeout(r, store.WRITE_WITHIN_MS + 50));
    assert.deepEqual(made, [2], 'made once, from the latest state');
    assert.deepEqual(shell.sent, [['set', 'kelt_v2', '{"tasks":["a","b"]}']]);

    plan.tasks.push('c');
    store.setJSONSoon('kelt_v2', later);
    assert.equal(store.get('kelt_v2'), '{"tasks":["a","b","c"]}', 'a read makes the text at once');
    store.setJSONSoon('kelt_v2', later);
    store.set('kelt_v2', 'written directly');
    await new Promise((r) => setTimeout(r, store.WRITE_WITHIN_MS + 50));
    assert.equal(store.get('kelt_v2'), 'written directly', 'a direct write replaces what waited');
    await store.whenStored();
    assert.equal(shell.disk.kelt_v2, 'written directly');
  });

  test('before the shell quits, what waits is made, sent and on disk when the answer comes', async () => {
    const shell = fakeShell();
    const store = await freshHelper();
    store.setJSONSoon('kelt_v2', () => ({ tasks: ['quit'] }));
    await globalThis.__keltoBeforeQuit();
    assert.equal(shell.disk.kelt_v2, '{"tasks":["quit"]}');
    delete globalThis.__keltoBeforeQuit;
  });
});

describe('storage in a plain browser', () => {
  test('a full local storage shows one error toast, keeps nothing half-written, and the next accepted write stores what was held back', async () => {
    const ls = installMemStore({ kelt_cfg: '{"a":1}' });
    const shown = recordToasts();
    const storage = await freshHelper();

    ls.failWrites = true;
    assert.equal(storage.set('kelt_v2', 'plan-1'), false);
    assert.equal(storage.set('kelt_cfg', '{"a":2}'), false);
    assert.equal(storage.remove('kelt_streak'), true, 'a removal never needs room');
    assert.deepEqual(shown, [['err', storage.STORE_FAULT_MSG]], 'one toast for the whole fault');
    assert.deepEqual(ls.dump(), { kelt_cfg: '{"a":1}' }, 'the old values stay whole');

    ls.failWrites = false;
    assert.equal(storage.set('kelt_last_modified', '5'), true);
    assert.deepEqual(ls.dump(), { kelt_cfg: '{"a":2}', kelt_v2: 'plan-1', kelt_last_modified: '5' });
    assert.deepEqual(shown.at(-1), ['success', storage.STORE_RECOVERED_MSG]);
    assert.equal(shown.length, 2);
  });

  test('a value refused again while others land keeps the fault open without a second toast', async () => {
    const ls = installMemStore();
    const shown = recordToasts();
    const storage = await freshHelper();
    ls.failWrites = 'kelt_v2';
    storage.set('kelt_v2', 'big');
    storage.set('kelt_cfg', 'small');
    storage.set('kelt_v2', 'bigger');
    assert.deepEqual(shown.map(([k]) => k), ['err']);
    ls.failWrites = false;
    storage.set('kelt_cfg', 'small-2');
    assert.equal(ls.getItem('kelt_v2'), 'bigger', 'the latest refused value lands');
    assert.deepEqual(shown.map(([k]) => k), ['err', 'success']);
  });
});

// The real app left open across midnight (the process's clock started shortly before it by
// libfaketime, and then running at normal speed): the day view and "today" move on by themselves.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startSession, afterBoot } from './session.js';

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });

test('open at 23:59:30, the day view shows the next day a few seconds after midnight', async () => {
  const profile = join(session.tmp, 'rollover');
  mkdirSync(join(profile, 'store'), { recursive: true });
  writeFileSync(join(profile, 'store', 'kelt_cfg'), JSON.stringify({ startView: 'day' }));
  const app = session.launch({
    prefix: ['faketime', '-f', '@2026-03-07 23:59:30'],
    env: { KELTO_DATA_DIR: profile, TZ: 'America/New_York' },
    evalScript: afterBoot(`const label = () => document.getElementById('period-label').textContent;
      const before = { label: label(), cur: fmtDate(S.cur) };
      while (fmtDate(new Date()) === '2026-03-07') await new Promise((r) => setTimeout(r, 250));
      await new Promise((r) => setTimeout(r, 1500));
      return { before, after: { label: label(), cur: fmtDate(S.cur) } };`),
  });
  try {
    assert.deepEqual(await app.result({ timeout: 90000 }), {
      before: { label: 'Saturday, March 7, 2026', cur: '2026-03-07' },
      after: { label: 'Sunday, March 8, 2026', cur: '2026-03-08' },
    });
  } finally {
    await app.stop();
  }
});

// The planner file of export, restore and the daily backups.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { plannerDocument, parsePlannerFile, exportFileName, fileDateText } from '../../www/core/planner-file.js';

test('a planner file carries the application keys as stored, never a token, and reads back the same', () => {
  const values = { kelt_v2: '{"tasks":[]}', kelt_cfg: '{"x":"</script>"}', kelt_gcal_token: 'ya29.secret', other: 'x', 'kelt_../x': 'y' };
  const text = plannerDocument(values, new Date('2026-12-15T10:00:00Z'));
  assert.ok(!text.includes('secret'));
  const back = parsePlannerFile(text);
  assert.deepEqual(back.values, { kelt_cfg: '{"x":"</script>"}', kelt_v2: '{"tasks":[]}' });
  assert.equal(back.created.toISOString(), '2026-12-15T10:00:00.000Z');
});

test('files that are not planner files are refused with a reason', () => {
  const cases = [
    ['{not json', /not JSON/],
    ['[]', /not a planner file/],
    ['{"format":"other","keys":{}}', /not a planner file/],
    ['{"format":"kelto-planner","keys":[]}', /no stored keys/],
    ['{"format":"kelto-planner","keys":{"kelt_cfg":"{}"}}', /no planner data/],
    ['{"format":"kelto-planner","keys":{"kelt_v2":{"tasks":[]}}}', /no planner data/],
  ];
  for (const [text, reason] of cases) assert.throws(() => parsePlannerFile(text), reason, text);
});

test('a file without a readable date still restores, named as of an unknown date', () => {
  const { created } = parsePlannerFile('{"format":"kelto-planner","created":"yesterday","keys":{"kelt_v2":"{}"}}');
  assert.equal(created, null);
  assert.equal(fileDateText(created), 'an unknown date');
});

test('the export is named after the local calendar date', () => {
  assert.equal(exportFileName(new Date(2026, 0, 5, 23, 30)), 'kelto-planner-2026-01-05.json');
  assert.equal(fileDateText(new Date(2026, 11, 15, 12)), 'Tuesday, December 15, 2026');
});

// The check that tests, benchmarks and scripts read nothing outside the repository. The cases build
// their paths from pieces so that this file itself reads nothing outside.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { outsidePaths } from '../../scripts/check-inside-repo.js';

const ROOT = '/repo';
const up = (n, rest) => '../'.repeat(n) + rest;
const beside = ['', 'work', 'shar' + 'ed', 'notes.md'].join('/');

test('paths that climb out of the repository are found with their line; paths inside pass', () => {
  const cases = [
    ['tests/page/a.test.js', `import x from '${up(2, 'www/core/time.js')}';`, []],
    ['tests/page/a.test.js', `const S = new URL('${up(1, 'fixtures/api/')}', import.meta.url);`, []],
    ['tests/page/a.test.js', `const S = new URL('${up(3, 'elsewhere/samples/')}', import.meta.url);`, [up(3, 'elsewhere/samples/')]],
    ['bench/views.js', `const F = new URL('${up(2, 'elsewhere/make.mjs')}', import.meta.url).pathname;`, [up(2, 'elsewhere/make.mjs')]],
    ['bench/idle.js', `execFileSync('node', [join(ROOT, '${up(1, 'elsewhere/make.mjs')}')]);`, [up(1, 'elsewhere/make.mjs')]],
    ['bench/idle.js', "readFileSync(join(ROOT, 'tests/fixtures/x.json'));", []],
    ['scripts/x.sh', `cat ${beside}`, [beside]],
    ['Makefile', `\tnode ${up(1, 'outside/tool.js')}`, [up(1, 'outside/tool.js')]],
    ['Makefile', `\tnode '${up(1, 'outside/tool.js')}'`, [up(1, 'outside/tool.js')]],
    ['scripts/install-deps.sh', 'cd "$(dirname "$0")/.." && npm ci', []],
  ];
  for (const [file, text, paths] of cases) {
    const found = outsidePaths(`// first line\n${text}\n`, `${ROOT}/${file}`, ROOT);
    assert.deepEqual(found.map((f) => f.path), paths, `${file}: ${text}`);
    for (const f of found) assert.equal(f.line, 2, text);
  }
});

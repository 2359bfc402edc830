// The page's modules against their JSDoc types (tsc --noEmit --allowJs
// --checkJs, web/tsconfig.json): above all the contract between the page
// and the program's module, the imports object the module is given and the
// host the page gives a run (page/kettochi-core.js), and the build's facts
// and the tests' hooks that take the place of modules in a build.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { test } from 'node:test';
import { root } from './harness.mjs';

test('the page\'s modules check against their types', { timeout: 120000 }, () => {
  const tsc = createRequire(import.meta.url).resolve('typescript/bin/tsc');
  const r = spawnSync(process.execPath, [tsc, '-p', join(root, 'web', 'tsconfig.json')], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stdout + r.stderr);
});

// The page's build: two builds of the same tree give the same bytes, file
// for file (a new build, and with it every reader's offline copy thrown
// away, only when something in it changed).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { test } from 'node:test';
import { build, pageDir, root } from './harness.mjs';

function files(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...files(path));
    else out.push(path);
  }
  return out;
}

test('two builds of the same tree are the same bytes', { timeout: 120000 }, async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'kettochi-builds-'));
  try {
    const builds = [];
    for (const name of ['one', 'two']) {
      const out = join(scratch, name);
      execFileSync(process.execPath, [join(root, 'web', 'tools', 'build.mjs'), '--module', join(pageDir, 'kettochi.wasm'),
        '--facts', join(build, 'web-host', 'page_facts'), '--out', out], { stdio: 'ignore' });
      builds.push(out);
      // A second later: a clock read by the build would show.
      await new Promise((r) => setTimeout(r, 1100));
    }
    const [one, two] = builds.map((dir) => Object.fromEntries(files(dir).map((f) => [relative(dir, f), readFileSync(f)])));
    assert.deepEqual(Object.keys(two).sort(), Object.keys(one).sort());
    const differ = Object.keys(one).filter((name) => !one[name].equals(two[name]));
    assert.deepEqual(differ, [], 'files that differ between the builds');
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

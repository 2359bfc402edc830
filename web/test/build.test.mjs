// The page's build: two builds of the same tree give the same bytes, file
// for file (a new build, and with it every reader's offline copy thrown
// away, only when something in it changed), the readers' build and the
// tests' alike; the tests' hooks are in the tests' build alone.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, sep } from 'node:path';
import { test } from 'node:test';
import { build, readersDir, root } from './harness.mjs';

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
      execFileSync(process.execPath, [join(root, 'web', 'tools', 'build.mjs'), '--module', join(readersDir, 'kettochi.wasm'),
        '--facts', join(build, 'web-host', 'page_facts'), '--out', join(out, 'web'), '--test-out', join(out, 'web-test')],
      { stdio: 'ignore' });
      builds.push(out);
      // A second later: a clock read by the build would show.
      await new Promise((r) => setTimeout(r, 1100));
    }
    const [one, two] = builds.map((dir) => Object.fromEntries(files(dir).map((f) => [relative(dir, f), readFileSync(f)])));
    assert.deepEqual(Object.keys(two).sort(), Object.keys(one).sort());
    const differ = Object.keys(one).filter((name) => !one[name].equals(two[name]));
    assert.deepEqual(differ, [], 'files that differ between the builds');
    // The two of a build differ in the script (and the one file and the
    // service worker, which carry it) alone, the hooks being in the tests'.
    const readers = (name) => one[join('web', name)];
    const tests = (name) => one[join('web-test', name)];
    const names = Object.keys(one).filter((name) => name.startsWith('web' + sep)).map((name) => relative('web', name));
    assert.deepEqual(names.filter((name) => !readers(name).equals(tests(name))).sort(), ['kettochi.html', 'kettochi.js', 'sw.js']);
    for (const name of ['kettochi.js', 'kettochi.html']) {
      for (const hook of ['kettochiPage', 'kettochiTerminal']) {
        assert.equal(readers(name).includes(hook), false, `${hook} in the readers' ${name}`);
        assert.equal(tests(name).includes(hook), true, `${hook} in the tests' ${name}`);
      }
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

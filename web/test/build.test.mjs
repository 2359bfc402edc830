// The page's build: two builds of the same tree give the same bytes, file
// for file (a new build, and with it every reader's offline copy thrown
// away, only when something in it changed), the readers' build and the
// tests' alike; the tests' hooks are in the tests' build alone; a file
// changed is named anew, and the files named with a digest keep their
// bytes under their names.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, sep } from 'node:path';
import { test } from 'node:test';
import { builtName, DIGESTED, withoutDigest } from '../tools/names.mjs';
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

// Builds the page into `out` (web/ and web-test/), from the module in `module`.
function buildInto(out, module) {
  execFileSync(process.execPath, [join(root, 'web', 'tools', 'build.mjs'), '--module', module,
    '--facts', join(build, 'web-host', 'page_facts'), '--out', join(out, 'web'), '--test-out', join(out, 'web-test')],
  { stdio: 'ignore' });
  return Object.fromEntries(files(out).map((f) => [relative(out, f).split(sep).join('/'), readFileSync(f)]));
}

test('two builds of the same tree are the same bytes; a file changed is a new name, and only it and what names it', { timeout: 180000 }, async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'kettochi-builds-'));
  try {
    const module = join(readersDir, builtName(readersDir, 'kettochi.wasm'));
    const one = buildInto(join(scratch, 'one'), module);
    // A second later: a clock read by the build would show.
    await new Promise((r) => setTimeout(r, 1100));
    const two = buildInto(join(scratch, 'two'), module);
    assert.deepEqual(Object.keys(two).sort(), Object.keys(one).sort());
    const differ = Object.keys(one).filter((name) => !one[name].equals(two[name]));
    assert.deepEqual(differ, [], 'files that differ between the builds');

    // The two of a build differ in the script (and the page, the one file
    // and the service worker, which name it or carry it) alone, the hooks
    // being in the tests'.
    const readers = (name) => one['web/' + name];
    const tests = (name) => one['web-test/' + name];
    const parts = (top) => Object.fromEntries(Object.keys(one).filter((name) => name.startsWith(top + '/'))
      .map((name) => [withoutDigest(name.slice(top.length + 1)), name.slice(top.length + 1)]));
    const [ours, theirs] = [parts('web'), parts('web-test')];
    assert.deepEqual(Object.keys(theirs).sort(), Object.keys(ours).sort());
    assert.deepEqual(Object.keys(ours).filter((name) => !readers(ours[name]).equals(tests(theirs[name]))).sort(),
      ['index.html', 'kettochi.html', 'kettochi.js', 'sw.js']);
    assert.equal(readers('index.html').toString().replace(ours['kettochi.js'], theirs['kettochi.js']), tests('index.html').toString(),
      'the page differs in the name of its script alone');
    for (const name of ['kettochi.js', 'kettochi.html']) {
      for (const hook of ['kettochiPage', 'kettochiTerminal']) {
        assert.equal(readers(ours[name]).includes(hook), false, `${hook} in the readers' ${name}`);
        assert.equal(tests(theirs[name]).includes(hook), true, `${hook} in the tests' ${name}`);
      }
    }

    // Another module (the same with a custom section of 4 bytes' name at its
    // end): its name is new, and the script's, which names it; the styles
    // and the font keep theirs. Under any name both builds have, the same
    // bytes: a browser that kept a file by its name never holds a stale one.
    const other = join(scratch, 'other.wasm');
    writeFileSync(other, Buffer.concat([readFileSync(module), Buffer.from([0, 5, 4, ...Buffer.from('test')])]));
    const three = buildInto(join(scratch, 'three'), other);
    for (const name of Object.keys(three).filter((n) => DIGESTED.test(n) && one[n])) {
      assert.ok(three[name].equals(one[name]), `${name}: the same name for other bytes`);
    }
    const renamed = Object.keys(one).filter((name) => DIGESTED.test(name) && !three[name]).map(withoutDigest).sort();
    assert.deepEqual(renamed, ['web-test/kettochi.js', 'web-test/kettochi.wasm', 'web/kettochi.js', 'web/kettochi.wasm']);
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

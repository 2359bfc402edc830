// The page's module under Node, through the page's own WASI shim and its
// resumable waits (web/page/kettochi-core.js), against the native program:
// for the same typed steps, the same bytes for the host, byte for byte. No
// browser, and no pause (the shim's sleep settles at once, as a promise).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { missingImports, run } from '../page/kettochi-core.js';
import { builtName } from '../tools/names.mjs';
import { facts, modelScreens, modelStream, pageDir } from './harness.mjs';
import { fourteenKnown } from '../tools/program-facts.mjs';

const module = new WebAssembly.Module(readFileSync(join(pageDir, builtName(pageDir, 'kettochi.wasm'))));

// Runs the module for `steps`: each step arrives whole when the program waits
// for a key with nothing typed left; a wait for the rest of a key times out
// at once (the person typed nothing more); after the last step the page is gone.
async function runSteps(steps) {
  const chunks = [];
  let typed = new Uint8Array(0);
  let next = 0;
  const waits = { forever: 0, typing: 0, sleeps: 0 };
  let offered = [];
  const offers = [];   // the keys offered when the program waited for each step
  let said = [];
  const saids = [];    // what the screen said for readers then
  const taken = [];
  const host = {
    write: (bytes) => chunks.push(Buffer.from(bytes)),
    takeTyped(room) {
      const out = typed.slice(0, room);
      typed = typed.slice(out.length);
      return out;
    },
    waitTyped(milliseconds) {
      return new Promise((resolve) => setImmediate(() => {
        if (milliseconds >= 0) {
          waits.typing += 1;
          resolve(false);
        } else if (next < steps.length) {
          waits.forever += 1;
          offers.push(offered);
          saids.push(said);
          typed = new Uint8Array(Buffer.from(steps[next++], 'utf8'));
          resolve(true);
        } else {
          offers.push(offered);
          saids.push(said);
          resolve(null);
        }
      }));
    },
    sleep: () => {
      waits.sleeps += 1;
      return Promise.resolve();
    },
    offer: (keys) => { offered = keys; },
    say: (passages) => { said = passages; },
    took: (key) => taken.push(key),
    error: (text) => assert.fail('the program wrote to standard error: ' + text),
  };
  const code = await run(module, host);
  return { code, stream: Buffer.concat(chunks), waits, offers, saids, taken };
}

test('the module imports nothing the page lacks', () => {
  assert.deepEqual(missingImports(module), []);
});

test('the module under the page\'s shim writes the native program\'s bytes', async (t) => {
  const last = facts().questions - 1;
  const quiz = (answers) => ['2', 'a', ...[...answers].flatMap((a, i) => (i < last ? [a, '\r'] : [a]))];
  const cases = [
    { name: 'the menu, then the page gone', steps: [] },
    { name: 'a wrong key, the preface, the closing screen', steps: ['x', '1', '\r', '4'] },
    { name: 'every screen, typed ahead in one step',
      steps: ['x1\r2Zbkz3z2a5' + '1\r'.repeat(last) + '1Ttz2a' + '0\r'.repeat(last) + '0w4'] },
    { name: 'the quiz step by step, fourteen known, then the essay', steps: [...quiz(fourteenKnown(facts().questions)), 't', 'z', '4'] },
    { name: 'characters from an input method, arrow keys, Ctrl-C', steps: ['あ', '１', '\x1b[A', '\x1bOP', '2', 'a', '\x03'] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await runSteps(c.steps);
      assert.equal(page.code, 0);
      const native = modelStream(c.steps.length ? c.steps : ['']);
      assert.ok(page.stream.equals(native),
        `the module wrote ${page.stream.length} bytes, the native program ${native.length}; ` +
        `first difference at byte ${[...page.stream].findIndex((b, i) => b !== native[i])}`);
      // Every wait unwound and rewound the module: one for each step, and
      // the typewriter's pauses wherever a text is typed out.
      assert.equal(page.waits.forever, c.steps.length);
      assert.equal(page.waits.sleeps > 0, c.steps.length > 0);
      // The keys offered for each wait, labels and all, are the native
      // program's for the same screen.
      const screens = modelScreens(['', ...c.steps]).filter((s) => !s.ended);
      assert.deepEqual(page.offers,
        screens.map((s) => s.offered.map(([key, label]) => ({ key, label }))));
      // And what it said for readers.
      assert.deepEqual(page.saids, screens.map((s) => s.said.map(([kind, text]) => ({ kind, text }))));
      // Each key it read, as it read it; the interrupt key as -1.
      const keys = c.steps.join('');
      if (!/[\x1b\x03あ１]/.test(keys)) assert.deepEqual(page.taken, [...keys].map((k) => k.charCodeAt(0)));
      assert.equal(page.taken.at(-1) === -1, keys.includes('\x03'));
    });
  }
});

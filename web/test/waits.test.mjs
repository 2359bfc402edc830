// The page's waits as a person meets them: a lone Esc is no key, and the key
// typed a moment after it is taken; the typewriter keeps its pace after the
// program has waited for a key, typing the preface again at its pace, not in
// a burst.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browser, differences, facts, idle, modelScreens, openPage, readScreen, type, where, withBrowser } from './harness.mjs';

withBrowser();

test('a lone Esc, then a key a moment later: the key is taken, the Esc is none', async () => {
  const native = modelScreens(['', '2']);
  for (const url of [where.served, where.file]) {
    const { page, context, errors } = await openPage(browser, url);
    try {
      await type(page, [{ press: 'Escape' }]);
      await idle(page);
      // Longer than any wait for the rest of a key's sequence (50 ms): Esc
      // alone, then a key of its own.
      await page.waitForTimeout(300);
      const before = await readScreen(page);
      assert.equal(before.bells, 0, `${url}: a lone Esc rings no bell`);
      assert.deepEqual(differences(before, native[0]), [], `${url}: the menu as it was`);
      await type(page, ['2']);
      await idle(page);
      const after = await readScreen(page);
      assert.deepEqual(differences(after, native[1]), [], `${url}: the quiz menu, as 2 alone gives`);
      assert.equal(after.bells, 0);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});

// The preface's typewriter pauses: one for each pair of bytes it types,
// each the program's pause.
const NOMINAL = facts().preface_pairs * facts().pause;

test('after waits for keys the preface is typed again at its pace, not in a burst', async () => {
  const { page, context, errors } = await openPage(browser, where.served);
  try {
    const typedOut = async () => {
      const began = Date.now();
      await type(page, ['1']);
      await idle(page);
      return Date.now() - began;
    };
    const first = await typedOut();
    // Waits longer than a good part of the preface: at its prompt, then at
    // the menu. A deadline left running across them would let the next
    // preface catch up at once.
    await page.waitForTimeout(2500);
    await type(page, ['\r']);
    await idle(page);
    await page.waitForTimeout(1500);
    const again = await typedOut();
    // A bound that catches a burst, not a timing: at least half the time
    // its pauses add up to.
    assert.ok(first >= NOMINAL / 2, `the first preface took ${first} ms of a nominal ${NOMINAL}`);
    assert.ok(again >= NOMINAL / 2, `the preface typed again took ${again} ms of a nominal ${NOMINAL}`);
    const screen = await readScreen(page);
    const native = modelScreens(['1', '\r', '1']);
    assert.deepEqual(differences(screen, native[2]), [], 'the preface whole, at its prompt');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

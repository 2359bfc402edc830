// The readers' build, the bytes a reader's browser loads (build/web), in
// both editions: the folder served and the one file opened from disk. It
// opens, draws the native program's menu with its keys, goes on to the next
// screen by a key, and shows the tests none of its state: the hooks the
// other tests drive the page by are in the tests' build alone.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { editions, launch, modelScreens, readersDir, untilDrawn } from './harness.mjs';

test('the readers\' build opens and runs, served and from disk, with no hooks for tests', { timeout: 120000 }, async (t) => {
  const browser = await launch();
  const where = await editions(readersDir);
  const model = modelScreens(['', '2']);
  try {
    for (const edition of ['served', 'file']) {
      await t.test(edition, async () => {
        const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
        const page = await context.newPage();
        const errors = [];
        page.on('pageerror', (e) => errors.push(e.message));
        page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') errors.push(m.text()); });
        try {
          await page.goto(where[edition]);
          await untilDrawn(page, model[0]);
          await page.click('#keys button[data-key="50"]');
          await untilDrawn(page, model[1]);
          assert.deepEqual(await page.evaluate(() => ['kettochiPage', 'kettochiTerminal'].filter((name) => name in window)), []);
          assert.deepEqual(errors, []);
        } finally {
          await context.close();
        }
      });
    }
  } finally {
    await browser.close();
    await where.close();
  }
});

// Walks the page through a scenario of typing steps, in both editions side
// by side, and compares every screen on the way with the native program's
// console model for the same bytes: cell by cell, the bells rung, whether the
// program ended, the touch keys shown against the keys the screen offered. A
// scenario is a list of program runs, the page's restart between them; a run
// is a list of steps, each { keys, note }.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { differences, editions, idle, launch, modelScreens, openPage, readScreen, screenText, type } from './harness.mjs';

// `options`: the browser context's (a phone's, say); `touch`, to start again
// by a tap; `before(page)`, run once the page is open; `each(page,
// checkpoint)`, run at every checkpoint.
export async function walkPage(browser, url, runs, options = {}) {
  const { context: contextOptions, touch = false, before, each } = options;
  const { page, context, errors } = await openPage(browser, url, contextOptions);
  try {
    if (before) await before(page);
    const seen = [];
    const checkpoint = async (c) => {
      if (each) await each(page, c);
      return c;
    };
    for (let r = 0; r < runs.length; ++r) {
      if (r > 0) {
        assert.equal(await page.isVisible('#restart'), true, 'the page offers to start again');
        assert.equal((await page.textContent('#restart')).trim(), 'もう一度はじめる');
        if (touch) await page.tap('#restart');
        else await page.click('#restart');
        await idle(page);
        await page.evaluate(() => { window.testTyped = ''; });
      }
      const checkpoints = [await checkpoint({ note: 'the menu at the start', typed: '', bells: await page.evaluate(() => window.kettochiPage.bells), screen: await readScreen(page) })];
      for (const step of runs[r]) {
        const typed = await type(page, step.keys);
        await idle(page);
        checkpoints.push(await checkpoint({ note: step.note, typed, bells: checkpoints.at(-1).screen.bells, screen: await readScreen(page) }));
      }
      seen.push(checkpoints);
    }
    assert.deepEqual(errors, [], 'no error on the page');
    return seen;
  } finally {
    await context.close();
  }
}

// Returns the model's screens, run by run.
export function compare(seen) {
  const models = [];
  for (const checkpoints of seen) {
    const model = modelScreens(checkpoints.map((c) => c.typed));
    models.push(model);
    assert.equal(model.length, checkpoints.length, 'the native program reached every step');
    let modelBells = 0;
    for (let i = 0; i < checkpoints.length; ++i) {
      const { note, typed, bells, screen } = checkpoints[i];
      const where = `after ${JSON.stringify(typed)} (${note})`;
      const faults = differences(screen, model[i]);
      assert.deepEqual(faults, [], `${where}: the page's screen differs from the model's\n` +
        `page:\n${screenText(screen)}\nmodel:\n${screenText(model[i])}`);
      assert.equal(screen.bells - bells, model[i].bells - modelBells, `${where}: bells rung`);
      assert.equal(screen.ended, model[i].ended, `${where}: the program ${model[i].ended ? 'ended' : 'goes on'}`);
      assert.deepEqual(screen.keys, model[i].offered, `${where}: the touch keys are the keys the screen offered`);
      modelBells = model[i].bells;
    }
  }
  return models;
}

export function scenario(name, runs, extra) {
  test(name, { timeout: 240000 }, async (t) => {
    const browser = await launch();
    const where = await editions();
    try {
      const [served, file] = await Promise.all([walkPage(browser, where.served, runs), walkPage(browser, where.file, runs)]);
      await t.test('in the served page', () => compare(served));
      await t.test('in the one-file edition opened from disk', () => compare(file));
      if (extra) await extra(t, { served, file });
    } finally {
      await browser.close();
      await where.close();
    }
  });
}

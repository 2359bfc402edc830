// Walks the page through a scenario of typing steps, in both editions side
// by side, and compares every screen on the way with the native program's
// console model for the same bytes: cell by cell, the bells rung, whether the
// program ended. A scenario is a list of program runs, the page's restart
// between them; a run is a list of steps, each { keys, note }.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { differences, editions, idle, launch, modelScreens, openPage, readScreen, screenText, type } from './harness.mjs';

async function walkPage(browser, url, runs) {
  const { page, context, errors } = await openPage(browser, url);
  try {
    const seen = [];
    for (let r = 0; r < runs.length; ++r) {
      if (r > 0) {
        assert.equal(await page.isVisible('#restart'), true, 'the page offers to start again');
        assert.equal((await page.textContent('#restart')).trim(), 'もう一度はじめる');
        await page.click('#restart');
        await idle(page);
        await page.evaluate(() => { window.testTyped = ''; });
      }
      const checkpoints = [{ note: 'the menu at the start', typed: '', bells: await page.evaluate(() => window.kettochiPage.bells), screen: await readScreen(page) }];
      for (const step of runs[r]) {
        const typed = await type(page, step.keys);
        await idle(page);
        checkpoints.push({ note: step.note, typed, bells: checkpoints.at(-1).screen.bells, screen: await readScreen(page) });
      }
      seen.push(checkpoints);
    }
    assert.deepEqual(errors, [], 'no error on the page');
    return seen;
  } finally {
    await context.close();
  }
}

function compare(seen) {
  for (const checkpoints of seen) {
    const model = modelScreens(checkpoints.map((c) => c.typed));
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
      modelBells = model[i].bells;
    }
  }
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

// The page on a phone, held upright and on its side: the whole course by the
// touch keys alone, each screen read back cell by cell against the native
// program with its touch keys against the keys it offered, each screen
// given to a screen reader whole, and an accessibility audit of every
// screen (axe-core: no serious or critical finding). Upright in the served
// page, on its side in the one-file edition opened from disk, side by side;
// on its side, every screen with its keys in sight, the reader never
// scrolling.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { assertInSight, sight } from './engines/checks.mjs';
import { byTouch } from './scenarios.mjs';
import { WORDS } from '../page/words.js';
import { editions, launch, ON_ITS_SIDE, spokenTexts, UPRIGHT } from './harness.mjs';
import { compare, walkPage } from './walk.mjs';

const axe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// Every screen's audit, once for each screen that looks different.
function audits() {
  const done = new Set();
  const findings = [];
  return {
    findings,
    async each(page, checkpoint) {
      const key = JSON.stringify(checkpoint.screen.row.map((row) => row.map((cell) => cell[0]).join(''))) + checkpoint.screen.ended;
      if (done.has(key)) return;
      done.add(key);
      if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: axe });
      const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
      for (const v of result.violations) {
        if (v.impact === 'serious' || v.impact === 'critical') {
          findings.push(`${checkpoint.note}: ${v.id} (${v.impact}) at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
        }
      }
    },
  };
}

// The screen reader's switch turned on by a tap, and every text the page
// gives it from then on.
async function listen(page) {
  await page.evaluate(() => {
    window.testSpoken = [];
    new MutationObserver(() => {
      const text = [...document.querySelectorAll('#spoken p')].map((p) => p.textContent).join('\n');
      if (text) window.testSpoken.push(text);
    }).observe(document.getElementById('spoken'), { childList: true });
  });
  await page.tap('#reader');
  assert.equal(await page.getAttribute('#reader', 'aria-pressed'), 'true');
}

test('the whole course by touch on a phone, upright and on its side', { timeout: 240000 }, async (t) => {
  const browser = await launch();
  const where = await editions();
  try {
    const ways = [
      { name: 'upright, served', url: where.served, context: UPRIGHT, audit: audits() },
      { name: 'on its side, from disk', url: where.file, context: ON_ITS_SIDE, audit: audits(), inSight: [] },
    ];
    const spoken = {};
    const walks = await Promise.all(ways.map((w) => walkPage(browser, w.url, byTouch, {
      context: w.context,
      touch: true,
      before: listen,
      async each(page, checkpoint) {
        await w.audit.each(page, checkpoint);
        if (w.inSight) w.inSight.push({ note: checkpoint.note, sight: await sight(page) });
        spoken[w.name] = await page.evaluate(() => window.testSpoken);
      },
    })));
    for (const [i, w] of ways.entries()) {
      await t.test(w.name, () => {
        const models = compare(walks[i]);
        for (const { note, sight: s } of w.inSight || []) assertInSight(s, note);
        assert.deepEqual(w.audit.findings, [], 'no serious or critical accessibility finding');
        // Each new screen is given to the screen reader once it is complete,
        // whole, from its first line: never a part of one; the switch said
        // as it was tapped, before the first.
        const screens = models.flatMap((run, r) => spokenTexts(run, r === 0 ? [WORDS.readerOn] : []))
          .filter((text, k, all) => k === 0 || text !== all[k - 1]);
        assert.deepEqual(spoken[w.name], screens);
      });
    }
  } finally {
    await browser.close();
    await where.close();
  }
});

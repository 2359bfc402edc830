// The engines' table's rows on the screen's room: the screen and its keys in
// the window of a laptop zoomed from 100 to 200 %, and of a short, wide one
// (a phone on its side) at every screen of the course; the screen's box
// still from the first frame drawn to the menu; A− and A＋ only where they
// change something; one notice at most above the screen; a size chosen with
// A＋ kept within a window that narrows.
import assert from 'node:assert/strict';
import { SIZE } from '../../page/room.js';
import { modelScreens, readScreen } from '../harness.mjs';
import { answers, course } from '../scenarios.mjs';
import { assertInSight, assertShape, frames, goStraightTo, layout, refitted, sameScreen, sight, walked } from './checks.mjs';
import { copyWith } from './copies.mjs';
import { errorsOf, open, ready } from './engines.mjs';

// Below this size a full-width character (one em) is too small to read: the
// page offers its large type instead.
const READABLE = 12;

// The screens of the course a zoom is tried at, each the keys that lead to it.
const screens = () => [
  ['the menu', ''], ['the preface', '1'], ['the quiz menu', '2'], ['question 1', '2a'], ['its wait', '2a1'],
  ['the essay', '3'], ['the report', '2a' + answers(1)],
];

// In the page, from its first script: the frame's box at every animation
// frame from the first with a frame in it, each with its moment; and, where
// the engine has them (Chromium), the layout shifts the page made.
function watchTheFrame() {
  window.testBoxes = [];
  const look = () => {
    const frame = document.getElementById('frame');
    if (frame) {
      const r = frame.getBoundingClientRect();
      window.testBoxes.push({ x: r.x, y: r.y, width: r.width, height: r.height, at: performance.now() });
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
  window.testShifts = null;
  try {
    if (PerformanceObserver.supportedEntryTypes.includes('layout-shift')) {
      window.testShifts = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) if (!e.hadRecentInput) window.testShifts.push(e.value);
      }).observe({ type: 'layout-shift', buffered: true });
    }
  } catch (e) { /* none here */ }
}

export const fitting = [
  {
    name: 'a laptop zoomed from 100 to 200 %: every screen with its keys in the window, the type 12 px or more',
    engines: ['chromium', 'firefox'],
    why: 'WebKitGTK\'s WebDriver cannot zoom',
    async run({ engine, where }) {
      // 1366 by 768 at 100 %; each zoom makes the window smaller in CSS
      // pixels and each of them larger.
      const page = await open(engine, where.served, { width: 1366, height: 768 });
      try {
        for (const zoom of [1, 1.25, 1.5, 2]) {
          await page.zoom(Math.round(1366 / zoom), Math.round(768 / zoom), zoom);
          await frames(page);
          for (const [what, keys] of screens()) {
            await goStraightTo(page, keys);
            const where = `${what} at ${zoom * 100} %`;
            const s = await sight(page);
            assertInSight(s, where);
            assert.ok(s.size >= READABLE, `${where}: the type ${s.size} px`);
            assertShape(await layout(page), where);
          }
          sameScreen(await readScreen(page), modelScreens(['2a' + answers(1)])[0], `the report at ${zoom * 100} %`);
        }
        assert.deepEqual(await errorsOf(page), []);
      } finally {
        await page.close();
      }
    },
  },
  {
    name: 'a short, wide window (a phone on its side): every screen of the course in sight with its keys, never scrolled',
    run: ({ engine, where }) => walked(engine, where.served, course(), {
      width: 844, height: 390,
      async each(page, checkpoint) {
        const s = await sight(page);
        assertInSight(s, checkpoint.note);
        assert.ok(s.size >= READABLE, `${checkpoint.note}: the type ${s.size} px`);
      },
    }),
  },
  {
    name: 'no jump while loading: the screen\'s box the same from the first frame to the menu (in Chromium, no layout shift)',
    async run({ engine }) {
      const copy = await copyWith(`(${watchTheFrame})();`);
      try {
        for (const [edition, url] of [['served', copy.served], ['from disk', copy.file]]) {
          for (const [what, width, height] of [['a laptop', 1366, 768], ['a phone held upright', 390, 844], ['a phone on its side', 844, 390]]) {
            const page = await open(engine, url, { width, height });
            try {
              await frames(page);
              const seen = await page.evaluate(() => {
                const r = document.getElementById('frame').getBoundingClientRect();
                const cell = performance.getEntriesByName('kettochi:first-cell')[0];
                return { boxes: window.testBoxes, shifts: window.testShifts, menu: { x: r.x, y: r.y, width: r.width, height: r.height },
                  firstCell: cell ? cell.startTime : null };
              });
              const at = `${what}, ${edition}`;
              assert.ok(seen.firstCell !== null && seen.boxes.length > 0 && seen.boxes[0].at < seen.firstCell,
                `${at}: the frame seen before the first cell was drawn`);
              const moved = seen.boxes.filter((b) => ['x', 'y', 'width', 'height'].some((k) => Math.abs(b[k] - seen.menu[k]) > 0.5));
              assert.deepEqual(moved.slice(0, 3), [], `${at}: the screen's box as at the menu, ${JSON.stringify(seen.menu)}, from the first frame`);
              if (seen.shifts) {
                const total = seen.shifts.reduce((a, b) => a + b, 0);
                assert.ok(total <= 0.01, `${at}: layout shifts of ${total.toFixed(4)} in all (${seen.shifts.map((v) => v.toFixed(4))})`);
              }
              assert.deepEqual(await errorsOf(page), []);
            } finally {
              await page.close();
            }
          }
        }
      } finally {
        await copy.close();
      }
    },
  },
  {
    name: 'A− and A＋ only where they change something: none beside a screen as wide as an upright phone, the large type\'s size in its view',
    async run({ engine, where }) {
      const page = await open(engine, where.served, { width: 390, height: 844 });
      try {
        const controls = () => page.evaluate(() => ({
          shown: ['smaller', 'larger', 'fit'].filter((id) => document.getElementById(id).getClientRects().length > 0),
          disabled: ['smaller', 'larger'].filter((id) => document.getElementById(id).disabled),
          note: document.getElementById('size-limit').textContent,
          large: parseFloat(getComputedStyle(document.getElementById('large-text')).fontSize),
        }));
        // As wide as the phone, the screen at its smallest type: nothing to
        // change. (WebKitGTK's window is never as narrow as a phone: at its
        // narrowest the type is a little larger, and A− can make it smaller.)
        const before = await controls();
        const size = await page.evaluate(() => window.kettochiTerminal.options.fontSize);
        assert.deepEqual([before.shown, before.note], size <= SIZE.min ? [[], ''] : [['smaller', 'larger'], 'いちばん大きな文字です'],
          `the screen as wide as the window, at ${size} px: the size controls that change something`);
        // The large type: A− and A＋ size its text.
        if (await page.evaluate(() => document.getElementById('modes').hidden)) await page.click('#modes-toggle');
        await page.click('#large-type');
        await frames(page);
        const large = await controls();
        assert.deepEqual(large.shown, ['smaller', 'larger'], 'in the large type, A− and A＋');
        await page.click('#larger');
        const larger = await controls();
        assert.ok(larger.large > large.large, `A＋: ${large.large} px, then ${larger.large} px`);
        await page.click('#smaller');
        assert.equal((await controls()).large, large.large, 'A−: as it was');
        for (const [id, note] of [['smaller', 'いちばん小さな文字です'], ['larger', 'いちばん大きな文字です']]) {
          for (let i = 0; i < 40 && !(await controls()).disabled.includes(id); ++i) await page.click('#' + id);
          const at = await controls();
          assert.deepEqual([at.disabled, at.note], [[id], note], `${id} to its limit`);
        }
        // Remembered; and the screen again.
        const kept = (await controls()).large;
        await page.reload();
        await ready(page);
        assert.equal((await controls()).large, kept, 'the large type\'s size at the next visit');
        await page.click('#large-back');
        await frames(page);
        assert.deepEqual((await controls()).shown, before.shown, 'the screen again: its size controls as they were');
        // On a desktop, the smallest type is said to be the smallest alone.
        await page.resize(1280, 900);
        await frames(page);
        for (let i = 0; i < 40 && !(await controls()).disabled.includes('smaller'); ++i) await page.click('#smaller');
        const smallest = await controls();
        assert.deepEqual([smallest.shown, smallest.disabled, smallest.note], [['smaller', 'larger', 'fit'], ['smaller'], 'いちばん小さな文字です']);
        assert.deepEqual(await errorsOf(page), []);
      } finally {
        await page.close();
      }
    },
  },
  {
    name: 'on an upright phone with a course to go on with, one notice at most above the screen, and every key in the window',
    async run({ engine, where }) {
      const page = await open(engine, where.served, { width: 390, height: 844 });
      try {
        await goStraightTo(page, '2a1\r');
        await page.reload();
        await ready(page);
        await frames(page);
        const look = await page.evaluate(() => {
          const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
          const top = document.getElementById('frame').getBoundingClientRect().top;
          const notices = ['resume', 'suggest-large', 'turn'].map((id) => document.getElementById(id)).filter(shown);
          return {
            notices: notices.map((e) => e.id),
            above: notices.filter((e) => e.getBoundingClientRect().bottom <= top + 0.5).map((e) => e.id),
            keys: [...document.querySelectorAll('#keys button')].map((b) => b.getBoundingClientRect().bottom),
            height: window.innerHeight,
          };
        });
        assert.deepEqual(look.notices.sort(), ['resume', 'suggest-large', 'turn'], 'the three notices are there to be seen');
        assert.ok(look.above.length <= 1, `notices above the screen: ${look.above}`);
        assert.ok(look.keys.length > 0 && look.keys.every((b) => b <= look.height + 0.5), `the keys' feet at ${look.keys} in ${look.height}`);
        assert.deepEqual(await errorsOf(page), []);
      } finally {
        await page.close();
      }
    },
  },
  {
    name: 'a size chosen with A＋ in a short, wide window stays within the window when it narrows',
    async run({ engine, where }) {
      const page = await open(engine, where.served, { width: 1280, height: 400 });
      try {
        await page.click('#larger');
        const chosen = await layout(page);
        assert.equal(chosen.largest, false, 'A＋ once: a size chosen, not the width\'s');
        await page.resize(480, 400);
        const narrow = await refitted(page, chosen.size, 'in a narrow window');
        assertShape(narrow, 'narrowed to 480 px');
        assert.deepEqual(await errorsOf(page), []);
      } finally {
        await page.close();
      }
    },
  },
];

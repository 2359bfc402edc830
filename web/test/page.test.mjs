// The page around the screen: the font it waits for, the pure black, the
// type size controls (the screen scaled whole, the choice remembered, the
// keyboard back on the screen), the bell's flash, no cross-origin isolation;
// every control from the keyboard, with the screen reader's switch.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browser, idle, openPage, type, where, withBrowser } from './harness.mjs';
import { WORDS } from '../page/words.js';

withBrowser();

const screenBox = (page) => page.evaluate(() => {
  const r = document.querySelector('.xterm-screen').getBoundingClientRect();
  return { width: r.width, height: r.height, size: window.kettochiTerminal.options.fontSize };
});
const focusOnScreen = (page) => page.evaluate(() => document.activeElement === window.kettochiTerminal.textarea);

test('the screen opens in its own font, 80 by 25, on a pure black', async () => {
  for (const url of [where.served, where.file]) {
    const { page, context, errors } = await openPage(browser, url);
    try {
      const facts = await page.evaluate(() => ({
        font: document.fonts.check('20px "Kettochi Mono"', '血'),
        family: window.kettochiTerminal.options.fontFamily,
        cols: window.kettochiTerminal.cols,
        rows: window.kettochiTerminal.rows,
        isolated: window.crossOriginIsolated,
      }));
      assert.equal(facts.font, true, `${url}: the font is loaded`);
      assert.match(facts.family, /^"Kettochi Mono"/);
      assert.deepEqual([facts.cols, facts.rows], [80, 25]);
      assert.equal(facts.isolated, false, 'no cross-origin isolation is needed');
      // Half-width cells of the monospace font: the screen is 40 ems wide and
      // 25 lines of one em.
      const box = await screenBox(page);
      assert.ok(Math.abs(box.width - 40 * box.size) < 1, `width ${box.width} at ${box.size} px`);
      assert.ok(Math.abs(box.height - 25 * box.size) < 1, `height ${box.height} at ${box.size} px`);
      // An erased cell in the middle of the menu is black, #000000.
      const png = await page.screenshot({ clip: await page.evaluate(() => {
        const r = document.querySelector('.xterm-screen').getBoundingClientRect();
        return { x: r.x + r.width * 0.9, y: r.y + r.height * 0.5, width: 4, height: 4 };
      }) });
      const pixel = await page.evaluate(async (data) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + data;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const g = canvas.getContext('2d');
        g.drawImage(image, 0, 0);
        return Array.from(g.getImageData(1, 1, 1, 1).data.slice(0, 3));
      }, png.toString('base64'));
      assert.deepEqual(pixel, [0, 0, 0]);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});

test('the type size controls scale the whole screen, remember it, and give the keyboard back', async () => {
  // A window whose height, not its width, sets the first size: room to grow.
  const { page, context } = await openPage(browser, where.served, { viewport: { width: 1280, height: 700 } });
  try {
    const first = await screenBox(page);
    await page.click('#larger');
    const larger = await screenBox(page);
    assert.equal(larger.size, first.size + 2);
    assert.ok(larger.width > first.width && larger.height > first.height);
    assert.ok(Math.abs(larger.width / larger.height - first.width / first.height) < 0.01, 'the same shape');
    assert.equal(await focusOnScreen(page), true, 'the keyboard is back on the screen after A＋');
    await page.click('#smaller');
    await page.click('#smaller');
    const smaller = await screenBox(page);
    assert.equal(smaller.size, first.size - 2);
    assert.equal(await focusOnScreen(page), true, 'after A−');
    // Typing goes on where it was: the menu takes the key.
    await type(page, ['2']);
    await idle(page);
    assert.equal(await page.evaluate(() => window.kettochiPage.bells), 0);
    assert.equal((await page.evaluate(() => window.kettochiTerminal.buffer.active.getLine(1).translateToString(true))).trim(),
      '中高年の習慣病＝糖尿病の知識測定');

    // Remembered on the next visit.
    await page.reload();
    await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
    // The offer to go on with the course takes room above the screen while
    // it is there: the size is the remembered one once it is answered.
    if (await page.isVisible('#resume')) {
      await page.waitForFunction(() => !document.querySelector('#resume.settling'));
      await page.click('#resume-fresh');
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    }
    assert.equal((await screenBox(page)).size, smaller.size);

    // "Fit the width": the screen as wide as the room it has, whatever the
    // window, at the next visit too.
    await page.click('#fit');
    assert.equal(await focusOnScreen(page), true, 'after fitting');
    for (const width of [1280, 900]) {
      await page.setViewportSize({ width, height: 700 });
      await page.waitForFunction((w) => {
        const r = document.querySelector('.xterm-screen').getBoundingClientRect();
        return r.width <= w && r.width > w - 80;
      }, width);
      const room = await page.evaluate(() => {
        const main = document.querySelector('main');
        const s = getComputedStyle(main);
        const frame = parseFloat(getComputedStyle(document.getElementById('frame')).borderLeftWidth);
        return main.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight) - 2 * frame;
      });
      const box = await screenBox(page);
      assert.ok(box.width <= room && box.width > room - 0.5 * 40, `${box.width} px in ${room} px`);
      assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true,
        'nothing wider than the window');
    }
    await page.reload();
    await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
    const refitted = await screenBox(page);
    assert.ok(refitted.width > 900 - 80 && refitted.width <= 900);
  } finally {
    await context.close();
  }
});

test('the bell flashes the frame', async () => {
  const { page, context } = await openPage(browser, where.file);
  try {
    await page.evaluate(() => {
      window.testFlashes = 0;
      document.getElementById('frame').addEventListener('animationstart', () => { window.testFlashes += 1; });
    });
    await type(page, ['x']);
    await idle(page);
    await page.waitForFunction(() => window.testFlashes === 1);
    assert.equal(await page.evaluate(() => window.kettochiPage.bells), 1);
  } finally {
    await context.close();
  }
});

test('the controls work from the keyboard with a visible focus; the screen reader\'s switch is remembered', async () => {
  const { page, context } = await openPage(browser, where.served);
  try {
    // Tab from the top of the page: every control, the screen and each touch
    // key in turn, each shown focused.
    await page.click('h1');
    const seen = [];
    for (let i = 0; i < 12; ++i) {
      await page.keyboard.press('Tab');
      seen.push(await page.evaluate(() => {
        const e = document.activeElement;
        const t = window.kettochiTerminal;
        const shown = e === t.textarea ? document.getElementById('frame') : e;
        const s = getComputedStyle(shown);
        return {
          what: e === t.textarea ? 'screen' : e.id || (e.dataset.key ? 'key ' + e.dataset.key : e.tagName),
          visible: s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2,
        };
      }));
    }
    const order = seen.map((s) => s.what);
    assert.deepEqual(order, ['reader', 'modes-toggle', 'smaller', 'larger', 'fit', 'screen', 'key 49', 'key 50', 'key 51',
      'key 52', 'A', 'A']);
    assert.deepEqual(seen.filter((s) => !s.visible).map((s) => s.what), [], 'every focus is shown');

    // The screen reader's switch by Enter: the menu is given to it whole, and
    // the keyboard goes back to the screen.
    await page.evaluate(() => document.getElementById('reader').focus());
    await page.keyboard.press('Enter');
    assert.equal(await page.getAttribute('#reader', 'aria-pressed'), 'true');
    assert.equal(await focusOnScreen(page), true);
    const spoken = () => page.$$eval('#spoken p', (ps) => ps.flatMap((p) => p.textContent.split('\n')));
    assert.deepEqual((await spoken()).slice(0, 3), [WORDS.readerOn, '血糖値管理の知識', '1 まえがき'], 'said, then the menu');

    // A touch key by Enter: the key typed, the screen focused again (once
    // the keys' guard against a stray tap has run out).
    await page.waitForFunction(() => !document.querySelector('#keys.settling'));
    await page.evaluate(() => document.querySelector('#keys button[data-key="50"]').focus());
    await page.keyboard.press('Enter');
    await idle(page);
    assert.equal(await focusOnScreen(page), true);
    assert.equal((await spoken())[0], '中高年の習慣病＝糖尿病の知識測定');

    // Remembered on the next visit; off again by Enter.
    await page.reload();
    await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
    await idle(page);
    assert.equal(await page.getAttribute('#reader', 'aria-pressed'), 'true');
    assert.equal((await spoken())[0], '血糖値管理の知識', 'nothing said of the switch as the page opens');
    await page.evaluate(() => document.getElementById('reader').focus());
    await page.keyboard.press('Enter');
    assert.equal(await page.getAttribute('#reader', 'aria-pressed'), 'false');
    assert.deepEqual(await spoken(), [WORDS.readerOff], 'said alone');
  } finally {
    await context.close();
  }
});

test('the closing screen leaves no cursor box behind; started again, the cursor is back', async () => {
  const { page, context } = await openPage(browser, where.served);
  try {
    // The cursor boxes drawn once what the terminal was given is on the
    // screen: the terminal draws it at the next frame after reading it.
    const cursors = () => page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn(
      document.querySelectorAll('.xterm-rows .xterm-cursor').length))));
    assert.equal(await cursors(), 1, 'the menu has its cursor');
    await type(page, ['4']);
    await page.waitForFunction(() => window.kettochiPage.state === 'ended', null, { timeout: 30000 });
    await idle(page);
    assert.equal(await cursors(), 0, 'the closing screen');
    await page.click('#restart');
    await idle(page);
    assert.equal(await cursors(), 1, 'started again');
  } finally {
    await context.close();
  }
});

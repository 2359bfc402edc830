// The page on a phone: the 80 by 25 screen of its own shape, as wide as the
// window upright, and on its side in the window with its keys beside it,
// and when the phone is turned; the touch keys at least 48 CSS pixels high,
// at the browser's large type too; no on-screen keyboard unless asked for;
// pinch zoom; a physical keyboard; one key for a double tap.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { assertInSight, sight } from './engines/checks.mjs';
import { browser, idle, ON_ITS_SIDE, openPage, type, UPRIGHT, where, withBrowser } from './harness.mjs';

withBrowser();

const layout = (page) => page.evaluate(() => {
  const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
  const frame = document.getElementById('frame');
  const main = document.querySelector('main');
  const s = getComputedStyle(main);
  const room = main.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight) -
    2 * parseFloat(getComputedStyle(frame).borderLeftWidth);
  const keys = [...document.querySelectorAll('#keys button')].map((b) => ({
    height: b.getBoundingClientRect().height,
    clipped: b.scrollWidth > b.clientWidth || b.scrollHeight > b.clientHeight,
  }));
  return {
    width: screen.width, height: screen.height, size: window.kettochiTerminal.options.fontSize, room,
    cols: window.kettochiTerminal.cols, rows: window.kettochiTerminal.rows,
    pageWidth: document.documentElement.scrollWidth, window: window.innerWidth,
    turn: getComputedStyle(document.getElementById('turn')).display !== 'none',
    keys,
  };
});

// Upright, the screen as wide as the window; on its side, the screen and
// its keys in the window, the keys beside it.
async function assertFits(page, l, what) {
  if (l.turn) assert.ok(l.width <= l.room && l.width > l.room - 0.5 * 40, `${what}: the screen, ${l.width} px, fills its ${l.room} px`);
  else assertInSight(await sight(page), what);
  // Half-width cells of one em by half an em, the rows whole device pixels.
  assert.deepEqual([l.cols, l.rows], [80, 25]);
  assert.ok(Math.abs(l.width - 40 * l.size) < 1 && Math.abs(l.height / l.width - 25 / 40) < 0.03 * 25 / 40,
    `${what}: 80 by 25 cells of ${l.size} px, ${l.width} by ${l.height}`);
  assert.ok(l.pageWidth <= l.window, `${what}: nothing wider than the window`);
  assert.ok(l.keys.length > 0 && l.keys.every((k) => k.height >= 48 && !k.clipped),
    `${what}: every touch key 48 px high or more, its words all shown: ${JSON.stringify(l.keys)}`);
}

test('upright, on its side and turned: the screen as wide as the window, or in it with its keys; keys 48 px high', async () => {
  const cases = [
    { name: 'upright', context: UPRIGHT, turn: true },
    { name: 'on its side', context: ON_ITS_SIDE, turn: false },
  ];
  const turnOver = async (page, { width, height }) => {
    const before = await page.evaluate(() => window.kettochiTerminal.options.fontSize);
    await page.setViewportSize({ width, height });
    await page.waitForFunction((b) => window.kettochiTerminal.options.fontSize !== b, before);
    return layout(page);
  };
  for (const c of cases) {
    const { page, context, errors } = await openPage(browser, where.served, c.context);
    try {
      const { width, height } = c.context.viewport;
      const l = await layout(page);
      await assertFits(page, l, c.name);
      assert.equal(l.turn, c.turn, `${c.name}: the suggestion to turn the phone ${c.turn ? 'shows' : 'does not show'}`);
      const turned = await turnOver(page, { width: height, height: width });
      await assertFits(page, turned, `${c.name}, turned`);
      assert.equal(turned.turn, !c.turn);
      // A smaller type chosen is the same share of the window's when the
      // phone is turned, and the same size again when it is turned back.
      const fitted = (await turnOver(page, { width, height })).size;
      if (c.name === 'upright') {
        // Upright the screen is at its smallest type and as wide as the
        // phone: neither A− nor A＋ would change it.
        assert.deepEqual([await page.isHidden('#smaller'), await page.isHidden('#larger')], [true, true], 'no A−, no A＋');
      } else {
        await page.tap('#smaller');
        await page.tap('#smaller');
        const chosen = (await layout(page)).size;
        const other = await turnOver(page, { width: height, height: width });
        assert.ok(other.pageWidth <= other.window, 'nothing wider than the window');
        // (No smaller than the smallest type, 10 px, unless the width is.)
        const expected = Math.min(turned.size, Math.max(10, chosen / fitted * turned.size));
        assert.ok(Math.abs(other.size - expected) <= 0.5,
          `${other.size} px upright: ${chosen} of ${fitted} px on its side, of ${turned.size} px upright`);
        assert.equal((await turnOver(page, { width, height })).size, chosen, 'the chosen size again');
      }
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});

test('at the browser\'s large type the touch keys grow with it, their words whole', async () => {
  for (const c of [UPRIGHT, ON_ITS_SIDE]) {
    const context = await browser.newContext(c);
    const page = await context.newPage();
    try {
      const cdp = await context.newCDPSession(page);
      await cdp.send('Page.setFontSizes', { fontSizes: { standard: 32 } });
      await page.goto(where.served);
      await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
      await idle(page);
      const l = await layout(page);
      assert.ok(l.keys.every((k) => k.height >= 96 && !k.clipped), JSON.stringify(l.keys));
      assert.ok(l.pageWidth <= l.window, 'nothing wider than the window');
      // Keys that would cover much of the window stay below the screen.
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('keys')).position), 'static');
    } finally {
      await context.close();
    }
  }
});

test('a tap on the screen brings no on-screen keyboard unless asked for; a keyboard still types', async () => {
  const { page, context } = await openPage(browser, where.served, UPRIGHT);
  try {
    const textarea = () => page.evaluate(() => ({
      mode: window.kettochiTerminal.textarea.inputMode,
      focused: document.activeElement === window.kettochiTerminal.textarea,
    }));
    await page.tap('.xterm-screen');
    assert.deepEqual(await textarea(), { mode: 'none', focused: true }, 'the screen takes the keys, no on-screen keyboard');
    assert.equal(await page.isVisible('#keyboard'), true);
    await page.tap('#keyboard');
    assert.deepEqual(await textarea(), { mode: 'text', focused: true }, 'asked for: the on-screen keyboard');
    assert.equal(await page.getAttribute('#keyboard', 'aria-pressed'), 'true');
    await page.tap('#keyboard');
    assert.deepEqual(await textarea(), { mode: 'none', focused: true });
    // A physical keyboard types as ever, and the touch keys follow.
    await type(page, ['2']);
    await idle(page);
    assert.deepEqual(await page.$$eval('#keys button', (bs) => bs.map((b) => b.dataset.key)), ['97', '98', 'z'.charCodeAt(0).toString()]);
  } finally {
    await context.close();
  }
});

test('pinch zoom works on the screen', async () => {
  const { page, context } = await openPage(browser, where.served, UPRIGHT);
  try {
    const box = await page.locator('.xterm-screen').boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    const cdp = await context.newCDPSession(page);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map(([px, py], id) => ({ x: px, y: py, id })),
    });
    await touch('touchStart', [[x, y - 20], [x, y + 20]]);
    for (let i = 1; i <= 8; ++i) await touch('touchMove', [[x, y - 20 - 12 * i], [x, y + 20 + 12 * i]]);
    await touch('touchEnd', []);
    await page.waitForFunction(() => window.visualViewport.scale > 1.5, null, { timeout: 5000 });
  } finally {
    await context.close();
  }
});

test('a double tap on a touch key is one key', async () => {
  const { page, context } = await openPage(browser, where.served, UPRIGHT);
  try {
    // The second tap lands before the program has read the first (both
    // after the keys' guard against a stray tap has run out).
    await page.waitForFunction(() => !document.querySelector('#keys.settling'));
    await page.evaluate(() => {
      const b = document.querySelector('#keys button[data-key="49"]');
      b.click();
      b.click();
    });
    await idle(page);
    assert.equal(await page.evaluate(() => window.kettochiPage.typed), 1);
    assert.equal(await page.evaluate(() => window.kettochiPage.bells), 1, 'only the preface\'s own bell');
  } finally {
    await context.close();
  }
});

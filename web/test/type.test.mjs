// Type that fits, always: the first visit fills the room the window gives
// (a laptop's and a desktop's window), the size follows every resize and
// zoom (zoomed in, the screen and its keys still in the window, at 12 CSS px
// or more; never wider than the window; a window too short for that, 12 px
// with the large type offered), a size chosen with A− stays a ratio of the
// fitted one, and A＋ at its limit says so.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { READABLE } from '../page/room.js';
import { browser, openPage, where, withBrowser } from './harness.mjs';

withBrowser();

const LAPTOP = { width: 1366, height: 657 };
const DESKTOP = { width: 1920, height: 1080 };

const measure = (page) => page.evaluate(() => {
  const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
  const main = document.querySelector('main');
  const s = getComputedStyle(main);
  const room = main.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight) -
    2 * parseFloat(getComputedStyle(document.getElementById('frame')).borderLeftWidth);
  return {
    size: window.kettochiTerminal.options.fontSize,
    physical: window.kettochiTerminal.options.fontSize * window.devicePixelRatio,
    width: screen.width, room,
    // The foot of the screen and of its keys (below it or beside it).
    keysBottom: Math.max(document.getElementById('keys').getBoundingClientRect().bottom,
      document.getElementById('frame').getBoundingClientRect().bottom),
    window: window.innerHeight,
    footer: parseFloat(getComputedStyle(document.querySelector('footer p')).fontSize),
    wider: document.documentElement.scrollWidth > window.innerWidth,
  };
});
// Once the size has followed a change of the window.
async function settle(page) {
  let last = null;
  for (let i = 0; i < 20; ++i) {
    await page.waitForTimeout(100);
    const now = await page.evaluate(() => window.kettochiTerminal.options.fontSize);
    if (now === last) break;
    last = now;
  }
  return measure(page);
}

test('the first visit fills the window: the screen and its keys in it, the type no smaller than the footer\'s', async () => {
  for (const [name, viewport, least] of [['a laptop', LAPTOP, 16], ['a desktop', DESKTOP, 30]]) {
    for (const url of [where.served, where.file]) {
      const { page, context } = await openPage(browser, url, { viewport });
      try {
        const m = await settle(page);
        assert.ok(m.size >= least && m.size >= m.footer, `${name}, ${url}: ${m.size} px`);
        assert.ok(m.keysBottom <= m.window, `${name}: the keys end at ${m.keysBottom} in a window of ${m.window}`);
        assert.ok(m.width <= m.room && !m.wider, `${name}: not wider than the window`);
      } finally {
        await context.close();
      }
    }
  }
});

test('the size follows the window and grows again; zoomed in, the screen and its keys stay in the window, at 12 px or more', async () => {
  const { page, context } = await openPage(browser, where.served, { viewport: LAPTOP });
  try {
    const first = await settle(page);
    await page.setViewportSize({ width: LAPTOP.width, height: 320 });
    const short = await settle(page);
    assert.ok(short.size < first.size, `a short window: ${short.size} px`);
    // Too short for readable type with its keys: readable type all the same,
    // and the large type offered.
    await page.setViewportSize({ width: LAPTOP.width, height: 240 });
    const shorter = await settle(page);
    assert.ok(shorter.size >= READABLE, `a window too short: ${shorter.size} px, not under ${READABLE}`);
    assert.equal(await page.evaluate(() => document.getElementById('suggest-large').hidden), false,
      'a window too short: the large type offered');
    await page.setViewportSize(LAPTOP);
    const again = await settle(page);
    assert.ok(Math.abs(again.size - first.size) <= 0.5, `the window as it was: ${again.size} px, first ${first.size}`);
    await page.setViewportSize(DESKTOP);
    const large = await settle(page);
    assert.ok(large.size > first.size * 1.4, `maximised: ${large.size} px`);
    await page.setViewportSize(LAPTOP);
    await settle(page);

    // The browser's zoom: the window smaller in CSS pixels, each one
    // larger (the type may be smaller in device pixels than unzoomed).
    const cdp = await context.newCDPSession(page);
    for (const zoom of [1.25, 1.5, 2]) {
      await cdp.send('Emulation.setDeviceMetricsOverride', {
        width: Math.round(LAPTOP.width / zoom), height: Math.round(LAPTOP.height / zoom), deviceScaleFactor: zoom, mobile: false,
      });
      const z = await settle(page);
      assert.ok(z.keysBottom <= z.window + 0.5, `at ${zoom * 100} %: the screen and its keys end at ${z.keysBottom} in a window of ${z.window}`);
      assert.ok(z.size >= 12, `at ${zoom * 100} %: ${z.size} px`);
      assert.ok(z.width <= z.room && !z.wider, `at ${zoom * 100} %: not wider than the window`);
    }
    await cdp.send('Emulation.clearDeviceMetricsOverride');
  } finally {
    await context.close();
  }
});

test('a size chosen with A− is kept as a ratio of the fitted size', async () => {
  const { page, context } = await openPage(browser, where.served, { viewport: LAPTOP });
  try {
    const fitted = await settle(page);
    await page.click('#smaller');
    await page.click('#smaller');
    const chosen = await settle(page);
    assert.equal(chosen.size, fitted.size - 4);
    await page.setViewportSize(DESKTOP);
    const large = await settle(page);
    const ratio = chosen.size / fitted.size;
    // The desktop's fitted size, in a page where nothing was chosen.
    const other = await openPage(browser, where.served, { viewport: DESKTOP });
    const desktop = await settle(other.page);
    await other.context.close();
    assert.ok(Math.abs(large.size - ratio * desktop.size) <= 1, `${large.size} px: ${ratio.toFixed(3)} of ${desktop.size}`);
    // And at the next visit.
    await page.reload();
    await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
    assert.ok(Math.abs((await settle(page)).size - large.size) <= 0.5);
  } finally {
    await context.close();
  }
});

test('A＋ at its limit is disabled and says so', async () => {
  const { page, context } = await openPage(browser, where.served, { viewport: LAPTOP });
  try {
    const state = () => page.evaluate(() => ({
      disabled: document.getElementById('larger').disabled,
      label: document.getElementById('larger').getAttribute('aria-label'),
      note: document.getElementById('size-limit').innerText,
    }));
    assert.deepEqual(await state(), { disabled: false, label: 'A＋ 文字を大きく', note: '' });
    for (let i = 0; i < 40 && !(await state()).disabled; ++i) await page.click('#larger');
    const s = await state();
    assert.equal(s.disabled, true, 'A＋ disabled at the largest type');
    assert.match(s.label, /いちばん大きな文字/);
    assert.equal(s.note, 'いちばん大きな文字です', 'said on the page too');
    const m = await measure(page);
    assert.ok(m.width <= m.room && m.width > m.room - 20, `the screen as wide as the window: ${m.width} of ${m.room}`);
    // A− gives it back.
    await page.click('#smaller');
    assert.deepEqual(await state(), { disabled: false, label: 'A＋ 文字を大きく', note: '' });
  } finally {
    await context.close();
  }
});

// The frame's left side, rows 2 to 20 of the menu, in device pixels: the
// rows where the line is broken (darker than 60 % of its usual brightness).
async function breaksInTheFrame(page) {
  const r = await page.evaluate(() => {
    const b = document.querySelector('.xterm-screen').getBoundingClientRect();
    return { x: b.x, y: b.y, width: b.width, height: b.height };
  });
  const png = await page.screenshot({ clip: { x: r.x, y: r.y + r.height / 25 * 1.5, width: r.width / 40, height: r.height / 25 * 19 } });
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const g = canvas.getContext('2d');
    g.drawImage(image, 0, 0);
    const d = g.getImageData(0, 0, image.width, image.height).data;
    const at = (x, y) => (x < 0 || x >= image.width ? 0 : Math.max(...d.subarray((y * image.width + x) * 4, (y * image.width + x) * 4 + 3)));
    let line = 0;
    let best = 0;
    for (let x = 0; x < image.width; ++x) {
      let sum = 0;
      for (let y = 0; y < image.height; ++y) sum += at(x, y);
      if (sum > best) [best, line] = [sum, x];
    }
    const usual = best / image.height;
    const broken = [];
    for (let y = 0; y < image.height; ++y) if (Math.max(at(line - 1, y), at(line, y), at(line + 1, y)) < 0.6 * usual) broken.push(y);
    return broken;
  }, png.toString('base64'));
}

test('no hairline gaps in the frame\'s sides at 125 % and 150 % display scaling', async () => {
  for (const scale of [1, 1.25, 1.5]) {
    const { page, context } = await openPage(browser, where.served, { viewport: LAPTOP, deviceScaleFactor: scale });
    try {
      const faults = [];
      for (let height = 480; height <= 1000; height += 46) {
        await page.setViewportSize({ width: LAPTOP.width, height });
        const { size } = await settle(page);
        const broken = await breaksInTheFrame(page);
        if (broken.length) faults.push(`${size} px in a window ${height} high: broken at ${broken.join(', ')}`);
      }
      assert.deepEqual(faults, [], `at ${scale * 100} %`);
    } finally {
      await context.close();
    }
  }
});

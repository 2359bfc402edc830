// What the engines' table (table.mjs and the rows it gathers) checks with:
// walks against the model, the screen's place against the window's, the
// page sent straight to a screen.
import assert from 'node:assert/strict';
import { WORDS } from '../../page/words.js';
import { differences, idle, screenText, spokenTexts } from '../harness.mjs';
import { compare } from '../walk.mjs';
import { errorsOf, open, until, walk } from './engines.mjs';

export const step = (keys, note) => ({ keys: Array.isArray(keys) ? keys : [keys], note });

// A scenario walked in a page of its own, every screen against the model's;
// with `reader`, the screen reader's switch on first, and the text given to
// it at every screen that of the model's screen.
export async function walked(engine, url, runs, { reader = false, each: also, ...pageOptions } = {}) {
  const page = await open(engine, url, pageOptions);
  try {
    const spoken = [];
    if (reader) {
      await page.click('#reader');
      assert.equal(await page.evaluate(() => document.getElementById('reader').getAttribute('aria-pressed')), 'true');
    }
    const each = async (p, checkpoint) => {
      if (reader) spoken.push(await p.evaluate(() => [...document.querySelectorAll('#spoken p')].map((e) => e.textContent).join('\n')));
      if (also) await also(p, checkpoint);
    };
    const seen = await walk(page, runs, { each });
    assert.deepEqual(await errorsOf(page), [], 'no error on the page');
    const models = compare(seen);
    // The switch said as it was pressed, before the first screen.
    if (reader) assert.deepEqual(spoken, models.flatMap((run, r) => spokenTexts(run, r === 0 ? [WORDS.readerOn] : [])), 'the text for a screen reader');
    return models;
  } finally {
    await page.close();
  }
}

export const sameScreen = (screen, model, where) =>
  assert.deepEqual(differences(screen, model), [], `${where}\npage:\n${screenText(screen)}\nmodel:\n${screenText(model)}`);

// Where the screen stands against the room it has: the room's width inside
// the frame (and, with the keys beside the screen, what their column and its
// gap take of it), the screen's box, the page's own size against the
// window's.
export const layout = (page) => page.evaluate(() => {
  const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
  const main = document.querySelector('main');
  const s = getComputedStyle(main);
  const room = main.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight) -
    2 * parseFloat(getComputedStyle(document.getElementById('frame')).borderLeftWidth);
  const stage = document.getElementById('stage');
  const beside = document.body.classList.contains('keys-beside');
  return {
    width: screen.width, height: screen.height, bottom: screen.bottom, room,
    frameBottom: document.getElementById('frame').getBoundingClientRect().bottom,
    frameWidth: document.getElementById('frame').getBoundingClientRect().width,
    border: parseFloat(getComputedStyle(document.getElementById('frame')).borderLeftWidth),
    keysBottom: document.getElementById('keys').getBoundingClientRect().bottom,
    column: beside ? document.getElementById('keys').getBoundingClientRect().width + parseFloat(getComputedStyle(stage).columnGap) : 0,
    largest: document.getElementById('larger').disabled,
    size: window.kettochiTerminal.options.fontSize,
    cols: window.kettochiTerminal.cols, rows: window.kettochiTerminal.rows,
    pageWidth: document.documentElement.scrollWidth, pageHeight: document.documentElement.scrollHeight,
    window: [window.innerWidth, window.innerHeight],
  };
});

export function assertShape(l, what) {
  assert.deepEqual([l.cols, l.rows], [80, 25], `${what}: 80 by 25`);
  // Half-width cells of half an em by one em, each as the engine rounds the
  // font's advance (WebKitGTK to whole pixels: 13 px at 25.5 px), the rows
  // whole device pixels.
  assert.ok(Math.abs(l.width / 80 - l.size / 2) <= 0.5 && Math.abs(l.height / 25 - l.size) <= 1,
    `${what}: 80 by 25 cells of ${l.size} px, ${l.width} by ${l.height}`);
  assert.ok(l.width <= l.room && l.frameWidth <= l.room + 2 * l.border + 0.5 && l.pageWidth <= l.window[0],
    `${what}: the screen, ${l.width} px (its frame ${l.frameWidth} px), within its ${l.room} px and nothing wider than the window`);
}

// Nothing chosen: the largest type at which the screen and its keys (below
// it or beside it) are all in the window, below the page's heading (the
// footer may lie below it): half a pixel more on each of the 25 rows would
// put them out of it; or else the type at which the screen fills the width
// it has.
export function assertFillsTheWindow(l, what) {
  const height = l.window[1];
  const foot = Math.max(l.frameBottom, l.keysBottom);
  assert.ok(foot <= height + 1, `${what}: the screen and its keys in the window, their foot at ${foot} px of ${height}`);
  const whole = Number.isInteger(l.width / 80);
  const across = l.room - l.column;
  assert.ok(foot + 25 * 0.5 > height || l.width > across - (whole ? 80 : 0.5 * 40),
    `${what}: as large as the height allows, ${l.size} px with the foot at ${foot} px of ${height}, or as the width does, ${l.width} of ${across} px`);
}

// The layout once the type has followed a change of the window: a size
// other than `before`, and the same over the next two frames.
export async function refitted(page, before, what) {
  await until(page, (b) => window.kettochiTerminal.options.fontSize !== b, before, { what: `a new size ${what}` });
  await until(page, () => new Promise((resolve) => {
    const size = window.kettochiTerminal.options.fontSize;
    requestAnimationFrame(() => requestAnimationFrame(() => resolve(window.kettochiTerminal.options.fontSize === size)));
  }), undefined, { what: `the size settled ${what}` });
  return layout(page);
}


// Two animation frames later: what a change of the window asked for is
// laid out by then.
export const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true)))));

// Straight to where `keys` (a string) lead, by going on with them as with a
// kept course (the tests' hook), the page at rest there.
export async function goStraightTo(page, keys) {
  await page.evaluate((codes) => window.kettochiPage.goOn(codes), [...keys].map((c) => c.charCodeAt(0)));
  await idle(page);
  await frames(page);
}

// The screen's frame and the keys on show (the touch keys, or the button to
// start again), each a box in the window's CSS pixels; the window; the type.
export const sight = (page) => page.evaluate(() => {
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };
  };
  const shown = (e) => e.getClientRects().length > 0;
  return {
    frame: box(document.getElementById('frame')),
    keys: [...document.querySelectorAll('#keys button, #ended button')].filter(shown).map(box),
    window: [window.innerWidth, window.innerHeight],
    size: window.kettochiTerminal.options.fontSize,
    scrolledAcross: window.scrollX,
  };
});

// The screen's rows and its keys all inside the window, as the page left
// them (the test scrolls nothing).
export function assertInSight(s, what) {
  const [width, height] = s.window;
  const inside = (b) => b.top >= -0.5 && b.bottom <= height + 0.5 && b.left >= -0.5 && b.right <= width + 0.5;
  assert.ok(inside(s.frame), `${what}: the screen in the window, ${JSON.stringify(s.frame)} in ${width} by ${height}`);
  assert.ok(s.keys.length > 0, `${what}: keys on show`);
  assert.deepEqual(s.keys.filter((b) => !inside(b)), [], `${what}: its keys in the window of ${width} by ${height}`);
  assert.equal(s.scrolledAcross, 0, `${what}: nothing scrolled across`);
}

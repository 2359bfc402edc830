// @ts-check
// The screen's room in the window: the 80 by 25 screen and the keys of the
// screen shown inside the window, the title above them when there is room
// for it (else scrolled out of sight), the keys below the screen or, in a
// short, wide window (a laptop, zoomed or not; a phone on its side), beside
// it, whichever gives the larger type; the type as large as that allows,
// but never smaller than 12 CSS px a full-width character for the height's
// sake (a window too short for that shows the screen at 12 px, and the page
// offers its large type, as where even the width allows less: a phone held
// upright). A size chosen with A− or A＋ is a share of that one, and
// 「幅に合わせる」 the width's. The frame's box is set before the frame is
// there (reserve(), which index.html calls through boot.js once the title is
// parsed), and again on every change of the window (fit.js); the
// terminal's type is fitted inside it, so that the box never moves while
// the page loads.
//
//   measure()                 what the window gives now
//   plan(room, choice)        where the screen goes, and its type size
//   place(plan)               the frame's box and the layout put in place
//   reserve()                 the three, before the page's first paint
//   loadChoice(), saveChoice(choice)   the size chosen, remembered

export const COLUMNS = 80;
export const ROWS = 25;
// A full-width character (an em, two cells) smaller than this is hard to
// read: the height gives no less, and below it the large type is offered.
export const READABLE = 12;
export const SIZE = { min: 10, max: 72, step: 2 };
// Below this a screen that fills a narrow window gets no smaller.
const LEAST = 4;
const STORE = 'kettochi.type';

const $ = (/** @type {string} */ id) => /** @type {HTMLElement} */ (document.getElementById(id));

/**
 * The room the window gives, in CSS pixels.
 * @typedef {object} Room
 * @property {number} width   across, inside the page's margins
 * @property {number} height  the window's height
 * @property {number} above   what lies above the screen (the title)
 * @property {number} border  the frame's border, each side
 * @property {number} below   the row of keys below the screen
 * @property {number} column  the column of keys beside it, with its gap
 * @property {number} ratio   device pixels to a CSS pixel
 */

/**
 * The size chosen: nothing yet ('window'), the width's ('fit'), a share
 * of the window's ('ratio'), or from before there were shares ('fixed').
 * @typedef {{ mode: string, ratio: number, pixels: number }} Choice
 */

/**
 * @typedef {object} Plan
 * @property {'below' | 'beside'} layout  where the keys go
 * @property {boolean} title  the title counted in the window's height
 * @property {number} size    the type size: the height of a row, an em (the
 *   terminal makes it whole device pixels: rows())
 * @property {number} fitted  the size nothing chosen gives
 * @property {number} widest  the size at which the screen fills the width
 * @property {boolean} small  too small to read in the window: the large type offered
 */

const roundDown = (/** @type {number} */ pixels) => Math.floor(pixels * 2) / 2;
// The height of a row of type `size` as the terminal draws it, whole device
// pixels.
export const rows = (/** @type {number} */ size, /** @type {number} */ ratio) => Math.ceil(size * ratio - 1e-6) / ratio;
export const clamp = (/** @type {number} */ pixels) => Math.min(SIZE.max, Math.max(SIZE.min, Math.round(pixels * 2) / 2));

/** @returns {Room} */
export function measure() {
  // The screen comes right below the title (the offer to go on lies over
  // the page).
  const header = /** @type {HTMLElement} */ (document.querySelector('header'));
  const main = /** @type {HTMLElement} */ (header.parentElement);
  const style = getComputedStyle(main);
  const root = getComputedStyle(document.documentElement);
  const rem = parseFloat(root.fontSize) || 16;
  const rems = (/** @type {string} */ name) => (parseFloat(root.getPropertyValue(name)) || 0) * rem;
  const width = main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  return {
    width,
    height: window.innerHeight,
    above: header.getBoundingClientRect().bottom + window.scrollY + parseFloat(getComputedStyle(header).marginBottom),
    border: parseFloat(root.getPropertyValue('--frame-border')) || 0,
    below: rems(width >= rems('--keys-across') ? '--keys-below' : '--keys-below-wrapped'),
    column: rems('--keys-column') + rems('--keys-gap'),
    ratio: window.devicePixelRatio || 1,
  };
}

/**
 * @param {Room} room
 * @param {Choice} choice
 * @returns {Plan}
 */
export function plan(room, choice) {
  /** @param {'below' | 'beside'} layout */
  const across = (layout) => (room.width - 2 * room.border - (layout === 'beside' ? room.column : 0)) / (COLUMNS / 2);
  /** @param {'below' | 'beside'} layout @param {boolean} title */
  const down = (layout, title) => (room.height - (title ? room.above : 0) - 2 * room.border - (layout === 'below' ? room.below : 0)) / ROWS;
  /** @param {boolean} title */
  const best = (title) => /** @type {const} */ (['below', 'beside']).map((layout) => ({ layout, title, size: Math.min(across(layout), down(layout, title)) }))
    .reduce((a, b) => (b.size > a.size ? b : a));
  // The title in sight if the type can be readable with it; else the
  // screen and its keys alone fill the window.
  let fill = best(true);
  if (fill.size < READABLE) {
    const alone = best(false);
    if (alone.size > fill.size) fill = alone;
  }
  const widest = across('below');
  // On the half-pixel steps of A− and A＋, and no taller, its rows whole
  // device pixels, than the height allows.
  let fitted = roundDown(Math.min(across(fill.layout), Math.max(READABLE, fill.size)));
  const tallest = Math.max(READABLE, fill.size);
  while (fitted > LEAST && rows(fitted, room.ratio) > tallest + 1e-6) fitted -= 0.5;
  const small = fill.size < READABLE || widest < READABLE;
  let layout = fill.layout;
  let size = fitted;
  if (choice.mode === 'fit') {
    layout = 'below';
    size = widest;
  } else if (choice.mode === 'ratio') {
    size = clamp(choice.ratio * fitted);
    // Larger than there is room for beside the keys: the keys go below.
    if (size > across(layout)) layout = 'below';
    size = Math.min(size, across(layout));
  }
  return { layout, title: fill.title, size: Math.max(LEAST, Math.min(SIZE.max, roundDown(size))), fitted, widest, small };
}

/**
 * The frame's box, the keys' place, the page marked when its screen is too
 * small to read, and the size controls that change something, the rest
 * hidden (in the large type, fit.js says which).
 * @param {Plan} p
 * @param {Choice} choice
 */
export function place(p, choice) {
  const large = document.body.classList.contains('large-type');
  document.body.classList.toggle('keys-beside', p.layout === 'beside' && !large);
  const root = document.documentElement.style;
  root.setProperty('--frame-width', (COLUMNS / 2) * p.size + 'px');
  root.setProperty('--frame-height', ROWS * rows(p.size, window.devicePixelRatio || 1) + 'px');
  document.body.classList.toggle('small-screen', p.small);
  if (!large) {
    const widest = Math.min(SIZE.max, roundDown(p.widest));
    showLimits({ smallest: p.size <= SIZE.min, largest: choice.mode === 'fit' || p.size >= widest, fit: choice.mode === 'ratio' || p.size < widest });
  }
}

/**
 * A− and A＋ where they change something, each disabled at its limit with
 * words that say so; 「幅に合わせる」 where it changes something.
 * @param {{ smallest: boolean, largest: boolean, fit: boolean }} at
 */
export function showLimits({ smallest, largest, fit }) {
  /** @param {string} id @param {boolean} limit @param {string} words @param {string} note */
  const show = (id, limit, words, note) => {
    const button = /** @type {HTMLButtonElement} */ ($(id));
    button.disabled = limit;
    // No brackets: a screen reader would read them out.
    button.setAttribute('aria-label', limit ? words + '、' + note : words);
    button.title = limit ? note : '';
    button.hidden = smallest && largest;
  };
  show('larger', largest, 'A＋ 文字を大きく', 'いまがいちばん大きな文字です');
  show('smaller', smallest, 'A− 文字を小さく', 'いまがいちばん小さな文字です');
  $('fit').hidden = !fit;
  $('sizes').hidden = smallest && largest && !fit;
  $('size-limit').textContent = smallest && largest ? '' : largest ? 'いちばん大きな文字です' : smallest ? 'いちばん小さな文字です' : '';
}

/** @returns {Choice} */
export function loadChoice() {
  /** @type {Choice} */
  const choice = { mode: 'window', ratio: 1, pixels: 20 };
  try {
    const saved = JSON.parse(localStorage.getItem(STORE) || 'null');
    if (saved && saved.mode === 'fit') choice.mode = 'fit';
    if (saved && saved.mode === 'ratio' && Number.isFinite(saved.ratio) && saved.ratio > 0) {
      choice.mode = 'ratio';
      choice.ratio = saved.ratio;
    }
    if (saved && saved.mode === 'fixed' && Number.isFinite(saved.pixels)) {
      choice.mode = 'fixed';
      choice.pixels = clamp(saved.pixels);
    }
  } catch (e) { /* no storage here: nothing chosen */ }
  // A size remembered in pixels is its share of the window's.
  if (choice.mode === 'fixed') {
    choice.mode = 'ratio';
    choice.ratio = choice.pixels / plan(measure(), { mode: 'window', ratio: 1, pixels: 0 }).fitted;
  }
  return choice;
}

/** @param {Choice} choice */
export function saveChoice(choice) {
  try {
    localStorage.setItem(STORE, JSON.stringify(choice.mode === 'ratio' ? { mode: 'ratio', ratio: choice.ratio } : { mode: choice.mode }));
  } catch (e) { /* no storage here */ }
}

// From the page itself once its title is parsed, before the screen is:
// the large type as chosen, and the frame's box for the window and the size
// chosen, where the screen will be drawn. (Twice: the size controls shown
// may change the title's height.)
export function reserve() {
  let large = false;
  try { large = localStorage.getItem('kettochi.large') === 'on'; } catch (e) { /* no storage here */ }
  document.body.classList.toggle('large-type', large);
  const choice = loadChoice();
  place(plan(measure(), choice), choice);
  const room = measure();
  const p = plan(room, choice);
  place(p, choice);
  // Where the screen and its keys do not fit in the window below the title,
  // the page opens scrolled to the screen's first row, as each new screen is
  // shown (kettochi-hands.js), so that nothing moves once they are drawn:
  // the page is made as tall as that needs until they are there.
  if (large) return;
  const bottom = room.above + ROWS * rows(p.size, room.ratio) + 2 * room.border + (p.layout === 'below' ? room.below : 0);
  if (bottom > room.height) {
    if ('scrollRestoration' in history) history.scrollRestoration = 'manual';
    document.body.style.minHeight = room.above + room.height + 'px';
    window.scrollTo(0, room.above);
  }
}

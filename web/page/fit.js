// The type size: the screen's room planned for the window (room.js) and
// planned again on every resize, turn and zoom, the terminal's type fitted
// inside the frame's box; A−, A＋ and 「幅に合わせる」, the choice remembered
// as a share of the fitted size; never a reflow. In the large type, A− and
// A＋ size its text instead. Each control is shown only where it changes
// something.
//
//   load()       the size to open the terminal with
//   apply(term)  the room planned and the type fitted for the window now
//   wire(term)   the controls, and the fit again on every change of the window
import * as KettochiHands from './kettochi-hands.js';
import { COLUMNS, ROWS, SIZE, clamp, loadChoice, measure, place, plan, rows, saveChoice, showLimits } from './room.js';

// The large type's text, in CSS pixels: from the browser's own size up.
const LARGE = { min: 16, max: 40, step: 2, store: 'kettochi.large.size' };

const $ = (id) => document.getElementById(id);

let choice = { mode: 'window', ratio: 1, pixels: 0 };
let current = null;   // the plan in place
let above = 0;        // what lay above the screen for it
let largeSize = null; // the large type's size chosen, or null: its own

const large = () => document.body.classList.contains('large-type');
const screenBox = (term) => term.element.querySelector('.xterm-screen').getBoundingClientRect();

function apply(term) {
  const room = measure();
  const was = { size: term.options.fontSize, layout: current && current.layout, above };
  above = room.above;
  current = plan(room, choice);
  place(current, choice);
  // The planned size, or where an engine draws it a little wider or taller
  // (WebKit makes each cell a whole number of pixels), the next size down
  // that fits the frame's box.
  term.options.fontSize = current.size;
  const box = { width: (COLUMNS / 2) * current.size + 0.5, height: ROWS * rows(current.size, room.ratio) + 0.5 };
  for (let i = 0; i < 12 && term.options.fontSize > 4; ++i) {
    const drawn = screenBox(term);
    if (drawn.width <= box.width && drawn.height <= box.height) break;
    term.options.fontSize -= 0.5;
  }
  if (term.options.fontSize !== was.size) followCursor(term);
  // Where the screen and its keys fit, all of them in sight again.
  if (term.options.fontSize !== was.size || current.layout !== was.layout || above !== was.above) {
    KettochiHands.showScreen($('frame'), $('keys'));
  }
  showLarge();
  if (large()) showLargeLimits();
}

// The keyboard's hidden field stays at the cursor, as the terminal puts it
// when the cursor moves: at a new size it would be left where the cursor
// was in pixels, the page wider than the window, and an input method's
// words shown away from the screen.
function followCursor(term) {
  const field = term.textarea;
  const screen = screenBox(term);
  if (!field || !screen.width) return;
  const width = screen.width / COLUMNS;
  const height = screen.height / ROWS;
  const buffer = term.buffer.active;
  field.style.left = Math.min(buffer.cursorX, COLUMNS - 1) * width + 'px';
  field.style.top = buffer.cursorY * height + 'px';
  field.style.width = width + 'px';
  field.style.height = height + 'px';
  field.style.lineHeight = height + 'px';
}

function showLarge() {
  const text = $('large');
  if (largeSize === null) text.style.removeProperty('--large-size');
  else text.style.setProperty('--large-size', largeSize + 'px');
}
const largeNow = () => parseFloat(getComputedStyle($('large')).fontSize);

// In the large type, A− and A＋ size its text (the screen's: room.js).
function showLargeLimits() {
  showLimits({ smallest: largeNow() <= LARGE.min, largest: largeNow() >= LARGE.max, fit: false });
}

function wire(term) {
  const act = (change) => () => {
    change();
    apply(term);
    if (large()) {
      try { localStorage.setItem(LARGE.store, String(largeSize)); } catch (e) { /* no storage here */ }
      term.textarea.focus({ preventScroll: true });
    } else {
      saveChoice(choice);
      KettochiHands.backToScreen(term);
    }
  };
  const choose = (pixels) => {
    choice = { mode: 'ratio', ratio: pixels / current.fitted, pixels: 0 };
  };
  const larger = (by) => {
    largeSize = Math.min(LARGE.max, Math.max(LARGE.min, Math.round((largeNow() + by) / 2) * 2));
  };
  $('smaller').addEventListener('click', act(() => {
    if (large()) larger(-LARGE.step);
    else choose(clamp(term.options.fontSize - SIZE.step));
  }));
  // The largest type is the one that fits the width, wherever the page is
  // opened next, a phone turned on its side among them.
  $('larger').addEventListener('click', act(() => {
    if (large()) {
      larger(LARGE.step);
      return;
    }
    const pixels = clamp(term.options.fontSize + SIZE.step);
    if (pixels >= Math.floor(current.widest * 2) / 2) choice = { mode: 'fit', ratio: 1, pixels: 0 };
    else choose(pixels);
  }));
  $('fit').addEventListener('click', act(() => {
    choice = { mode: 'fit', ratio: 1, pixels: 0 };
  }));
  let pending = 0;
  const again = () => {
    cancelAnimationFrame(pending);
    pending = requestAnimationFrame(() => apply(term));
  };
  window.addEventListener('resize', again);
  // The room changes without a resize too: the room across (a scroll bar
  // comes), the title above (a control shown on one screen: 結果を印刷).
  new ResizeObserver(again).observe($('stage').parentElement);
  new ResizeObserver(again).observe(document.querySelector('header'));
}

function load() {
  choice = loadChoice();
  try {
    const saved = Number(localStorage.getItem(LARGE.store));
    if (saved >= LARGE.min && saved <= LARGE.max) largeSize = saved;
  } catch (e) { /* no storage here */ }
  current = plan(measure(), choice);
  return current.size;
}

export { load, apply, wire };

// The type size of the 80 by 25 screen: fitted to the room the window gives
// and fitted again on every resize, turn and zoom; A−, A＋ and 「幅に合わせる」,
// the choice remembered as a share of the fitted size; never a reflow.
//
//   load()       the size remembered, to open the terminal with
//   apply(term)  the size for the room there is now
//   wire(term)   the controls, and the fit again on every resize

const COLUMNS = 80;
const ROWS = 25;
const SIZE = { min: 10, max: 72, step: 2, initial: 20 };
// Below this a screen that fills a narrow window gets no smaller.
const FIT_MIN = 4;
const STORE = 'kettochi.type';

const $ = (id) => document.getElementById(id);

const size = {
  mode: 'window',       // 'window' (nothing chosen yet), 'fit', or 'ratio' of the fitted size
  ratio: 1,
  pixels: SIZE.initial, // a size remembered from before there were ratios
  load() {
    try {
      const saved = JSON.parse(localStorage.getItem(STORE) || 'null');
      if (saved && saved.mode === 'fit') this.mode = 'fit';
      if (saved && saved.mode === 'ratio' && Number.isFinite(saved.ratio) && saved.ratio > 0) {
        this.mode = 'ratio';
        this.ratio = saved.ratio;
      }
      if (saved && saved.mode === 'fixed' && Number.isFinite(saved.pixels)) {
        this.mode = 'fixed';
        this.pixels = clamp(saved.pixels);
      }
    } catch (e) { /* no storage here: the default */ }
  },
  save() {
    try {
      localStorage.setItem(STORE, JSON.stringify(this.mode === 'ratio' ? { mode: 'ratio', ratio: this.ratio } : { mode: this.mode }));
    } catch (e) { /* no storage here */ }
  },
};

function clamp(pixels) {
  return Math.min(SIZE.max, Math.max(SIZE.min, Math.round(pixels * 2) / 2));
}

// A touch screen is read scrolling: there the first visit fills the width
// alone, a phone on its side too.
const touch = () => window.matchMedia('(pointer: coarse)').matches;

// The browser's zoom since the page opened: a zoom changes the pixel
// ratio, and makes the window smaller in CSS pixels.
const openedAtRatio = window.devicePixelRatio || 1;
const zoom = () => (window.devicePixelRatio || 1) / openedAtRatio;

// The size that fills the room the window gives, nothing chosen: its width
// and, with a mouse, its height with the title and the keys (the footer
// below it). Zoomed in, the height is the window's before the zoom, so
// that the type grows with the zoom as far as the width lets it and is
// never drawn smaller than it was.
function fittedSize(term) {
  const widest = widestSize(term);
  if (touch()) return widest;
  const screen = term.element.querySelector('.xterm-screen').getBoundingClientRect();
  const above = screen.top + window.scrollY;
  const below = parseFloat(getComputedStyle($('frame')).borderBottomWidth) +
    KEYS_ROOM * parseFloat(getComputedStyle(document.documentElement).fontSize);
  const height = window.innerHeight * Math.max(1, zoom()) - above - below;
  // Rows of one em: the size is the height of a row.
  return Math.min(widest, Math.max(SIZE.min, height / ROWS));
}
// The room a row of touch keys takes below the screen, in rems.
const KEYS_ROOM = 4.5;

// The size the person chose, as a ratio of the fitted size, or the fitted
// size. Never wider than the room: the 80 by 25 screen always fits the
// width of the window.
function fittingSize(term) {
  const widest = widestSize(term);
  let pixels = widest;
  if (size.mode === 'window') pixels = fittedSize(term);
  if (size.mode === 'ratio') pixels = clamp(size.ratio * fittedSize(term));
  return Math.floor(Math.max(FIT_MIN, Math.min(SIZE.max, pixels, widest)) * 2) / 2;
}

// The size at which the screen is as wide as the room it has.
function widestSize(term) {
  return term.options.fontSize * roomWidth() / screenWidth(term);
}

// The width the screen has inside its frame, and the width it takes.
function roomWidth() {
  const main = $('frame').parentElement;
  const style = getComputedStyle(main);
  return main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 2 * frameBorder();
}
const screenWidth = (term) => term.element.querySelector('.xterm-screen').getBoundingClientRect().width;

function frameBorder() {
  return parseFloat(getComputedStyle($('frame')).borderLeftWidth) || 0;
}

function apply(term) {
  // A size remembered in pixels becomes its ratio to the fitted size.
  if (size.mode === 'fixed') {
    size.mode = 'ratio';
    size.ratio = size.pixels / fittedSize(term);
  }
  // Until it holds: the cell width does not scale exactly with the size.
  const was = term.options.fontSize;
  for (let i = 0; i < 3; ++i) {
    const pixels = fittingSize(term);
    if (pixels === term.options.fontSize) break;
    term.options.fontSize = pixels;
  }
  // An engine that draws each cell a whole number of pixels wide (WebKit)
  // can make a size that fits by its em too wide by a pixel a cell: the
  // next size down that fits the room.
  for (let i = 0; i < 12 && term.options.fontSize > FIT_MIN && screenWidth(term) > roomWidth() + 0.5; ++i) {
    term.options.fontSize = Math.max(FIT_MIN, term.options.fontSize - 0.5);
  }
  if (term.options.fontSize !== was) followCursor(term);
  showLimits(term);
}

// The keyboard's hidden field stays at the cursor, as the terminal puts it
// when the cursor moves: at a new size it would be left where the cursor
// was in pixels, the page wider than the window, and an input method's
// words shown away from the screen.
function followCursor(term) {
  const field = term.textarea;
  const screen = term.element.querySelector('.xterm-screen').getBoundingClientRect();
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

// A＋ at the largest type there is room for, and A− at the smallest, say so.
function showLimits(term) {
  // Fitted to the width, the type is as large as there is room for.
  const largest = size.mode === 'fit' || term.options.fontSize >= Math.min(SIZE.max, Math.floor(widestSize(term) * 2) / 2);
  const smallest = term.options.fontSize <= SIZE.min;
  const limit = (button, at, words, note) => {
    button.disabled = at;
    button.setAttribute('aria-label', at ? words + '（' + note + '）' : words);
    button.title = at ? note : '';
  };
  limit($('larger'), largest, 'A＋ 文字を大きく', 'いまがいちばん大きな文字です');
  limit($('smaller'), smallest, 'A− 文字を小さく', 'いまがいちばん小さな文字です');
  $('size-limit').textContent = largest ? 'いちばん大きな文字です' : smallest ? 'いちばん小さな文字です' : '';
}

function wire(term) {
  const act = (change) => () => {
    change();
    apply(term);
    size.save();
    term.focus();
  };
  const choose = (pixels) => {
    size.mode = 'ratio';
    size.ratio = pixels / fittedSize(term);
  };
  $('smaller').addEventListener('click', act(() => choose(clamp(term.options.fontSize - SIZE.step))));
  // The largest type is the one that fits the width, wherever the page is
  // opened next, a phone turned on its side among them.
  $('larger').addEventListener('click', act(() => {
    const pixels = clamp(term.options.fontSize + SIZE.step);
    if (pixels >= Math.floor(widestSize(term) * 2) / 2) size.mode = 'fit';
    else choose(pixels);
  }));
  $('fit').addEventListener('click', act(() => {
    size.mode = 'fit';
  }));
  let pending = 0;
  window.addEventListener('resize', () => {
    cancelAnimationFrame(pending);
    pending = requestAnimationFrame(() => apply(term));
  });
}

// The size to open the terminal with: the one remembered.
function load() {
  size.load();
  return size.pixels;
}

export { load, apply, wire };

// The page: the program's module under xterm.js, 80 by 25 cells, white on a
// pure black, two cells for every character the console shows double-byte,
// the type size chosen by the person and remembered, the bell as a soft tone
// and a flash of the frame, and an offer to start again once the program
// has ended. What the person types goes to the program as the terminal
// sends it; the program decodes it, as in a terminal. Below the screen, a
// button for each key the screen takes, as the program offers them; each
// complete screen's own text for readers (reading.js: a screen reader, a
// voice, large type, a print); the course kept to go on with after a reload
// (resume.js); blinking drawn (blink.js); the page kept for visits with no
// network.
//
// The page's entry module: build.mjs bundles it, xterm.js and the modules
// below into one script (kettochi.js), which opens from disk as well.
import { Terminal } from '@xterm/xterm';
import * as KettochiBlink from './blink.js';
import * as KettochiCore from './kettochi-core.js';
import * as KettochiHands from './kettochi-hands.js';
import * as KettochiLoad from './kettochi-load.js';
import * as KettochiReading from './reading.js';
import * as KettochiResume from './resume.js';
import * as facts from './facts.js';
import { expose } from './hooks.js';

const COLUMNS = 80;
const ROWS = 25;
const FONT = 'Kettochi Mono';
const SIZE = { min: 10, max: 72, step: 2, initial: 20 };
// Below this a screen that fills a narrow window gets no smaller.
const FIT_MIN = 4;
const STORE = 'kettochi.type';
// The console's colours, black to white in SGR order; black is pure.
const THEME = {
  foreground: '#ffffff', background: '#000000', cursor: '#ffffff', cursorAccent: '#000000',
  black: '#000000', red: '#e01b24', green: '#33d17a', yellow: '#f6d32d',
  blue: '#3065e0', magenta: '#d056d0', cyan: '#33c7de', white: '#ffffff',
};

const $ = (id) => document.getElementById(id);

// The page's state, which its parts share (and a test build shows, hooks.js).
const page = {
  state: 'loading',     // then 'running', 'waiting' (for a key), 'ended'
  bells: 0,
  typed: 0,             // bytes typed so far
  firstCellAt: null,    // performance.now() when the menu's first cell was drawn
  menuPaintedAt: null,  // performance.now() at the first frame painted with the whole menu
  keyAt: null,          // performance.now() when the last key was typed
  drawnAt: null,        // performance.now() when the terminal last drew what it was given
  pauses: { count: 0, first: null, last: null },
  idle: null,           // set below
  restart: null,
  goOn: null,           // (keys): a run that goes on with these keys
  build: null,          // the build's ID, which a kept course is for
  terminal: null,       // the xterm.js Terminal, once open
};
expose(page);

// ---- Widths: two cells for the console's double-byte characters.

function widthProvider() {
  const raw = atob(facts.wide);
  const wide = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; ++i) wide[i] = raw.charCodeAt(i);
  const wcwidth = (u) => {
    if (u < 0x20 || (u >= 0x7f && u < 0xa0)) return 0;
    if (u < 0x10000 && (wide[u >> 3] >> (u & 7)) & 1) return 2;
    return 1;
  };
  // A width in the terminal's property value: bits 1 and 2.
  return { version: 'kettochi', wcwidth, charProperties: (u) => wcwidth(u) << 1 };
}

// ---- Type size: A−, A＋ and "fit the width"; never a reflow. The size
// follows the window: fitted again on every resize, turn and zoom.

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

function applySize(term) {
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

function wireControls(term) {
  const act = (change) => () => {
    change();
    applySize(term);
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
    pending = requestAnimationFrame(() => applySize(term));
  });
}

// ---- The keys the screen takes, as buttons below it. The program offers
// them before each read (env.offer); they show while it waits for one.

const keyButtons = {
  offered: [],
  guard: null,
  show(term) {
    const row = $('keys');
    const guard = this.guard || (this.guard = KettochiHands.guard(row));
    row.replaceChildren(...this.offered.map(({ key, label }) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.key = String(key);
      const name = document.createElement('span');
      name.className = 'key';
      name.textContent = key === 13 ? 'リターン' : key > 0x20 && key < 0x7f ? String.fromCharCode(key) : '#' + key;
      const words = document.createElement('span');
      words.className = 'label';
      words.textContent = label;
      button.append(name, ' ', words);
      guard.watch(button);
      button.addEventListener('click', (event) => {
        // Once: a second tap before the next screen is no key; nor is a
        // tap that came too soon after the key was offered.
        if (!guard.counts(button, event)) return;
        if (page.state !== 'waiting' || button.parentElement !== row) return;
        term.input(String.fromCharCode(key));
        term.focus();
      });
      return button;
    }));
    guard.offered();
  },
  hide() {
    $('keys').replaceChildren();
  },
};

function wireKeyboard(term) {
  // A tap on the screen gives it the keys without the on-screen keyboard,
  // which comes only when asked for; a physical keyboard types as ever.
  term.textarea.inputMode = 'none';
  $('keyboard').addEventListener('click', () => {
    const on = term.textarea.inputMode === 'none';
    $('keyboard').setAttribute('aria-pressed', String(on));
    term.textarea.blur();
    term.textarea.inputMode = on ? 'text' : 'none';
    term.focus();
  });
}

// ---- The bell: a short soft tone and a brief flash of the frame.

let audio = null;
let quiet = 0;
let reading = null;
let blink = null;
let resume = null;
// While a run goes through kept keys: the screen out of sight and the bell
// silent, until what they led to is drawn.
let hushed = false;

function bell() {
  if (hushed) return;
  page.bells += 1;
  const frame = $('frame');
  frame.classList.remove('bell');
  void frame.offsetWidth;  // starts the flash again
  frame.classList.add('bell');
  // 「音を消す」: the flash alone.
  if (KettochiReading.muted()) return;
  try {
    audio = audio || new (window.AudioContext || /** @type {any} */ (window).webkitAudioContext)();
    if (audio.state === 'suspended') audio.resume();
    const t = audio.currentTime;
    const tone = audio.createOscillator();
    const gain = audio.createGain();
    tone.type = 'sine';
    tone.frequency.value = 660;
    gain.gain.setValueAtTime(0.0001, t);
    gain.gain.exponentialRampToValueAtTime(0.08, t + 0.015);
    gain.gain.exponentialRampToValueAtTime(0.0001, t + 0.2);
    tone.connect(gain).connect(audio.destination);
    tone.start(t);
    tone.stop(t + 0.22);
    // A running audio context keeps a thread busy: rest it after the tone.
    clearTimeout(quiet);
    quiet = window.setTimeout(() => audio.suspend(), 500);
  } catch (e) { /* no sound here: the flash alone */ }
}

// ---- The program.

function session(term) {
  keyButtons.offered = [];
  let typed = [];           // Uint8Arrays, oldest first
  let wake = null;          // settles the program's wait for typing
  let timer = 0;
  let writes = 0;           // writes the terminal has not yet drawn
  let waitingSince = -1;    // typed-byte count when the wait for a key began
  let idlers = [];
  let abandoned = false;    // another run takes the screen

  function settleIdle() {
    if (writes > 0) return;
    const resting = page.state === 'ended' || (page.state === 'waiting' && waitingSince === page.typed);
    if (!resting) return;
    if (hushed && !resume.replaying()) {
      hushed = false;
      $('frame').classList.remove('hushed');
    }
    if (page.menuPaintedAt === null) {
      requestAnimationFrame(() => { if (page.menuPaintedAt === null) page.menuPaintedAt = performance.now(); });
    }
    if (page.state === 'waiting' && !$('keys').firstChild) keyButtons.show(term);
    reading.complete();
    blink.show(KettochiReading.steady());
    const still = [];
    for (const idler of idlers) {
      if (page.typed >= idler.typed) idler.resolve();
      else still.push(idler);
    }
    idlers = still;
  }

  page.idle = (afterTyped) => new Promise((resolve) => {
    idlers.push({ typed: afterTyped === undefined ? page.typed : afterTyped, resolve });
    settleIdle();
  });

  const encoder = new TextEncoder();
  const input = term.onData((data) => {
    const bytes = encoder.encode(data);
    reading.typed();
    blink.hide();
    typed.push(bytes);
    page.typed += bytes.length;
    page.keyAt = performance.now();
    if (wake) {
      clearTimeout(timer);
      const w = wake;
      wake = null;
      page.state = 'running';
      keyButtons.hide();
      w(true);
    }
  });

  /** @type {import('./kettochi-core.js').Host} */
  const host = {
    write(chunk) {
      // Nothing once another run has the screen.
      if (abandoned) return;
      blink.hide();
      writes += 1;
      // A new screen is shown from its top, whatever was scrolled to.
      if (KettochiHands.erases(chunk)) KettochiHands.showScreen($('frame'), $('keys'));
      term.write(chunk.slice(), () => {
        writes -= 1;
        page.drawnAt = performance.now();
        if (page.firstCellAt === null && term.buffer.active.getLine(0).getCell(0).getChars() !== '') {
          page.firstCellAt = performance.now();
        }
        settleIdle();
      });
    },
    takeTyped(room) {
      if (abandoned) return null;
      let n = 0;
      for (const t of typed) n += t.length;
      const out = new Uint8Array(Math.min(room, n));
      let at = 0;
      while (at < out.length) {
        const first = typed[0];
        const take = Math.min(first.length, out.length - at);
        out.set(first.subarray(0, take), at);
        at += take;
        if (take === first.length) typed.shift();
        else typed[0] = first.subarray(take);
      }
      return out;
    },
    waitTyped(milliseconds) {
      return new Promise((resolve) => {
        wake = resolve;
        if (milliseconds >= 0) {
          timer = window.setTimeout(() => {
            wake = null;
            resolve(false);
          }, milliseconds);
        } else {
          page.state = 'waiting';
          waitingSince = page.typed;
          settleIdle();
        }
      });
    },
    sleep(milliseconds) {
      // The program keeps its pauses to a running deadline by the page's
      // clock, and asks for what is left of each.
      const now = performance.now();
      page.pauses.count += 1;
      if (page.pauses.first === null) page.pauses.first = now;
      // Behind its deadline, the program asks for none.
      if (milliseconds <= 0) return Promise.resolve();
      return new Promise((resolve) => setTimeout(() => {
        page.pauses.last = performance.now();
        resolve();
      }, milliseconds));
    },
    offer(keys) {
      keyButtons.offered = keys;
      keyButtons.hide();
    },
    say(passages) {
      reading.said(passages);
    },
    took(key) {
      resume.took(key);
      if (key >= 0 && !resume.replaying()) offerToGoOn(null);
    },
    recorded() {
      return resume.recorded();
    },
    error(text) {
      console.warn('kettochi:', text);
    },
  };

  return {
    host,
    done() {
      input.dispose();
      keyButtons.hide();
      page.state = 'ended';
      resume.ended();
      settleIdle();
    },
    // Another run takes the screen: this one ends at its next wait.
    abandon() {
      abandoned = true;
      input.dispose();
      clearTimeout(timer);
      if (wake) {
        const w = wake;
        wake = null;
        w(null);
      }
    },
    get abandoned() { return abandoned; },
  };
}

// The run in progress: its session, and the promise of its end.
let current = null;

// `recorded`: keys kept from an earlier run, to go on with.
async function start(module, term, recorded) {
  $('ended').hidden = true;
  $('keys').hidden = false;
  page.state = 'running';
  reading.reset();
  blink.hide();
  resume.begin(recorded);
  hushed = Boolean(recorded);
  $('frame').classList.toggle('hushed', hushed);
  const s = session(term);
  let ran = () => {};
  current = { s, ended: /** @type {Promise<void>} */ (new Promise((done) => { ran = done; })) };
  try {
    await KettochiCore.run(module, s.host);
  } catch (e) {
    console.error(e);
    if (!s.abandoned) term.write('\r\n\x1b[0;31m' + String(e.message || e) + '\x1b[0m');
  }
  ran();
  if (s.abandoned) return;
  // The kept keys ran to the program's end (the closing note, the tab
  // closed while it was typed out): nothing to go on with.
  if (resume.replaying()) {
    resume.forget();
    term.reset();
    return start(module, term);
  }
  // The closing screen without a cursor: unfocused, it would be a hollow box.
  // Written as the program's output is, so that the page is idle only once
  // the terminal has taken it.
  s.host.write(new TextEncoder().encode('\x1b[?25l'));
  $('keys').hidden = true;
  $('ended').hidden = false;
  s.done();
  $('restart').focus();
}

// ---- 「続きから」: shown while a kept course may be gone on with, until
// the person chooses, or types a first key of a fresh one.

function offerToGoOn(keys) {
  const hidden = !(keys && keys.length);
  if ($('resume').hidden === hidden) return;
  $('resume').hidden = hidden;
  // The screen's size again, for the room it has now.
  window.dispatchEvent(new Event('resize'));
}

// ---- Offline: a service worker keeps the page's files (sw.js), so that
// after a first visit the page opens with no network. A file opened from
// disk has no service worker, and needs none.

const offline = 'serviceWorker' in navigator && /^https?:$/.test(location.protocol);

function keepForOffline() {
  if (!offline) return;
  navigator.serviceWorker.register('sw.js').catch((e) => console.warn('kettochi: no offline copy:', e.message || e));
}

async function main() {
  size.load();
  // The screen opens with its own font, never with a fallback first.
  const [module] = await Promise.all([KettochiLoad.module(), KettochiLoad.font(FONT)]);
  const term = new Terminal({
    cols: COLUMNS,
    rows: ROWS,
    fontFamily: '"' + FONT + '", monospace',
    fontSize: size.pixels,
    lineHeight: 1,
    letterSpacing: 0,
    theme: THEME,
    allowProposedApi: true,
    scrollback: 0,
    cursorBlink: false,
    drawBoldTextInBrightColors: false,
    minimumContrastRatio: 1,
  });
  Terminal.strings.promptLabel = '画面（キーの入力）';
  page.terminal = term;
  term.unicode.register(widthProvider());
  term.unicode.activeVersion = 'kettochi';
  KettochiLoad.boot().done();
  term.open($('screen'));
  term.onBell(bell);
  // Tab, browser shortcuts, copy and paste; keys typed anywhere on the page.
  KettochiHands.keyboard(term);
  applySize(term);
  wireControls(term);
  wireKeyboard(term);
  // The ways of reading a screen (reading.js), blinking drawn (blink.js),
  // going on after a reload (resume.js).
  reading = KettochiReading.create({ term, page });
  blink = KettochiBlink.create(term, THEME);
  reading.onSteady = () => { if (page.state === 'waiting' || page.state === 'ended') blink.show(KettochiReading.steady()); };
  window.matchMedia('(prefers-reduced-motion: reduce)').addEventListener('change', reading.onSteady);
  resume = KettochiResume.create(module.id);
  page.build = module.id;
  term.focus();
  page.restart = () => {
    term.reset();
    term.write('\x1b[?25h');  // the cursor, hidden on the closing screen
    term.focus();
    return start(module, term);
  };
  $('restart').addEventListener('click', () => page.restart());
  // A run to go on with: the page offers it, and the run begun meanwhile
  // gives way to it. Settles once the new run has begun.
  page.goOn = async (keys) => {
    offerToGoOn(null);
    if (current && page.state !== 'ended') {
      current.s.abandon();
      await current.ended;
    }
    term.reset();
    term.focus();
    start(module, term, keys);
  };
  offerToGoOn(resume.kept());
  $('resume-go').addEventListener('click', () => page.goOn(resume.kept() || []));
  $('resume-fresh').addEventListener('click', () => {
    resume.forget();
    offerToGoOn(null);
    term.focus();
  });
  start(module, term);
  keepForOffline();
}

// What went wrong, in plain words, with a way to load the page again.
main().catch((e) => {
  console.error(e);
  KettochiLoad.boot().fail(e);
});

// The page: the program's module under xterm.js, 80 by 25 cells, white on a
// pure black, two cells for every character the console shows double-byte,
// the type size chosen by the person and remembered (fit.js), the bell as a
// soft tone and a flash of the frame, and an offer to start again once the
// program has ended. What the person types goes to the program as the
// terminal sends it; the program decodes it, as in a terminal. Below the
// screen, a button for each key the screen takes, as the program offers
// them (session.js, the glue between the program's runs and the page); each
// complete screen's own text for readers (reading.js: a screen reader, a
// voice, large type, a print); the course kept to go on with after a reload
// (resume.js); blinking drawn (blink.js); the page kept for visits with no
// network.
//
// The page's entry module: build.mjs bundles it, xterm.js and the modules
// below into the page's script; what aids.js loads apart (the ways of
// reading, blinking) comes in chunks of its own when served, and inside the
// one script from disk.
import { Terminal } from '@xterm/xterm';
import * as KettochiFit from './fit.js';
import * as KettochiHands from './kettochi-hands.js';
import * as KettochiLoad from './kettochi-load.js';
import * as KettochiAids from './aids.js';
import * as KettochiResume from './resume.js';
import * as KettochiSession from './session.js';
import * as facts from './facts.js';
import { expose } from './hooks.js';
import { toggle } from './switches.js';
import { WORDS } from './words.js';

const COLUMNS = 80;
const ROWS = 25;
const FONT = 'Kettochi Mono';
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
  idle: null,           // (afterTyped): settles once the page is at rest (session.js)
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

// A tap on the screen gives it the keys without the on-screen keyboard,
// which comes only when asked for; a physical keyboard types as ever.
function wireKeyboard(term) {
  toggle('keyboard', (on) => {
    term.textarea.blur();
    term.textarea.inputMode = on ? 'text' : 'none';
  }, { kept: false, back: () => KettochiHands.backToScreen(term) });
}

// ---- The bell: a short soft tone and a brief flash of the frame.

let audio = null;
let quiet = 0;
let session = null;
let aids = null;

function bell() {
  if (session && session.hushed) return;
  page.bells += 1;
  const frame = $('frame');
  frame.classList.remove('bell');
  void frame.offsetWidth;  // starts the flash again
  frame.classList.add('bell');
  // 「音を消す」: the flash alone.
  if (aids && aids.muted()) return;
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

// ---- Offline: a service worker keeps the page's files (sw.js), so that
// after a first visit the page opens with no network. A file opened from
// disk has no service worker, and needs none.

const offline = 'serviceWorker' in navigator && /^https?:$/.test(location.protocol);

function keepForOffline() {
  if (!offline) return;
  navigator.serviceWorker.register('sw.js').catch((e) => console.warn('kettochi: no offline copy:', e.message || e));
}

async function main() {
  const pixels = KettochiFit.load();
  // The screen opens with its own font, never with a fallback first.
  const [module] = await Promise.all([KettochiLoad.module(), KettochiLoad.font(FONT)]);
  const term = new Terminal({
    cols: COLUMNS,
    rows: ROWS,
    fontFamily: '"' + FONT + '", monospace',
    fontSize: pixels,
    lineHeight: 1,
    letterSpacing: 0,
    theme: THEME,
    allowProposedApi: true,
    scrollback: 0,
    cursorBlink: false,
    drawBoldTextInBrightColors: false,
    minimumContrastRatio: 1,
  });
  Terminal.strings.promptLabel = WORDS.field;
  page.terminal = term;
  term.unicode.register(widthProvider());
  term.unicode.activeVersion = 'kettochi';
  KettochiLoad.boot().done();
  term.open($('screen'));
  term.onBell(bell);
  // Tab, browser shortcuts, copy and paste; keys typed anywhere on the page
  // (the focus left on the offer to go on while it is open).
  KettochiHands.keyboard(term, () => session !== null && session.offering);
  KettochiFit.apply(term);
  KettochiFit.wire(term);
  wireKeyboard(term);
  // The ways of reading a screen and blinking drawn (aids.js: loaded apart,
  // once the menu has been painted, or before it where a way of reading was
  // left on), going on after a reload (resume.js).
  aids = KettochiAids.create({ term, page, theme: THEME, resting: () => page.state === 'waiting' || page.state === 'ended' });
  if (KettochiAids.leftOn()) await aids.load();
  const { reading, blink } = aids;
  window.matchMedia('(prefers-reduced-motion: reduce)').addEventListener('change', reading.onSteady);
  const resume = KettochiResume.create(module.id);
  page.build = module.id;
  term.focus();
  // Once the menu has been painted: the ways of reading, and the copy kept
  // for visits with no network.
  const painted = () => {
    aids.load();
    keepForOffline();
  };
  session = KettochiSession.create({ module, term, page, reading, blink, resume, painted });
  page.restart = () => session.restart();
  $('restart').addEventListener('click', () => page.restart());
  page.goOn = (keys) => session.goOn(keys);
  session.offerToGoOn(resume.kept());
  session.start();
}

// What went wrong, in plain words, with a way to load the page again.
main().catch((e) => {
  console.error(e);
  KettochiLoad.boot().fail(e);
});

// @ts-check
// The ways of reading a screen (reading.js: a screen reader, a voice, large
// type, print, the bell's sound off, blinking steady) and blinking drawn
// (blink.js), which the served page loads apart from what draws the menu:
// esbuild makes them chunks of their own, the one-file page has them
// inside. They load once the menu has been painted (the page asks, load()),
// or at once when a way of reading was left on at the last visit (the first
// screen is then read as it is drawn); a press on one of their buttons
// before they are there loads them and is then taken. Until then,
// stand-ins keep what the page tells them and hand it over.
//
//   create({ term, page, theme, resting })
//     .reading, .blink   as reading.js's create() and blink.js's make them
//                        (reading.ready: resolves once they are there, or
//                        could not come, from the first time they are
//                        asked for; blink.show() as the choice of blinking
//                        is)
//     .load()            loads them (once); resolves once they are there
//     .muted(), .steady()  reading.js's, or the choices remembered
import { remembered } from './switches.js';
import { WORDS } from './words.js';

// The buttons reading.js wires.
const BUTTONS = ['reader', 'speech', 'rate-slow', 'rate-normal', 'large-type', 'modes-toggle', 'suggest-large-yes',
  'suggest-large-no', 'large-back', 'mute', 'steady', 'print-result'];

// A way of reading left on: the first screen is to be read as it is drawn.
export const leftOn = () => ['reader', 'speech', 'large'].some(remembered);

const reducedMotion = () => window.matchMedia('(prefers-reduced-motion: reduce)').matches;

/**
 * @param {{ term: any, page: any, theme: object, resting: () => boolean }} parts
 */
export function create({ term, page, theme, resting }) {
  /** @type {{ reading: any, blink: any, module: any } | null} */
  let real = null;
  /** @type {Promise<void> | null} */
  let loading = null;
  /** @type {any[]} */
  let passages = [];
  /** @type {(value?: unknown) => void} */
  let ask = () => {};
  const asked = new Promise((resolve) => { ask = resolve; });
  let wanted = false;  // asked for once

  const reading = {
    /** @param {any[]} list */
    said(list) {
      passages = list;
      if (real) real.reading.said(list);
    },
    complete() {
      if (real) return real.reading.complete();
      // The offer of large type where the screen is too small to read
      // (room.js marks the page so), shown with the first screen as
      // reading.js shows it, so that nothing below it moves when they come.
      document.getElementById('suggest-large').hidden = !document.body.classList.contains('small-screen');
      // Asked for and not there (no network, and not kept): asked again.
      if (wanted) load();
    },
    /** @param {any[]} list */
    refused(list) {
      // (A way of reading left on, or one pressed, is there by then.)
      if (real) real.reading.refused(list);
    },
    typed() {
      if (real) real.reading.typed();
    },
    reset() {
      passages = [];
      if (real) real.reading.reset();
    },
    passages: () => (real ? real.reading.passages() : passages),
    onSteady: () => { if (real) real.reading.onSteady(); },
    // Resolves once they are there, or could not come.
    get ready() { return asked.then(() => loading || undefined); },
  };
  const blink = {
    // Shown as the choice of blinking is.
    show() {
      if (real) real.blink.show(real.module.steady());
    },
    hide() {
      if (real) real.blink.hide();
    },
  };

  // The screen's field is described as the page opens, before they come
  // (reading.js then says there whether the screen reader's switch is on).
  term.textarea.setAttribute('aria-describedby', 'screen-help');
  document.getElementById('screen-help').textContent = remembered('reader') ? WORDS.listening : WORDS.howToListen;

  // A press on a button of theirs before they are there: taken once they are.
  const early = (/** @type {Event} */ event) => {
    const button = event.target instanceof Element ? event.target.closest('button') : null;
    if (real || !button || !BUTTONS.includes(button.id)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    load().then(() => button.click());
  };
  document.addEventListener('click', early, true);

  function load() {
    wanted = true;
    ask();
    loading = loading || Promise.all([import('./reading.js'), import('./blink.js')]).then(([readingModule, blinkModule]) => {
      document.removeEventListener('click', early, true);
      const r = readingModule.create({ term, page });
      const b = blinkModule.create(term, theme);
      r.onSteady = () => { if (resting()) b.show(readingModule.steady()); };
      real = { reading: r, blink: b, module: readingModule };
      r.said(passages);
      if (resting()) {
        r.complete();
        b.show(readingModule.steady());
      }
    }).catch((e) => {
      // Not there (no network, and not kept): the next screen asks again.
      console.warn('kettochi: the ways of reading did not load:', e.message || e);
      loading = null;
    });
    return loading;
  }

  return {
    reading,
    blink,
    load,
    muted: () => (real ? real.module.muted() : remembered('mute')),
    steady: () => (real ? real.module.steady() : remembered('steady') || reducedMotion()),
  };
}

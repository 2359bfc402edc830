// The page's ways of reading a screen, all from what the screen itself says
// (its passages, env.say): to a screen reader, in a live region; aloud, by
// the browser's speech synthesis in Japanese; in large type, as ordinary
// flowing text at the phone's readable size; on paper, the report's result
// or any screen. Also the bell's sound off, and blinking text steady. Each
// choice is remembered for the next visit.
//
// A module: the page (kettochi.js) creates its reading once its terminal is
// open.
import * as KettochiHands from './kettochi-hands.js';
import { remembered, toggle } from './switches.js';
import { WORDS } from './words.js';

const RATE = 'kettochi.speech.rate';
// ゆっくり and ふつう.
const RATES = { slow: 0.75, normal: 1 };
// How long the page waits for the browser's voices to come, where it has
// none at first, before it says that none is Japanese.
const VOICES_MILLISECONDS = 1000;

const $ = (id) => document.getElementById(id);

// The switches that the bell and the blinking ask, once they are there.
let mute = null;
let steadily = null;
const reducedMotion = () => window.matchMedia('(prefers-reduced-motion: reduce)').matches;

// The passages as one text, each a line.
const asText = (passages) => passages.map((p) => p.text).join('\n');

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

// Passages as flowing text: headings as headings, a question's number at
// the start of the text after it.
function flowing(passages, headingTag) {
  const out = [];
  let number = null;
  for (const p of passages) {
    if (p.kind === 'n') {
      number = p.text;
      continue;
    }
    const e = element(p.kind === 'h' ? headingTag : 'p', 'passage-' + p.kind);
    if (number !== null) {
      e.append(element('span', 'number', number), ' ');
      number = null;
    }
    e.append(p.text);
    out.push(e);
  }
  if (number !== null) out.push(element('p', 'passage-n', number));
  return out;
}

function setPressed(id, on) {
  $(id).setAttribute('aria-pressed', String(on));
}

function loadRate() {
  try { return localStorage.getItem(RATE) === 'slow' ? 'slow' : 'normal'; } catch (e) { return 'normal'; }
}

function create({ term, page }) {
  let passages = [];     // what the current screen says
  let complete = '';     // the text of the last complete screen handled
  const state = {
    rate: loadRate(),
    suggestionClosed: false,
  };
  // The switches (wire() below).
  let reader = null;
  let speech = null;
  let large = null;
  let largeOn = false;   // the large type shown

  // ---- Screen readers: each complete screen once, in a live region.
  //
  // Each change is one paragraph added, its passages a line each, in one
  // mutation: a screen reader says what a change adds to the region (no
  // aria-atomic: Orca then says the whole region again for every paragraph
  // added), and Chromium hands on the paragraphs of one change in no fixed
  // order.

  let owed = false;      // the switch came on while the screen was drawn: say it once complete
  let refusal = null;    // the paragraph of the key refused last, while it is in the region
  let refusedSince = false;  // a key refused since the screen was last complete
  const lines = (texts) => element('p', null, texts.join('\n'));

  function toReader(before = []) {
    owed = false;
    if (!reader || !reader.on) return;
    const spoken = $('spoken');
    const screen = lines([...before, ...passages.map((p) => p.text)]);
    // A key refused on the way here (a wrong answer leads to the wait
    // before the question): what was said of it stays, and the screen
    // takes the old one's place, or it would be gone before it is said.
    const old = refusedSince && refusal && refusal.parentNode === spoken ? spoken.firstElementChild : null;
    if (old && old !== refusal) {
      spoken.replaceChild(screen, old);
    } else {
      spoken.replaceChildren(screen);
      refusal = null;
    }
  }

  // The switch. Pressed on: said so, with the screen once it is complete;
  // pressed off: said so, alone in the region. Nothing as the page opens
  // with the choice remembered, nor when reading aloud turns it off.
  function readerChanged(on, pressed) {
    $('screen-help').textContent = on ? WORDS.listening : WORDS.howToListen;
    if (on && speech.on) speech.set(false);
    if (!on) {
      owed = false;
      $('spoken').replaceChildren();
      if (pressed) $('spoken').append(lines([WORDS.readerOff]));
      return;
    }
    const said = pressed ? [WORDS.readerOn] : [];
    if (resting()) {
      toReader(said);
    } else {
      $('spoken').replaceChildren(...(pressed ? [lines(said)] : []));
      owed = true;
    }
  }

  // A key the screen did not offer: said with the screen's prompt, after
  // the screen's text (there still, to read again), in place of the key
  // refused before.
  function refusalToReader(texts) {
    if (!reader || !reader.on) return;
    const spoken = $('spoken');
    if (refusal && refusal.parentNode === spoken) refusal.remove();
    refusal = lines(texts);
    spoken.append(refusal);
    refusedSince = true;
  }

  // ---- Aloud, in Japanese.

  const synthesis = window.speechSynthesis;
  const NO_VOICE = '声で読む（日本語の声がありません）';
  let voice = null;
  let waited = false;     // for the voices to come, where there were none
  let waiting = 0;
  // The browser's voices, and whether one is Japanese; none at first may be
  // none yet (they come with voiceschanged), or none at all.
  function findVoice() {
    const voices = synthesis.getVoices() || [];
    voice = voices.find((v) => /^ja(-|_|$)/i.test(v.lang)) || null;
    clearTimeout(waiting);
    if (voices.length === 0 && !waited) {
      waiting = window.setTimeout(() => {
        waited = true;
        findVoice();
      }, VOICES_MILLISECONDS);
      return;
    }
    $('speech').textContent = voice ? '声で読む' : NO_VOICE;
  }

  // A sentence an utterance: some engines stop a long one part way.
  const sentences = (text) => text.match(/[^。？]+[。？]*/g) || [];

  // The screen's passages, or `texts`; after a key refused, once what
  // was said of it has been spoken.
  let refusalSpoken = false;
  function speak(texts = passages.map((p) => p.text)) {
    if (!speech || !speech.on || !synthesis) return;
    if (!refusalSpoken) synthesis.cancel();
    refusalSpoken = false;
    for (const text of texts.flatMap(sentences)) {
      const u = new window.SpeechSynthesisUtterance(text);
      u.lang = 'ja-JP';
      try {
        if (voice) u.voice = voice;
      } catch (e) { /* a voice this engine does not take: its own */ }
      u.rate = RATES[state.rate];
      synthesis.speak(u);
    }
  }

  function hush() {
    if (synthesis && ((speech && speech.on) || synthesis.speaking)) synthesis.cancel();
  }

  // ---- Large type: the screen's text as ordinary flowing text.

  function toLarge() {
    if (!largeOn) return;
    $('large-text').replaceChildren(...flowing(passages, 'h2'));
    $('large-text').classList.remove('stale');
  }

  function showLarge(on) {
    largeOn = on;
    document.body.classList.toggle('large-type', on);
    $('large').hidden = !on;
    if (on) {
      toLarge();
      // A keyboard still types to the program, the screen out of sight.
      term.textarea.focus({ preventScroll: true });
    }
    suggest();
    // The screen's size again, for the room it has now.
    window.dispatchEvent(new Event('resize'));
  }

  // Where the screen is too small to read in the window (room.js marks the
  // page so): a phone held upright, or a window too short.
  function suggest() {
    const small = document.body.classList.contains('small-screen');
    $('suggest-large').hidden = !(small && !largeOn && !state.suggestionClosed);
  }

  // ---- On paper: the result, or any screen's text.

  const isReport = () => passages.some((p) => p.kind === 'v');

  function toPrint() {
    const layout = $('print-layout');
    const date = new Date().toLocaleDateString('ja-JP', { year: 'numeric', month: 'long', day: 'numeric' });
    const parts = [element('h1', null, '血糖値管理の知識'), element('p', 'date', date)];
    if (isReport()) {
      const of = (kind) => passages.filter((p) => p.kind === kind).map((p) => p.text);
      parts.push(element('h2', null, 'あなたの理解度の結果'));
      for (const text of [...of('s'), ...of('r')]) parts.push(element('p', 'figure', text));
      parts.push(element('h2', null, '判定'));
      for (const text of of('v')) parts.push(element('p', null, text));
      parts.push(element('h2', null, 'アドバイス'));
      for (const text of of('a')) parts.push(element('p', null, text));
    } else {
      parts.push(...flowing(passages, 'h2'));
    }
    parts.push(element('p', 'note', 'これは当時の学習用テキストであり、医療上の助言ではありません。' +
      'ご自身の健康については、主治医と日本糖尿病学会の最新の指針に従ってください。'));
    layout.replaceChildren(...parts);
    $('print-result').hidden = !isReport();
  }

  // ---- The switches.

  function setRate(rate) {
    state.rate = rate;
    try { localStorage.setItem(RATE, rate); } catch (e) { /* no storage here */ }
    setPressed('rate-slow', rate === 'slow');
    setPressed('rate-normal', rate === 'normal');
    if (speech.on && resting()) speak();
  }

  const resting = () => page.state === 'waiting' || page.state === 'ended';

  // The panel of the ways of reading, opened and closed by its button.
  function openModes(open) {
    $('modes').hidden = !open;
    $('modes-toggle').setAttribute('aria-expanded', String(open));
  }

  function wire() {
    // The screen's field is described: how to have the screen read, or
    // that it is (readerChanged).
    term.textarea.setAttribute('aria-describedby', 'screen-help');
    const back = () => {
      if (largeOn) term.textarea.focus({ preventScroll: true });
      else term.focus();
    };
    // Speaking and the screen reader exclude each other: two voices would
    // speak at once. The screen reader's switch, made second, wins a choice
    // remembered with both on.
    speech = toggle('speech', (on) => {
      $('speech-rate').hidden = !on;
      if (!on) hush();
      if (on && reader && reader.on) reader.set(false);
      if (on && resting()) speak();
    }, { back });
    // (A control of the title: the screen comes back in sight after it.)
    reader = toggle('reader', readerChanged, { back: () => (largeOn ? back() : KettochiHands.backToScreen(term)) });
    if (!synthesis || !window.SpeechSynthesisUtterance) {
      /** @type {HTMLButtonElement} */ ($('speech')).disabled = true;
      $('speech').textContent = NO_VOICE;
      if (speech.on) speech.set(false);
    } else {
      findVoice();
      if (synthesis.addEventListener) synthesis.addEventListener('voiceschanged', findVoice);
    }
    setPressed('rate-slow', state.rate === 'slow');
    setPressed('rate-normal', state.rate === 'normal');
    $('rate-slow').addEventListener('click', () => { setRate('slow'); back(); });
    $('rate-normal').addEventListener('click', () => { setRate('normal'); back(); });
    large = toggle('large', showLarge, {
      button: 'large-type',
      back: () => {
        openModes(false);
        if (!largeOn) term.focus();
      },
    });
    $('modes-toggle').addEventListener('click', () => openModes($('modes').hidden));
    $('modes').addEventListener('keydown', (event) => {
      if (event.key !== 'Escape') return;
      openModes(false);
      $('modes-toggle').focus();
    });
    $('suggest-large-yes').addEventListener('click', () => large.set(true));
    $('suggest-large-no').addEventListener('click', () => {
      state.suggestionClosed = true;
      suggest();
      term.focus();
    });
    $('large-back').addEventListener('click', () => {
      large.set(false);
      term.focus();
    });
    mute = toggle('mute', () => {}, { back });
    steadily = toggle('steady', () => { if (api.onSteady) api.onSteady(); }, { back });
    $('print-result').addEventListener('click', () => {
      toPrint();
      window.print();
    });
    window.addEventListener('beforeprint', toPrint);
    // Once the room is planned for the new window (fit.js, in the frame).
    window.addEventListener('resize', () => requestAnimationFrame(suggest));
  }

  const api = {
    onSteady: null,
    // What the screen says: kept until the screen is complete.
    said(list) {
      passages = list;
    },
    // The screen is complete: the program waits for a key, or has ended.
    // The same screen again (a key it does not take) is not read again.
    complete() {
      const text = asText(passages);
      if (text !== complete || owed) {
        complete = text;
        toReader();
        speak();
        toLarge();
        toPrint();
        suggest();
      }
      refusedSince = false;
    },
    // A key the program read and its screen did not offer: what the
    // program says of it, then the screen's prompt.
    refused(list) {
      const texts = [...list, ...passages.filter((p) => p.kind === 'p')].map((p) => p.text);
      refusalToReader(texts);
      if (speech.on) {
        speak(texts);
        refusalSpoken = true;
      }
    },
    // A key typed or tapped: the speaking stops; the key counts.
    typed() {
      refusalSpoken = false;
      hush();
      openModes(false);
      if (largeOn) $('large-text').classList.add('stale');
    },
    // A new run of the program.
    reset() {
      passages = [];
      complete = '';
      owed = false;
      refusal = null;
      refusedSince = false;
      hush();
      $('spoken').replaceChildren();
      $('large-text').replaceChildren();
      $('print-result').hidden = true;
    },
    passages: () => passages,
  };
  wire();
  return api;
}

export { create };

// The bell's sound is off.
export const muted = () => (mute ? mute.on : remembered('mute'));
// Blinking text is shown steady: chosen, or the system asks for less
// motion.
export const steady = () => (steadily ? steadily.on : remembered('steady')) || reducedMotion();

// The page's ways of reading a screen, all from what the screen itself says
// (its passages, env.say): to a screen reader, in a live region; aloud, by
// the browser's speech synthesis in Japanese; in large type, as ordinary
// flowing text at the phone's readable size; on paper, the report's result
// or any screen. Also the bell's sound off, and blinking text steady. Each
// choice is remembered for the next visit.
//
// A module: the page (kettochi.js) creates its reading once its terminal is
// open.
import { remembered, toggle } from './switches.js';

const RATE = 'kettochi.speech.rate';
// ゆっくり and ふつう.
const RATES = { slow: 0.75, normal: 1 };
// Below this type size, even with the screen as wide as the window, the
// 80 by 25 screen is hard to read: the page suggests the large type.
const SMALL_PIXELS = 12;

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

  function toReader() {
    if (!reader || !reader.on) return;
    $('spoken').replaceChildren(...passages.map((p) => element('p', null, p.text)));
  }

  // ---- Aloud, in Japanese.

  const synthesis = window.speechSynthesis;
  let voice = null;
  function findVoice() {
    if (!synthesis) return;
    const voices = synthesis.getVoices() || [];
    voice = voices.find((v) => /^ja(-|_|$)/i.test(v.lang)) || null;
    const label = $('speech');
    if (voices.length > 0 && !voice) label.textContent = '声で読む（日本語の声がありません）';
    else label.textContent = '声で読む';
  }

  // A sentence an utterance: some engines stop a long one part way.
  const sentences = (text) => text.match(/[^。？]+[。？]*/g) || [];

  function speak() {
    if (!speech || !speech.on || !synthesis) return;
    synthesis.cancel();
    for (const text of passages.flatMap((p) => sentences(p.text))) {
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

  // Where even the screen as wide as the window (40 ems across) would be
  // smaller than that: a phone held upright.
  function suggest() {
    const room = $('frame').parentElement;
    const style = getComputedStyle(room);
    const widest = (room.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight)) / 40;
    const small = widest < SMALL_PIXELS;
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
    reader = toggle('reader', (on) => {
      $('spoken').replaceChildren();
      if (on && speech.on) speech.set(false);
      if (on && resting()) toReader();
    }, { back });
    if (!synthesis || !window.SpeechSynthesisUtterance) {
      /** @type {HTMLButtonElement} */ ($('speech')).disabled = true;
      $('speech').textContent = '声で読む（このブラウザーでは使えません）';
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
    window.addEventListener('resize', suggest);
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
      if (text === complete) return;
      complete = text;
      toReader();
      speak();
      toLarge();
      toPrint();
      suggest();
    },
    // A key typed or tapped: the speaking stops; the key counts.
    typed() {
      hush();
      openModes(false);
      if (largeOn) $('large-text').classList.add('stale');
    },
    // A new run of the program.
    reset() {
      passages = [];
      complete = '';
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

// The page's ways of reading a screen, all from what the screen itself says
// (its passages, env.say): to a screen reader, in a live region; aloud, by
// the browser's speech synthesis in Japanese; in large type, as ordinary
// flowing text at the phone's readable size; on paper, the report's result
// or any screen. Also the bell's sound off, and blinking text steady. Each
// choice is remembered for the next visit.
//
// A module: the page (kettochi.js) creates its reading once its terminal is
// open.

const STORE = {
  reader: 'kettochi.reader',
  speech: 'kettochi.speech',
  rate: 'kettochi.speech.rate',
  large: 'kettochi.large',
  mute: 'kettochi.mute',
  steady: 'kettochi.steady',
};
// ゆっくり and ふつう.
const RATES = { slow: 0.75, normal: 1 };
// Below this type size, even with the screen as wide as the window, the
// 80 by 25 screen is hard to read: the page suggests the large type.
const SMALL_PIXELS = 12;

const $ = (id) => document.getElementById(id);

function load(name) {
  try { return localStorage.getItem(STORE[name]); } catch (e) { return null; }
}
function save(name, value) {
  try { localStorage.setItem(STORE[name], value); } catch (e) { /* no storage here */ }
}

// Read before the page has a terminal: the bell asks at once.
const choices = {
  mute: load('mute') === 'on',
  steady: load('steady') === 'on',
};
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

function create({ term, page }) {
  let passages = [];     // what the current screen says
  let complete = '';     // the text of the last complete screen handled
  const state = {
    reader: load('reader') === 'on',
    speech: load('speech') === 'on',
    rate: load('rate') === 'slow' ? 'slow' : 'normal',
    large: load('large') === 'on',
    suggestionClosed: false,
  };

  // ---- Screen readers: each complete screen once, in a live region.

  function toReader() {
    if (!state.reader) return;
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
    if (!state.speech || !synthesis) return;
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
    if (synthesis && (state.speech || synthesis.speaking)) synthesis.cancel();
  }

  // ---- Large type: the screen's text as ordinary flowing text.

  function toLarge() {
    if (!state.large) return;
    $('large-text').replaceChildren(...flowing(passages, 'h2'));
    $('large-text').classList.remove('stale');
  }

  function showLarge() {
    document.body.classList.toggle('large-type', state.large);
    $('large').hidden = !state.large;
    setPressed('large-type', state.large);
    if (state.large) {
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
    $('suggest-large').hidden = !(small && !state.large && !state.suggestionClosed);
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

  function setReader(on) {
    state.reader = on;
    save('reader', on ? 'on' : 'off');
    setPressed('reader', on);
    $('spoken').replaceChildren();
    // Two voices would speak at once.
    if (on && state.speech) setSpeech(false);
    if (on && resting()) toReader();
  }

  function setSpeech(on) {
    state.speech = on;
    save('speech', on ? 'on' : 'off');
    setPressed('speech', on);
    $('speech-rate').hidden = !on;
    if (!on) hush();
    if (on && state.reader) setReader(false);
    if (on && resting()) speak();
  }

  function setRate(rate) {
    state.rate = rate;
    save('rate', rate);
    setPressed('rate-slow', rate === 'slow');
    setPressed('rate-normal', rate === 'normal');
    if (state.speech && resting()) speak();
  }

  const resting = () => page.state === 'waiting' || page.state === 'ended';

  // The panel of the ways of reading, opened and closed by its button.
  function openModes(open) {
    $('modes').hidden = !open;
    $('modes-toggle').setAttribute('aria-expanded', String(open));
  }

  function wire() {
    const back = (f) => () => {
      f();
      if (state.large) term.textarea.focus({ preventScroll: true });
      else term.focus();
    };
    setPressed('reader', state.reader);
    $('reader').addEventListener('click', back(() => setReader(!state.reader)));
    if (!synthesis || !window.SpeechSynthesisUtterance) {
      /** @type {HTMLButtonElement} */ ($('speech')).disabled = true;
      $('speech').textContent = '声で読む（このブラウザーでは使えません）';
      state.speech = false;
    } else {
      findVoice();
      if (synthesis.addEventListener) synthesis.addEventListener('voiceschanged', findVoice);
    }
    setPressed('speech', state.speech);
    $('speech-rate').hidden = !state.speech;
    $('speech').addEventListener('click', back(() => setSpeech(!state.speech)));
    setPressed('rate-slow', state.rate === 'slow');
    setPressed('rate-normal', state.rate === 'normal');
    $('rate-slow').addEventListener('click', back(() => setRate('slow')));
    $('rate-normal').addEventListener('click', back(() => setRate('normal')));
    $('large-type').addEventListener('click', () => {
      state.large = !state.large;
      save('large', state.large ? 'on' : 'off');
      openModes(false);
      showLarge();
      if (!state.large) term.focus();
    });
    $('modes-toggle').addEventListener('click', () => openModes($('modes').hidden));
    $('modes').addEventListener('keydown', (event) => {
      if (event.key !== 'Escape') return;
      openModes(false);
      $('modes-toggle').focus();
    });
    $('suggest-large-yes').addEventListener('click', () => {
      state.large = true;
      save('large', 'on');
      showLarge();
    });
    $('suggest-large-no').addEventListener('click', () => {
      state.suggestionClosed = true;
      suggest();
      term.focus();
    });
    $('large-back').addEventListener('click', () => {
      state.large = false;
      save('large', 'off');
      showLarge();
      term.focus();
    });
    setPressed('mute', choices.mute);
    $('mute').addEventListener('click', back(() => {
      choices.mute = !choices.mute;
      save('mute', choices.mute ? 'on' : 'off');
      setPressed('mute', choices.mute);
    }));
    setPressed('steady', choices.steady);
    $('steady').addEventListener('click', back(() => {
      choices.steady = !choices.steady;
      save('steady', choices.steady ? 'on' : 'off');
      setPressed('steady', choices.steady);
      if (api.onSteady) api.onSteady();
    }));
    $('print-result').addEventListener('click', () => {
      toPrint();
      window.print();
    });
    window.addEventListener('beforeprint', toPrint);
    window.addEventListener('resize', suggest);
    if (state.reader && state.speech) setSpeech(false);
    showLarge();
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
      if (state.large) $('large-text').classList.add('stale');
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
export const muted = () => choices.mute;
// Blinking text is shown steady: chosen, or the system asks for less
// motion.
export const steady = () => choices.steady || reducedMotion();

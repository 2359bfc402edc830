// What the page's tests put in place of parts of a browser, each a function
// run in the page before the page's own scripts (its source given to the
// page as a first script, with its options as JSON).

// A speech synthesis of the tests' own, with a queue as a browser's has:
// what it is given waits in turn, the first being spoken; cancel() empties
// the queue. The test hears the utterance being spoken (testSpeech.hear():
// it ends, and the next is spoken), and gives voices later
// (testSpeech.voicesCome(list): the voices change, and `voiceschanged`
// fires). `voices`: the voices it has from the start; `absent`: a browser
// with no speech synthesis at all.
export function fakeSpeech({ voices = [], absent = false } = {}) {
  if (absent) {
    Object.defineProperty(window, 'speechSynthesis', { value: undefined, configurable: true });
    Object.defineProperty(window, 'SpeechSynthesisUtterance', { value: undefined, configurable: true });
    return;
  }
  const log = { queue: [], heard: [], given: [], cancels: 0 };
  let list = voices;
  const listeners = [];
  window.SpeechSynthesisUtterance = class {
    constructor(text) {
      this.text = text;
      this.lang = '';
      this.rate = 1;
      this.voice = null;
    }
  };
  const synthesis = {
    onvoiceschanged: null,
    get speaking() { return log.queue.length > 0; },
    get pending() { return log.queue.length > 1; },
    speak(u) {
      const said = { text: u.text, lang: u.lang, rate: u.rate, voice: u.voice ? u.voice.name : null };
      log.queue.push(said);
      log.given.push(said);
    },
    cancel() {
      log.cancels += 1;
      log.queue.length = 0;
    },
    getVoices: () => list,
    addEventListener(type, listener) { if (type === 'voiceschanged') listeners.push(listener); },
    removeEventListener(type, listener) {
      const i = listeners.indexOf(listener);
      if (i >= 0) listeners.splice(i, 1);
    },
  };
  log.hear = () => {
    const u = log.queue.shift();
    if (u) log.heard.push(u);
    return u || null;
  };
  log.voicesCome = (more) => {
    list = more;
    const event = new Event('voiceschanged');
    for (const listener of [...listeners]) listener(event);
    if (synthesis.onvoiceschanged) synthesis.onvoiceschanged(event);
  };
  window.testSpeech = log;
  Object.defineProperty(window, 'speechSynthesis', { value: synthesis, configurable: true });
}

// The script that runs `fake` with `options` in a page.
export const script = (fake, options) => `(${fake})(${JSON.stringify(options === undefined ? {} : options)});`;

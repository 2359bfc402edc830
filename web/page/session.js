// The glue between the program's runs and the page: what the page gives a
// run of the module (kettochi-core.js's host: the terminal's output, the
// keys typed, the pauses, the keys offered as touch keys, what a screen says
// for readers, the keys read and kept), when the page is at rest, starting
// again, and going on with a kept course.
//
//   create({ module, term, page, reading, blink, resume })
//     .start(recorded)  a run, going on with `recorded` keys if given
//     .restart()        a run afresh, the screen cleared
//     .goOn(keys)       a run going on with `keys`, once the run in
//                       progress has given way
//     .offerToGoOn(keys) 「続きから」 shown while `keys` are kept, else not
//     .hushed           true while a run goes through kept keys
import * as KettochiCore from './kettochi-core.js';
import * as KettochiHands from './kettochi-hands.js';
import { MARKS, mark } from './marks.js';

const $ = (id) => document.getElementById(id);

// ---- The keys the screen takes, as buttons below it. The program offers
// them before each read (env.offer); they show while it waits for one.

function keyButtons(term, page) {
  let guard = null;
  const keys = {
    offered: [],
    show() {
      const row = $('keys');
      guard = guard || KettochiHands.guard(row);
      row.replaceChildren(...keys.offered.map(({ key, label }) => {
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
  return keys;
}

function create({ module, term, page, reading, blink, resume }) {
  const keys = keyButtons(term, page);
  // While a run goes through kept keys: the screen out of sight and the bell
  // silent, until what they led to is drawn.
  let hushed = false;
  // The run in progress: its session, and the promise of its end.
  let current = null;
  let menuPainted = false;
  let firstCell = false;

  function session() {
    keys.offered = [];
    let typed = [];           // Uint8Arrays, oldest first
    let wake = null;          // settles the program's wait for typing
    let timer = 0;
    let writes = 0;           // writes the terminal has not yet drawn
    let waitingSince = -1;    // typed-byte count when the wait for a key began
    let idlers = [];
    let abandoned = false;    // another run takes the screen
    let rested = false;       // the rest marked since the program last went on
    let pauses = 0;           // the pauses asked for since it last rested

    function settleIdle() {
      if (writes > 0) return;
      const resting = page.state === 'ended' || (page.state === 'waiting' && waitingSince === page.typed);
      if (!resting) return;
      if (hushed && !resume.replaying()) {
        hushed = false;
        $('frame').classList.remove('hushed');
      }
      if (!rested) {
        rested = true;
        mark(MARKS.resting, { pauses });
        pauses = 0;
      }
      if (!menuPainted) {
        menuPainted = true;
        requestAnimationFrame(() => mark(MARKS.menuPainted));
      }
      if (page.state === 'waiting' && !$('keys').firstChild) keys.show();
      reading.complete();
      blink.show();
      const still = [];
      for (const idler of idlers) {
        if (page.typed >= idler.typed) idler.resolve();
        else still.push(idler);
      }
      idlers = still;
    }

    // (At rest with the ways of reading there, once they are on their way.)
    page.idle = (afterTyped) => new Promise((resolve) => {
      idlers.push({ typed: afterTyped === undefined ? page.typed : afterTyped, resolve });
      settleIdle();
    }).then(() => reading.ready);

    const encoder = new TextEncoder();
    const input = term.onData((data) => {
      const bytes = encoder.encode(data);
      reading.typed();
      blink.hide();
      typed.push(bytes);
      page.typed += bytes.length;
      mark(MARKS.key);
      if (wake) {
        clearTimeout(timer);
        const w = wake;
        wake = null;
        page.state = 'running';
        rested = false;
        keys.hide();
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
          if (!firstCell && term.buffer.active.getLine(0).getCell(0).getChars() !== '') {
            firstCell = true;
            mark(MARKS.firstCell);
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
        pauses += 1;
        // Behind its deadline, the program asks for none.
        if (milliseconds <= 0) return Promise.resolve();
        return new Promise((resolve) => setTimeout(resolve, milliseconds));
      },
      offer(offered) {
        keys.offered = offered;
        keys.hide();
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
        keys.hide();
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

  // `recorded`: keys kept from an earlier run, to go on with.
  async function start(recorded) {
    $('ended').hidden = true;
    $('keys').hidden = false;
    page.state = 'running';
    reading.reset();
    blink.hide();
    resume.begin(recorded);
    hushed = Boolean(recorded);
    $('frame').classList.toggle('hushed', hushed);
    const s = session();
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
      return start();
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

  // 「続きから」: shown while a kept course may be gone on with, until the
  // person chooses, or types a first key of a fresh one.
  function offerToGoOn(kept) {
    const hidden = !(kept && kept.length);
    if ($('resume').hidden === hidden) return;
    $('resume').hidden = hidden;
    // The screen's size again, for the room it has now.
    window.dispatchEvent(new Event('resize'));
  }

  return {
    start,
    offerToGoOn,
    restart() {
      term.reset();
      term.write('\x1b[?25h');  // the cursor, hidden on the closing screen
      term.focus();
      return start();
    },
    // A run to go on with: the page offers it, and the run begun meanwhile
    // gives way to it. Settles once the new run has begun.
    async goOn(kept) {
      offerToGoOn(null);
      if (current && page.state !== 'ended') {
        current.s.abandon();
        await current.ended;
      }
      term.reset();
      term.focus();
      start(kept);
    },
    get hushed() { return hushed; },
  };
}

export { create };

// The glue between the program's runs and the page: what the page gives a
// run of the module (kettochi-core.js's host: the terminal's output, the
// keys typed, the pauses, the keys offered as touch keys, what a screen says
// for readers, the keys read and kept), when the page is at rest, starting
// again, and going on with a kept course.
//
//   create({ module, term, page, reading, blink, resume, painted })
//                       (painted: called once, after the first frame
//                       painted with the menu whole)
//     .start(recorded)  a run, going on with `recorded` keys if given
//     .restart()        a run afresh, the screen cleared
//     .goOn(keys)       a run going on with `keys`, once the run in
//                       progress has given way
//     .offerToGoOn(keys) 「続きから」 and 「はじめから」 offered while `keys` are
//                       kept, else not
//     .offering         true while the offer is open
//     .hushed           true while a run goes through kept keys
//
// The terminal is given the program's output with its flow control: at most
// WRITE_AHEAD bytes it has not yet drawn, the rest waiting its turn here, so
// that a long burst (a kept course gone through at once) loses nothing.
import * as KettochiCore from './kettochi-core.js';
import * as KettochiHands from './kettochi-hands.js';
import { MARKS, mark } from './marks.js';
import { REPORT } from './resume.js';

// The most bytes given to the terminal ahead of its drawing.
export const WRITE_AHEAD = 128 * 1024;

const $ = (id) => document.getElementById(id);

// How far into the course a screen is, by what it says: a question its
// number (written in full-width digits), the report further than any, any
// other screen 0.
function screenReached(passages) {
  if (passages.some((p) => p.kind === 'v')) return REPORT;
  if (!passages.some((p) => p.kind === 'q')) return 0;
  const number = passages.find((p) => p.kind === 'n');
  const digits = number ? number.text.replace(/[０-９]/g, (d) => String(d.charCodeAt(0) - 0xff10)).match(/\d+/) : null;
  return digits ? Number(digits[0]) : 0;
}

// ---- The keys the screen takes, as buttons below it or beside it. The
// program offers them before each read (env.offer); they show while it
// waits for one.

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

function create({ module, term, page, reading, blink, resume, painted = () => {} }) {
  const keys = keyButtons(term, page);
  // While a run goes through kept keys: the screen out of sight and the bell
  // silent, until what they led to is drawn.
  let hushed = false;
  // The run in progress: its session, and the promise of its end.
  let current = null;
  let menuPainted = false;
  let firstCell = false;
  // 「続きから」 and 「はじめから」, guarded as the touch keys are.
  const offer = KettochiHands.guard($('resume'));
  for (const button of $('resume').querySelectorAll('button')) offer.watch(button);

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
      if (page.state === 'waiting' && !$('keys').firstChild) keys.show();
      if (!menuPainted) {
        menuPainted = true;
        requestAnimationFrame(() => {
          mark(MARKS.menuPainted);
          // What can wait comes once that frame is painted: what lies below
          // the screen (so that nothing moves as the page opens), and what
          // the page waits for (`painted`).
          setTimeout(() => {
            document.body.classList.add('kettochi-ready');
            painted();
          });
        });
      }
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

    // What the terminal has been given and not yet drawn, and what waits
    // its turn (a queue read from `head`).
    const waiting = [];
    let head = 0;
    let ahead = 0;
    function give() {
      while (head < waiting.length && ahead < WRITE_AHEAD) {
        // As many as there is room for, in one write.
        let end = head;
        let size = 0;
        let erase = false;
        while (end < waiting.length && (end === head || ahead + size + waiting[end].length <= WRITE_AHEAD)) {
          size += waiting[end].length;
          erase = erase || KettochiHands.erases(waiting[end]);
          ++end;
        }
        const count = end - head;
        let chunk = waiting[head];
        if (count > 1) {
          chunk = new Uint8Array(size);
          for (let i = head, at = 0; i < end; at += waiting[i].length, ++i) chunk.set(waiting[i], at);
        }
        head = end;
        if (head === waiting.length) {
          waiting.length = 0;
          head = 0;
        }
        ahead += size;
        // A new screen is shown from its top, whatever was scrolled to.
        if (erase) KettochiHands.showScreen($('frame'), $('keys'));
        term.write(chunk, () => {
          ahead -= size;
          writes -= count;
          if (!firstCell && term.buffer.active.getLine(0).getCell(0).getChars() !== '') {
            firstCell = true;
            mark(MARKS.firstCell);
          }
          if (!abandoned) give();
          settleIdle();
        });
      }
    }

    /** @type {import('./kettochi-core.js').Host} */
    const host = {
      write(chunk) {
        // Nothing once another run has the screen.
        if (abandoned) return;
        blink.hide();
        writes += 1;
        waiting.push(chunk.slice());
        give();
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
        resume.reached(screenReached(passages));
        if (!resume.apart()) offerToGoOn(null);
      },
      refused(passages) {
        reading.refused(passages);
      },
      took(key) {
        resume.took(key);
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
        if (!resume.apart()) offerToGoOn(null);
        settleIdle();
      },
      // Another run takes the screen: this one ends at its next wait.
      abandon() {
        abandoned = true;
        input.dispose();
        clearTimeout(timer);
        writes -= waiting.length - head;
        waiting.length = 0;
        head = 0;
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
    resume.begin(recorded, !$('resume').hidden);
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

  // 「続きから」: offered over the page while a kept course may be gone on
  // with, with the focus, until the person chooses or a new run is kept in
  // its place; its buttons take nothing for a moment after it appears.
  function offerToGoOn(kept) {
    const hidden = !(kept && kept.length);
    if ($('resume').hidden === hidden) return;
    const focused = $('resume').contains(document.activeElement);
    $('resume').hidden = hidden;
    if (!hidden) {
      offer.offered();
      $('resume-go').focus();
    } else if (focused) {
      term.focus();
    }
  }

  $('resume-go').addEventListener('click', (event) => {
    if (offer.counts($('resume-go'), event)) goOn(resume.kept() || []);
  });
  $('resume-fresh').addEventListener('click', (event) => {
    if (!offer.counts($('resume-fresh'), event)) return;
    resume.fresh();
    offerToGoOn(null);
    term.focus();
  });

  // A run to go on with: the page offers it, and the run begun meanwhile
  // gives way to it. Settles once the new run has begun.
  async function goOn(kept) {
    offerToGoOn(null);
    if (current && page.state !== 'ended') {
      current.s.abandon();
      await current.ended;
    }
    term.reset();
    term.focus();
    start(kept);
  }

  return {
    start,
    offerToGoOn,
    goOn,
    get offering() { return !$('resume').hidden; },
    restart() {
      term.reset();
      term.write('\x1b[?25h');  // the cursor, hidden on the closing screen
      term.focus();
      return start();
    },
    get hushed() { return hushed; },
  };
}

export { create };

// The page: the program's module under xterm.js, 80 by 25 cells, white on a
// pure black, two cells for every character the console shows double-byte,
// the type size chosen by the person and remembered, the bell as a soft tone
// and a flash of the frame, and an offer to start again once the program
// has ended. What the person types goes to the program as the terminal
// sends it; the program decodes it, as in a terminal.
(function () {
  'use strict';

  const COLUMNS = 80;
  const ROWS = 25;
  const FONT = 'Kettochi Mono';
  const SIZE = { min: 10, max: 72, step: 2, initial: 20 };
  const STORE = 'kettochi.type';
  // A pause that starts more than this late starts the typewriter's clock
  // afresh: it follows a wait for a key, or the page was held up.
  const LATE_MILLISECONDS = 50;
  // The console's colours, black to white in SGR order; black is pure.
  const THEME = {
    foreground: '#ffffff', background: '#000000', cursor: '#ffffff', cursorAccent: '#000000',
    black: '#000000', red: '#e01b24', green: '#33d17a', yellow: '#f6d32d',
    blue: '#3065e0', magenta: '#d056d0', cyan: '#33c7de', white: '#ffffff',
  };

  const $ = (id) => document.getElementById(id);

  // What the page shows of itself to scripts and tests.
  const page = {
    state: 'loading',     // then 'running', 'waiting' (for a key), 'ended'
    bells: 0,
    typed: 0,             // bytes typed so far
    firstCellAt: null,    // performance.now() when the menu's first cell was drawn
    pauses: { count: 0, first: null, last: null },
    idle: null,           // set below
    restart: null,
  };
  window.kettochiPage = page;

  // ---- Widths: two cells for the console's double-byte characters.

  function widthProvider() {
    const raw = atob(window.KettochiWidths.wide);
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

  // ---- Type size: A−, A＋ and "fit the width"; never a reflow.

  const size = {
    mode: 'window',       // 'window' (nothing chosen yet), 'fit' or 'fixed'
    pixels: SIZE.initial,
    load() {
      try {
        const saved = JSON.parse(localStorage.getItem(STORE) || 'null');
        if (saved && saved.mode === 'fit') this.mode = 'fit';
        if (saved && saved.mode === 'fixed' && Number.isFinite(saved.pixels)) {
          this.mode = 'fixed';
          this.pixels = clamp(saved.pixels);
        }
      } catch (e) { /* no storage here: the default */ }
    },
    save() {
      try {
        localStorage.setItem(STORE, JSON.stringify({ mode: this.mode, pixels: this.pixels }));
      } catch (e) { /* no storage here */ }
    },
  };

  function clamp(pixels) {
    return Math.min(SIZE.max, Math.max(SIZE.min, Math.round(pixels * 2) / 2));
  }

  // The largest size at which the 80 by 25 screen fits the room it has: its
  // width, and for the first visit its height too.
  function fittingSize(term) {
    const screen = term.element.querySelector('.xterm-screen');
    const main = $('frame').parentElement;
    const style = getComputedStyle(main);
    const room = main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 2 * frameBorder();
    const width = screen.getBoundingClientRect().width;
    let pixels = term.options.fontSize * room / width;
    if (size.mode === 'window') {
      const used = document.documentElement.scrollHeight - window.innerHeight;
      const height = screen.getBoundingClientRect().height;
      pixels = Math.min(pixels, term.options.fontSize * (height - used) / height);
    }
    return Math.floor(Math.min(SIZE.max, Math.max(SIZE.min, pixels)) * 2) / 2;
  }

  function frameBorder() {
    return parseFloat(getComputedStyle($('frame')).borderLeftWidth) || 0;
  }

  function applySize(term) {
    if (size.mode === 'fixed') {
      term.options.fontSize = size.pixels;
      return;
    }
    // Twice: the cell width does not scale exactly with the size.
    for (let i = 0; i < 2; ++i) {
      const pixels = fittingSize(term);
      if (pixels === term.options.fontSize) break;
      term.options.fontSize = pixels;
    }
    size.pixels = term.options.fontSize;
  }

  function wireControls(term) {
    const act = (change) => () => {
      change();
      applySize(term);
      size.save();
      term.focus();
    };
    $('smaller').addEventListener('click', act(() => {
      size.mode = 'fixed';
      size.pixels = clamp(term.options.fontSize - SIZE.step);
    }));
    $('larger').addEventListener('click', act(() => {
      size.mode = 'fixed';
      size.pixels = clamp(term.options.fontSize + SIZE.step);
    }));
    $('fit').addEventListener('click', act(() => {
      size.mode = 'fit';
    }));
    let pending = 0;
    window.addEventListener('resize', () => {
      if (size.mode === 'fixed') return;
      cancelAnimationFrame(pending);
      pending = requestAnimationFrame(() => applySize(term));
    });
  }

  // ---- The bell: a short soft tone and a brief flash of the frame.

  let audio = null;
  let quiet = 0;

  function bell() {
    page.bells += 1;
    const frame = $('frame');
    frame.classList.remove('bell');
    void frame.offsetWidth;  // starts the flash again
    frame.classList.add('bell');
    try {
      audio = audio || new (window.AudioContext || window.webkitAudioContext)();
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
      quiet = setTimeout(() => audio.suspend(), 500);
    } catch (e) { /* no sound here: the flash alone */ }
  }

  // ---- The program.

  async function loadModule() {
    const inline = $('kettochi-module');
    if (inline) {
      const raw = atob(inline.textContent.trim());
      const bytes = new Uint8Array(raw.length);
      for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
      return WebAssembly.compile(bytes);
    }
    const response = await fetch('kettochi.wasm');
    if (!response.ok) throw new Error('kettochi.wasm: ' + response.status);
    // Compiled from its bytes, so that a host may send any content type.
    return WebAssembly.compile(await response.arrayBuffer());
  }

  function session(term) {
    let typed = [];           // Uint8Arrays, oldest first
    let wake = null;          // settles the program's wait for typing
    let timer = 0;
    let writes = 0;           // writes the terminal has not yet drawn
    let waitingSince = -1;    // typed-byte count when the wait for a key began
    let deadline = 0;         // when the pause in progress ends
    let idlers = [];

    function settleIdle() {
      if (writes > 0) return;
      const resting = page.state === 'ended' || (page.state === 'waiting' && waitingSince === page.typed);
      if (!resting) return;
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
      typed.push(bytes);
      page.typed += bytes.length;
      if (wake) {
        clearTimeout(timer);
        const w = wake;
        wake = null;
        page.state = 'running';
        w(true);
      }
    });

    const host = {
      write(chunk) {
        writes += 1;
        term.write(chunk.slice(), () => {
          writes -= 1;
          if (page.firstCellAt === null && term.buffer.active.getLine(0).getCell(0).getChars() !== '') {
            page.firstCellAt = performance.now();
          }
          settleIdle();
        });
      },
      takeTyped(room) {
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
            timer = setTimeout(() => {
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
        // Against a running deadline, so that late timers do not add up.
        const now = performance.now();
        if (deadline < now - LATE_MILLISECONDS) deadline = now;
        deadline += milliseconds;
        page.pauses.count += 1;
        if (page.pauses.first === null) page.pauses.first = now;
        const end = deadline;
        return new Promise((resolve) => setTimeout(() => {
          page.pauses.last = performance.now();
          resolve();
        }, Math.max(0, end - now)));
      },
      error(text) {
        console.warn('kettochi:', text);
      },
    };

    return {
      host,
      done() {
        input.dispose();
        page.state = 'ended';
        settleIdle();
      },
    };
  }

  async function start(module, term) {
    $('ended').hidden = true;
    page.state = 'running';
    const s = session(term);
    try {
      await window.KettochiCore.run(module, s.host);
    } catch (e) {
      console.error(e);
      term.write('\r\n\x1b[0;31m' + String(e.message || e) + '\x1b[0m');
    }
    s.done();
    $('ended').hidden = false;
    $('restart').focus();
  }

  async function main() {
    size.load();
    // The screen opens with its own font, never with a fallback first.
    await document.fonts.load('20px "' + FONT + '"', '血☆─│ｱ');
    const module = await loadModule();
    const term = new window.Terminal({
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
    window.kettochiTerminal = term;
    page.terminal = term;
    term.unicode.register(widthProvider());
    term.unicode.activeVersion = 'kettochi';
    $('loading').hidden = true;
    term.open($('screen'));
    term.onBell(bell);
    applySize(term);
    wireControls(term);
    term.focus();
    page.restart = () => {
      term.reset();
      term.focus();
      return start(module, term);
    };
    $('restart').addEventListener('click', () => page.restart());
    start(module, term);
  }

  main().catch((e) => {
    console.error(e);
    $('loading').textContent = 'このページを開けませんでした: ' + (e.message || e);
  });
})();

// @ts-check
// The program's WebAssembly module on the page's one thread: a small WASI of
// our own (standard output, the exit, the few calls the C library makes), the
// two waits the module imports, env.wait_typed and env.sleep, which the
// build made resumable with binaryen's asyncify, and env.offer, the keys a
// screen takes, which returns at once. When a wait has to wait, the
// import unwinds the module's stack into a buffer the module lends, the
// page's promise settles, and the module is rewound to the same call, which
// then returns the answer. No thread, no SharedArrayBuffer, no special
// headers: it runs from any static host and from a file on disk.
//
// A module of the page's; Node's tests import the same file. Its contract
// with the module (hosts/web/main.cc, web_host.h) and with the page
// (kettochi.js) is typed below, checked by tsc (web/test/types.test.mjs).

/**
 * A key a screen takes, as env.offer sends it (each key a byte, then its
 * label in UTF-8, then a NUL) and the page shows it.
 * @typedef {object} OfferedKey
 * @property {number} key    the byte the key types (0 to 255)
 * @property {string} label  the words the screen shows for it
 */

/**
 * A passage of what a screen says for readers, as env.say sends it (its
 * kind's byte, its text in UTF-8, then a NUL).
 * @typedef {object} Passage
 * @property {string} kind  a letter: h heading, t text, n a question's number,
 *   q question, p prompt, s score, r percentage, b bar, c scale, a advice,
 *   v verdict
 * @property {string} text
 */

/**
 * What the page gives a run (see run).
 * @typedef {object} Host
 * @property {(bytes: Uint8Array) => void} write
 * @property {(room: number) => Uint8Array | null} takeTyped
 * @property {(milliseconds: number) => Promise<boolean | null>} waitTyped
 * @property {(milliseconds: number) => Promise<void>} sleep
 * @property {(keys: OfferedKey[]) => void} offer
 * @property {(passages: Passage[]) => void} [say]
 * @property {(passages: Passage[]) => void} [refused]
 * @property {(key: number) => void} [took]
 * @property {() => number} [recorded]
 * @property {(text: string) => void} error
 */

/**
 * The module's imports from the page, module "env" (hosts/web/main.cc);
 * pointers and sizes are in the module's memory.
 * @typedef {object} PageImports
 * @property {(pointer: number, room: number, milliseconds: number) => number} wait_typed
 *   bytes typed, at most `room`, copied to `pointer`, waiting for them at
 *   most `milliseconds` (-1: no limit, 0: not at all): their count, or -1
 *   once no more will come. Resumable: it may unwind the module.
 * @property {(milliseconds: number) => void} sleep
 *   a pause. Resumable: it may unwind the module.
 * @property {(pointer: number, size: number) => void} offer
 *   the keys the next read takes (OfferedKey, encoded)
 * @property {(pointer: number, size: number) => void} say
 *   what the screen says for readers (Passage, encoded), whole
 * @property {(pointer: number, size: number) => void} refused
 *   what to say of a key the screen did not offer (Passage, encoded)
 * @property {(key: number) => void} took
 *   a key the program read (0 to 255), or -1: the interrupt key
 * @property {() => number} recorded
 *   a key kept from an earlier run for the next read, or -1: none
 */

/**
 * What the page uses of the module's exports: a WASI command made resumable
 * by binaryen's asyncify, with the room for its unwound stack.
 * @typedef {object} ModuleExports
 * @property {WebAssembly.Memory} memory
 * @property {() => void} _start
 * @property {WebAssembly.Global} kettochi_asyncify_data  the address of the
 *   room's header (where the saved data goes on, where its room ends)
 * @property {() => number} asyncify_get_state
 * @property {(data: number) => void} asyncify_start_unwind
 * @property {() => void} asyncify_stop_unwind
 * @property {(data: number) => void} asyncify_start_rewind
 * @property {() => void} asyncify_stop_rewind
 */

// asyncify_get_state()
const UNWINDING = 1;
const REWINDING = 2;

// WASI errno values
const SUCCESS = 0;
const EBADF = 8;
const EINVAL = 28;
const ESPIPE = 70;
const CHARACTER_DEVICE = 2;

class ProgramExit extends Error {
  /** @param {number} code */
  constructor(code) {
    super('the program ended with ' + code);
    this.code = code;
  }
}

// The WASI calls this shim answers; a module that imports any other is
// refused before it starts.
const WASI_CALLS = [
  'fd_write', 'fd_close', 'fd_seek', 'fd_fdstat_get', 'proc_exit',
  'environ_sizes_get', 'environ_get', 'args_sizes_get', 'args_get', 'clock_time_get',
];
const PAGE_CALLS = ['wait_typed', 'sleep', 'offer', 'say', 'refused', 'took', 'recorded'];

/**
 * The imports of `module` this page does not give, as "module.name".
 * @param {WebAssembly.Module} module
 * @returns {string[]}
 */
function missingImports(module) {
  /** @type {Record<string, string[]>} */
  const known = { wasi_snapshot_preview1: WASI_CALLS, env: PAGE_CALLS };
  return WebAssembly.Module.imports(module)
    .filter((i) => !(known[i.module] || []).includes(i.name))
    .map((i) => i.module + '.' + i.name);
}

// An offer as the module sends it: each key a byte, then its label in
// UTF-8, then a NUL.
/**
 * @param {Uint8Array} offered
 * @returns {OfferedKey[]}
 */
function decodeOffer(offered) {
  const keys = [];
  const text = new TextDecoder();
  for (let at = 0; at < offered.length;) {
    const end = offered.indexOf(0, at + 1);
    if (end < 0) throw new Error('an offer of keys without its last NUL');
    keys.push({ key: offered[at], label: text.decode(offered.subarray(at + 1, end)) });
    at = end + 1;
  }
  return keys;
}

// What a screen says for readers as the module sends it: each passage its
// kind's byte (a letter), its text in UTF-8, then a NUL.
/**
 * @param {Uint8Array} said
 * @returns {Passage[]}
 */
function decodePassages(said) {
  const passages = [];
  const text = new TextDecoder();
  for (let at = 0; at < said.length;) {
    const end = said.indexOf(0, at + 1);
    if (end < 0) throw new Error('what a screen says without its last NUL');
    passages.push({ kind: String.fromCharCode(said[at]), text: text.decode(said.subarray(at + 1, end)) });
    at = end + 1;
  }
  return passages;
}

// Runs the program once. `host` is what the page gives it:
//   write(bytes)             the program's output (a Uint8Array to copy)
//   takeTyped(room)          bytes typed and not yet taken, at most room
//                            (a Uint8Array, empty when none), or null
//                            once no more will come
//   waitTyped(milliseconds)  a promise settled when bytes were typed or
//                            `milliseconds` passed (-1: no limit); its value
//                            is null when no more bytes will come
//   sleep(milliseconds)      a promise settled after the pause
//   offer(keys)              the keys the program's next read takes, in
//                            the screen's order: [{ key, label }], key a
//                            byte, label the words the screen shows for it
//   say(passages)            what the screen shows, for readers, whole:
//                            [{ kind, text }] in reading order, kind a
//                            letter (h heading, t text, n a question's
//                            number, q question, p prompt, s score,
//                            r percentage, b bar, c scale, a advice,
//                            v verdict)
//   refused(passages)        a key the program read and its screen did not
//                            offer: what to say of it, in the same form
//                            (x the refusal); never for a kept key
//   took(key)                a key the program read, as it reads it
//                            (0 to 255), or -1: the interrupt key
//   recorded()               a key kept from an earlier run for the next
//                            read, or -1: none (from then on)
//   error(text)              what the program writes to standard error
// say, refused, took and recorded may be left out.
// Resolves to the exit code.
/**
 * @param {WebAssembly.Module} module
 * @param {Host} host
 * @returns {Promise<number>}
 */
async function run(module, host) {
  const missing = missingImports(module);
  if (missing.length) throw new Error('the module needs what this page lacks: ' + missing.join(', '));

  /** @type {ModuleExports} */
  let exports;
  /** @type {Promise<any> | null} */
  let pending = null;   // the promise of the answer of the wait in progress
  /** @type {any} */
  let answer = null;    // the answer, for the rewound call
  let data = 0;         // where the unwound stack is kept: its header's address
  /** @type {[number, number] | null} */
  let header = null;    // the header with the room empty

  const bytes = () => new Uint8Array(exports.memory.buffer);
  const view = () => new DataView(exports.memory.buffer);

  // An import that may wait: `begin` returns an answer now (a number) or a
  // promise; `finish` turns the promise's value into the answer once the
  // module has been rewound to the call.
  /**
   * @template {number[]} A
   * @template R
   * @param {(...args: A) => R | Promise<any>} begin
   * @param {(value: any, ...args: A) => R} finish
   * @returns {(...args: A) => R | 0}
   */
  function resumable(begin, finish) {
    return (...args) => {
      if (exports.asyncify_get_state() === REWINDING) {
        exports.asyncify_stop_rewind();
        const value = answer;
        answer = null;
        return finish(value, ...args);
      }
      const now = begin(...args);
      if (!(now instanceof Promise)) return /** @type {R} */ (now);
      pending = now;
      // The header as the program set it: the room empty.
      const v = view();
      if (header === null) header = [v.getUint32(data, true), v.getUint32(data + 4, true)];
      v.setUint32(data, header[0], true);
      v.setUint32(data + 4, header[1], true);
      exports.asyncify_start_unwind(data);
      return 0;
    };
  }

  /**
   * @param {Uint8Array | null} typed
   * @param {number} pointer
   */
  function copyTyped(typed, pointer) {
    if (typed === null) return -1;
    bytes().set(typed, pointer);
    return typed.length;
  }

  /** @type {PageImports} */
  const env = {
    wait_typed: resumable(
      (pointer, room, milliseconds) => {
        const typed = host.takeTyped(room);
        if (typed === null || typed.length > 0 || milliseconds === 0) return copyTyped(typed, pointer);
        return host.waitTyped(milliseconds).then((more) => (more === null ? null : host.takeTyped(room)));
      },
      (typed, pointer) => copyTyped(typed, pointer)),
    sleep: resumable((milliseconds) => host.sleep(milliseconds), (_value, _milliseconds) => undefined),
    offer(pointer, size) {
      host.offer(decodeOffer(bytes().slice(pointer, pointer + size)));
    },
    say(pointer, size) {
      if (host.say) host.say(decodePassages(bytes().slice(pointer, pointer + size)));
    },
    refused(pointer, size) {
      if (host.refused) host.refused(decodePassages(bytes().slice(pointer, pointer + size)));
    },
    took(key) {
      if (host.took) host.took(key);
    },
    recorded() {
      return host.recorded ? host.recorded() : -1;
    },
  };

  // The WASI calls (wasi_snapshot_preview1) the C library makes: numbers
  // in, an errno out.
  /** @type {Record<string, (...args: number[]) => number>} */
  const wasi = {
    fd_write(fd, iovs, count, written) {
      if (fd !== 1 && fd !== 2) return EBADF;
      const v = view();
      let total = 0;
      for (let i = 0; i < count; ++i) {
        const base = v.getUint32(iovs + 8 * i, true);
        const length = v.getUint32(iovs + 8 * i + 4, true);
        const chunk = bytes().subarray(base, base + length);
        if (fd === 1) host.write(chunk);
        else host.error(new TextDecoder().decode(chunk));
        total += length;
      }
      v.setUint32(written, total, true);
      return SUCCESS;
    },
    fd_close: () => SUCCESS,
    fd_seek: () => ESPIPE,
    fd_fdstat_get(fd, stat) {
      if (fd > 2) return EBADF;
      const v = view();
      for (let i = 0; i < 24; ++i) v.setUint8(stat + i, 0);
      v.setUint8(stat, CHARACTER_DEVICE);
      return SUCCESS;
    },
    proc_exit(code) {
      throw new ProgramExit(code);
    },
    environ_sizes_get(count, size) {
      view().setUint32(count, 0, true);
      view().setUint32(size, 0, true);
      return SUCCESS;
    },
    environ_get: () => SUCCESS,
    args_sizes_get(count, size) {
      view().setUint32(count, 0, true);
      view().setUint32(size, 0, true);
      return SUCCESS;
    },
    args_get: () => SUCCESS,
    // The clock the program's pauses keep to: the page's own, in
    // nanoseconds (0: the time of day, 1: monotonic).
    clock_time_get(id, precision, time) {
      if (id !== 0 && id !== 1) return EINVAL;
      const ms = id === 0 ? Date.now() : performance.now();
      view().setBigUint64(time, BigInt(Math.round(ms * 1e6)), true);
      return SUCCESS;
    },
  };

  const instance = await WebAssembly.instantiate(module, { env, wasi_snapshot_preview1: wasi });
  exports = /** @type {ModuleExports} */ (/** @type {unknown} */ (instance.exports));
  data = exports.kettochi_asyncify_data.value;
  for (;;) {
    try {
      exports._start();
    } catch (e) {
      if (e instanceof ProgramExit) return e.code;
      throw e;
    }
    if (exports.asyncify_get_state() !== UNWINDING) return 0;
    exports.asyncify_stop_unwind();
    answer = await pending;
    pending = null;
    exports.asyncify_start_rewind(data);
  }
}

export { run, missingImports, decodePassages };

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
// A module of the page's; Node's tests import the same file.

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
const PAGE_CALLS = ['wait_typed', 'sleep', 'offer', 'say', 'took', 'recorded'];

function missingImports(module) {
  const known = { wasi_snapshot_preview1: WASI_CALLS, env: PAGE_CALLS };
  return WebAssembly.Module.imports(module)
    .filter((i) => !(known[i.module] || []).includes(i.name))
    .map((i) => i.module + '.' + i.name);
}

// An offer as the module sends it: each key a byte, then its label in
// UTF-8, then a NUL.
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
//   took(key)                a key the program read, as it reads it
//                            (0 to 255), or -1: the interrupt key
//   recorded()               a key kept from an earlier run for the next
//                            read, or -1: none (from then on)
//   error(text)              what the program writes to standard error
// say, took and recorded may be left out.
// Resolves to the exit code.
async function run(module, host) {
  const missing = missingImports(module);
  if (missing.length) throw new Error('the module needs what this page lacks: ' + missing.join(', '));

  let exports = null;
  let pending = null;   // the promise of the answer of the wait in progress
  let answer = null;    // the answer, for the rewound call
  let data = 0;         // where the unwound stack is kept: its header's address
  let header = null;    // the header with the room empty

  const bytes = () => new Uint8Array(exports.memory.buffer);
  const view = () => new DataView(exports.memory.buffer);

  // An import that may wait: `begin` returns an answer now (a number) or a
  // promise; `finish` turns the promise's value into the answer once the
  // module has been rewound to the call.
  function resumable(begin, finish) {
    return (...args) => {
      if (exports.asyncify_get_state() === REWINDING) {
        exports.asyncify_stop_rewind();
        const value = answer;
        answer = null;
        return finish(value, ...args);
      }
      const now = begin(...args);
      if (!(now instanceof Promise)) return now;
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

  function copyTyped(typed, pointer) {
    if (typed === null) return -1;
    bytes().set(typed, pointer);
    return typed.length;
  }

  const env = {
    wait_typed: resumable(
      (pointer, room, milliseconds) => {
        const typed = host.takeTyped(room);
        if (typed === null || typed.length > 0 || milliseconds === 0) return copyTyped(typed, pointer);
        return host.waitTyped(milliseconds).then((more) => (more === null ? null : host.takeTyped(room)));
      },
      (typed, pointer) => copyTyped(typed, pointer)),
    sleep: resumable((milliseconds) => host.sleep(milliseconds), () => undefined),
    offer(pointer, size) {
      host.offer(decodeOffer(bytes().slice(pointer, pointer + size)));
    },
    say(pointer, size) {
      if (host.say) host.say(decodePassages(bytes().slice(pointer, pointer + size)));
    },
    took(key) {
      if (host.took) host.took(key);
    },
    recorded() {
      return host.recorded ? host.recorded() : -1;
    },
  };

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
  exports = instance.exports;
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

// Going on after a reload, or after a discarded tab: the page keeps the keys
// the program read in this course, as it read them (decoded: a lone Esc and
// its wait, or a paste, would decode otherwise in one burst), per tab in
// sessionStorage and, for a tab the browser discarded, in localStorage with
// the build's ID for at most a day. Opened again, the page offers to go on:
// a fresh run of the program is given one recorded key per read, nothing
// shown, rung or said until they are all read and the screen they lead to
// is drawn, and lands on the same screen
// with the same score (the program is a pure function of its keys). After
// the closing note there is nothing to go on with; after Ctrl-C the record
// goes on from the key before it. A new build, a day, or 「はじめから」 (which
// removes the record) starts afresh.

const STORE = 'kettochi.course';
const DAY = 24 * 60 * 60 * 1000;

const stores = () => {
  const out = [];
  try { out.push(sessionStorage); } catch (e) { /* none here */ }
  try { out.push(localStorage); } catch (e) { /* none here */ }
  return out;
};

// The build's ID: a digest of the module's bytes (FNV-1a, 32 bits, twice
// from two bases), enough to tell one build from another.
function buildId(bytes) {
  let a = 0x811c9dc5;
  let b = 0x01000193;
  for (let i = 0; i < bytes.length; ++i) {
    a = Math.imul(a ^ bytes[i], 0x01000193) >>> 0;
    b = Math.imul(b ^ bytes[i], 0x811c9dc5) >>> 0;
  }
  return a.toString(16).padStart(8, '0') + b.toString(16).padStart(8, '0');
}

function create(build) {
  let keys = [];          // what this run read
  let replay = null;      // the keys still to be given, while going on
  let interrupted = false;

  function forget() {
    for (const s of stores()) {
      try { s.removeItem(STORE); } catch (e) { /* nothing to remove */ }
    }
  }

  function save() {
    const record = JSON.stringify({ build, at: Date.now(), keys });
    for (const s of stores()) {
      try { s.setItem(STORE, record); } catch (e) { /* full, or none */ }
    }
  }

  // The record of an earlier run, this tab's first: this build's, at most
  // a day old, with some key in it. Any other is removed.
  function kept() {
    for (const s of stores()) {
      let record = null;
      try { record = JSON.parse(s.getItem(STORE) || 'null'); } catch (e) { record = null; }
      if (!record) continue;
      const fresh = record.build === build && Number.isFinite(record.at) && Date.now() - record.at <= DAY &&
        record.at <= Date.now() + 60000;
      const sound = Array.isArray(record.keys) && record.keys.length > 0 &&
        record.keys.every((k) => Number.isInteger(k) && k >= 0 && k <= 255);
      if (fresh && sound) return record.keys;
      try { s.removeItem(STORE); } catch (e) { /* nothing to remove */ }
    }
    return null;
  }

  return {
    kept,
    forget,
    // A run begins: afresh, or going on with `recorded` keys.
    begin(recorded) {
      keys = [];
      interrupted = false;
      replay = recorded ? recorded.slice() : null;
    },
    replaying: () => replay !== null,
    // The next recorded key, or -1 once there is none.
    recorded() {
      if (replay && replay.length > 0) return replay.shift();
      replay = null;
      return -1;
    },
    // A key the program read; -1, the interrupt key.
    took(key) {
      if (key < 0) {
        interrupted = true;
        return;
      }
      keys.push(key);
      save();
    },
    // The program ended: by its closing note, nothing is left to go on
    // with; by Ctrl-C, the record stays.
    ended() {
      if (!interrupted) forget();
    },
    keys: () => keys.slice(),
  };
}

export { create, buildId };

// Going on after a reload, or after a discarded tab: the page keeps the keys
// the program read in this course, as it read them (decoded: a lone Esc and
// its wait, or a paste, would decode otherwise in one burst), per tab in
// sessionStorage and, for a tab the browser discarded, in localStorage with
// the build's ID for at most a day, with the furthest screen the run reached
// (a question's number; the report, further than any). Opened again, the
// page offers to go on: a fresh run of the program is given one recorded key
// per read, nothing shown, rung or said until they are all read and the
// screen they lead to is drawn, and lands on the same screen with the same
// score (the program is a pure function of its keys). While the offer is
// open, the run begun meanwhile is kept apart, the record untouched, until
// the reader chooses 「はじめから」 or the run reaches a later question than
// the record's, the report or the closing screen: then it is the one kept.
// After the closing note there is nothing to go on with; after Ctrl-C the
// record goes on from the key before it. A new build, a day, or
// 「はじめから」 starts afresh. A run of more keys than MOST_KEYS is not kept
// (going through it again would hold the page too long), nor offered.

const STORE = 'kettochi.course';
const DAY = 24 * 60 * 60 * 1000;
// The most keys a kept course has: a whole course with its wrong keys is a
// few hundred.
export const MOST_KEYS = 2000;
// The furthest screen of a run: further than every question.
export const REPORT = Number.MAX_SAFE_INTEGER;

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
  let reached = 0;        // the furthest screen this run reached
  let apart = false;      // kept apart from the record, the offer open
  let over = false;       // too many keys to keep
  let keptReached = 0;    // the record's furthest screen, while apart

  function forget() {
    for (const s of stores()) {
      try { s.removeItem(STORE); } catch (e) { /* nothing to remove */ }
    }
  }

  function save() {
    // (Going through the record, the keys are the record's: kept once
    // they are all read.)
    if (apart || over || replay !== null) return;
    if (keys.length === 0) {
      forget();
      return;
    }
    const record = JSON.stringify({ build, at: Date.now(), keys, reached });
    for (const s of stores()) {
      try { s.setItem(STORE, record); } catch (e) { /* full, or none */ }
    }
  }

  // The record of an earlier run, this tab's first: this build's, at most
  // a day old, with some key in it and no more than are kept. Any other is
  // removed.
  function record() {
    for (const s of stores()) {
      let found = null;
      try { found = JSON.parse(s.getItem(STORE) || 'null'); } catch (e) { found = null; }
      if (!found) continue;
      const fresh = found.build === build && Number.isFinite(found.at) && Date.now() - found.at <= DAY &&
        found.at <= Date.now() + 60000;
      const sound = Array.isArray(found.keys) && found.keys.length > 0 && found.keys.length <= MOST_KEYS &&
        found.keys.every((k) => Number.isInteger(k) && k >= 0 && k <= 255) && Number.isSafeInteger(found.reached) && found.reached >= 0;
      if (fresh && sound) return { keys: found.keys, reached: found.reached };
      try { s.removeItem(STORE); } catch (e) { /* nothing to remove */ }
    }
    return null;
  }

  // The run kept apart is the one kept from now on (or, too long to keep,
  // none is).
  function join() {
    apart = false;
    if (over) forget();
    else save();
  }

  return {
    kept: () => {
      const r = record();
      return r && r.keys;
    },
    forget,
    // A run begins: afresh, or going on with `recorded` keys; kept apart
    // from the record while the offer to go on is open.
    begin(recorded, offered = false) {
      keys = [];
      interrupted = false;
      reached = 0;
      over = false;
      replay = recorded ? recorded.slice() : null;
      const r = offered && !recorded ? record() : null;
      apart = r !== null;
      keptReached = r ? r.reached : 0;
    },
    // 「はじめから」: the record goes, and this run is kept in its place.
    fresh() {
      forget();
      join();
    },
    // Whether the run is kept apart, the record untouched.
    apart: () => apart,
    // The run is at `screen`: a question's number, REPORT, or 0 for any
    // other. A run kept apart that gets further than the record, or to the
    // report, is the one kept.
    reached(screen) {
      if (screen > reached) {
        reached = screen;
        save();
      }
      if (apart && (reached > keptReached || reached === REPORT)) join();
    },
    replaying: () => replay !== null,
    // The next recorded key, or -1 once there is none.
    recorded() {
      if (replay && replay.length > 0) return replay.shift();
      if (replay) {
        replay = null;
        save();
      }
      return -1;
    },
    // A key the program read; -1, the interrupt key.
    took(key) {
      if (key < 0) {
        interrupted = true;
        return;
      }
      keys.push(key);
      if (keys.length > MOST_KEYS && !over) {
        if (!apart) forget();
        over = true;
      }
      save();
    },
    // The program ended: by its closing note, nothing is left to go on
    // with (the run kept apart, at its end, the one kept); by Ctrl-C, the
    // record stays.
    ended() {
      if (interrupted) return;
      apart = false;
      forget();
    },
    keys: () => keys.slice(),
  };
}

export { create, buildId };

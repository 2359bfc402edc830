// The screen loop: run the current screen, take the next one from it, until
// the closing screen ends the program or the console stops. Every host runs
// the program through it, and so do the tests, benchmarks and fuzzers, with
// a step hook that sees each screen as it is left.
#pragma once

#include "screen/screen.h"

namespace kettochi::course {

// Runs one screen and returns the one it hands control to.
Next enter(const Next& screen, Session& session);

// Runs screens from `first` on. After each, `step(ran, next)` is called with
// the screen just run and the one it handed control to; the loop ends when
// the program does, or as soon as `step` returns false. Returns the screen
// that would have come next.
template <class Step>
Next run(Session& session, Next first, Step&& step) {
  Next next = first;
  while (next.id != ScreenId::kEnd && !session.con.stopped()) {
    const Next ran = next;
    next = enter(ran, session);
    if (!step(ran, next)) break;
  }
  return next;
}

// The whole program, from the main menu on; returns when it ends.
inline void run(Session& session) {
  run(session, Next{ScreenId::kMainMenu}, [](const Next&, const Next&) { return true; });
}

}  // namespace kettochi::course

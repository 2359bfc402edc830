/*
 * Plays a typed-ahead key script through the course on a console built afresh for each call,
 * either just drawing or also tallying what the session did.
 */
#include "bench/session.h"

#include "course/program.h"
#include "screen/screen.h"
#include "testing/scripts.h"

namespace kettochi::bench {

std::string full_session_keys() { return testing::whole_session(); }

void draw_session(std::string_view keys, console::Output& out, console::Pause& pause) {
  ScriptKeys script(keys);
  console::Console con(out, script, pause);
  Session session(con);
  course::run(session);
}

// The pause is local and only counts, so an output that also implements Pause gets no pause()
// calls from here.
SessionCount count_session(std::string_view keys, console::Output& out) {
  CountingOutput counted(out);
  ScriptKeys script(keys);
  CountingPause pause;
  console::Console con(counted, script, pause);
  Session session(con);
  SessionCount count;
  bool closing = false;
  const Next next = course::run(session, Next{ScreenId::kMainMenu}, [&](const Next& ran, const Next&) {
    // Overwritten at each screen, so after the run it tells whether the last one was the closing
    // screen.
    closing = ran.id == ScreenId::kClosing;
    ++count.screens;
    return true;
  });
  count.pauses = pause.count;
  count.bytes = counted.bytes();
  count.writes = counted.writes();
  count.keys_used = script.used();
  count.closed = closing && next.id == ScreenId::kEnd && !con.stopped();
  return count;
}

}  // namespace kettochi::bench

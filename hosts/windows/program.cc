/*
 * Runs the course on a console host; if start() fails, no screen runs, yet finish() and the exit
 * code still follow.
 */
#include "windows/program.h"

#include "console/console.h"
#include "screen/screen.h"
#include "course/program.h"
#include "windows/console_host.h"

namespace kettochi::windows {

int run_program(System& system, terminal::Encoding encoding, terminal::Mode mode, terminal::Display display) {
  ConsoleHost host(system, encoding, mode, display);
  if (host.start()) {
    console::Console con(host, host, host);
    Session session(con);
    course::run(session);
    if (!con.stopped()) host.hold_closing_note(con);
  }
  // con and session are already destroyed here.
  host.finish();
  return host.exit_code();
}

}  // namespace kettochi::windows

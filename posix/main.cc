// kettochi: the program on a real terminal.
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "posix/posix_terminal.h"
#include "shell/program.h"
#include "terminal/encoding.h"
#include "terminal/options.h"

#ifndef KETTOCHI_VERSION
#define KETTOCHI_VERSION "0.0.0"
#endif

namespace {

// What this host adds to the usage: its own key, and how it chooses the
// terminal's encoding.
constexpr std::string_view kHost =
    "Ctrl-C ends the program at any time, Ctrl-Z suspends it.\n"
    "\n"
    "The terminal may speak UTF-8 or Shift-JIS: a locale naming Shift-JIS\n"
    "(for example LANG=ja_JP.SJIS) sends the program's own bytes unchanged,\n"
    "and so does --shift-jis, whatever the locale says.\n";

constexpr std::string_view kVersion = "kettochi " KETTOCHI_VERSION "\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace kettochi::terminal;
  const Options options = read_options(argc, argv);
  // Usage, version and argument errors are answered before any terminal exists, so no settings
  // change; an unknown argument such as -x ends here with 2.
  if (const auto code = answer(options, kHost, kVersion)) return *code;

  // An encoding given as an option wins over the locale, though value_or still evaluates the
  // locale lookup first.
  const auto encoding = options.encoding.value_or(
      encoding_from_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
  int code;
  {
    kettochi::posix::PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO, encoding, kTypewriterPause);
    // The one terminal serves as the console's output, keys and pause.
    kettochi::console::Console con(terminal, terminal, terminal);
    kettochi::Session session(con);
    kettochi::shell::run(session);
    terminal.finish();
    // Must follow finish(): SIGTERM or SIGHUP kills the process here without running destructors.
    // After Ctrl-C it does nothing, and the exit code stays 0 unless output failed.
    terminal.raise_pending_signal();
    code = terminal.exit_code();
  }
  return code;
}

// kettochi: the program on a real terminal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "shell/program.h"
#include "terminal/encoding.h"
#include "terminal/options.h"
#include "posix/posix_terminal.h"

#ifndef KETTOCHI_VERSION
#define KETTOCHI_VERSION "0.0.0"
#endif

namespace {

// How this host chooses the terminal's encoding, for --help.
constexpr const char* kEncodings =
    "The terminal may speak UTF-8 or Shift-JIS: a locale naming Shift-JIS\n"
    "(for example LANG=ja_JP.SJIS) sends the program's own bytes unchanged,\n"
    "and so does --shift-jis, whatever the locale says.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace kettochi::terminal;
  const Options options = read_options(argc, argv);
  if (options.unknown) {
    std::fprintf(stderr, "kettochi: unknown argument '%s' (try --help)\n", options.unknown);
    return 2;
  }
  if (options.help) {
    std::fputs(usage(kEncodings).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("kettochi %s\n", KETTOCHI_VERSION);
    return 0;
  }
  const auto encoding = options.encoding.value_or(
      encoding_from_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
  int code;
  {
    kettochi::posix::PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO, encoding, kTypewriterPause);
    kettochi::console::Console con(terminal, terminal, terminal);
    kettochi::Session session(con);
    kettochi::shell::run(session);
    terminal.finish();
    terminal.raise_pending_signal();
    code = terminal.exit_code();
  }
  return code;
}

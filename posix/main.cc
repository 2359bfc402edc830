// kettochi: the program on a real terminal.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "shell/program.h"
#include "terminal/encoding.h"
#include "posix/posix_terminal.h"

#ifndef KETTOCHI_VERSION
#define KETTOCHI_VERSION "0.0.0"
#endif

namespace {

// The typewriter's wait after each pair of bytes.
constexpr std::chrono::milliseconds kPause{10};

constexpr const char* kUsage =
    "Usage: kettochi [--help | --version]\n"
    "\n"
    "A Japanese text-mode course on diabetes and blood-glucose care for older\n"
    "readers: a preface, a twenty-question self-assessment with short answers,\n"
    "a score report with a bar chart, an essay on risk factors.\n"
    "It is an educational text of its time, not medical advice.\n"
    "\n"
    "Keys: main menu 1-4; preface Return; quiz menu a, b, z; questions 1 (know)\n"
    "or 0 (don't know), Return for the next one; after the report t or w;\n"
    "essay z. Ctrl-C ends the program at any time.\n"
    "\n"
    "The terminal may speak UTF-8 or Shift-JIS: a locale naming Shift-JIS\n"
    "(for example LANG=ja_JP.SJIS) sends the program's own bytes unchanged.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("kettochi %s\n", KETTOCHI_VERSION);
      return 0;
    }
    std::fprintf(stderr, "kettochi: unknown argument '%s' (try --help)\n", argv[1]);
    return 2;
  }
  using kettochi::terminal::encoding_from_locale;
  const auto encoding = encoding_from_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  int code;
  {
    kettochi::posix::PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO, encoding, kPause);
    kettochi::console::Console con(terminal, terminal, terminal);
    kettochi::Session session(con);
    kettochi::shell::run(session);
    terminal.finish();
    terminal.raise_pending_signal();
    code = terminal.exit_code();
  }
  return code;
}

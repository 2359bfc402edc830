// kettochi: the program on a real terminal.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "posix/posix_terminal.h"
#include "shell/program.h"
#include "terminal/encoding.h"

#ifndef KETTOCHI_VERSION
#define KETTOCHI_VERSION "0.0.0"
#endif

namespace {

// The typewriter's wait after each pair of bytes.
constexpr std::chrono::milliseconds kPause{10};

constexpr std::string_view kUsage =
    "Usage: kettochi [--help] [--version]\n"
    "\n"
    "A Japanese text-mode course on diabetes and blood-glucose care for older\n"
    "readers: a preface, a twenty-question self-assessment with short answers,\n"
    "a score report with a bar chart, an essay on risk factors.\n"
    "It is an educational text of its time, not medical advice.\n"
    "\n"
    "Keys: main menu 1-4; preface Return; quiz menu a, b, z; questions 1 (know)\n"
    "or 0 (don't know), Return for the next one; after the report t or w;\n"
    "essay z. Full-width digits and letters count as their keys; function and\n"
    "cursor keys, Esc, the mouse and pasted text are ignored. Ctrl-C ends the\n"
    "program at any time, Ctrl-Z suspends it.\n"
    "\n"
    "The terminal may speak UTF-8 or Shift-JIS: a locale naming Shift-JIS\n"
    "(for example LANG=ja_JP.SJIS) sends the program's own bytes unchanged.\n";

constexpr std::string_view kVersion = "kettochi " KETTOCHI_VERSION "\n";

// What the command line asks for.
struct Options {
  bool help = false;
  bool version = false;
};

// Every option, one row each.
struct Option {
  std::string_view name;
  bool Options::*flag;
};
constexpr Option kOptions[] = {
    {"--help", &Options::help},
    {"--version", &Options::version},
};

// Reads every argument into `options`; returns the first that is no
// option, or nullptr.
const char* read_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const Option* found = nullptr;
    for (const Option& o : kOptions)
      if (o.name == argv[i]) found = &o;
    if (!found) return argv[i];
    options.*(found->flag) = true;
  }
  return nullptr;
}

// Prints `text` on standard output; exit status 0, or 1 with the reason on
// standard error when it did not all arrive (a full device, a closed output).
int print(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
  const int error = errno;
  std::fprintf(stderr, "kettochi: cannot write to standard output: %s\n",
               error ? std::strerror(error) : "write error");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const char* unknown = read_options(argc, argv, options)) {
    std::fprintf(stderr, "kettochi: unknown argument '%s' (try --help)\n", unknown);
    return 2;
  }
  if (options.help) return print(kUsage);
  if (options.version) return print(kVersion);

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

// kettochi: the program on a real terminal.
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console.h"
#include "posix/posix_terminal.h"
#include "course/program.h"
#include "terminal/encoding.h"
#include "terminal/options.h"
#include "terminal/words.h"
#include "settings.h"

#ifndef KETTOCHI_VERSION
#define KETTOCHI_VERSION "0.0.0"
#endif

namespace {

// What this host adds to the usage: its own keys, and how it chooses the
// terminal's encoding.
constexpr kettochi::terminal::HostWords kHost{
    u8"Ctrl-C ends the program at any time, Ctrl-Z suspends it.\n"
    u8"\n"
    u8"The terminal may speak UTF-8, Shift-JIS or EUC-JP, as the codeset of the\n"
    u8"locale says (LC_ALL, LC_CTYPE or LANG: ja_JP.UTF-8, ja_JP.SJIS,\n"
    u8"ja_JP.eucJP); the screens are translated for it, whichever it is.\n",
    u8"Ctrl-C でいつでも終了し、Ctrl-Z で一時停止します。\n"
    u8"\n"
    u8"端末の文字コードは UTF-8、Shift-JIS、EUC-JP のどれでもよく、ロケールの\n"
    u8"文字コード名（LC_ALL、LC_CTYPE、LANG。ja_JP.UTF-8、ja_JP.SJIS、\n"
    u8"ja_JP.eucJP など）で決まります。画面はその文字コードの端末向けに変換します。\n",
    KETTOCHI_HOMEPAGE,
};

constexpr std::string_view kVersion = "kettochi " KETTOCHI_VERSION "\n";

// A terminal that cannot place the cursor: an editor's shell buffer
// (TERM=dumb), or none said at all.
bool cannot_place_the_cursor() {
  const char* term = std::getenv("TERM");
  return term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
}

// The terminal's encoding, as the locale says: where the locale is
// installed, its codeset as the C library names it (then back to the "C"
// locale, so that no message or number changes); else by its name.
kettochi::terminal::Encoding locale_encoding() {
  using namespace kettochi::terminal;
  if (std::setlocale(LC_CTYPE, "") == nullptr)
    return encoding_from_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  const Encoding encoding = encoding_from_codeset(nl_langinfo(CODESET));
  std::setlocale(LC_CTYPE, "C");
  return encoding;
}

// Writes `text` on `stream`; returns 0, or 1 with the reason on standard
// error when it did not all arrive (a full device, a closed output). A
// reader that went away (EPIPE, with SIGPIPE ignored) is a quiet end with 0.
int print(std::string_view text, std::FILE* stream) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0) return 0;
  // | head -c 1 wanted no more.
  if (errno == EPIPE) return 0;
  const std::string line = kettochi::terminal::output_failure(errno ? std::strerror(errno) : "");
  std::fwrite(line.data(), 1, line.size(), stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kettochi::terminal;
  // A reader that goes away (| head -c 1) is seen as EPIPE, also by --help.
  std::signal(SIGPIPE, SIG_IGN);
  const Options options = read_options(argc, argv);
  const Encoding encoding = options.encoding.value_or(locale_encoding());
  const Language language =
      language_from_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
  if (const auto said = answer(options, kHost, kVersion, language, encoding)) {
    const int status = print(said->text, said->on_standard_error ? stderr : stdout);
    return status == 0 ? said->status : status;
  }

  if (isatty(STDOUT_FILENO) == 1 && cannot_place_the_cursor()) {
    const std::string line = needs_a_terminal(language, encoding);
    std::fwrite(line.data(), 1, line.size(), stderr);
    return 2;
  }

  int code;
  {
    kettochi::posix::PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO, encoding, options.mode, options.display);
    kettochi::console::Console con(terminal, terminal, terminal);
    kettochi::Session session(con);
    kettochi::course::run(session);
    terminal.finish();
    terminal.raise_pending_signal();
    code = terminal.exit_code();
    if (terminal.wait_error()) {
      std::fprintf(stderr, "kettochi: cannot wait for the terminal: %s\n", std::strerror(terminal.wait_error()));
    } else if (code != 0) {
      const int error = terminal.output_error();
      const std::string line = output_failure(error ? std::strerror(error) : "");
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
  }
  return code;
}

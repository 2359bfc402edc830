// session_stream: the whole program over standard input and output, on any
// target, with nothing of a terminal. The keys are read from standard input
// until it ends (or until a Ctrl-C byte, as from a pipe); the console's bytes
// go to standard output as they are or, with --utf8 (--shift-jis),
// translated for a UTF-8 (Shift-JIS) terminal, the typed keys then read as
// that terminal's (a stream has no pauses: an Esc is the start of whatever
// follows it). Nothing waits between the typewriter's pairs.
//
//   session_stream [--utf8 | --shift-jis] < keys > stream
//
// It exits with 0 when the program ended by its closing screen, 3 when the
// keys ran out first, 1 when the output failed.
//
// The cross builds run it (the WebAssembly one under Node) and compare its
// output byte for byte with the native build's: tools/cross-check.sh.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "course/program.h"
#include "terminal/terminal.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

using namespace kettochi;

// Standard output, as the host's output.
class Stdout final : public terminal::HostOutput {
 public:
  bool write(std::string_view bytes) override {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  }
};

// Standard input, one byte at a time, as typed keys.
class StdinKeys final : public console::Keys {
 public:
  explicit StdinKeys(terminal::Terminal& term) : term_(term) {}
  std::optional<std::uint8_t> read() override {
    while (true) {
      if (term_.interrupted()) return std::nullopt;
      if (const auto key = term_.take_key()) return key;
      const int c = std::getchar();
      if (c == EOF) return std::nullopt;
      const char b = static_cast<char>(c);
      term_.typed({&b, 1});
    }
  }

 private:
  terminal::Terminal& term_;
};

class NoPause final : public console::Pause {
 public:
  bool pause() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  const bool utf8 = argc == 2 && std::strcmp(argv[1], "--utf8") == 0;
  const bool shift_jis = argc == 2 && std::strcmp(argv[1], "--shift-jis") == 0;
  if (argc > 2 || (argc == 2 && !utf8 && !shift_jis)) {
    std::fputs("usage: session_stream [--utf8 | --shift-jis] < keys > stream\n", stderr);
    return 2;
  }
#ifdef _WIN32
  // Bytes as they are: no CR added before LF, no Ctrl-Z taken for the end.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  Stdout out;
  using terminal::Encoding;
  using terminal::Shown;
  terminal::Terminal term(utf8 ? Shown(Encoding::kUtf8) : shift_jis ? Shown(Encoding::kShiftJis) : Shown::passed_through(),
                          out);
  StdinKeys keys(term);
  NoPause pause;
  console::Console con(term, keys, pause);
  Session session(con);
  course::run(session);
  term.finish();
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
  return con.stopped() ? 3 : 0;
}

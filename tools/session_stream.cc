// session_stream: the whole program over standard input and output, on any
// target, with nothing of a terminal. The keys are read from standard input
// until it ends (or until a Ctrl-C byte, as from a pipe); the console's bytes
// go to standard output as they are or, with --utf8 (--shift-jis),
// translated for a UTF-8 (Shift-JIS) terminal, the typed keys then read as
// that terminal's (a stream has no pauses: an Esc is the start of whatever
// follows it). Nothing waits between the typewriter's pairs.
//
//   session_stream [--utf8 | --shift-jis] < keys > stream
//   session_stream --facts
//
// It exits with 0 when the program ended by its closing screen, 3 when the
// keys ran out first, 1 when the output failed.
//
// --facts writes, as JSON, the course's facts that the tests and benchmarks
// outside C++ take from the program rather than restate: "questions", the
// typewriter's "pause" (in ms), the "preface_pairs" the preface is typed in (a
// pause each), "whole_session" (the tests' key script of a whole walk:
// testing/scripts.h) and its "whole_session_pairs".
//
// The cross builds run it (the WebAssembly one under Node) and compare its
// output byte for byte with the native build's: tools/cross-check.sh.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "course/program.h"
#include "screen/screen.h"
#include "terminal/pacing.h"
#include "terminal/terminal.h"
#include "testing/scripts.h"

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

// The typewriter's pairs the program types for `keys`, counted as it runs.
class Counted final : public console::Output, public console::Keys, public console::Pause {
 public:
  explicit Counted(std::string_view keys) : keys_(keys) {}
  bool write(std::string_view) override { return true; }
  std::optional<std::uint8_t> read() override {
    if (next_ == keys_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(keys_[next_++]);
  }
  bool pause() override {
    ++pairs;
    return true;
  }
  long pairs = 0;

 private:
  std::string_view keys_;
  std::size_t next_ = 0;
};

long pairs_typed(std::string_view keys) {
  Counted counted(keys);
  console::Console con(counted, counted, counted);
  Session session(con);
  course::run(session);
  return counted.pairs;
}

void put_json_string(std::string_view s) {
  std::putchar('"');
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      std::printf("\\%c", c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      std::printf("\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    } else {
      std::putchar(c);
    }
  }
  std::putchar('"');
}

int facts() {
  const std::string whole = testing::whole_session();
  const std::chrono::duration<double, std::milli> pause = terminal::kTypewriterPause;
  std::printf("{\"questions\": %d, \"pause\": %g, \"preface_pairs\": %ld, \"whole_session\": ", kQuestions,
              pause.count(), pairs_typed("1"));
  put_json_string(whole);
  std::printf(", \"whole_session_pairs\": %ld}\n", pairs_typed(whole));
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--facts") == 0) return facts();
  const bool utf8 = argc == 2 && std::strcmp(argv[1], "--utf8") == 0;
  const bool shift_jis = argc == 2 && std::strcmp(argv[1], "--shift-jis") == 0;
  if (argc > 2 || (argc == 2 && !utf8 && !shift_jis)) {
    std::fputs("usage: session_stream [--utf8 | --shift-jis] < keys > stream\n"
               "       session_stream --facts\n",
               stderr);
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

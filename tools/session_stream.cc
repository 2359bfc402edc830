// session_stream: the whole program over standard input and output, on any
// target, with nothing of a terminal. The keys are read from standard input
// until it ends (or until a Ctrl-C byte, as from a pipe); the console's bytes
// go to standard output as they are or, with --utf8, translated for a UTF-8
// terminal, the typed keys then read as UTF-8. Nothing waits between the
// typewriter's pairs.
//
//   session_stream [--utf8] < keys > stream
//
// It exits with 0 when the program ended by its closing screen, 3 when the
// keys ran out first, 1 when the output failed.
//
// The cross builds run it (the WebAssembly one under Node) and compare its
// output byte for byte with the native build's: tools/cross-check.sh.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "shell/program.h"
#include "terminal/utf8_keys.h"
#include "terminal/translation.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

using namespace kettochi;

class StdoutOutput final : public console::Output {
 public:
  explicit StdoutOutput(bool utf8) : utf8_(utf8) {}
  bool write(std::string_view bytes) override {
    if (!utf8_) return put(bytes);
    host_.clear();
    layer_.feed(bytes, host_);
    return put(host_);
  }

 private:
  static bool put(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  }
  bool utf8_;
  terminal::Translation layer_{terminal::Encoding::kUtf8};
  std::string host_;
};

class StdinKeys final : public console::Keys {
 public:
  explicit StdinKeys(bool utf8) : utf8_(utf8) {}
  std::optional<std::uint8_t> read() override {
    while (next_ == count_) {
      const int c = std::getchar();
      if (c == EOF || c == 3) return std::nullopt;
      const auto b = static_cast<std::uint8_t>(c);
      if (!utf8_) return b;
      count_ = keys_.feed(b, queued_);
      next_ = 0;
    }
    return queued_[next_++];
  }

 private:
  bool utf8_;
  terminal::Utf8Keys keys_;
  std::array<std::uint8_t, 2> queued_{};
  std::size_t count_ = 0, next_ = 0;
};

class NoPause final : public console::Pause {
 public:
  bool pause() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  const bool utf8 = argc == 2 && std::strcmp(argv[1], "--utf8") == 0;
  if (argc > 2 || (argc == 2 && !utf8)) {
    std::fputs("usage: session_stream [--utf8] < keys > stream\n", stderr);
    return 2;
  }
#ifdef _WIN32
  // Bytes as they are: no CR added before LF, no Ctrl-Z taken for the end.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  StdoutOutput out(utf8);
  StdinKeys keys(utf8);
  NoPause pause;
  console::Console con(out, keys, pause);
  Session session(con);
  shell::run(session);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
  return con.stopped() ? 3 : 0;
}

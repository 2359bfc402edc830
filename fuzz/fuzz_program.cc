// The whole program driven by keys, screen after screen from the main menu:
// one input byte is one key, byte 3 is Ctrl-C, the end of the input is the
// end of the keys, and the typewriter's pause returns at once.
//
// Checked on every run: the program ends only through the closing screen,
// the end of the keys or Ctrl-C, and after either of the last two it neither
// reads, writes nor pauses again; every screen reads at most one key and
// writes a bounded amount, so the screens entered are bounded by the keys
// read; the score counter stays between 0 and two a question; the console stream keeps
// to the program's own sequences and never moves the cursor off the screen
// or scrolls it (fuzz/console_check.h); and the same stream through the
// translation for a UTF-8 terminal, write by write as the real terminal
// sends it, gives the terminal only what the translation may send
// (fuzz/host_stream_check.h), with the translation's cursor where the
// console's is.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "fuzz/console_check.h"
#include "fuzz/host_stream_check.h"
#include "course/program.h"
#include "screen/screen.h"
#include "terminal/terminal.h"

namespace {

using kettochi::Next;
using kettochi::ScreenId;
using kettochi::fuzz::fail;

constexpr std::uint8_t kInterrupt = 3;
// More than any screen writes (the longest, a question, is a few kilobytes).
constexpr std::size_t kMostBytesPerScreen = 64 * 1024;

class Terminal final : public kettochi::console::Output,
                       public kettochi::console::Keys,
                       public kettochi::console::Pause {
 public:
  explicit Terminal(std::string_view keys) : keys_(keys) {}

  bool write(std::string_view bytes) override {
    if (ended) fail("a write after the keys ended");
    written += bytes.size();
    console.feed(bytes);
    return terminal_.write(bytes);
  }

  std::optional<std::uint8_t> read() override {
    if (ended) fail("a key read after the keys ended");
    ++reads;
    if (next_ == keys_.size() || static_cast<std::uint8_t>(keys_[next_]) == kInterrupt) {
      ended = true;
      return std::nullopt;
    }
    return static_cast<std::uint8_t>(keys_[next_++]);
  }

  bool pause() override {
    if (ended) fail("a pause after the keys ended");
    return true;
  }

  [[nodiscard]] kettochi::console::Cursor layer_cursor() const { return terminal_.cursor(); }

  // What the terminal receives: each write complete in itself.
  struct Host final : kettochi::terminal::HostOutput {
    bool write(std::string_view bytes) override {
      check.feed(bytes);
      if (!check.at_boundary()) fail("a write to the terminal ends inside a character or sequence", bytes);
      return true;
    }
    kettochi::fuzz::HostStreamCheck check;
  };

  kettochi::fuzz::ConsoleCheck console;
  Host host;
  std::size_t written = 0;
  std::size_t reads = 0;
  bool ended = false;

 private:
  std::string_view keys_;
  std::size_t next_ = 0;
  kettochi::terminal::Terminal terminal_{kettochi::terminal::Encoding::kUtf8, host};
};

bool numbered(ScreenId id) { return id == ScreenId::kQuestion || id == ScreenId::kNextQuestion; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Terminal term(std::string_view(reinterpret_cast<const char*>(data), size));
  kettochi::console::Console con(term, term, term);
  kettochi::Session session(con);

  Next last{ScreenId::kMainMenu};
  std::size_t screens = 0;
  std::size_t reports = 0;
  std::size_t reads = 0;
  std::size_t written = 0;
  kettochi::course::run(session, last, [&](const Next& ran, const Next& next) {
    last = ran;
    ++screens;
    if (ran.id == ScreenId::kReport) ++reports;
    if (numbered(next.id) != (next.question >= 1 && next.question <= kettochi::kQuestions))
      fail("a screen with a wrong number");
    if (term.reads - reads > 1) fail("a screen read more than one key");
    if (term.written - written > kMostBytesPerScreen) fail("a screen wrote too much");
    reads = term.reads;
    written = term.written;
    if (session.score_counter < 0 || session.score_counter > 2 * kettochi::kQuestions)
      fail("the score counter left 0 to two a question");
    // Only the score report and the closing screen go on without a key.
    if (screens > term.reads + reports + 1) fail("screens entered without keys read");
    if (term.console.scrolls) fail("the screen scrolled");
    if (!(term.layer_cursor() == term.console.cursor())) fail("the translation's cursor is not where the console's is");
    return true;
  });
  if (con.stopped()) {
    if (!term.ended) fail("the program stopped with keys left and no Ctrl-C");
  } else {
    if (last.id != ScreenId::kClosing) fail("the program ended elsewhere than on the closing screen");
    if (term.console.key_row_hidden) fail("the program ended with the function-key row hidden");
    if (!(term.console.rendition() == kettochi::console::Rendition{}))
      fail("the program ended with a rendition in force");
  }
  if (term.reads > size + 1) fail("more keys read than given");
  return 0;
}

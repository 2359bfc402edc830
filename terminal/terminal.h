// The console on a host, whatever the host is: a POSIX terminal, a web page,
// a Windows console. The console's bytes go out through the translation for
// the host's encoding (UTF-8, Shift-JIS or EUC-JP), or, passed through,
// unchanged to a host that is the console's own; the bytes the host's
// keyboard sends come back as the console's key codes. A host adds only what is its own: moving bytes, waiting for
// them, the pause, and giving its terminal back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "terminal/encoding.h"
#include "terminal/utf8_keys.h"
#include "terminal/translation.h"

namespace kettochi::terminal {

// Where the host's bytes go.
class HostOutput {
 public:
  virtual ~HostOutput() = default;
  // Delivers all of `bytes`; false once the host's output is gone.
  virtual bool write(std::string_view bytes) = 0;
};

// Keys typed ahead and not yet read, oldest first. Beyond its room, further
// keys are dropped.
class KeyQueue {
 public:
  static constexpr std::size_t kRoom = 4096;
  void push(std::uint8_t key);
  std::optional<std::uint8_t> pop();
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] std::size_t size() const { return count_; }

 private:
  std::array<std::uint8_t, kRoom> keys_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

// Translated: the console's screen as a terminal of today shows it, in the
// host's encoding. Passed through: console bytes out unchanged, typed bytes
// in unchanged, for a host that behaves as the console does.
enum class Mode { kTranslated, kPassThrough };

// The mode a host of each encoding gets unless it asks for one: for now a
// Shift-JIS host gets the console's own bytes.
constexpr Mode default_mode(Encoding encoding) {
  return encoding == Encoding::kShiftJis ? Mode::kPassThrough : Mode::kTranslated;
}

class Terminal final : public console::Output {
 public:
  Terminal(Encoding encoding, HostOutput& host, Mode mode, Display display = {});
  Terminal(Encoding encoding, HostOutput& host) : Terminal(encoding, host, default_mode(encoding)) {}

  // Console bytes, translated for the host (or not) and handed to it in one
  // write; nothing is allocated once the buffer has grown to a screen's
  // worth, which a repaint needs at most.
  bool write(std::string_view bytes) override;

  // Bytes typed on the host, in order. Ctrl-C (byte 3) ends the program.
  void typed(std::string_view bytes);
  // True while what was typed ends in what may be the start of a key that
  // the host's terminal sends as several bytes: the host then waits up to
  // kTypingWaitMilliseconds for more, and calls typing_paused() when none
  // came.
  [[nodiscard]] bool awaiting_more() const { return false; }
  void typing_paused() {}
  static constexpr int kTypingWaitMilliseconds = 50;
  // The oldest key typed and not yet read.
  std::optional<std::uint8_t> take_key() { return keys_.pop(); }
  [[nodiscard]] bool interrupted() const { return interrupted_; }

  // The host had its terminal back for a while (the program was suspended)
  // or its window changed size: the whole screen is painted again at once
  // from the translation's copy, the cursor and the rendition put back.
  // Nothing before the first output, nor when passing through.
  void resumed();
  // Leaves the host as it was found: its own default rendition, once some
  // translated output was written. Safe to call again.
  void finish();

  [[nodiscard]] Encoding encoding() const { return encoding_; }
  [[nodiscard]] bool translates() const { return mode_ == Mode::kTranslated; }
  [[nodiscard]] bool output_gone() const { return gone_; }
  [[nodiscard]] console::Cursor cursor() const { return translation_.cursor(); }

 private:
  bool send(std::string_view bytes);

  Encoding encoding_;
  Mode mode_;
  HostOutput& host_;
  Translation translation_;
  Utf8Keys decoder_;
  KeyQueue keys_;
  // Room for the longest write's translation (2 kB) and for a repaint of
  // the fullest screen (4 kB), in any encoding.
  static constexpr std::size_t kBufferRoom = 8192;
  std::string buffer_;
  bool wrote_ = false;
  bool gone_ = false;
  bool finished_ = false;
  bool interrupted_ = false;
};

}  // namespace kettochi::terminal

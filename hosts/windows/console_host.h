// The console in a Windows console window, or on a pipe or a file: the
// portable terminal's bytes written to standard output, keys from the
// console's key events (or bytes from a pipe) decoded by the portable
// terminal, the typewriter's pause as a wait that Ctrl-C wakes, and the
// console's modes, code page and title put back on every way out. The order
// of the reads, pauses and waits is the portable driver's
// (core/terminal/driver.h); this host moves the bytes and waits.
//
// Keys, and bytes from a pipe or a file, are taken in as they come: in
// every pause and at every read, and a pipe's before the bytes of every
// write go out, as the POSIX host takes them. A pipe's are a script of
// keys, taken in order, and a Ctrl-C byte among them ends the program when
// the screens come to it; the pipe is read no further than the keys' queue
// has room for.
//
// A console's key events are keys as a person means them: a key held down
// counts once (its repeats are no keys), and a paste is none. Where the
// console turns keys into a terminal's bytes (virtual-terminal input, as in
// Windows Terminal), the host reads them as a terminal's, with bracketed
// paste asked for; where the console does not mark its pastes, more keys at
// once than typing gives are a paste (UnmarkedPaste).
//
// The console's bytes are translated for the host's encoding, Shift-JIS as
// well (code page 932 has no place for the console's line pieces). On a
// console the output code page is that encoding's (65001 for UTF-8, 932 for
// Shift-JIS) and virtual-terminal processing is on, so that the console
// reads the same bytes as a terminal on Linux; a pipe or a file gets exactly
// those bytes.
// Started from Explorer, the program has a console of its own: it makes it
// 80 by 25, and keeps the closing note on screen until a key is pressed,
// since the window closes with the program.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "terminal/encoding.h"
#include "terminal/driver.h"
#include "terminal/terminal.h"
#include "windows/system.h"
#include "windows/unmarked_paste.h"
#include "windows/utf16.h"

namespace kettochi::windows {

class ConsoleHost final : public console::Output,
                          public console::Keys,
                          public console::Pause,
                          private ControlHandler {
 public:
  ConsoleHost(System& system, terminal::Encoding encoding, terminal::Mode mode = terminal::Mode::kTranslated,
              terminal::Display display = {});
  ~ConsoleHost() override;  // same as finish()
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  // Sets the console up for the program. False when it is a console that
  // cannot act on escape sequences (before Windows 10): the user is told so,
  // and the program should end with exit_code(). A window smaller than the
  // screens need gets the portable terminal's size notice here, until it is
  // made large enough or Return is pressed.
  bool start();

  bool write(std::string_view bytes) override { return driver_ && driver_->write(bytes); }
  std::optional<std::uint8_t> read() override { return driver_ ? driver_->read() : std::nullopt; }
  bool pause() override { return driver_ && driver_->pause(); }

  // After the closing screen, in a console of the program's own: a line
  // under the note, drawn on `con` (this host's console), then a wait for a
  // key (Ctrl-C and closing the window end it too). Anywhere else, nothing.
  void hold_closing_note(console::Console& con);
  // The host's default rendition, then the console's modes, code page and
  // title as they were found; safe to call more than once.
  void finish();
  // 0, or 1 when the output failed other than by its reader going away
  // (said on standard error), or the console could not show the program.
  [[nodiscard]] int exit_code() const { return failed_ ? 1 : 0; }

  // The window's title while the program runs.
  static constexpr std::u8string_view kTitle = u8"血糖値管理の知識";
  // The size of the console's screen.
  static constexpr Size kScreenSize{80, 25};
  // How often a wait for a key looks at the window's size again: the console
  // tells of a change of its buffer's size (an event), not of the window's.
  static constexpr int kSizeLookMilliseconds = 200;
  // The faces for the larger type, the first the system has: BIZ UD Gothic,
  // then MS Gothic (their Japanese names, as the console knows them); the
  // console's own face where it has neither.
  static constexpr std::array<std::u16string_view, 2> kFaces{u"BIZ UDゴシック", u"ＭＳ ゴシック"};
  // Cells no taller than this, however large the screen.
  static constexpr int kTallestCell = 48;
  // Typing gives at most this many key-downs at one moment (a chord, fingers
  // rolling from key to key), and one more for every kFastestKeystroke it
  // had: the fastest typists' bursts come to about 20 keys a second. More
  // key-downs than that since the console was last seen empty are a paste,
  // which the console wrote into its input at once.
  static constexpr int kTypedAtOnce = 3;
  static constexpr std::chrono::milliseconds kFastestKeystroke{50};

 private:
  using Clock = terminal::Host::Clock;

  // What the driver asks of the system, answered by the host's methods
  // below.
  class Link final : public terminal::Host {
   public:
    explicit Link(ConsoleHost& host) : host_(host) {}
    bool write(std::string_view bytes) override { return host_.send(bytes); }
    // Never asked to wait for room: a write to a console or a pipe waits in
    // the system.
    Woke wait(bool for_input, bool /*for_output*/, std::optional<Clock::time_point> until) override {
      return host_.wait(for_input, until);
    }
    Typed read(std::span<char> bytes) override { return host_.take_typed(bytes); }
    Clock::time_point now() override { return host_.system_.now(); }
    Changes changes() override { return host_.changes(); }
    terminal::WindowSize window_size() override { return host_.size_; }
    [[nodiscard]] bool ending() const override { return host_.stop_.load(); }

   private:
    ConsoleHost& host_;
  };

  void on_control(Control event) override;
  // Told to end: a control event, or Ctrl-C among the bytes typed.
  [[nodiscard]] bool ending() const { return driver_ ? driver_->ending() : stop_.load(); }
  bool send(std::string_view bytes);
  terminal::Host::Woke wait(bool for_input, std::optional<Clock::time_point> until);
  // A pipe's bytes, or one key event's character (the characters of the
  // events read, with virtual-terminal input), without waiting.
  terminal::Host::Typed take_typed(std::span<char> bytes);
  // The key events just read: which of them type (types_), the repeats of
  // a key held and a paste left out.
  void sort_out(const ConsoleInput& input);
  [[nodiscard]] bool is_repeat(const KeyEvent& e);
  // How many keys a person typed to give these characters of a terminal's
  // bytes (an escape sequence is one); notes a paste's start marker.
  int keys_in_sequence(char16_t unit);
  // In a console window, after a wait: its size looked at again.
  terminal::Host::Changes changes();
  // In a console of the program's own: the largest type at which its 80 by
  // 25 still fits the screen's work area, in a Japanese monospace face the
  // system has.
  void choose_font();
  void fit_window();
  [[nodiscard]] terminal::WindowSize window_size();
  void wait_for_key();
  [[nodiscard]] bool owns_console();

  System& system_;
  Link link_{*this};
  terminal::Encoding encoding_;
  terminal::Mode mode_;
  terminal::Display display_;
  std::optional<terminal::Driver> driver_;  // from start(), once the console's input mode is known
  Utf16Decoder utf16_;
  std::string typed_;
  // The key events the last wait found, taken one key at a time, and which
  // of them type.
  std::array<KeyEvent, 32> events_{};
  std::bitset<32> types_;
  std::size_t events_size_ = 0;
  std::size_t next_event_ = 0;
  bool events_due_ = false;
  // The console turns keys into a terminal's bytes (virtual-terminal input).
  bool terminal_input_ = false;
  // The keys down, by virtual key, and the character each gave.
  std::bitset<256> down_;
  std::array<char16_t, 256> down_unit_{};
  // Since the console was last seen empty: when, and the keys typed since.
  terminal::Host::Clock::time_point empty_at_{};
  int keys_since_empty_ = 0;
  UnmarkedPaste paste_;
  bool console_marks_pastes_ = false;  // a paste's start marker was seen
  // Where the characters so far stand in a terminal's escape sequence.
  enum class Sequence { kNone, kEscape, kCsi, kSs3 } sequence_ = Sequence::kNone;
  std::u16string_view::size_type csi_length_ = 0;
  std::array<char16_t, 4> csi_{};
  bool look_due_ = false;  // a wait was made since the window's size was looked at
  std::atomic<bool> stop_{false};
  bool console_input_ = false;
  terminal::WindowSize size_;  // the window's size the terminal was last told
  bool input_ended_ = false;
  bool failed_ = false;
  bool finishing_ = false;  // the way out is being written
  bool finished_ = false;

  // What start() changed, to put back.
  std::optional<std::uint32_t> saved_input_mode_;
  std::optional<std::uint32_t> saved_output_mode_;
  std::optional<std::uint32_t> saved_code_page_;
  std::optional<std::u16string> saved_title_;
  std::optional<Font> saved_font_;
  bool handling_controls_ = false;
};

}  // namespace kettochi::windows

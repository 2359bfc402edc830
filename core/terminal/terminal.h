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
#include "terminal/paste_bound.h"
#include "terminal/translation.h"
#include "terminal/typed_keys.h"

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
  // False when the queue had no room and the key was dropped.
  bool push(std::uint8_t key);
  std::optional<std::uint8_t> pop();
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] std::size_t size() const { return count_; }

 private:
  std::array<std::uint8_t, kRoom> keys_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

// A few bytes the host sends as they are, kept in place (a signal handler
// may read them).
class FixedBytes {
 public:
  static constexpr std::size_t kRoom = 48;
  void append(std::string_view bytes);
  [[nodiscard]] std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, kRoom> bytes_{};
  std::size_t size_ = 0;
};

// Translated: the console's screen as a terminal of today shows it, in the
// host's encoding. Passed through: console bytes out unchanged, typed bytes
// in unchanged, for a host that behaves as the console does.
enum class Mode { kTranslated, kPassThrough };

// Where the host's bytes go, beyond being a place for bytes.
enum class HostKind {
  // A pipe, a file, a page: the console's screen, and nothing more.
  kStream,
  // A terminal that a shell shares: the program leaves its screen with the
  // cursor on a fresh line below it, says so when the window is too small
  // for the screens, and has pastes marked (bracketed paste).
  kTerminal,
  // A Windows console window: as a terminal, but its keys come as key
  // events, which mark no paste.
  kConsoleWindow,
};

// When the host gets the bytes: each write's at once, or gathered until the
// host is about to wait (flush()), so that a host whose every write is a
// system call or a message makes one where it would make many.
enum class Sending { kAtOnce, kGathered };

// The size of the host's window; 0 where it is not known.
struct WindowSize {
  int columns = 0;
  int rows = 0;
  friend constexpr bool operator==(const WindowSize&, const WindowSize&) = default;
};

// What the screens use of the console's 80 by 25: every column, and rows 1
// to 24 (no screen writes on row 25, nor moves the cursor there).
inline constexpr WindowSize kScreensNeed{console::kColumns, 24};

// Whether a window of `size` shows the screens whole; a size not known is
// taken to.
constexpr bool fits(WindowSize size) {
  return size.columns <= 0 || size.rows <= 0 ||
         (size.columns >= kScreensNeed.columns && size.rows >= kScreensNeed.rows);
}

class Terminal final : public console::Output {
 public:
  explicit Terminal(Encoding encoding, HostOutput& host, Mode mode = Mode::kTranslated, Display display = {},
                    HostKind kind = HostKind::kStream, Sending sending = Sending::kAtOnce);

  // Before the console's first byte, with the window's size: on a terminal
  // in a translated mode, bracketed paste is switched on, so that a paste
  // comes marked and is not taken for keystrokes; and a window too small
  // for the screens gets the size notice (see held()). Sends nothing
  // otherwise.
  void start(WindowSize size = {});

  // Console bytes, translated for the host (or not) and handed to it in one
  // write, or, gathered, kept for the next flush(); nothing is allocated
  // once the buffer has grown to its room, which is never outgrown (a
  // gathered write that might is preceded by a flush). The same for
  // everything else the terminal sends (the notice, a repaint).
  bool write(std::string_view bytes) override;
  // Gathered: hands the host everything kept so far in one write, with the
  // screen exactly the console's. The host calls it before every wait (a
  // pause, a wait for a key or for room) and before it lends its terminal
  // out; the way out flushes too. Nothing to do at once.
  bool flush();
  // Gathered: what was kept is left out whole (the program is ending by a
  // signal or Ctrl-C before it went out); the way out still follows.
  void discard() { out_.clear(); }
  [[nodiscard]] bool pending() const { return !out_.empty(); }

  // Bytes typed on the host, in order. Ctrl-C (byte 3) ends the program:
  // typed on a keyboard, at once, however much was typed ahead; from a
  // script (keys_from_a_script()), when the screens come to it among the
  // keys. In a translated mode they are read as the terminal's keys, in its
  // encoding (TypedKeys); with the console's own bytes each byte is a key,
  // as it was. While the size notice is up, a keyboard's Return dismisses it
  // and its other keys are dropped; a script's keys, its Return too, wait in
  // the queue until the notice is gone, and its Ctrl-C with no key queued
  // before it ends the program there at once. Sends nothing.
  void typed(std::string_view bytes);
  // The keys come from a pipe or a file, a script of keys: it is taken in
  // order, as the console's type-ahead gave its keys oldest first, so that
  // its Ctrl-C ends the program at the read it comes to.
  void keys_from_a_script() { script_ = true; }
  // True while what was typed ends in what may be the start of a key that
  // the host's terminal sends as several bytes, or inside a paste: the host
  // then waits up to typing_wait_milliseconds() for more, and calls
  // typing_paused() when none came.
  [[nodiscard]] bool awaiting_more() const { return decoder_.awaiting_more(); }
  void typing_paused();
  static constexpr int kTypingWaitMilliseconds = 50;
  // The wait for the rest of a paste's start marker broken off, and inside a
  // paste with no clock to bound it (the driver bounds it: PasteBound).
  static constexpr int kPasteWaitMilliseconds = static_cast<int>(PasteBound::kLongest.count());
  [[nodiscard]] int typing_wait_milliseconds() const {
    return decoder_.waits_long() ? kPasteWaitMilliseconds : kTypingWaitMilliseconds;
  }
  // Inside a paste, and how many have begun so far (TypedKeys).
  [[nodiscard]] bool in_paste() const { return decoder_.in_paste(); }
  [[nodiscard]] std::size_t pastes_begun() const { return decoder_.pastes_begun(); }
  // The oldest key typed and not yet read; none, and interrupted(), when it
  // is a script's Ctrl-C.
  std::optional<std::uint8_t> take_key();
  // How many more bytes typed the queue surely takes without dropping a key:
  // its room, less the keys that bytes held as what may be a paste's start
  // marker may yet give; none once a script's Ctrl-C is in it, since
  // nothing after it is ever read.
  [[nodiscard]] std::size_t key_room() const {
    const std::size_t taken = keys_.size() + decoder_.held();
    return script_interrupted_ || taken >= KeyQueue::kRoom ? 0 : KeyQueue::kRoom - taken;
  }
  // How many keys wait in the queue, and how many were dropped for want of
  // room (never a script's, which is offered no more than key_room()).
  [[nodiscard]] std::size_t keys_waiting() const { return keys_.size(); }
  [[nodiscard]] std::size_t keys_dropped() const { return keys_dropped_; }
  [[nodiscard]] bool interrupted() const { return interrupted_; }

  // The host lends its terminal to another program for a while (Ctrl-Z):
  // these bytes, sent between whole writes, give it the host's default
  // rendition, the cursor on a fresh line below the screen (on a terminal)
  // and bracketed paste off. None with the console's own bytes, which go on
  // unchanged afterwards.
  [[nodiscard]] std::string_view suspend_bytes() const { return suspend_.view(); }
  // The host has its terminal back after a suspend, its window now of
  // `size`: bracketed paste is switched on again, and the whole screen is
  // painted again at once from the translation's copy, the cursor and the
  // rendition put back (nothing before the first output, nor when passing
  // through); or the size notice, where the window is too small. Called
  // between whole writes.
  void resumed(WindowSize size);
  // The host's window has changed size (or may have): painted again as
  // after a suspend, or, where the window is now too small for the screens,
  // the size notice in place of the screen. Called between whole writes.
  void resized(WindowSize size);

  // True while the size notice is up: the window is too small for the
  // screens, and the console must wait -- the host sends no console byte
  // and waits for keys, signals and changes of size -- until the window is
  // large enough (resized()) or a keyboard's Return is typed. After
  // Return, the notice comes back only once the window has been large
  // enough again.
  [[nodiscard]] bool held() const { return held_; }
  // Between whole writes: what the keys typed made due (the screen painted
  // again once Return dismissed the notice).
  void refresh();

  // What leaves the host as it was found, whatever ended the program: its
  // default rendition; with the console's own bytes also the console's
  // function-key row shown again (the restore text); bracketed paste
  // switched off where it was on; on a terminal, the cursor on a fresh line
  // below the program's screen (below row 25, or at the bottom of a
  // shorter window), where the shell's prompt then comes. Fixed from the
  // construction on, so that a host's signal handler can send it as it is.
  [[nodiscard]] std::string_view way_out() const { return way_out_.view(); }
  // Sends the way out, once some output was written (bracketed paste
  // switched off alone, when nothing else was). Safe to call again.
  void finish();

  [[nodiscard]] Encoding encoding() const { return encoding_; }
  [[nodiscard]] bool translates() const { return mode_ == Mode::kTranslated; }
  [[nodiscard]] bool output_gone() const { return gone_; }
  [[nodiscard]] console::Cursor cursor() const { return translation_.cursor(); }

 private:
  bool send(std::string_view bytes);
  // Hands the host what was appended to out_, at once unless gathered.
  bool sent();
  // Gathered: room for what comes next, flushing first where it might not fit.
  void make_room();
  // Whether a window of `size` gets the size notice.
  [[nodiscard]] bool too_small(WindowSize size) const;
  void show_notice();
  void repaint();
  void key_typed(std::uint8_t key);
  void queue(std::uint8_t key);

  Encoding encoding_;
  Mode mode_;
  HostKind kind_;
  HostOutput& host_;
  bool paste_;  // bracketed paste is the host terminal's while the program runs
  FixedBytes way_out_;
  FixedBytes suspend_;
  Translation translation_;
  TypedKeys decoder_;
  KeyQueue keys_;
  Sending sending_;
  // Room for the longest write's translation (2 kB) and for a repaint of
  // the fullest screen (5 kB), in any encoding, after up to kGatherRoom
  // bytes gathered.
  static constexpr std::size_t kGatherRoom = 8192;
  static constexpr std::size_t kBufferRoom = kGatherRoom + 8192;
  std::string out_;
  bool wrote_ = false;
  bool gone_ = false;
  WindowSize size_;
  bool held_ = false;           // the size notice is up
  bool noticed_ = false;        // the size notice was shown at least once
  bool anyway_ = false;         // Return said: go on at this size
  bool repaint_due_ = false;
  bool finished_ = false;
  bool interrupted_ = false;
  bool script_ = false;
  bool script_interrupted_ = false;  // a script's Ctrl-C waits in the queue
  std::size_t keys_dropped_ = 0;
};

}  // namespace kettochi::terminal

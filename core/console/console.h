// The console: the operations every screen uses, each sending its exact bytes
// before it returns, over three small interfaces a host gives it (output,
// keys, pause) and one it may (readers). It knows no host.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/types.h"

namespace kettochi::console {

// Where console bytes go. Returns false once the output is gone.
class Output {
 public:
  virtual ~Output() = default;
  virtual bool write(std::string_view bytes) = 0;
};

// A key the next read takes, with the words its screen shows for it (a key
// that goes back to the menu says so in those words on every screen).
struct Offer {
  std::uint8_t key;
  std::u8string_view label;
};

// A piece of what a screen shows, for readers (a screen reader, a voice, a
// page in large type, a print): its text in UTF-8, whole (a running text
// joined across the screen's line cuts), with no decoration. A screen's
// passages come in reading order.
struct Passage {
  enum class Kind : char {
    kHeading = 'h',
    kText = 't',
    kNumber = 'n',      // a question's number, apart from its text
    kQuestion = 'q',
    kPrompt = 'p',      // what the screen asks to be typed
    kScore = 's',
    kPercentage = 'r',
    kBar = 'b',         // the bar chart, as words
    kScale = 'c',       // the chart's scale, as words
    kAdvice = 'a',
    kVerdict = 'v',
    kRefusal = 'x',     // a key the screen did not offer was read
  };
  Kind kind;
  std::string_view text;
};

// What readers are told when a read takes a key its screen did not offer
// for it; a host says the screen's prompt after it.
inline constexpr Passage kRefusal{Passage::Kind::kRefusal, "そのキーは使えません。"};

// Where key codes come from, oldest first, one byte each. Returns nothing once
// the program must end: input gone, a read error, or the interrupt key.
class Keys {
 public:
  virtual ~Keys() = default;
  virtual std::optional<std::uint8_t> read() = 0;
};

// What a host gives its readers besides the screen's bytes; the console's
// stream does not change. A host without touch keys or readers has none.
class Readers {
 public:
  virtual ~Readers() = default;
  // Before a read: the keys it takes, for keys to press on a touch screen.
  // Other keys are read as well.
  virtual void offer(std::span<const Offer> keys) = 0;
  // What the screen shows, for a screen reader, a voice, large type or a
  // print: the whole screen, or (`more`) what is added to the screen the last
  // whole one was said for, in place of what was added before.
  virtual void say(std::span<const Passage> passages, bool more) = 0;
  // After a read that took a key its screen did not offer for it (the
  // console decides: a read with no offer refuses nothing): what to say of it.
  virtual void refused(std::span<const Passage> said) = 0;
};

// The typewriter's wait after each byte pair. Returns false when the program
// was interrupted meanwhile.
class Pause {
 public:
  virtual ~Pause() = default;
  virtual bool pause() = 0;
};

inline constexpr int kReturn = 13;
inline constexpr int kBell = 7;
inline constexpr int kEscape = 27;

// The console's mode sequences, each ESC then its text: the set-up text hides
// the function-key row along the bottom of the console while the program
// runs, the restore text shows it again. A terminal of today has no such row
// and ignores both.
inline constexpr std::string_view kSetUpText = "[>1h";
inline constexpr std::string_view kRestoreText = "[>1l";

class Console {
 public:
  Console(Output& out, Keys& keys, Pause& pause, Readers& readers)
      : out_(out), keys_(keys), pause_(pause), readers_(readers) {}
  // No readers.
  Console(Output& out, Keys& keys, Pause& pause);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void clear_screen();                // ESC [2J
  void set_attributes(Attrs attrs);   // ESC [ p;p m
  void move_cursor(Pos pos);          // ESC [ r;c H
  void cursor_down(int n);            // ESC [ n B
  void cursor_left(int n);            // ESC [ n D
  void put_char(int code);            // one byte, or lead then trail
  void bell() { put_char(kBell); }
  void write_text(std::string_view text);
  void write_number(std::int64_t value);
  void write_number(double value);    // whole digits, ".", one fractional digit
  void new_line();                    // CR LF
  void hide_function_keys();          // ESC, then the set-up text
  void show_function_keys();          // ESC, then the restore text

  // The keys the next read takes, for the readers; writes nothing. That read
  // hands on a key outside them as refused (Readers::refused).
  void offer_keys(std::span<const Offer> keys);
  // What the screen shows, for the readers; writes nothing. say_more: what a
  // screen adds to a screen another one drew.
  void say(std::span<const Passage> passages);
  void say_more(std::span<const Passage> passages);
  // Key codes 0 to 255, or -1 once the program must end.
  int read_key_with_echo();
  int read_key();
  void pause();

  // True once the output, the keys or the pause reported that the program
  // must end; from then on every operation does nothing.
  [[nodiscard]] bool stopped() const { return stopped_; }

 private:
  void send(std::string_view bytes);
  void send_csi(std::span<const int> params, char final);

  Output& out_;
  Keys& keys_;
  Pause& pause_;
  Readers& readers_;
  bool stopped_ = false;
  // What the screen offered for the next read: each screen's own table.
  std::span<const Offer> offered_;
};

}  // namespace kettochi::console

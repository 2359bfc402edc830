// What a person typed on a terminal that the program translates for, as the
// console's key codes.
//
// A terminal sends many keys as several bytes: cursor and function keys,
// Alt combinations (ESC before the character), mouse and focus reports, the
// markers around a paste. The console knew none of them, and the screens
// would take each byte for a key of its own (F5 at the menu opening the
// preface), so each is recognised whole and gives no key, as does a lone
// Esc and everything pasted. A typed character, in the terminal's own
// encoding (UTF-8, Shift-JIS or EUC-JP), is one key: the console's own
// one-byte keys as they are (half-width katakana too), full-width digits and
// Latin letters as their ASCII keys (an input method left on gives "１" for
// 1), and no key for any other character of more than one byte.
//
// Enter sent as CR LF is one Return, and the numeric keypad in application
// mode (ESC O p to ESC O y, ESC O M) types its digits and Return. A UTF-8
// terminal may send a function key with an 8-bit control (U+009B for
// ESC [, U+008F for ESC O): one key all the same, and none. A paste's
// markers may reach the program in parts, however far apart: inside a paste
// the typing wait does not end a sequence, and a start marker broken off by
// it is a start marker still when its rest comes; a paste whose end never
// comes ends at the pause its bound gives (paste_bound.h), so that the keys
// are never lost for good.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "terminal/encoding.h"

namespace kettochi::terminal {

class TypedKeys {
 public:
  explicit TypedKeys(Encoding encoding = Encoding::kUtf8) : encoding_(encoding) {}

  // Takes one byte from the terminal; returns the key it completes, if any.
  // A byte may complete more than one (bytes held as the possible rest of a
  // paste's start marker, and the one that showed they were not): the
  // others come from more().
  std::optional<std::uint8_t> feed(std::uint8_t byte);
  // The next of the keys that feed() or paused() completed besides.
  std::optional<std::uint8_t> more();

  // True while the bytes so far end inside what may be one key sent as
  // several bytes (Esc alone, or the start of an escape sequence), which
  // only the next byte, or none coming for a while, can tell; and inside a
  // paste, or what may be the rest of a paste's start marker.
  [[nodiscard]] bool awaiting_more() const { return state_ != State::kGround || waits_long(); }
  // True when the silence that tells is the long one (a paste, or bytes
  // held as a start marker's rest), not the short typing wait.
  [[nodiscard]] bool waits_long() const { return in_paste_ || held() > 0; }
  // Inside a paste, and how many pastes have begun so far (a paste that
  // ends and another that begins within one piece of typing are two).
  [[nodiscard]] bool in_paste() const { return in_paste_; }
  [[nodiscard]] std::size_t pastes_begun() const { return pastes_begun_; }
  // The bytes held as what may be the rest of a paste's start marker: keys
  // still to come, besides the one of the byte that shows they are keys.
  [[nodiscard]] std::size_t held() const { return resumed_ - resumed_from_; }
  // No byte came for the while awaiting_more() waits: what was held was a
  // lone Esc, or a sequence broken off; it gives no key. In a paste (its
  // bound reached): the paste ends. Bytes held as the rest of a start marker are keys after all
  // (from more()).
  void paused();

 private:
  enum class State {
    kGround,
    kEscape,        // after ESC
    kCsi,           // ESC [, parameters and intermediates so far
    kLinuxConsole,  // ESC [ [: one more byte (F1 to F5 on the Linux console)
    kSs3,           // ESC O
    kMouse,         // ESC [ M: three bytes of a mouse report
    kAltCharacter,  // ESC, then a character of more than one byte
  };

  std::optional<std::uint8_t> ground(std::uint8_t byte);
  void escape(std::uint8_t byte);
  std::optional<std::uint8_t> csi(std::uint8_t byte);
  std::optional<std::uint8_t> broken_off(std::uint8_t byte);
  void sequence_ended(char final);
  void begin_paste();
  // The sequence so far, if a pause broke it off now: how much of the
  // paste's start marker it is (0: not the start of one).
  [[nodiscard]] std::size_t start_marker_so_far() const;
  std::optional<std::uint8_t> step(std::uint8_t byte);
  std::optional<std::uint8_t> resume(std::uint8_t byte);
  void replay_held();
  void keep(std::optional<std::uint8_t> key);
  // One character in the terminal's encoding, as the console's code (one
  // byte up to 0xFF, else lead << 8 | trail); -1: none yet or none at all.
  int character(std::uint8_t byte);
  int utf8_character(std::uint8_t byte);
  int shift_jis_character(std::uint8_t byte);
  int euc_jp_character(std::uint8_t byte);
  // Whether `byte` may go on the character begun.
  [[nodiscard]] bool continues(std::uint8_t byte) const;

  Encoding encoding_;
  State state_ = State::kGround;
  bool in_paste_ = false;
  std::size_t pastes_begun_ = 0;
  // The parameter bytes of the control sequence being read, as far as the
  // paste markers need them.
  std::array<char, 3> params_{};
  std::size_t param_count_ = 0;
  bool params_other_ = false;  // longer, or with intermediates
  int mouse_left_ = 0;
  // How much of the paste's start marker a pause broke off (0: none), and
  // how much of it came after the pause (held: keys if it goes no further).
  std::size_t resumed_ = 0;
  std::size_t resumed_from_ = 0;
  bool after_cr_ = false;  // the byte before was CR
  // Keys completed besides the one returned.
  std::array<std::uint8_t, 8> more_{};
  std::size_t more_first_ = 0;
  std::size_t more_count_ = 0;
  // A character of several bytes, so far.
  std::array<char8_t, 4> pending_{};
  std::size_t pending_count_ = 0;
};

}  // namespace kettochi::terminal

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
  std::optional<std::uint8_t> feed(std::uint8_t byte);

  // True while the bytes so far end inside what may be one key sent as
  // several bytes (Esc alone, or the start of an escape sequence), which
  // only the next byte, or none coming for a while, can tell.
  [[nodiscard]] bool awaiting_more() const { return state_ != State::kGround; }
  // No byte came for a while: what was held was a lone Esc, or a sequence
  // broken off; it gives no key.
  void paused() { state_ = State::kGround; }
  // Between the markers of a bracketed paste.
  [[nodiscard]] bool in_paste() const { return in_paste_; }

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
  // The parameter bytes of the control sequence being read, as far as the
  // paste markers need them.
  std::array<char, 3> params_{};
  std::size_t param_count_ = 0;
  bool params_other_ = false;  // longer, or with intermediates
  int mouse_left_ = 0;
  // A character of several bytes, so far.
  std::array<char8_t, 4> pending_{};
  std::size_t pending_count_ = 0;
};

}  // namespace kettochi::terminal

/*
 * Converts UTF-16 to UTF-8 and back: the decoder keeps a high surrogate between calls, while
 * to_utf16 takes whole text.
 */
#include "windows/utf16.h"

#include <algorithm>

#include "console/charset.h"

namespace kettochi::windows {
namespace {

constexpr bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void Utf16Decoder::feed(char16_t unit, std::string& out) {
  const char16_t high = high_;
  // Cleared before any branch, so a high surrogate pairs only with the very next unit.
  high_ = 0;
  if (is_high(unit)) {
    high_ = unit;
  } else if (is_low(unit)) {
    // D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    if (high) console::charset::append_utf8(out, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (unit - 0xDC00));
  } else {
    console::charset::append_utf8(out, unit);
  }
}

std::u16string to_utf16(std::u8string_view text) {
  std::u16string out;
  while (!text.empty()) {
    std::size_t len = 1;
    const long u = console::charset::next_utf8(text, len);
    if (u >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
    } else if (u >= 0) {
      out += static_cast<char16_t>(u);
    }
    // The min keeps a len past the end from overrunning the text.
    text.remove_prefix(std::min(len, text.size()));
  }
  return out;
}

}  // namespace kettochi::windows

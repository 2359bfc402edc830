#include "terminal/utf8_keys.h"

#include <string_view>

#include "console/charset.h"

namespace kettochi::terminal {

namespace charset = console::charset;

namespace {

// Characters that other systems' Japanese input gives for what code page 932
// writes with a neighbouring code point.
int encode_typed(char32_t u) {
  switch (u) {
    case U'〜': return 0x8160;  // wave dash
    case U'−': return 0x817C;  // minus sign
    case U'‖': return 0x8161;
    case U'¢': return 0x8191;
    case U'£': return 0x8192;
    case U'¬': return 0x81CA;
    case U'—': return 0x815C;
    default: return charset::encode(u);
  }
}

}  // namespace

std::size_t Utf8Keys::feed(std::uint8_t byte, std::array<std::uint8_t, 2>& keys) {
  pending_[count_++] = static_cast<char8_t>(byte);
  std::size_t len;
  const long u = charset::next_utf8({pending_.data(), count_}, len);
  if (u == -2) return 0;  // the character goes on in the next byte
  if (u == -1) {
    // Not UTF-8: drop what was held; a byte that broke off a character
    // starts afresh.
    const bool restart = count_ > 1 && (byte & 0xC0) != 0x80;
    count_ = 0;
    if (restart) return feed(byte, keys);
    return 0;
  }
  count_ = 0;
  const int code = encode_typed(static_cast<char32_t>(u));
  if (code < 0) return 0;
  if (code > 0xFF) {
    keys = {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code & 0xFF)};
    return 2;
  }
  keys[0] = static_cast<std::uint8_t>(code);
  return 1;
}

}  // namespace kettochi::terminal

/*
 * Feeds typed text to a Utf8Keys byte by byte and compares the key codes in the order they come
 * out. Each call of keys_of() has a fresh decoder, so a character left unfinished in one case
 * cannot affect the next.
 */
#include "terminal/utf8_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kettochi::terminal {
namespace {

std::vector<int> keys_of(std::string_view typed) {
  Utf8Keys decoder;
  std::vector<int> out;
  std::array<std::uint8_t, 2> keys;
  for (char c : typed) {
    const std::size_t n = decoder.feed(static_cast<std::uint8_t>(c), keys);
    // Only the first n entries belong to this byte; the rest of the array may be stale or never
    // set.
    for (std::size_t i = 0; i < n; ++i) out.push_back(keys[i]);
  }
  return out;
}

TEST(Utf8Keys, TypedCharactersArriveAsTheConsolesKeyCodes) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<int> keys;
  };
  // In the broken case "a" cuts off a three-byte character: the two held bytes are dropped and "a"
  // still counts. In the last case the second 0xE7 likewise starts afresh and completes 糖.
  const Case cases[] = {
      {"ascii", "1z\r", {'1', 'z', 13}},
      {"escape and controls", "\x1b[A\x7f", {27, '[', 'A', 127}},
      {"kanji", "糖", {0x93, 0x9C}},
      {"half-width katakana", "ｱ", {0xB1}},
      {"full-width digit", "１", {0x82, 0x50}},
      // Input methods outside Windows give these characters for what code
      // page 932 writes with a neighbouring code point: both are one key.
      {"wave dash", "〜～", {0x81, 0x60, 0x81, 0x60}},
      {"minus sign", "−－", {0x81, 0x7C, 0x81, 0x7C}},
      {"double vertical line", "‖∥", {0x81, 0x61, 0x81, 0x61}},
      {"cent sign", "¢￠", {0x81, 0x91, 0x81, 0x91}},
      {"pound sign", "£￡", {0x81, 0x92, 0x81, 0x92}},
      {"not sign", "¬￢", {0x81, 0xCA, 0x81, 0xCA}},
      {"em dash", "—―", {0x81, 0x5C, 0x81, 0x5C}},
      {"none on the console", "😀é", {}},
      {"broken UTF-8 is dropped", "\xE7\xB3" "a\xFF" "b", {'a', 'b'}},
      {"a new lead byte after a broken one", "\xE7\xE7\xB3\x96", {0x93, 0x9C}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys_of(c.typed), c.keys);
  }
}

}  // namespace
}  // namespace kettochi::terminal

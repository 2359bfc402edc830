#include "console/charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

namespace kettochi::console::charset {
namespace {

// The way from Unicode is made from the table to it, iconv's choice among a
// character's codes by a rule: each character code page 932 has (what iconv
// reads its bytes and pairs as) gets the code iconv writes it with, and
// every other code point of the Basic Multilingual Plane none (iconv's
// best fits for such, "¢" as "￠", are not the console's).
TEST(Charset, EncodesAsIconvDoes) {
  iconv_t to_unicode = iconv_open("UTF-32LE", "CP932");
  iconv_t from_unicode = iconv_open("CP932", "UTF-32LE");
  if (to_unicode == reinterpret_cast<iconv_t>(-1) || from_unicode == reinterpret_cast<iconv_t>(-1))
    GTEST_SKIP() << "iconv has no CP932 here";
  // The bytes of `in` as iconv converts them whole; empty where it refuses.
  auto convert = [](iconv_t cd, std::string in) {
    char out[8];
    char* src = in.data();
    char* dst = out;
    std::size_t left = in.size(), room = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || left != 0) return std::string();
    return std::string(out, sizeof out - room);
  };
  std::vector<bool> has(0x10000, false);
  auto read = [&](std::string bytes) {
    const std::string u = convert(to_unicode, std::move(bytes));
    if (u.size() == 4 && u[2] == 0 && u[3] == 0) has[static_cast<unsigned char>(u[0]) | static_cast<unsigned char>(u[1]) << 8] = true;
  };
  for (int b = 0; b < 0x100; ++b) read(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead <= 0xFC; ++lead)
    for (int trail = 0x40; trail <= 0xFC; ++trail) read({static_cast<char>(lead), static_cast<char>(trail)});
  int differ = 0, characters = 0;
  std::string first;
  for (char32_t u = 0; u <= 0xFFFF; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    int expected = -1;
    if (has[u]) {
      const std::string code = convert(from_unicode, {static_cast<char>(u), static_cast<char>(u >> 8), 0, 0});
      ASSERT_FALSE(code.empty()) << "iconv reads a character it does not write: " << static_cast<unsigned>(u);
      expected = code.size() == 1 ? static_cast<unsigned char>(code[0])
                                  : static_cast<unsigned char>(code[0]) << 8 | static_cast<unsigned char>(code[1]);
      ++characters;
    }
    if (encode(u) != expected && differ++ == 0) {
      first = "U+" + std::to_string(static_cast<unsigned>(u)) + ": " + std::to_string(encode(u)) + ", iconv " +
              std::to_string(expected);
    }
  }
  iconv_close(to_unicode);
  iconv_close(from_unicode);
  EXPECT_EQ(differ, 0) << "first: " << first;
  EXPECT_GT(characters, 9000);
}

}  // namespace
}  // namespace kettochi::console::charset

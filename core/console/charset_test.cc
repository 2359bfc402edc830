#include "console/charset.h"

#include <gtest/gtest.h>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define KETTOCHI_HAS_ICONV 1
#endif

#include <string>
#include <vector>

#include "testing/sequences.h"

namespace kettochi::console::charset {
namespace {

TEST(Charset, ConvertsTheSourcesTextsToConsoleBytes) {
  struct Case {
    std::u8string_view text;
    std::string sjis;
  };
  const Case cases[] = {
      {u8"☆", "\x81\x99"},
      {u8"ﾘﾀｰﾝ", "\xD8\xC0\xB0\xDD"},
      {u8"１．", "\x82\x50\x81\x44"},
      {u8"a b", "a b"},
      {u8"～", "\x81\x60"},
      {u8"😀", "\x81\xAC"},  // none on the console
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sjis));
    EXPECT_EQ(to_sjis(c.text), c.sjis);
  }
}

// (A target without iconv, Windows, leaves this test out.)
#ifdef KETTOCHI_HAS_ICONV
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
#endif  // KETTOCHI_HAS_ICONV

TEST(Charset, DecodesPairsSinglesAndTheLinePieces) {
  EXPECT_EQ(decode_pair(0x81, 0x99), U'☆');
  EXPECT_EQ(decode_pair(0x86, 0xA2), U'─');
  EXPECT_EQ(decode_pair(0x86, 0xA4), U'│');
  EXPECT_EQ(decode_pair(0x93, 0x9C), U'糖');
  EXPECT_EQ(decode_pair(0x85, 0x40), 0);  // unassigned
  EXPECT_EQ(decode_pair(0x41, 0x41), 0);  // not a lead byte
  EXPECT_EQ(decode_single(0xB1), U'ｱ');
  EXPECT_EQ(decode_single(0x80), 0);
  EXPECT_EQ(decode_single(0xFD), 0);
  EXPECT_EQ(testing::str(to_utf8(to_sjis(u8"血糖値 ｹ mg/dl"))), "血糖値 ｹ mg/dl");
}

TEST(Charset, CountsColumnsTwoPerDoubleByteCharacter) {
  EXPECT_EQ(columns(to_sjis(u8"ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り ")), 21);
  EXPECT_EQ(columns("\x81\x99\x86\xA2"), 4);
  EXPECT_EQ(columns(""), 0);
}

TEST(Charset, ReadsUtf8AndRejectsWhatIsNot) {
  struct Case {
    std::u8string_view bytes;
    long result;
    std::size_t len;
  };
  const Case cases[] = {
      {u8"a", 'a', 1},
      {u8"é", 0xE9, 2},
      {u8"糖", 0x7CD6, 3},
      {u8"\U0001F600", 0x1F600, 4},
      {std::u8string_view(u8"\xE7\xB3", 2), -2, 1},        // cut short
      {std::u8string_view(u8"\xC0\x80", 2), -1, 1},        // overlong
      {std::u8string_view(u8"\xED\xA0\x80", 3), -1, 3},    // surrogate
      {std::u8string_view(u8"\xE7" "a", 2), -1, 1},        // broken by ASCII
      {std::u8string_view(u8"\xFF", 1), -1, 1},
  };
  for (const Case& c : cases) {
    std::size_t len = 0;
    EXPECT_EQ(next_utf8(c.bytes, len), c.result);
    if (c.result != -2) {
      EXPECT_EQ(len, c.len);
    }
  }
}

}  // namespace
// JIS X 0208 rows and cells and Shift-JIS codes, each way and back, for
// every row and cell; with two characters known from the tables.
TEST(Charset, JisRowsAndCellsAndShiftJisRoundTrip) {
  EXPECT_EQ(sjis_of_jis({4, 2}), 0x82A0) << "あ";
  EXPECT_EQ(jis_of_sjis(0x889F), (JisRowCell{16, 1})) << "亜";
  EXPECT_EQ(jis_of_sjis(0x9FFC), (JisRowCell{62, 94})) << "the last of the first lead range";
  EXPECT_EQ(jis_of_sjis(0xE040), (JisRowCell{63, 1})) << "the first of the second";
  for (int row = 1; row <= 94; ++row) {
    for (int cell = 1; cell <= 94; ++cell) {
      const int code = sjis_of_jis({row, cell});
      ASSERT_TRUE(is_lead(static_cast<unsigned char>(code >> 8)) && is_trail(static_cast<unsigned char>(code & 0xFF)))
          << row << "-" << cell;
      ASSERT_EQ(jis_of_sjis(code), (JisRowCell{row, cell})) << std::hex << code;
    }
  }
}

}  // namespace kettochi::console::charset

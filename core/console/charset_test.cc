/*
 * Checks the conversions between Shift-JIS, Unicode and UTF-8 on chosen characters, and the
 * arithmetic between Shift-JIS codes and JIS rows and cells on the whole 94 by 94 grid. The cases
 * lean on the edges: unassigned codes, broken UTF-8 and the ends of the lead byte ranges.
 */
#include "console/charset.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(Charset, DecodesPairsSinglesAndTheLinePieces) {
  EXPECT_EQ(decode_pair(0x81, 0x99), U'☆');
  // The two line pieces are answered before the table is consulted, as code page 932 has no entry
  // for them.
  EXPECT_EQ(decode_pair(0x86, 0xA2), U'─');
  EXPECT_EQ(decode_pair(0x86, 0xA4), U'│');
  EXPECT_EQ(decode_pair(0x93, 0x9C), U'糖');
  EXPECT_EQ(decode_pair(0x85, 0x40), 0);  // unassigned
  EXPECT_EQ(decode_pair(0x41, 0x41), 0);  // not a lead byte
  EXPECT_EQ(decode_single(0xB1), U'ｱ');
  // 0x80 and 0xFD are neither ASCII nor half-width katakana, and alone they stand for nothing.
  EXPECT_EQ(decode_single(0x80), 0);
  EXPECT_EQ(decode_single(0xFD), 0);
  EXPECT_EQ(testing::str(to_utf8(to_sjis(u8"血糖値 ｹ mg/dl"))), "血糖値 ｹ mg/dl");
}

TEST(Charset, CountsColumnsTwoPerDoubleByteCharacter) {
  // Ten half-width kana, "menu", three spaces and two double-width characters: 10 + 4 + 3 + 4 =
  // 21.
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
  // The length on failure decides where reading resumes: a lead byte broken by "a" skips 1, so the
  // "a" is still read, while a surrogate is recognised only once its three bytes are put together
  // and skips them all.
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
    // The length has no promised meaning when the text ends inside a character, so it is not
    // compared.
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
      // In odd rows the trail byte must step over 0x7F: cell 63 gives 0x7E and cell 64 gives 0x80.
      ASSERT_TRUE(is_lead(static_cast<unsigned char>(code >> 8)) && is_trail(static_cast<unsigned char>(code & 0xFF)))
          << row << "-" << cell;
      ASSERT_EQ(jis_of_sjis(code), (JisRowCell{row, cell})) << std::hex << code;
    }
  }
}

}  // namespace kettochi::console::charset

/*
 * Checks both directions of the UTF-16 conversion, with surrogate pairs and, for the decoder,
 * surrogates left without a partner.
 */
#include "windows/utf16.h"

#include <gtest/gtest.h>

namespace kettochi::windows {
namespace {

TEST(Utf16, CodeUnitsOneAtATimeBecomeUtf8) {
  struct Case {
    const char* name;
    std::u16string units;
    std::string utf8;
  };
  // DBFF DFFF is 0x10000 + 0xFFC00 + 0x3FF = U+10FFFF.
  const Case cases[] = {
      {"ASCII", u"1\r", "1\r"},
      {"two bytes and three", u"é☆", "\xc3\xa9\xe2\x98\x86"},
      {"kana and full-width Latin", u"あＡ", "\xe3\x81\x82\xef\xbc\xa1"},
      {"a surrogate pair", u"\xD83D\xDE00", "\xf0\x9f\x98\x80"},
      {"the last character of Unicode", u"\xDBFF\xDFFF", "\xf4\x8f\xbf\xbf"},
      {"a high surrogate, then no low one", u"\xD83Dx", "x"},
      {"two high surrogates, then a low one", u"\xD83D\xD83D\xDE00", "\xf0\x9f\x98\x80"},
      {"a low surrogate alone", u"\xDE00y", "y"},
      {"a high surrogate at the end", u"z\xD83D", "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh decoder for each case, so no pending high surrogate carries over.
    Utf16Decoder d;
    std::string out;
    for (char16_t u : c.units) d.feed(u, out);
    EXPECT_EQ(out, c.utf8);
  }
}

TEST(Utf16, TextOfTheSourceForTheSystem) {
  EXPECT_EQ(to_utf16(u8"血糖値管理の知識"), u"血糖値管理の知識");
  // The expected literal is split because \xDE00 would otherwise take the b as another hex digit.
  EXPECT_EQ(to_utf16(u8"a\U0001F600b"), u"a\xD83D\xDE00" u"b");
}

}  // namespace
}  // namespace kettochi::windows

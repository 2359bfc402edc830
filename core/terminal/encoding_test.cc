#include "terminal/encoding.h"

#include <gtest/gtest.h>

namespace kettochi::terminal {
namespace {

TEST(Encoding, TheFirstSetVariableNamesTheEncoding) {
  struct Case {
    const char *all, *ctype, *lang;
    Encoding want;
  };
  const Case cases[] = {
      {nullptr, nullptr, "ja_JP.SJIS", Encoding::kShiftJis},
      {nullptr, nullptr, "ja_JP.Shift_JIS", Encoding::kShiftJis},
      {nullptr, nullptr, "ja_JP.shift-jis", Encoding::kShiftJis},
      {nullptr, "ja_JP.CP932", "C", Encoding::kShiftJis},
      {"ja_JP.MS932", nullptr, nullptr, Encoding::kShiftJis},
      {nullptr, nullptr, "Japanese_Japan.Windows-31J", Encoding::kShiftJis},
      {nullptr, nullptr, "ja_JP.UTF-8", Encoding::kUtf8},
      {"", "", "ja_JP.SJIS", Encoding::kShiftJis},
      {"C.UTF-8", nullptr, "ja_JP.SJIS", Encoding::kUtf8},
      {nullptr, "ja_JP.UTF-8", "ja_JP.SJIS", Encoding::kUtf8},
      {nullptr, nullptr, nullptr, Encoding::kUtf8},
      {nullptr, nullptr, "ja_JP.eucJP", Encoding::kEucJp},
      {nullptr, "ja_JP.EUC-JP", "ja_JP.UTF-8", Encoding::kEucJp},
      {"ja_JP.ujis", nullptr, "ja_JP.SJIS", Encoding::kEucJp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang ? c.lang : "(none)");
    EXPECT_EQ(encoding_from_locale(c.all, c.ctype, c.lang), c.want);
  }
}

// The codeset is the part after the dot, up to an '@', and nothing else of
// the name counts.
TEST(Encoding, TheCodesetIsWhatNamesTheEncoding) {
  struct Case {
    const char* locale;
    Encoding want;
  };
  const Case cases[] = {
      {"en_US.UTF-8@nosjis", Encoding::kUtf8},
      {"C.utf8@sjis", Encoding::kUtf8},
      {"ja_JP.SJIS@cjknarrow", Encoding::kShiftJis},
      {"ja_JP.shiftjis", Encoding::kShiftJis},
      {"ja_JP.ShiftJIS", Encoding::kShiftJis},
      {"ja_JP.PCK", Encoding::kShiftJis},
      {"ja_JP.MS_Kanji", Encoding::kShiftJis},
      {"ja_JP.SHIFT_JIS", Encoding::kShiftJis},
      {"ja_JP.euc_jp", Encoding::kEucJp},
      {"ja_JP.UJIS@euro", Encoding::kEucJp},
      {"ja_JP.eucJP-ms", Encoding::kEucJp},  // the vendors' spellings
      {"ja_JP.eucjpms", Encoding::kEucJp},
      {"ja_JP.EUC-JP-MS", Encoding::kEucJp},
      {"ja_JP.euc", Encoding::kUtf8},
      {"ja_JP.SJIS2", Encoding::kUtf8},
      {"sjis_JP.UTF-8", Encoding::kUtf8},
      {"SJIS", Encoding::kUtf8},  // no codeset at all
      {"ja_JP.", Encoding::kUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(encoding_from_locale(nullptr, nullptr, c.locale), c.want);
  }
}

// Names that the C library's alias file gives a codeset of their own: as it
// gives them, when the locale is not installed for the C library to say.
TEST(Encoding, TheAliasFilesNamesHaveItsCodesets) {
  struct Case {
    const char* locale;
    Encoding want;
  };
  const Case cases[] = {
      {"japanese", Encoding::kEucJp},
      {"Japanese", Encoding::kEucJp},
      {"japanese.euc", Encoding::kEucJp},
      {"ja_JP", Encoding::kEucJp},
      {"ja_JP@cjknarrow", Encoding::kEucJp},
      {"ja_JP.ujis", Encoding::kEucJp},
      {"japanese.sjis", Encoding::kShiftJis},
      {"ja", Encoding::kUtf8},  // not in the alias file
      {"ja_JP.UTF-8", Encoding::kUtf8},
      {"japanese.utf8", Encoding::kUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(encoding_from_locale(nullptr, nullptr, c.locale), c.want);
  }
}

// The C library's names for a codeset (nl_langinfo(CODESET)).
TEST(Encoding, TheCLibrarysCodesetNames) {
  EXPECT_EQ(encoding_from_codeset("SHIFT_JIS"), Encoding::kShiftJis);
  EXPECT_EQ(encoding_from_codeset("EUC-JP"), Encoding::kEucJp);
  EXPECT_EQ(encoding_from_codeset("EUC-JP-MS"), Encoding::kEucJp);
  EXPECT_EQ(encoding_from_codeset("UTF-8"), Encoding::kUtf8);
  EXPECT_EQ(encoding_from_codeset("ANSI_X3.4-1968"), Encoding::kUtf8);
  EXPECT_EQ(encoding_from_codeset(nullptr), Encoding::kUtf8);
}

}  // namespace
}  // namespace kettochi::terminal

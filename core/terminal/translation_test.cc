#include "terminal/translation.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/charset.h"
#include "testing/host_charsets.h"
#include "testing/run.h"
#include "testing/scripts.h"
#include "testing/sequences.h"

namespace kettochi::terminal {
namespace {

using namespace kettochi::testing;

constexpr Encoding kEncodings[] = {Encoding::kUtf8, Encoding::kShiftJis, Encoding::kEucJp};

const char* name_of(Encoding e) {
  return e == Encoding::kUtf8 ? "UTF-8" : e == Encoding::kShiftJis ? "Shift-JIS" : "EUC-JP";
}

// What the host gets for `console_bytes`, settled: its screen the console's.
std::string translate(Encoding e, std::string_view console_bytes, Display display = {}) {
  Translation layer(e, display);
  std::string host;
  layer.feed(console_bytes, host);
  layer.settle(host);
  return host;
}

// The program's writes, one by one as it sends them, and after which of
// them it waited (a pause, a read): where a host that gathers its output
// sends what it gathered.
struct Writes {
  std::vector<std::string> writes;
  std::vector<bool> wait_after;
};

Writes writes_of(const Rig& rig) {
  Writes w{rig.rec.writes, std::vector<bool>(rig.rec.writes.size(), false)};
  std::vector<std::size_t> waits = rig.rec.pauses;
  waits.insert(waits.end(), rig.rec.reads.begin(), rig.rec.reads.end());
  std::size_t length = 0;
  for (std::size_t i = 0; i < w.writes.size(); ++i) {
    length += w.writes[i].size();
    w.wait_after[i] = std::find(waits.begin(), waits.end(), length) != waits.end();
  }
  return w;
}

Writes screen_writes(Next from, const std::string& keys, int counter = 0) {
  Rig rig(keys);
  rig.session.score_counter = counter;
  run_from(rig, from, keys.size() + 2);
  return writes_of(rig);
}

Writes unwaited(std::vector<std::string> writes) {
  const std::size_t n = writes.size();
  return {std::move(writes), std::vector<bool>(n, false)};
}

// A host whose screen another program filled meanwhile: text in every cell
// in renditions of its own, its cursor and rendition left elsewhere.
HostScreen used_host(Encoding e, int amb) {
  HostScreen host(e, amb);
  const std::string wide = e == Encoding::kUtf8 ? "日" : e == Encoding::kShiftJis ? "\x93\xfa" : "\xc6\xfc";
  std::string fill = "\x1b[1;5;7;35;46m";
  for (int r = 1; r <= 25; ++r) {
    fill += CUP(r, 1);
    for (int i = 0; i < 26; ++i) fill += "z" + wide;
    fill += "zz";
  }
  host.feed(fill + "\x1b[12;40H\x1b[4;33;41m");
  return host;
}

void expect_repainted(const std::vector<std::string>& writes, Display display = {}) {
  for (const Encoding e : kEncodings) {
    for (const int amb : {1, 2}) {
      SCOPED_TRACE(std::string(name_of(e)) + ", ambiguous width " + std::to_string(amb));
      ConsoleScreen console;
      Translation layer(e, display);
      std::string out;
      for (const std::string& w : writes) {
        console.feed(w);
        out.clear();
        layer.feed(w, out);
      }
      HostScreen host = used_host(e, amb);
      out.clear();
      layer.repaint(out);
      host.feed(out);
      EXPECT_EQ(host.unknown, 0);
      EXPECT_EQ(host.invalid, 0);
      EXPECT_EQ(host.bells, 0);
      EXPECT_EQ(difference(console, host, display.blink), "");
      const console::Cursor c = console.cursor();
      EXPECT_EQ(host.row(), c.row);
      EXPECT_EQ(host.col(), std::min(c.col, 80));
      const console::Rendition r = console.rendition();
      EXPECT_TRUE(host.rendition.fg == r.fg && host.rendition.bg == r.bg && host.rendition.bold == r.bold &&
                  host.rendition.underline == r.underline && host.rendition.blink == (r.blink && display.blink) &&
                  host.rendition.reverse == r.reverse)
          << "the rendition in force is put back";
      // The program goes on where it was.
      const std::string more = "x" + console::charset::to_sjis(u8"糖") + STAR;
      console.feed(more);
      out.clear();
      layer.feed(more, out);
      host.feed(out);
      EXPECT_EQ(difference(console, host, display.blink), "");
    }
  }
}

// What a person sees on the console and on an xterm fed through the layer
// must be the same, cell for cell, in every encoding and whatever width the
// xterm gives East Asian Ambiguous characters: after every write, where the
// host gets each write settled as it comes; and where the host gathers the
// writes between waits, settled only then, at every wait and at the end,
// for no more bytes. And the same again when the screen is painted anew on
// a host that held something else.
void expect_same_screen(const Writes& w) {
  for (const Encoding e : kEncodings) {
    for (const int amb : {1, 2}) {
      SCOPED_TRACE(std::string(name_of(e)) + ", ambiguous width " + std::to_string(amb));
      std::size_t bytes[2] = {0, 0};
      for (const bool gathered : {false, true}) {
        SCOPED_TRACE(gathered ? "gathered between waits" : "each write settled");
        ConsoleScreen console;
        HostScreen host(e, amb);
        Translation layer(e);
        std::string out;
        for (std::size_t i = 0; i < w.writes.size(); ++i) {
          console.feed(w.writes[i]);
          out.clear();
          layer.feed(w.writes[i], out);
          const bool wait = !gathered || w.wait_after[i] || i + 1 == w.writes.size();
          if (wait) layer.settle(out);
          host.feed(out);
          bytes[gathered] += out.size();
          if (wait) {
            ASSERT_EQ(difference(console, host), "") << "after write " << i;
          }
        }
        EXPECT_EQ(host.unknown, 0);
        EXPECT_EQ(host.invalid, 0);
        EXPECT_EQ(host.bells, console.bells);
        EXPECT_EQ(layer.cursor(), console.cursor());
      }
      EXPECT_LE(bytes[1], bytes[0]);
    }
  }
  expect_repainted(w.writes);
}

TEST(Translation, EveryScreenLooksAsOnTheConsole) {
  struct Case {
    const char* name;
    Next from;
    std::string keys;
    int counter = 0;
  };
  const Case cases[] = {
      {"main menu", {ScreenId::kMainMenu}, ""},
      {"preface", {ScreenId::kPreface}, ""},
      {"preface echo", {ScreenId::kPreface}, "x"},
      {"closing", {ScreenId::kClosing}, ""},
      {"quiz menu", {ScreenId::kQuizMenu}, "a"},
      {"the question before the last", {ScreenId::kQuestion, kQuestions - 1}, "1"},
      {"the last question", {ScreenId::kQuestion, kQuestions}, ""},
      // The counter: one a question, one more for each known.
      {"report full score", {ScreenId::kReport}, "", 2 * kQuestions},
      {"report half", {ScreenId::kReport}, "", kQuestions + kQuestions / 2 + 1},
      {"report none", {ScreenId::kReport}, "", kQuestions},
      {"essay", {ScreenId::kEssay}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_screen(screen_writes(c.from, c.keys, c.counter));
  }
}

TEST(Translation, EdgesOfTheScreenAndSplitWrites) {
  const std::string kanji = console::charset::to_sjis(u8"糖");
  struct Case {
    const char* name;
    std::vector<std::string> writes;
  };
  const std::vector<Case> cases = {
      {"a pair split across writes", {CUP(3, 3), kanji.substr(0, 1), kanji.substr(1)}},
      {"a sequence split across writes", {"\x1b[", "5;", "33mx"}},
      {"column 80 then wrap", {CUP(2, 79), "ab", "c"}},
      {"a wide character at column 80 wraps", {CUP(2, 80), kanji}},
      {"a star at column 79", {CUP(2, 79), STAR, "x"}},
      {"a line piece at column 79", {CUP(2, 79), HLINE, CUP(3, 79), VLINE}},
      {"box drawing of the character set itself", {CUP(4, 4), "\x84\x9f\x84\xa0" + HLINE}},
      {"half-width katakana", {CUP(5, 5), "\xb1\xb2\xdf", CUP(5, 79), "\xb3\xb4"}},
      {"the last row scrolls", {CUP(25, 1), "bottom", "\r\n", "next"}},
      {"the last row scrolls by a wrap", {CUP(1, 1), "top", CUP(25, 78), "abc" + kanji}},
      {"the last row scrolls in colour", {CUP(1, 1), "top", SGR("5;44"), CUP(25, 79), "abc", "\r\n", "d"}},
      {"characters EUC-JP lacks", {CUP(7, 1), "\x87\x40\x87\x9c\xed\x40\xfa\x40\xf0\x40", CUP(7, 2), "x"}},
      {"cursor moves clamp", {CUP(30, 99), "x", "\x1b[99A", "y", "\x1b[99D", "z", "\x1b[9B\x1b[C", "w"}},
      {"erase homes", {CUP(5, 5), "x", CLS, "y"}},
      {"erase below and above", {CUP(1, 1), "abc", CUP(2, 1), "def", CUP(1, 2), "\x1b[J", CUP(2, 2), "\x1b[1J"}},
      {"erase from the middle of a wide character", {CUP(3, 1), kanji + kanji, CUP(3, 2), "\x1b[0J"}},
      {"bar colours then clear", {SGR("5;41"), "*", CLS, "x"}},
      {"unknown sequences and bytes", {"\x1b[>1h", "a", "\x1b" "c", "b", "\x1b[?25l", "\x01\x08\x7f", "c",
                                        std::string("\x80\xa0\xfd", 3), "\x85\x40", "\x93\x0d", "\x1b[3J"}},
      {"an escape key echoed before a bell", {"\x1b", BEL, "x"}},
      {"stars over a frame already there", {CUP(1, 1), HLINE + HLINE + HLINE, CUP(1, 3), STAR, CUP(1, 1), STAR}},
      {"a wide character over half of another", {CUP(6, 1), kanji + kanji, CUP(6, 2), kanji}},
      {"over half of a star and of a line",
       {CUP(8, 1), SGR("33"), STAR + HLINE + STAR, SGR("0"), CUP(8, 2), "x", CUP(8, 3), "y"}},
      {"a wide character over halves of two lines",
       {CUP(11, 1), SGR("36"), HLINE + HLINE, SGR("0"), CUP(11, 2), kanji}},
      {"erase from the right half of a star", {CUP(9, 1), STAR + STAR, CUP(9, 4), "\x1b[0J"}},
      {"erase up to the left half of a star", {CUP(10, 1), STAR + STAR, CUP(10, 3), "\x1b[1J"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> writes{CLS};  // the program starts with one
    writes.insert(writes.end(), c.writes.begin(), c.writes.end());
    expect_same_screen(unwaited(writes));
  }
}

TEST(Translation, SendsEachRenditionWholeInEveryEncoding) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {SGR("0"), "\x1b[0;37;40m"},
      {SGR("33"), "\x1b[0;33;40m"},
      {SGR("4;37"), "\x1b[0;37;40;4m"},
      {SGR("5;41"), "\x1b[0;37;41;5m"},
      {SGR("5;44"), "\x1b[0;37;44;5m"},
      {"\x1b[m", "\x1b[0;37;40m"},
  };
  // Each sent as the character drawn in it comes.
  for (const Encoding e : kEncodings)
    for (const Case& c : cases) EXPECT_EQ(translate(e, c.in + "x"), c.out + "\x1b[1;1Hx") << name_of(e);
}

// A terminal is sent no clear of a screen that nothing was drawn on since it
// was cleared, and no rendition that nothing drawn uses before the next one;
// an erase uses the rendition before it, as an xterm erases in the
// background in force, and every clear, sent or not, homes the cursor.
TEST(Translation, NoClearNorRenditionThatChangesNothing) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::string normal = "\x1b[0;37;40m", cyan = "\x1b[0;36;40m", clear = "\x1b[2J";
  const Case cases[] = {
      {"a clear after a clear", CLS + CLS + "x", normal + clear + "\x1b[1;1Hx"},
      {"clears with renditions and a move between", CLS + SGR("0") + CLS + SGR("36") + CUP(5, 5) + SGR("0") + CLS + SGR("36") + "x",
       normal + clear + cyan + "\x1b[1;1Hx"},
      {"a clear after a bell", CLS + BEL + CLS + "x", normal + clear + BEL + "\x1b[1;1Hx"},
      {"a clear after an erase of the cleared screen", CLS + CUP(3, 3) + "\x1b[J" + CLS + "x",
       normal + clear + "\x1b[3;3H\x1b[0J\x1b[1;1Hx"},
      {"a clear after something drawn", CLS + "a" + CLS + "b", normal + clear + "\x1b[1;1Ha" + clear + "\x1b[1;1Hb"},
      {"a rendition overridden before use", SGR("36") + SGR("0;32") + "x", "\x1b[0;32;40m\x1b[1;1Hx"},
      {"a rendition the host has already", SGR("36") + "a" + SGR("0") + SGR("36") + "b", cyan + "\x1b[1;1Hab"},
      {"a rendition before a clear, used by its erase", SGR("44") + "a" + CLS + "b",
       "\x1b[0;37;44m\x1b[1;1Ha" + normal + clear + "\x1b[0;37;44m\x1b[1;1Hb"},
      {"a rendition before a clear left out", CLS + SGR("44") + CLS + SGR("36") + "x", normal + clear + cyan + "\x1b[1;1Hx"},
      {"a rendition before a move alone", "a" + SGR("36") + CUP(2, 2) + SGR("0") + "b", "\x1b[1;1Ha\x1b[0;37;40m\x1b[2;2Hb"},
  };
  for (const Encoding e : kEncodings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in " + name_of(e));
      EXPECT_EQ(translate(e, c.in), c.out);
      // And the screen as the console's, the clear's background and the
      // cursor it homed included (after the clear the program starts with).
      expect_same_screen(unwaited({CLS, c.in}));
    }
  }
}

// The same over a whole session, gathered between waits as a terminal sends
// it: after a rendition, something that uses it (text, an erase, a line
// feed) before the next rendition; after a clear, something drawn before the
// next clear.
TEST(Translation, AWholeSessionSendsNoClearNorRenditionThatChangesNothing) {
  Rig rig(whole_session());
  course::run(rig.session);
  const Writes w = writes_of(rig);
  for (const Encoding e : kEncodings) {
    SCOPED_TRACE(name_of(e));
    Translation layer(e);
    std::string out;
    for (std::size_t i = 0; i < w.writes.size(); ++i) {
      layer.feed(w.writes[i], out);
      if (w.wait_after[i]) layer.settle(out);
    }
    layer.settle(out);
    int renditions = 0, clears = 0, unused = 0, again = 0;
    bool rendition_unused = false, nothing_drawn = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
        const std::size_t end = out.find_first_of("mJH", i + 2);
        ASSERT_NE(end, std::string::npos);
        const char final = out[end];
        if (final == 'm') {
          ++renditions;
          if (rendition_unused) ++unused;
          rendition_unused = true;
        } else if (final == 'J') {
          rendition_unused = false;
          if (out.compare(i, end + 1 - i, CLS) == 0) {
            ++clears;
            if (nothing_drawn) ++again;
            nothing_drawn = true;
          }
        }
        i = end;
      } else if (out[i] != '\a' && out[i] != '\r') {
        rendition_unused = false;
        if (out[i] != '\n') nothing_drawn = false;
      }
    }
    EXPECT_GT(renditions, 100);
    EXPECT_GT(clears, 40);
    EXPECT_EQ(unused, 0) << "renditions sent that nothing used";
    EXPECT_EQ(again, 0) << "clears of a screen nothing was drawn on";
  }
}

TEST(Translation, WritesEachCharacterInTheHostsEncoding) {
  // Where a host may show a character narrow, its right half is filled
  // first and the character written at its own column.
  struct Case {
    const char* name;
    Encoding encoding;
    std::string in;
    std::string out;
  };
  const std::string home = "\x1b[1;1H", right = "\x1b[1;2H", normal = "\x1b[0;37;40m";
  const Case cases[] = {
      {"text", Encoding::kUtf8, console::charset::to_sjis(u8"糖ｱ"), home + "糖ｱ"},
      {"text", Encoding::kShiftJis, console::charset::to_sjis(u8"糖ｱ"), home + "\x93\x9c\xb1"},
      {"text", Encoding::kEucJp, console::charset::to_sjis(u8"糖ｱ亜"), home + "\xc5\xfc\x8e\xb1\xb0\xa1"},
      // The line filling a horizontal piece's right half reaches one column
      // further on a host that shows it wide: that column is written again,
      // unless the next character is written there.
      {"line pieces", Encoding::kUtf8, SGR("0") + HLINE + VLINE,
       normal + right + "─" + home + "─" + "\x1b[1;4H \x1b[1;3H│"},
      {"line pieces", Encoding::kShiftJis, SGR("0") + HLINE + VLINE,
       normal + right + "\x84\x9f" + home + "\x84\x9f" + "\x1b[1;4H \x1b[1;3H\x84\xa0"},
      {"line pieces", Encoding::kEucJp, SGR("0") + HLINE + VLINE,
       normal + right + "\xa8\xa1" + home + "\xa8\xa1" + "\x1b[1;4H \x1b[1;3H\xa8\xa2"},
      {"a line of two pieces", Encoding::kUtf8, SGR("0") + HLINE + HLINE,
       normal + right + "─" + home + "─" + "\x1b[1;4H─\x1b[1;3H─" + "\x1b[1;5H "},
      {"a line piece, then a move", Encoding::kUtf8, SGR("0") + HLINE + CUP(2, 1) + "x",
       normal + right + "─" + home + "─" + "\x1b[1;3H \x1b[2;1Hx"},
      {"a line piece in colour before a blank", Encoding::kUtf8, SGR("36") + HLINE,
       "\x1b[0;36;40m" + right + "─" + home + "─" + normal + "\x1b[1;3H "},
      {"a star, then the cursor placed again", Encoding::kEucJp, STAR + "x", right + " " + home + "\xa1\xf9\x1b[1;3Hx"},
      {"a pair that stands for nothing", Encoding::kUtf8, "\x85\x40", home + "〓"},
      {"a pair that stands for nothing", Encoding::kShiftJis, "\x85\x40", home + "\x81\xac"},
      {"a pair that stands for nothing", Encoding::kEucJp, "\x85\x40", home + "\xa2\xae"},
      {"NEC row 13, which EUC-JP lacks", Encoding::kEucJp, "\x87\x40", home + "\xa2\xae"},
      {"NEC row 13 in Shift-JIS", Encoding::kShiftJis, "\x87\x40", right + " " + home + "\x87\x40"},
      {"an IBM extension, which EUC-JP lacks", Encoding::kEucJp, "\xfa\x40", home + "\xa2\xae"},
      {"a byte that stands for nothing", Encoding::kEucJp, "\xa0", home + "?"},
      {"a reverse solidus JIS may read narrow", Encoding::kShiftJis, "\x81\x5f", right + " " + home + "\x81\x5f"},
      {"a reverse solidus JIS may read narrow", Encoding::kEucJp, "\x81\x5f", right + " " + home + "\xa1\xc0"},
      {"a reverse solidus wide in UTF-8", Encoding::kUtf8, "\x81\x5f", home + "＼"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + name_of(c.encoding));
    EXPECT_EQ(translate(c.encoding, c.in), c.out);
  }
  for (const Encoding e : kEncodings) {
    SCOPED_TRACE(name_of(e));
    EXPECT_EQ(translate(e, BEL), BEL);
    EXPECT_EQ(translate(e, "a\r\nb"), home + "a\r\nb") << "no CR is added to LF";
    EXPECT_EQ(translate(e, CLS), "\x1b[0;37;40m\x1b[2J");
    EXPECT_EQ(translate(e, "\x1b[>1h\x1b[>1l"), "");
  }
}

// The five codes that code page 932 reads as full-width forms and JIS X
// 0208 as characters that are narrow or ambiguous (U+005C, U+2212, U+00A2,
// U+00A3, U+00AC): a UTF-8 host gets the full-width form, which every
// terminal shows wide; a Shift-JIS or EUC-JP host, whose converter may read
// them by JIS, gets them as characters that may be narrow, their right half
// filled first. "～", which JIS reads as the wave dash, wide either way, is
// the row that shows the rule is these five codes and no wider one.
TEST(Translation, TheFiveCodesJisReadsNarrowInEveryEncoding) {
  struct Form {
    std::string bytes;
    bool wide;
  };
  struct Case {
    int code;
    Form utf8, sjis, euc;
  };
  const Case cases[] = {
      {0x815F, {"＼", true}, {"\x81\x5f", false}, {"\xa1\xc0", false}},
      {0x817C, {"－", true}, {"\x81\x7c", false}, {"\xa1\xdd", false}},
      {0x8191, {"￠", true}, {"\x81\x91", false}, {"\xa1\xf1", false}},
      {0x8192, {"￡", true}, {"\x81\x92", false}, {"\xa1\xf2", false}},
      {0x81CA, {"￢", true}, {"\x81\xca", false}, {"\xa2\xcc", false}},
      {0x8160, {"～", true}, {"\x81\x60", true}, {"\xa1\xc1", true}},
  };
  const std::string home = "\x1b[1;1H", right = "\x1b[1;2H";
  for (const Case& c : cases) {
    const std::string console{static_cast<char>(c.code >> 8), static_cast<char>(c.code & 0xFF)};
    for (const auto& [e, form] : {std::pair{Encoding::kUtf8, c.utf8}, std::pair{Encoding::kShiftJis, c.sjis},
                                  std::pair{Encoding::kEucJp, c.euc}}) {
      SCOPED_TRACE(std::to_string(c.code) + " in " + name_of(e));
      const HostChar h = host_char(e, c.code, 2);
      EXPECT_EQ(h.view(), form.bytes);
      EXPECT_EQ(h.wide, form.wide);
      EXPECT_FALSE(h.line);
      // A character that may be narrow: its right half a space first, then
      // the character at its own column, and the next placed again.
      EXPECT_EQ(translate(e, console + "x"),
                form.wide ? home + form.bytes + "x" : right + " " + home + form.bytes + "\x1b[1;3Hx");
      // Two cells on the host, whether it shows the character one column
      // wide or two.
      for (const int amb : {1, 2}) {
        ConsoleScreen on_console;
        on_console.feed(CLS + console + "x");
        HostScreen host(e, amb);
        host.feed(translate(e, CLS + console + "x"));
        EXPECT_EQ(host.invalid, 0);
        EXPECT_EQ(host.grid().at(1, 3).text, "x") << "ambiguous width " << amb;
        EXPECT_EQ(difference(on_console, host), "") << "ambiguous width " << amb;
      }
    }
  }
}

// Each character the console has, against the C library's conversion of
// the same Shift-JIS code: the same bytes to a Shift-JIS host, iconv's
// EUC-JP (which reads JIS X 0208 alone) to an EUC-JP host, and "〓" where
// EUC-JP has no such character.
TEST(Translation, HostCharactersAgreeWithIconv) {
  const iconv_t to_euc = iconv_open("EUC-JP", "SHIFT_JIS");
  const iconv_t kana_to_euc = iconv_open("EUC-JP", "CP932");
  ASSERT_NE(to_euc, reinterpret_cast<iconv_t>(-1));
  ASSERT_NE(kana_to_euc, reinterpret_cast<iconv_t>(-1));
  auto convert = [](iconv_t cd, std::string in) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char out[8];
    char* i = in.data();
    char* o = out;
    std::size_t in_left = in.size(), out_left = sizeof out;
    if (iconv(cd, &i, &in_left, &o, &out_left) == static_cast<std::size_t>(-1)) return std::string();
    return std::string(out, o);
  };
  int characters = 0, lacking = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const int code = lead << 8 | trail;
      if (code == console::charset::kHorizontalPiece || code == console::charset::kVerticalPiece) continue;
      SCOPED_TRACE(code);
      const std::string sjis{static_cast<char>(lead), static_cast<char>(trail)};
      if (cp932_char(code) == 0) {
        ASSERT_EQ(host_char(Encoding::kShiftJis, code, 2).view(), "\x81\xac");
        ASSERT_EQ(host_char(Encoding::kEucJp, code, 2).view(), "\xa2\xae");
        continue;
      }
      ++characters;
      ASSERT_EQ(host_char(Encoding::kShiftJis, code, 2).view(), sjis);
      const std::string euc = convert(to_euc, sjis);
      lacking += euc.empty();
      ASSERT_EQ(host_char(Encoding::kEucJp, code, 2).view(), euc.empty() ? "\xa2\xae" : euc);
    }
  }
  for (int b = 0xA1; b <= 0xDF; ++b) {
    const std::string kana(1, static_cast<char>(b));
    ASSERT_EQ(host_char(Encoding::kShiftJis, b, 1).view(), kana);
    ASSERT_EQ(host_char(Encoding::kEucJp, b, 1).view(), convert(kana_to_euc, kana));
  }
  iconv_close(to_euc);
  iconv_close(kana_to_euc);
  EXPECT_GT(characters, 7000);
  EXPECT_GT(lacking, 0);
  EXPECT_LT(lacking, characters / 2);
}

TEST(Translation, RepaintReproducesTheScreenOnAHostThatHeldSomethingElse) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
  };
  // Every screen and the edge cases above are painted again too; here what
  // only a repaint meets: a screen caught half drawn, the cursor waiting to
  // wrap after column 80 in a blinking rendition.
  std::vector<Case> cases = {
      {"preface half typed", {}},
      {"the cursor past column 80 in blinking red", {CLS, CUP(24, 1), SGR("5;41"), std::string(80, ' ')}},
  };
  const std::vector<std::string> preface = screen_writes({ScreenId::kPreface}, "").writes;
  cases[0].writes.assign(preface.begin(), preface.begin() + static_cast<std::ptrdiff_t>(preface.size() / 2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_repainted(c.writes);
  }
}

TEST(Translation, QuietAndSteadyDisplays) {
  const std::vector<std::string> menu_twice = screen_writes({ScreenId::kMainMenu}, "x").writes;
  const std::vector<std::string> report = screen_writes({ScreenId::kReport}, "", 2 * kQuestions).writes;
  for (const Encoding e : kEncodings) {
    SCOPED_TRACE(name_of(e));
    ConsoleScreen console;
    HostScreen quiet(e, 2), steady(e, 2);
    Translation no_bell(e, {.bell = false}), no_blink(e, {.blink = false});
    std::string out;
    for (const std::string& w : menu_twice) {
      console.feed(w);
      out.clear();
      no_bell.feed(w, out);
      no_bell.settle(out);
      quiet.feed(out);
    }
    EXPECT_GT(console.bells, 0);
    EXPECT_EQ(quiet.bells, 0);
    EXPECT_EQ(difference(console, quiet), "");

    ConsoleScreen blinking;
    for (const std::string& w : report) {
      blinking.feed(w);
      out.clear();
      no_blink.feed(w, out);
      no_blink.settle(out);
      steady.feed(out);
    }
    bool blinks = false;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) blinks = blinks || blinking.at(r, c).rendition.blink;
    EXPECT_TRUE(blinks) << "the report's bar blinks on the console";
    EXPECT_EQ(difference(blinking, steady, false), "");
  }
  expect_repainted(report, {.blink = false});
}

}  // namespace
}  // namespace kettochi::terminal

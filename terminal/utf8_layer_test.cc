#include "terminal/utf8_layer.h"

#include <gtest/gtest.h>

#include "console/charset.h"
#include "testing/run.h"
#include "testing/sequences.h"

namespace kettochi::terminal {
namespace {

using namespace kettochi::testing;

std::string translate(std::string_view console_bytes) {
  Utf8Layer layer;
  std::string host;
  layer.feed(console_bytes, host);
  return host;
}

// What a person sees on the console and on an xterm fed through the layer
// must be the same, cell for cell, whatever width the xterm gives East Asian
// Ambiguous characters. Writes are fed one by one, as the program sends them.
void expect_same_screen(const std::vector<std::string>& writes, int ambiguous_width) {
  SCOPED_TRACE("ambiguous width " + std::to_string(ambiguous_width));
  ConsoleScreen console;
  HostScreen host(ambiguous_width);
  Utf8Layer layer;
  std::string out;
  for (const std::string& w : writes) {
    console.feed(w);
    out.clear();
    layer.feed(w, out);
    host.feed(out);
  }
  EXPECT_EQ(host.unknown, 0);
  EXPECT_EQ(host.invalid_utf8, 0);
  EXPECT_EQ(host.bells, console.bells);
  for (int r = 1; r <= 25; ++r) {
    // On a host that shows them narrow, the layer fills the right half of a
    // star or a vertical piece with a space and of a horizontal piece with
    // another piece (a space in the last column, where a wide one would wrap).
    std::string want;
    for (int c = 1; c <= 80; ++c) {
      const Cell& cell = console.at(r, c);
      if (cell.continuation()) {
        const std::string& left = console.at(r, c - 1).text;
        const bool narrow_on_host = ambiguous_width == 1 && left.size() == 3 && left[0] == '\xE2';
        if (narrow_on_host) want += left == "─" && c < 80 ? "─" : " ";
      } else {
        want += cell.text;
      }
    }
    ASSERT_EQ(host.grid().row(r), want) << "row " << r;
    for (int c = 1; c <= 80; ++c) {
      const console::Rendition expected = console.at(r, c).rendition, got = host.grid().at(r, c).rendition;
      ASSERT_TRUE(expected == got) << r << "," << c << " fg " << got.fg << " bg " << got.bg;
    }
  }
  EXPECT_EQ(layer.cursor().row, console.cursor().row);
  EXPECT_EQ(layer.cursor().col, console.cursor().col);
}

TEST(Utf8Layer, EveryScreenLooksAsOnTheConsole) {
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
      {"question 19", {ScreenId::kQuestion, 19}, "1"},
      {"question 20", {ScreenId::kQuestion, 20}, ""},
      {"report full score", {ScreenId::kReport}, "", 40},
      {"report half", {ScreenId::kReport}, "", 31},
      {"essay", {ScreenId::kEssay}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.keys);
    rig.session.score_counter = c.counter;
    run_from(rig, c.from, c.keys.size() + 2);
    for (int amb : {1, 2}) expect_same_screen(rig.rec.writes, amb);
  }
}

TEST(Utf8Layer, EdgesOfTheScreenAndSplitWrites) {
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
      {"the last row scrolls", {CUP(25, 1), "bottom", "\r\n", "next"}},
      {"cursor moves clamp", {CUP(30, 99), "x", "\x1b[99A", "y", "\x1b[99D", "z", "\x1b[9B\x1b[C", "w"}},
      {"erase homes", {CUP(5, 5), "x", CLS, "y"}},
      {"erase below and above", {CUP(1, 1), "abc", CUP(2, 1), "def", CUP(1, 2), "\x1b[J", CUP(2, 2), "\x1b[1J"}},
      {"bar colours then clear", {SGR("5;41"), "*", CLS, "x"}},
      {"unknown sequences and bytes", {"\x1b[>1h", "a", "\x1b" "c", "b", "\x1b[?25l", "\x01\x08\x7f", "c",
                                        std::string("\x80\xa0\xfd", 3), "\x85\x40", "\x93\x0d", "\x1b[3J"}},
      {"an escape key echoed before a bell", {"\x1b", BEL, "x"}},
      {"stars over a frame already there", {CUP(1, 1), HLINE + HLINE + HLINE, CUP(1, 3), STAR, CUP(1, 1), STAR}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> writes{CLS};  // the program starts with one
    writes.insert(writes.end(), c.writes.begin(), c.writes.end());
    for (int amb : {1, 2}) expect_same_screen(writes, amb);
  }
}

TEST(Utf8Layer, SendsEachRenditionWhole) {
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
      {SGR("36") + SGR("0;32"), "\x1b[0;36;40m\x1b[0;32;40m"},
  };
  for (const Case& c : cases) EXPECT_EQ(translate(c.in), c.out);
}

TEST(Utf8Layer, PassesControlsAndWritesCharactersAsUtf8) {
  EXPECT_EQ(translate(BEL), BEL);
  EXPECT_EQ(translate("a\r\nb"), "\x1b[1;1Ha\r\nb") << "no CR is added to LF";
  EXPECT_EQ(translate(console::charset::to_sjis(u8"糖ｱ")), "\x1b[1;1H糖ｱ");
  EXPECT_EQ(translate(CLS), "\x1b[0;37;40m\x1b[2J");
  // A star is written on a filled cell and the host's cursor placed again.
  EXPECT_EQ(translate(STAR + "x"), "\x1b[1;2H \x1b[1;1H☆\x1b[1;3Hx");
  EXPECT_EQ(translate(HLINE), "\x1b[1;2H─\x1b[1;1H─");
  EXPECT_EQ(translate("\x1b[>1h\x1b[>1l"), "");
}

}  // namespace
}  // namespace kettochi::terminal

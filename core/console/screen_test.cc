// The console's screen as cells, against expectations written from the
// console's rules: a wide character is its cell and a right half, and
// writing or erasing over one half blanks the other; the cursor wraps after
// column 80 and the screen scrolls at row 25.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kettochi::console {
namespace {

const std::string kSugar = "\x93\x9C";  // 糖, 0x939C
const std::string kBlood = "\x8C\x8C";  // 血, 0x8C8C

std::string at(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

// A row's cells as text: a narrow character itself, "[XXXX" and "]" for the
// halves of a wide one, "." for a blank.
std::string cells(const Screen& s, int row, int from, int to) {
  std::string out;
  for (int c = from; c <= to; ++c) {
    const Screen::Cell& cell = s.at(row, c);
    if (cell.width == 0) {
      out += ']';
    } else if (cell.width == 2) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "[%X", cell.code);
      out += buf;
    } else {
      out += cell.blank() ? '.' : static_cast<char>(cell.code);
    }
  }
  return out;
}

TEST(Screen, WritingOrErasingOverHalfAWideCharacterBlanksTheOtherHalf) {
  struct Case {
    const char* name;
    std::string before;  // written first, from (1, 1) on a blank screen
    std::string where;   // then the cursor's move
    int code;            // put() there, this wide
    int width;           // (0: erase() in mode `code` instead)
    std::string row;     // columns 1 to 6 afterwards
    std::vector<Pos> cuts;
  } cases[] = {
      {"narrow over the left half", kSugar, at(1, 1), 'a', 1, "a.....", {{1, 2}}},
      {"narrow over the right half", kSugar, at(1, 2), 'a', 1, ".a....", {{1, 1}}},
      {"wide one column on", kSugar, at(1, 2), 0x8C8C, 2, ".[8C8C]...", {{1, 1}}},
      {"wide over two halves of two", kSugar + kBlood, at(1, 2), 0x8C8C, 2, ".[8C8C]...", {{1, 1}, {1, 4}}},
      {"wide over a wide, square", kSugar, at(1, 1), 0x8C8C, 2, "[8C8C]....", {}},
      {"erase to the end from a right half", "ab" + kSugar + "cd", at(1, 4), 0, 0, "ab....", {{1, 3}}},
      {"erase from the start to a left half", "ab" + kSugar + "cd", at(1, 3), 1, 0, "....cd", {{1, 4}}},
      {"erase the whole screen", kSugar + kBlood, at(1, 2), 2, 0, "......", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    s.feed(c.before + c.where);
    const Screen::Cuts cuts = c.width ? s.put(c.code, c.width) : s.erase(c.code);
    EXPECT_EQ(cells(s, 1, 1, 6), c.row);
    ASSERT_EQ(cuts.count, static_cast<int>(c.cuts.size()));
    for (std::size_t i = 0; i < c.cuts.size(); ++i) EXPECT_EQ(cuts.cells[i], c.cuts[i]);
  }
}

// Column 80 is written, then the next character starts the next row; a wide
// character that would not fit there wraps first, leaving column 80 as it
// was. On row 25 the wrap scrolls the screen up a row.
TEST(Screen, TheCursorWrapsAfterColumn80AndTheScreenScrollsAtRow25) {
  Screen s;
  s.feed(at(1, 1) + "top" + at(24, 79) + "xy");
  EXPECT_EQ(s.cursor(), (Cursor{24, 81})) << "just past column 80, not yet wrapped";
  s.feed("z");
  EXPECT_EQ(cells(s, 24, 79, 80), "xy");
  EXPECT_EQ(cells(s, 25, 1, 1), "z");
  s.feed(at(25, 80) + kSugar);
  EXPECT_EQ(cells(s, 23, 79, 80), "xy") << "scrolled up a row";
  EXPECT_EQ(cells(s, 24, 1, 1), "z");
  EXPECT_EQ(cells(s, 24, 80, 80), ".") << "the wide character did not start in column 80";
  EXPECT_EQ(cells(s, 25, 1, 3), "[939C].");
  EXPECT_EQ(cells(s, 1, 1, 3), "...") << "the top row went";
  EXPECT_EQ(s.cursor(), (Cursor{25, 3}));
}

// Each cell keeps the rendition in force when it was written; an erase
// leaves the console's white on black.
TEST(Screen, CellsKeepTheirRendition) {
  Screen s;
  s.feed("\x1b[5;33;44ma\x1b[0mb\x1b[7m" + kSugar + "\x1b[1;1H\x1b[31m\x1b[0J");
  EXPECT_EQ(s.at(1, 1).rendition(), (Rendition{7, 0})) << "erased";
  s.feed("\x1b[5;33;44ma\x1b[0mb\x1b[7m" + kSugar);
  EXPECT_EQ(s.at(1, 1).rendition(), (Rendition{3, 4, false, false, true, false}));
  EXPECT_EQ(s.at(1, 2).rendition(), Rendition{});
  EXPECT_EQ(s.at(1, 3).rendition(), (Rendition{7, 0, false, false, false, true}));
  EXPECT_EQ(s.at(1, 4).rendition(), s.at(1, 3).rendition()) << "the right half too";
}

// A copy goes on from where its stream stood: inside a sequence, or between
// a character's lead and trail bytes.
TEST(Screen, ACopyGoesOnWhereTheStreamStood) {
  Screen s;
  s.feed("\x1b[3");
  Screen in_a_sequence(s);
  in_a_sequence.feed("3ma");
  EXPECT_EQ(in_a_sequence.at(1, 1).rendition(), (Rendition{3, 0}));
  EXPECT_EQ(s.rendition(), Rendition{}) << "the original stays as it was";
  s.feed("0m\x93");
  Screen in_a_character(s);
  in_a_character.feed("\x9C");
  EXPECT_EQ(in_a_character.at(1, 1).code, 0x939C);
}

}  // namespace
}  // namespace kettochi::console

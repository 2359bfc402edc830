/*
 * Checks the drawing calls in two ways. Where the order of bytes matters, the recorded stream is
 * compared with one built from SGR, CUP and the other sequence helpers. Where the picture matters,
 * the stream is fed to a ConsoleScreen and its cells, cursor and rendition are read back. The
 * typewriter tests also look at where the pauses fall and what an interrupted one leaves written.
 */
#include "console/draw.h"

#include <gtest/gtest.h>

#include "console/charset.h"
#include "testing/recording.h"
#include "testing/screen_model.h"
#include "testing/sequences.h"

namespace kettochi::console {
namespace {

using namespace kettochi::testing;

TEST(Typewriter, WritesPairsWithAPauseAfterEachAndLeavesAnOddLastByte) {
  struct Case {
    const char* name;
    std::string text;
    std::string written;
    std::size_t pauses;
  };
  // Seven double-byte characters and a space make 15 bytes: seven pairs, with the space left over.
  const std::string dbcs = charset::to_sjis(u8"糖尿病について ");
  // Pairs go by bytes, not characters. In the last case the first pair is the space and the lead
  // byte, the second the trail byte and x.
  const Case cases[] = {
      {"odd ends in an unwritten space", dbcs, dbcs.substr(0, 14), 7},
      {"even writes all", "abcd", "abcd", 2},
      {"one byte writes nothing", "a", "", 0},
      {"empty", "", "", 0},
      {"a leading space pairs with a lead byte", " " + charset::to_sjis(u8"糖") + "x",
       " " + charset::to_sjis(u8"糖") + "x", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    typewriter_line(rig.con, {4, 37}, {1, 5}, c.text);
    const std::string head = SGR("4;37") + CUP(1, 5);
    EXPECT_EQ(rig.rec.stream, head + c.written);
    ASSERT_EQ(rig.rec.pauses.size(), c.pauses);
    // Each pause comes after the second byte of its pair, one byte per write.
    for (std::size_t i = 0; i < c.pauses; ++i) EXPECT_EQ(rig.rec.pauses[i], head.size() + 2 * (i + 1));
    // Two writes for the attributes and the position, then one for each byte: "abcd" makes 6.
    EXPECT_EQ(rig.rec.writes.size(), 2 + c.written.size());
  }
}

TEST(Typewriter, LeavesTheCellAfterAnUnwrittenSpaceAsItWas) {
  Rig rig;
  // Sixteen marks, of which the fourteen written bytes cover all but the last two.
  display_at(rig.con, 0, {1, 1}, "################");
  typewriter_line(rig.con, 37, {1, 1}, charset::to_sjis(u8"糖尿病について "));
  ConsoleScreen screen;
  screen.feed(rig.rec.stream);
  EXPECT_EQ(screen.text(1, 1, 16), "糖尿病について##");
}

TEST(Typewriter, StopsAtOnceWhenThePauseIsInterrupted) {
  Rig rig;
  // The first two pauses pass and the third is interrupted. Its pair is already out by then, so
  // six of the eight bytes appear.
  rig.rec.pause_limit = 2;
  typewriter_line(rig.con, 37, {3, 5}, "abcdefgh");
  EXPECT_EQ(rig.rec.stream, SGR("37") + CUP(3, 5) + "abcdef");
}

TEST(DisplayAt, WritesTextsAndPiecesWhole) {
  Rig rig;
  // The texts are spelled as string_view because a bare literal would need two user-defined
  // conversions to become a Piece.
  const Piece pieces[] = {std::string_view("label "), 55, std::string_view(" unit")};
  display_at(rig.con, 32, {2, 40}, pieces);
  // No pieces still sends the attributes and the position. The span type is named because a bare
  // {} would fit both overloads.
  display_at(rig.con, 37, {3, 1}, std::span<const Piece>{});
  display_at(rig.con, 33, {4, 1}, "end ");
  EXPECT_EQ(rig.rec.stream, SGR("32") + CUP(2, 40) + "label 55 unit" + SGR("37") + CUP(3, 1) + SGR("33") +
                                CUP(4, 1) + "end ");
  EXPECT_TRUE(rig.rec.pauses.empty());
}

TEST(DisplayLines, SetsAttributesOnceAndMovesForEachText) {
  Rig rig;
  const std::string_view texts[] = {"a", "b", "c", "d"};
  display_lines(rig.con, 37, {4, 40}, texts);
  EXPECT_EQ(rig.rec.stream, SGR("37") + CUP(4, 40) + "a" + CUP(5, 40) + "b" + CUP(6, 40) + "c" + CUP(7, 40) + "d");
  Rig empty;
  display_lines(empty.con, 37, {4, 40}, {});
  // The move belongs to each text, so with no texts only the attributes go out.
  EXPECT_EQ(empty.rec.stream, SGR("37"));
}

TEST(BoxFrame, SmallestFrameInOrder) {
  Rig rig;
  ASSERT_TRUE(box_frame(rig.con, 36, {1, 1}, 3, 3));
  // With one piece to a side, the first CUD1 and CUB2 lead from the top right star to the right
  // edge. The second pair follows the right piece and is overruled by the CUP to the left edge.
  EXPECT_EQ(rig.rec.stream, SGR("36") + CUP(1, 1) + STAR + HLINE + STAR + CUD1 + CUB2 + VLINE + CUD1 + CUB2 +
                                CUP(2, 1) + VLINE + CUD1 + CUB2 + STAR + HLINE + STAR);
}

TEST(BoxFrame, RefusesTooSmallSizesWithoutWriting) {
  for (auto [h, w] : {std::pair{2, 5}, {5, 2}, {0, 0}, {-1, 9}}) {
    Rig rig;
    EXPECT_FALSE(box_frame(rig.con, 36, {1, 1}, h, w));
    EXPECT_EQ(rig.rec.stream, "");
  }
}

TEST(BoxFrame, OutlinesOnTheScreenAndLeavesTheInsideAlone) {
  struct Case {
    const char* name;
    Attrs attrs;
    Pos top_left;
    int height, width;
  };
  const Case cases[] = {{"main menu", 36, {1, 1}, 23, 39},
                        {"closing", 0, {5, 5}, 12, 28},
                        {"chart", 33, {1, 38}, 17, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // The dots make any stray write inside or beside the frame visible.
    for (int r = 1; r <= 24; ++r) display_at(rig.con, 0, {r, 1}, std::string(80, '.'));
    box_frame(rig.con, c.attrs, c.top_left, c.height, c.width);
    ConsoleScreen s;
    s.feed(rig.rec.stream);
    const int top = c.top_left.row, left = c.top_left.col;
    // A cell is two columns, and right is the first column of the last cell: the main menu gives 1
    // + 78 - 2 = 77, and its cursor ends in column 79.
    const int bottom = top + c.height - 1, right = left + 2 * c.width - 2;
    for (int r = top; r <= bottom; ++r) {
      for (int col = left; col <= right; col += 2) {
        const bool corner = (r == top || r == bottom) && (col == left || col == right);
        const bool edge = r == top || r == bottom;
        const bool side = col == left || col == right;
        const std::string want = corner ? "☆" : edge ? "─" : side ? "│" : "..";
        ASSERT_EQ(s.text(r, col, col + 1), want) << r << "," << col;
      }
    }
    EXPECT_EQ(s.text(top, right + 2, right + 2), right + 2 <= 80 ? "." : "");
    EXPECT_EQ(s.cursor().row, bottom);
    EXPECT_EQ(s.cursor().col, right + 2);
  }
}

TEST(BoxFrame, LeavesItsAttributesInForce) {
  Rig rig;
  box_frame(rig.con, 0, {5, 5}, 12, 28);
  rig.con.write_text("x");
  ConsoleScreen s;
  s.feed(rig.rec.stream);
  // Twelve rows from row 5 end on row 16, and 28 cells from column 5 end in column 60, so the x
  // falls in column 61.
  EXPECT_EQ(s.at(16, 61).text, "x");
  EXPECT_EQ(s.at(16, 61).rendition, Rendition{});
}

}  // namespace
}  // namespace kettochi::console

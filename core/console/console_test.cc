/*
 * Runs a Console against a Rig and compares what the recorder kept (writes, joined stream,
 * refusals, pauses) with literal expectations. The table tests build a new Rig for each case,
 * because a console carries its stopped state and its offer from one call to the next. The last
 * two tests cover the stopped state and the ways into it: keys run out, a pause interrupted, the
 * output gone.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/recording.h"
#include "testing/sequences.h"

namespace kettochi::console {
namespace {

using testing::Rig;

TEST(Console, EachOperationSendsItsBytesInOneWrite) {
  struct Case {
    const char* name;
    std::function<void(Console&)> op;
    // Built from a C string literal, which ends at its first NUL; an expected NUL byte would need
    // a string made with an explicit length.
    std::string bytes;
  };
  // The std::int64_t values pick an overload: a plain int converts equally well to std::int64_t
  // and to double, so the call would be ambiguous. In the rounding cases 0.35 is stored as
  // 0.34999... and gives 0.3, 99.95 is stored as 99.95000000000000284... and carries to 100.0, and
  // 0.25 is exact, so it goes to the even digit 2.
  const Case cases[] = {
      {"clear", [](Console& c) { c.clear_screen(); }, "\x1b[2J"},
      {"sgr 0 keeps its digit", [](Console& c) { c.set_attributes(0); }, "\x1b[0m"},
      {"sgr 33", [](Console& c) { c.set_attributes(33); }, "\x1b[33m"},
      {"sgr list in order", [](Console& c) { c.set_attributes({5, 33}); }, "\x1b[5;33m"},
      {"sgr 4;37", [](Console& c) { c.set_attributes({4, 37}); }, "\x1b[4;37m"},
      {"cup 1,1 is long", [](Console& c) { c.move_cursor({1, 1}); }, "\x1b[1;1H"},
      {"cup 20,30", [](Console& c) { c.move_cursor({20, 30}); }, "\x1b[20;30H"},
      {"cup 0,0 is short", [](Console& c) { c.move_cursor({0, 0}); }, "\x1b[H"},
      {"cud 1 leaves out the 1", [](Console& c) { c.cursor_down(1); }, "\x1b[B"},
      {"cud 3", [](Console& c) { c.cursor_down(3); }, "\x1b[3B"},
      {"cub 1 leaves out the 1", [](Console& c) { c.cursor_left(1); }, "\x1b[D"},
      {"cub 2", [](Console& c) { c.cursor_left(2); }, "\x1b[2D"},
      {"put 0x86A4 high byte first", [](Console& c) { c.put_char(0x86A4); }, "\x86\xA4"},
      {"put 7", [](Console& c) { c.put_char(7); }, "\x07"},
      {"bell", [](Console& c) { c.bell(); }, "\x07"},
      {"text keeps trailing space", [](Console& c) { c.write_text("ab "); }, "ab "},
      {"integer", [](Console& c) { c.write_number(std::int64_t{55}); }, "55"},
      {"negative integer", [](Console& c) { c.write_number(std::int64_t{-7}); }, "-7"},
      {"floating 75", [](Console& c) { c.write_number(75.0); }, "75.0"},
      {"floating 0", [](Console& c) { c.write_number(0.0); }, "0.0"},
      {"floating 100", [](Console& c) { c.write_number(100.0); }, "100.0"},
      // Rounded from the exact binary value, halves to even.
      {"floating 0.25, a half: to even", [](Console& c) { c.write_number(0.25); }, "0.2"},
      {"floating 0.35, just below a half", [](Console& c) { c.write_number(0.35); }, "0.3"},
      {"floating 99.95, just above a half", [](Console& c) { c.write_number(99.95); }, "100.0"},
      {"floating -0.04 keeps its sign", [](Console& c) { c.write_number(-0.04); }, "-0.0"},
      {"new line", [](Console& c) { c.new_line(); }, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.op(rig.con);
    // Counts the writes, since the joined stream would look the same if a sequence went out in
    // pieces. It also guards the index below.
    ASSERT_EQ(rig.rec.writes.size(), 1u);
    EXPECT_EQ(rig.rec.writes[0], c.bytes);
  }
}

TEST(Console, ReadsKeysOldestFirstAndEchoesOnlyWhenAsked) {
  Rig rig("\rx");
  EXPECT_EQ(rig.con.read_key(), 13);
  EXPECT_EQ(rig.rec.stream, "");
  rig.con.set_attributes(33);
  EXPECT_EQ(rig.con.read_key_with_echo(), 'x');
  EXPECT_EQ(rig.rec.stream, "\x1b[33mx");
}

// A key outside what the screen offered for the read that takes it is
// handed on as refused, with the words readers are told; an offer holds for
// one read, and a read with none refuses nothing.
TEST(Console, HandsOnAKeyThatTheReadWasNotOfferedAsRefused) {
  // The console holds a span over the offered table, so this array must outlive the reads that use
  // it.
  const Offer offer[] = {{'1', u8"one"}, {kReturn, u8"on"}};
  struct Case {
    const char* name;
    std::string keys;
    std::function<void(Console&)> reads;
    std::vector<std::size_t> refused;  // the reads that refused their key
  };
  // Reads count from 0: with "x2", read 0 takes x and read 1 takes 2, neither of them offered,
  // hence {0, 1}. With "1x" the first read uses up the offer, so x is not refused. With no keys
  // left the read has no key to refuse.
  const Case cases[] = {
      {"offered keys", "1\r", [&](Console& c) { c.offer_keys(offer); c.read_key(); c.offer_keys(offer); c.read_key_with_echo(); }, {}},
      {"a key not offered, with echo or without", "x2",
       [&](Console& c) { c.offer_keys(offer); c.read_key(); c.offer_keys(offer); c.read_key_with_echo(); }, {0, 1}},
      {"no offer", "x", [](Console& c) { c.read_key(); }, {}},
      {"an offer holds for one read", "1x", [&](Console& c) { c.offer_keys(offer); c.read_key(); c.read_key(); }, {}},
      {"the keys run out", "", [&](Console& c) { c.offer_keys(offer); c.read_key(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.keys);
    c.reads(rig.con);
    std::vector<std::size_t> refused;
    for (const auto& r : rig.rec.refusals) {
      refused.push_back(r.read);
      ASSERT_EQ(r.said.size(), 1u);
      EXPECT_EQ(r.said[0].first, Passage::Kind::kRefusal);
      EXPECT_EQ(r.said[0].second, kRefusal.text);
    }
    EXPECT_EQ(refused, c.refused);
  }
}

TEST(Console, StopsForGoodWhenTheKeysRunOut) {
  Rig rig("a");
  EXPECT_EQ(rig.con.read_key(), 'a');
  EXPECT_EQ(rig.con.read_key(), -1);
  EXPECT_TRUE(rig.con.stopped());
  // Neither read above echoes, so the empty stream checked at the end shows that this write was
  // dropped.
  rig.con.write_text("nothing more");
  rig.con.pause();
  EXPECT_EQ(rig.con.read_key_with_echo(), -1);
  EXPECT_EQ(rig.rec.stream, "");
  EXPECT_TRUE(rig.rec.pauses.empty());
}

TEST(Console, StopsWhenThePauseIsInterruptedOrTheOutputIsGone) {
  Rig paused;
  paused.rec.pause_limit = 0;
  paused.con.pause();
  EXPECT_TRUE(paused.con.stopped());

  // A new Rig, since the first console stays stopped.
  Rig gone;
  gone.rec.output_gone = true;
  gone.con.write_text("x");
  EXPECT_TRUE(gone.con.stopped());
  EXPECT_EQ(gone.con.read_key(), -1);
}

}  // namespace
}  // namespace kettochi::console

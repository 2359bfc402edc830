#include <gtest/gtest.h>

#include <algorithm>

#include "console/charset.h"
#include "course/closing.h"
#include "course/main_menu.h"
#include "course/preface.h"
#include "terminal/translation.h"
#include "testing/run.h"
#include "testing/sequences.h"

namespace kettochi::course {
namespace {

using namespace kettochi::testing;
using console::Rendition;

constexpr Rendition kYellow{3, 0};

// The typewriter's pairs of a table of typed lines: a pause after each, a
// last unpaired byte left out.
std::size_t pairs_of(std::span<const console::Line> lines) {
  std::size_t pairs = 0;
  for (const console::Line& line : lines) pairs += console::charset::to_sjis(line.text).size() / 2;
  return pairs;
}

TEST(MainMenu, DrawsTheFramedMenuAfterTheSetUpSequence) {
  Rig rig("1");
  main_menu(rig.session);
  const std::string& s = rig.rec.stream;
  const std::string head = CLS + ESC + std::string(console::kSetUpText) + CLS + SGR("0") + CLS + SGR("36") + CUP(1, 1);
  EXPECT_EQ(s.substr(0, head.size()), head);
  // What it draws where: testing/golden/menu.txt.
  ConsoleScreen screen = screen_of(s);
  EXPECT_EQ(screen.clears, 3);
  EXPECT_EQ(screen.rendition(), kYellow);
  EXPECT_EQ(rig.rec.reads.front(), s.size()) << "the key is read once the prompt is written";
}

TEST(MainMenu, ItemKeysLeadOnWithoutEchoAndOthersRingAndRedraw) {
  struct Case {
    const char* keys;
    ScreenId next;
    int bells;
  };
  const Case cases[] = {
      {"1", ScreenId::kPreface, 0},  {"2", ScreenId::kQuizMenu, 0}, {"3", ScreenId::kEssay, 0},
      {"4", ScreenId::kClosing, 0},  {"0", ScreenId::kMainMenu, 1}, {"5", ScreenId::kMainMenu, 1},
      {"a", ScreenId::kMainMenu, 1}, {"\r", ScreenId::kMainMenu, 1}, {" ", ScreenId::kMainMenu, 1},
      {"\x1b", ScreenId::kMainMenu, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig rig(c.keys);
    EXPECT_EQ(main_menu(rig.session).id, c.next);
    const std::size_t drawn = rig.rec.reads.front();
    EXPECT_EQ(rig.rec.stream.substr(drawn), c.bells ? BEL : "") << "no echo; the bell comes before any redraw";
  }
}

TEST(MainMenu, ATypedAheadKeyIsTakenAndADoubleByteKeyGivesTwoRedraws) {
  // The literal is split because a hex escape takes in every hex digit that follows, so \x9C2
  // would be one number. The two high bytes arrive as two separate keys and each is refused, which
  // leaves the menu waiting for the 2.
  Rig rig("\x93\x9C" "2");
  const auto seen = run_from(rig, {ScreenId::kMainMenu}, 4);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2], Next{ScreenId::kMainMenu});
  EXPECT_EQ(seen[3], Next{ScreenId::kQuizMenu});
}

TEST(MainMenu, LooksTheSameEveryTimeItIsEntered) {
  Rig first("4");
  main_menu(first.session);
  for (const char* way_back : {"1\r", "2z", "3z"}) {
    SCOPED_TRACE(way_back);
    Rig rig(std::string(way_back) + "4");
    run_from(rig, {ScreenId::kMainMenu});
    const std::string& s = rig.rec.stream;
    // The menu opens with the set-up sequence, so the last occurrence marks its latest drawing.
    // Comparing as many bytes as the first drawing has shows any trace of the screen visited
    // between.
    const std::size_t second_menu = s.rfind(CLS + ESC + std::string(console::kSetUpText));
    ASSERT_NE(second_menu, std::string::npos);
    EXPECT_EQ(s.substr(second_menu, first.rec.stream.size()), first.rec.stream);
  }
}

TEST(Preface, TypesTheEssayInTheFrameAndEchoesTheKey) {
  Rig rig("\r");
  EXPECT_EQ(preface(rig.session).id, ScreenId::kMainMenu);
  ConsoleScreen screen = screen_of(rig.rec.stream);
  EXPECT_EQ(rig.rec.pauses.size(), pairs_of(kPrefaceTyped));
  EXPECT_EQ(screen.bells, 1);
  // The bell comes after the frame, before the first typed byte. What it
  // types where: testing/golden/preface.txt.
  const std::size_t bell = rig.rec.stream.find(BEL);
  EXPECT_EQ(bell, rig.rec.stream.find(SGR("4;37")) - 1);
  // Return is echoed at (22, 46) in yellow: the console's CR.
  EXPECT_EQ(rig.rec.stream.back(), '\r');
  Rig letter("x");
  preface(letter.session);
  ConsoleScreen echoed = screen_of(letter.rec.stream);
  EXPECT_EQ(echoed.at(22, 46).text, "x");
  EXPECT_EQ(echoed.at(22, 46).rendition, kYellow);
}

TEST(Preface, AnyKeyButReturnDrawsItAllAgainWithOneBell) {
  for (const char* key : {" ", "1", "q", "\n"}) {
    SCOPED_TRACE(static_cast<int>(key[0]));
    Rig rig(std::string(key) + "\r");
    const auto seen = run_from(rig, {ScreenId::kPreface}, 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], Next{ScreenId::kPreface});
    EXPECT_EQ(seen[2], Next{ScreenId::kMainMenu});
    EXPECT_EQ(rig.rec.pauses.size(), 2 * pairs_of(kPrefaceTyped));
    EXPECT_EQ(screen_of(rig.rec.stream).bells, 2);
  }
}

TEST(Preface, BackAndForthHundredsOfTimesChangesNothing) {
  std::string keys;
  for (int i = 0; i < 300; ++i) keys += "1\r";
  Rig rig(keys + "4");
  const auto seen = run_from(rig, {ScreenId::kMainMenu});
  // The starting screen is one entry and the keys add 2 * 300 + 1 = 601.
  EXPECT_EQ(seen.size(), 602u);
  EXPECT_EQ(seen.back(), Next{ScreenId::kClosing});
  // Every round trip sends the same bytes.
  const std::string& s = rig.rec.stream;
  const std::string menu = CLS + ESC + std::string(console::kSetUpText);
  std::vector<std::size_t> starts;
  for (std::size_t at = s.find(menu); at != std::string::npos; at = s.find(menu, at + 1)) starts.push_back(at);
  // One menu before the first trip and one after each of the 300. The last full trip runs from
  // start 299 to start 300, since the menu at 300 leads to the closing screen.
  ASSERT_EQ(starts.size(), 301u);
  EXPECT_EQ(s.substr(starts[0], starts[1] - starts[0]), s.substr(starts[299], starts[300] - starts[299]));
}

TEST(Closing, TypesTheNoteSmilesAndEndsInNormalRendition) {
  Rig rig;
  EXPECT_EQ(closing(rig.session).id, ScreenId::kEnd);
  const std::string& s = rig.rec.stream;
  EXPECT_EQ(s.substr(0, 5), CLS + BEL) << "one bell after the clear, before the frame";
  EXPECT_NE(s.find(STAR + ESC + std::string(console::kRestoreText) + SGR("36") + CUP(7, 10)), std::string::npos)
      << "the restore sequence follows the frame";
  EXPECT_EQ(s.substr(s.size() - 4), SGR("0"));
  EXPECT_EQ(rig.rec.pauses.size(), pairs_of(kClosingTyped));
  EXPECT_TRUE(rig.rec.reads.empty());
  // What it shows where, the face blinking in yellow, lines 1 to 3 with 46
  // of their 47 bytes: testing/golden/closing.txt.
  ConsoleScreen screen = screen_of(s);
  EXPECT_EQ(screen.rendition(), Rendition{});
}

TEST(Closing, AnInterruptWhileTypingEndsAtOnce) {
  Rig rig;
  // The first line takes 23 pauses and the second ends at 46, so a limit of 30 stops the typing
  // inside the second line, well before the face.
  rig.rec.pause_limit = 30;
  closing(rig.session);
  EXPECT_TRUE(rig.con.stopped());
  EXPECT_EQ(rig.rec.stream.find(std::string(kFace)), std::string::npos);
  EXPECT_EQ(rig.rec.stream.find(SGR("5;33")), std::string::npos) << "nothing after the interrupt";
}

TEST(Program, RunsFromTheMenuToTheClosingScreen) {
  Rig rig("1\r4");
  run(rig.session);
  EXPECT_FALSE(rig.con.stopped());
  EXPECT_EQ(rig.rec.keys_used, 3u);
  EXPECT_EQ(rig.rec.stream.substr(rig.rec.stream.size() - 4), SGR("0"));
}

// Each screen offers, before its read, exactly the keys that lead somewhere
// other than its answer to an unexpected key; offering writes nothing; and
// the console hands on as refused exactly the keys that lead nowhere new.
TEST(Program, EveryScreenOffersTheKeysItTakesAndNoOthers) {
  struct Case {
    const char* name;
    Next screen;
    Next rejected;  // where any other key leads
  };
  const Case cases[] = {
      {"main menu", {ScreenId::kMainMenu}, {ScreenId::kMainMenu}},
      {"preface", {ScreenId::kPreface}, {ScreenId::kPreface}},
      {"quiz menu", {ScreenId::kQuizMenu}, {ScreenId::kQuizMenu}},
      {"question 1", {ScreenId::kQuestion, 1}, {ScreenId::kQuestion, 1}},
      {"question 7", {ScreenId::kQuestion, 7}, {ScreenId::kNextQuestion, 7}},
      {"question 20", {ScreenId::kQuestion, 20}, {ScreenId::kNextQuestion, 20}},
      {"wait before question 7", {ScreenId::kNextQuestion, 7}, {ScreenId::kNextQuestion, 7}},
      {"risk-factor prompt", {ScreenId::kRiskPrompt}, {ScreenId::kRiskPrompt}},
      {"essay", {ScreenId::kEssay}, {ScreenId::kEssay}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string taken;
    std::string offered;
    for (int key = 0; key < 256; ++key) {
      if (key == 3) continue;  // Ctrl-C never reaches a screen
      Rig rig(std::string(1, static_cast<char>(key)));
      const Next next = enter(c.screen, rig.session);
      if (!(next == c.rejected)) taken += static_cast<char>(key);
      ASSERT_EQ(rig.rec.offers.size(), 1u) << "one offer, before the one read";
      EXPECT_EQ(rig.rec.refusals.size(), next == c.rejected ? 1u : 0u) << "key " << key;
      if (key == 0) {
        offered = rig.rec.offers[0];
      } else {
        ASSERT_EQ(rig.rec.offers[0], offered) << "the same keys every time";
      }
    }
    std::string sorted = offered;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, taken);
  }
}

// Byte 0 (Ctrl-@, Ctrl-Space) typed at a screen is a key like any other the
// screen does not take: a screen that echoes its key echoes it, byte 0 on
// the console, which shows nothing and leaves the cursor where it was, and
// a terminal gets nothing for it but the screen's answer to a wrong key.
TEST(Program, ANulKeyIsEchoedAsNothingAndTakenAsAWrongKey) {
  struct Case {
    const char* name;
    Next screen;
    Next rejected;
    bool echoes;
    bool rings;
  };
  const Case cases[] = {
      {"main menu", {ScreenId::kMainMenu}, {ScreenId::kMainMenu}, false, true},
      {"preface", {ScreenId::kPreface}, {ScreenId::kPreface}, true, false},
      {"quiz menu", {ScreenId::kQuizMenu}, {ScreenId::kQuizMenu}, true, true},
      {"question 1", {ScreenId::kQuestion, 1}, {ScreenId::kQuestion, 1}, true, true},
      {"question 7", {ScreenId::kQuestion, 7}, {ScreenId::kNextQuestion, 7}, true, true},
      {"wait before question 7", {ScreenId::kNextQuestion, 7}, {ScreenId::kNextQuestion, 7}, true, true},
      {"risk-factor prompt", {ScreenId::kRiskPrompt}, {ScreenId::kRiskPrompt}, false, true},
      {"essay", {ScreenId::kEssay}, {ScreenId::kEssay}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(std::string(1, '\0'));
    EXPECT_EQ(enter(c.screen, rig.session), c.rejected);
    const std::string& s = rig.rec.stream;
    ASSERT_EQ(rig.rec.reads.size(), 1u);
    const std::size_t read = rig.rec.reads[0];
    EXPECT_EQ(s.substr(read), std::string(c.echoes ? 1 : 0, '\0') + (c.rings ? BEL : ""));
    // The screen as it was before the key, cursor and all.
    const ConsoleScreen before = screen_of(s.substr(0, read));
    const ConsoleScreen after = screen_of(s);
    EXPECT_EQ(after.dump(), before.dump());
    EXPECT_EQ(after.cursor(), before.cursor());
    EXPECT_EQ(after.rendition(), before.rendition());
    for (const terminal::Encoding e : {terminal::Encoding::kUtf8, terminal::Encoding::kShiftJis, terminal::Encoding::kEucJp}) {
      terminal::Translation layer(e);
      std::string drawn, answered;
      layer.feed(s.substr(0, read), drawn);
      layer.feed(s.substr(read), answered);
      EXPECT_EQ(answered, c.rings ? BEL : "") << "the host gets nothing for the echo";
    }
  }
}

TEST(Program, EndsWhenTheKeysRunOut) {
  Rig rig("1");
  run(rig.session);
  EXPECT_TRUE(rig.con.stopped());
  // The menu's read takes the 1; the second read is the preface's, which finds no key left and
  // stops the console.
  EXPECT_EQ(rig.rec.reads.size(), 2u);
}

}  // namespace
}  // namespace kettochi::course

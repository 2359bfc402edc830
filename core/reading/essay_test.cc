/*
 * Checks the essay screen's bytes and layout, its handling of keys, and that three different
 * screens lead to the same essay. Single calls look at one drawing; run_from walks a few screens
 * and the drawings are cut out of the recorded stream.
 */
#include "reading/essay.h"

#include <gtest/gtest.h>

#include "console/charset.h"
#include "reading/prose.h"
#include "testing/run.h"
#include "testing/sequences.h"

namespace kettochi::reading {
namespace {

using namespace kettochi::testing;

std::string utf8(std::u8string_view s) { return {s.begin(), s.end()}; }

TEST(Essay, WrittenWholeFromTheHomePositionWithItsPrompt) {
  Rig rig("z");
  EXPECT_EQ(essay(rig.session), Next{ScreenId::kMainMenu});
  const std::string& s = rig.rec.stream;
  EXPECT_EQ(s.substr(0, 9), CLS + SGR("37"));
  EXPECT_EQ(s.substr(9, essay_text().size()), essay_text()) << "one piece, no cursor move before it";
  // The heading fills rows 1 to 4, so sixteen lines run from row 5 to row 20; the last is 75
  // columns wide and leaves the cursor at 76.
  EXPECT_EQ(screen_of(s.substr(0, 9 + essay_text().size())).cursor(), (console::Cursor{20, 76}));
  ConsoleScreen screen = screen_of(s);
  EXPECT_EQ(screen.text(2, 17, 30), "危険因子の知識");
  EXPECT_EQ(screen.text(3, 17, 30), std::string(14, '-'));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(screen.text(5 + i, 1, i < 15 ? 78 : 75), utf8(prose::kEssay[i]));
  EXPECT_EQ(screen.row(21), std::string(80, ' '));
  EXPECT_EQ(screen.text(23, 10, 34), "ＭＥＮＵ戻りは z を入力  ");
  EXPECT_EQ(screen.at(23, 35).text, "z");
  EXPECT_EQ(screen.at(23, 35).rendition, console::Rendition{});
  EXPECT_EQ(screen.bells, 0);
}

TEST(Essay, AnyOtherKeyRewritesItWithoutABell) {
  for (const char* key : {"Z", "\r", "1", "t"}) {
    SCOPED_TRACE(key);
    Rig rig(std::string(key) + "z");
    const auto seen = run_from(rig, {ScreenId::kEssay}, 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], Next{ScreenId::kEssay});
    EXPECT_EQ(seen[2], Next{ScreenId::kMainMenu});
    ConsoleScreen screen = screen_of(rig.rec.stream);
    EXPECT_EQ(screen.bells, 0);
    EXPECT_EQ(screen.clears, 2 + 3);  // two essays, then the menu
  }
}

TEST(Essay, ReachedAlikeFromTheMenuTheQuizMenuAndThePrompt) {
  std::string drawn[3];
  const Next from[] = {{ScreenId::kMainMenu}, {ScreenId::kQuizMenu}, {ScreenId::kRiskPrompt}};
  // The first key of each pair opens the essay from its starting screen, and z leaves it.
  const char* keys[] = {"3z", "bz", "tz"};
  for (int i = 0; i < 3; ++i) {
    Rig rig(keys[i]);
    const auto seen = run_from(rig, from[i], 3);
    ASSERT_EQ(seen.size(), 3u);
    ASSERT_EQ(seen[1], Next{ScreenId::kEssay});
    ASSERT_EQ(seen[2], Next{ScreenId::kMainMenu});
    const std::string& s = rig.rec.stream;
    const std::size_t start = s.find(CLS + SGR("37"));
    drawn[i] = s.substr(start, s.rfind(CLS) - start);
  }
  EXPECT_EQ(drawn[0], drawn[1]);
  // The walk from the risk prompt is compared only up to where the essay's own prompt is placed,
  // so this covers the heading and the essay but not the prompt or the echo.
  EXPECT_EQ(drawn[0].substr(0, drawn[0].find(SGR("0") + CUP(23, 10))),
            drawn[2].substr(0, drawn[2].find(SGR("0") + CUP(23, 10))));
}

}  // namespace
}  // namespace kettochi::reading

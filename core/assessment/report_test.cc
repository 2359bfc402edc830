/*
 * Checks the score report, its verdicts and its prompt by replaying the bytes they send onto a
 * model of the screen and comparing cells by row and column. A Rig holds the session, the scripted
 * keys and a record of writes, reads and pauses. The replayed screen shows only what is left at
 * the end, so text that was drawn over, or a prompt written twice, is checked in the record
 * instead. A score s is set up as a counter of kQuestions + s.
 */
#include "assessment/report.h"

#include <gtest/gtest.h>

#include <cstring>

#include "assessment/prose.h"
#include "console/charset.h"
#include "console/draw.h"
#include "testing/run.h"
#include "testing/sequences.h"

namespace kettochi::assessment {
namespace {

using namespace kettochi::testing;
using console::Rendition;

std::string utf8(std::u8string_view s) { return {s.begin(), s.end()}; }

// Runs the report with the given counter and returns the screen it leaves. The rig stays with the
// caller, which can go on to look at the raw stream and the recorded reads.
ConsoleScreen report_for(int counter, Rig& rig) {
  rig.session.score_counter = counter;
  EXPECT_EQ(score_report(rig.session), Next{ScreenId::kRiskPrompt});
  EXPECT_EQ(rig.session.score_counter, counter) << "the report changes nothing";
  return screen_of(rig.rec.stream);
}

// The counter is one a question and one more for each known: the score is
// what it counts beyond the questions.
TEST(ScoreReport, ScorePercentageAndBarForEachCounter) {
  struct Case {
    int score;
    const char* percentage;
    int cells;
  };
  // The bar is cut down to whole cells: score 1 gives 0.99 and so none, 11 gives 10.89 and so 10,
  // and the full 20 gives 19.8 and so 19.
  const Case cases[] = {{0, "0.0", 0},    {1, "5.0", 0},     {2, "10.0", 1},
                        {10, "50.0", 9},  {11, "55.0", 10},  {kQuestions, "100.0", kQuestions - 1}};
  const std::string scale = "|---------|---------|-";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    Rig rig;
    ConsoleScreen s = report_for(kQuestions + c.score, rig);
    EXPECT_EQ(s.text(3, 10, 28), "糖尿病の理解点数＝ ");
    const std::string score = std::to_string(c.score);
    // The label fills columns 10 to 28, so a score of 11 takes 29 and 30 and the blank is looked
    // for at 31.
    const int score_cols = static_cast<int>(score.size());
    EXPECT_EQ(s.text(3, 29, 28 + score_cols), score);
    EXPECT_EQ(s.at(3, 29 + score_cols).text, " ") << "no filling after the score";
    const std::string line = "糖尿病の理解推定 " + std::string(c.percentage) + " % ";
    // The label takes 17 columns (eight double-width characters and a space) and the unit 3, so
    // with "55.0" the line ends at 39 + 17 + 4 + 3 = 63.
    EXPECT_EQ(s.text(2, 40, 39 + 17 + static_cast<int>(std::strlen(c.percentage)) + 3), line);
    // Cell k is at column 40 + k, since column 40 keeps the scale's zero mark; past the bar the
    // scale must show through unchanged.
    for (int k = 1; k <= 21; ++k) {
      const Cell& cell = s.at(4, 40 + k);
      if (k <= c.cells) {
        EXPECT_EQ(cell.text, "*") << k;
        // The rightmost cell is red, and the colours alternate from there.
        const bool red = (c.cells - k) % 2 == 0;
        // With 10 cells, k = 10 is red (1), k = 9 blue (4) and k = 8 red again.
        EXPECT_EQ(cell.rendition, (Rendition{7, red ? 1 : 4, false, false, true})) << k;
      } else {
        EXPECT_EQ(cell.text, scale.substr(k, 1)) << k;
      }
    }
    EXPECT_EQ(s.at(4, 40).text, "|");
    // The longest bar, 19 cells, ends at column 59, so the 100% mark at column 60 is left standing
    // at every score.
    EXPECT_EQ(s.text(4, 60, 61), "|-");
  }
}

TEST(ScoreReport, DrawsEverythingAtOnceOnACleanScreen) {
  Rig rig;
  ConsoleScreen s = report_for(35, rig);
  EXPECT_EQ(rig.rec.stream.substr(0, 5), CLS + BEL);
  // The report neither pauses nor takes a key; the reading is left to the prompt that follows it.
  EXPECT_TRUE(rig.rec.pauses.empty());
  EXPECT_TRUE(rig.rec.reads.empty());
  EXPECT_EQ(s.text(1, 2, 26), "あなたの糖尿病の知識は？ ");
  EXPECT_TRUE(s.at(1, 2).rendition.underline);
  EXPECT_EQ(s.text(6, 1, 30), " １． 糖尿病理解点＝0 から 20 ");
  EXPECT_EQ(s.text(7, 1, 27), "      生活習慣を更に是正を ");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s.text(11 + i, 1, 36), utf8(prose::kAdvice[i]));
  EXPECT_EQ(s.text(1, 38, 39) + s.text(1, 68, 69) + s.text(17, 38, 39) + s.text(17, 68, 69), "☆☆☆☆");
  EXPECT_EQ(s.text(5, 40, 65), "0%          50%       100%");
  EXPECT_EQ(s.text(6, 40, 67), "理解        やや      かなり");
  EXPECT_EQ(s.text(7, 40, 65), "ゼロ        良好      良好");
  // The rows below the report must be blank because the prompt is later written on row 24 without
  // clearing.
  for (int row = 18; row <= 25; ++row) EXPECT_EQ(s.row(row), std::string(80, ' ')) << row;
  for (int row = 1; row <= 17; ++row) EXPECT_EQ(s.text(row, 70, 80), std::string(11, ' ')) << row;
  // The verdict's own yellow, not the bar's blink and red.
  EXPECT_EQ(s.at(9, 40).rendition, (Rendition{3, 0}));
}

TEST(Verdicts, TheBandOfThePercentageStaysOnTheScreen) {
  struct Case {
    double percentage;
    int verdict;  // 1 to 4
    int drawn;    // how many verdicts were written in turn
  };
  // The values lie on both sides of each limit, five apart as one point of score is: 65 is still
  // in the first band, 60 already in the second. At 40 three verdicts are written one over another
  // and the third stays.
  const Case cases[] = {{100, 1, 1}, {65, 1, 1}, {60, 2, 2}, {45, 2, 2}, {40, 3, 3},
                        {25, 3, 3},  {20, 4, 4}, {5, 4, 4},  {0, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percentage);
    Rig rig;
    // Something under the verdict region that every verdict must cover.
    for (int row = 9; row <= 16; ++row) console::display_at(rig.con, 0, {row, 40}, std::string(28, '#'));
    draw_verdicts(rig.con, c.percentage);
    ConsoleScreen s = screen_of(rig.rec.stream);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(s.text(9 + i, 40, 67), utf8(prose::kVerdicts[c.verdict - 1][i])) << i;
      EXPECT_EQ(s.at(9 + i, 68).text, " ");
    }
    EXPECT_EQ(s.row(8), std::string(80, ' '));
    EXPECT_EQ(s.row(17), std::string(80, ' '));
    // A displayed line is three writes (attributes, cursor, text), so the eight lines of # are
    // taken off first; at 40 per cent 3 * 8 * 3 = 72 writes remain.
    EXPECT_EQ(rig.rec.writes.size() - 8 * 3, static_cast<std::size_t>(c.drawn) * 8 * 3);
  }
}

TEST(Verdicts, PercentageAndBarRules) {
  for (int s = 0; s <= kQuestions; ++s) {
    EXPECT_EQ(understanding_percentage(s), 100.0 * s / kQuestions);
    EXPECT_EQ(bar_length(s), s <= 1 ? 0 : s - 1);
  }
}

TEST(RiskPrompt, WritesBelowTheReportAndTakesTOrW) {
  Rig rig("w");
  rig.session.score_counter = 33;
  score_report(rig.session);
  // Copied before the prompt runs, so that cutting off its length leaves just the prompt's own
  // bytes.
  const std::string report = rig.rec.stream;
  EXPECT_EQ(risk_prompt(rig.session), Next{ScreenId::kMainMenu});
  EXPECT_EQ(rig.rec.stream.substr(report.size()), SGR("0") + CUP(24, 5) + console::charset::to_sjis(kRiskPrompt.text))
      << "written onto the report, no echo";
  ConsoleScreen s = screen_of(rig.rec.stream);
  EXPECT_EQ(s.text(24, 5, 49), " 危険因子の学習 => t  学習終了 => w MENU 戻り");
  Rig t("t");
  EXPECT_EQ(risk_prompt(t.session), Next{ScreenId::kEssay});
}

TEST(RiskPrompt, RejectedKeysRingAndRewriteThePromptOnly) {
  for (const char* key : {"T", "W", "\r", "5", "z"}) {
    SCOPED_TRACE(key);
    Rig rig;
    rig.session.score_counter = 31;
    score_report(rig.session);
    // The "w" after the rejected key gives the prompt's second showing something to read.
    rig.rec.add_keys(std::string(key) + "w");
    const auto seen = run_from(rig, {ScreenId::kRiskPrompt}, 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], Next{ScreenId::kRiskPrompt});
    const std::string& s = rig.rec.stream;
    // Each entry is the length of the stream when that read took place, so the bytes between the
    // two are the answer to the rejected key.
    const std::size_t first = rig.rec.reads[0], second = rig.rec.reads[1];
    EXPECT_EQ(s.substr(first, 1), BEL) << "no echo, then the bell";
    // The bell is one byte, so the rewritten prompt is second - first - 1 long; the same length
    // just before the first read is the prompt as first written.
    const std::string prompt = s.substr(first - (second - first - 1), second - first - 1);
    EXPECT_EQ(s.substr(first + 1, second - first - 1), prompt) << "the same prompt again, nothing else";
  }
}

}  // namespace
}  // namespace kettochi::assessment

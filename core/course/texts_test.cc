// Every fixed text of every screen, against the bytes and columns its screen
// was laid out for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "assessment/prose.h"
#include "assessment/report.h"
#include "console/charset.h"
#include "console/line_breaking.h"
#include "quiz/bank.h"
#include "quiz/question.h"
#include "quiz/quiz_menu.h"
#include "reading/essay.h"
#include "reading/prose.h"
#include "course/closing.h"
#include "course/main_menu.h"
#include "course/preface.h"
#include "course/prose.h"
#include "testing/sequences.h"

namespace kettochi {
namespace {

namespace charset = console::charset;

// The measurements of one text in Shift-JIS, counted over the whole string with its blanks
// included. The two defaults are claims as well: {36, 36} says that the text neither begins nor
// ends with a space.
struct Shape {
  int bytes;
  int columns;
  int leading = 0;   // ASCII spaces in front
  int trailing = 0;  // ASCII spaces at the end
};

int leading_spaces(const std::string& s) {
  int n = 0;
  while (n < static_cast<int>(s.size()) && s[n] == ' ') ++n;
  return n;
}
// Scanning bytes from the end needs no pairing, because the second byte of a Shift-JIS pair is
// never 0x20. The size test comes first in the loop, so an empty string gives 0 and an all-blank
// one its full length.
int trailing_spaces(const std::string& s) {
  int n = 0;
  while (n < static_cast<int>(s.size()) && s[s.size() - 1 - n] == ' ') ++n;
  return n;
}
// Counts a pair at its lead byte and then steps over the second byte, which may itself lie in the
// lead range and would otherwise be counted again. A lead byte at the very end has no partner and
// is not counted.
int double_byte_count(const std::string& s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (charset::is_lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ++n, ++i;
  return n;
}

// Measures the text as Shift-JIS bytes, not as the UTF-8 of the source. The checks are all EXPECT,
// so one wrong text reports every measurement that is off, under the name given.
void expect_shape(const std::string& name, std::u8string_view text, Shape shape) {
  SCOPED_TRACE(name);
  const std::string sjis = charset::to_sjis(text);
  // The round trip comes out unequal if the conversion to Shift-JIS drops or replaces a character,
  // which byte and column counts alone could miss.
  EXPECT_EQ(testing::str(charset::to_utf8(sjis)), testing::str(text)) << "a character the console lacks";
  EXPECT_EQ(static_cast<int>(sjis.size()), shape.bytes);
  EXPECT_EQ(charset::columns(sjis), shape.columns);
  EXPECT_EQ(leading_spaces(sjis), shape.leading);
  EXPECT_EQ(trailing_spaces(sjis), shape.trailing);
}

TEST(FixedTexts, ScreensOfTheMenuPrefaceAndClosing) {
  // One entry per element of kMenuTexts, in the same order. The loop below is bounded by
  // kMenuTexts, so a text added there needs its shape added here.
  const Shape menu[] = {{24, 24, 0, 1}, {12, 12, 0, 1}, {30, 30, 0, 1}, {16, 16, 0, 1}, {11, 11, 0, 1}, {29, 29, 0, 1}};
  for (std::size_t i = 0; i < std::size(course::kMenuTexts); ++i)
    expect_shape("menu " + std::to_string(i), course::kMenuTexts[i].text, menu[i]);

  // Element 0 is the heading, so essay line i is element i in the loop that follows.
  expect_shape("preface heading", course::kPrefaceTyped[0].text, {15, 15, 0, 1});
  for (int i = 1; i <= 16; ++i) {
    const Shape s = i < 16 ? Shape{51, 51, 0, 1} : Shape{51, 51, 0, 7};
    expect_shape("preface line " + std::to_string(i), course::kPrefaceTyped[i].text, s);
    EXPECT_EQ(double_byte_count(charset::to_sjis(course::kPrefaceTyped[i].text)), i < 16 ? 25 : 22);
  }
  expect_shape("preface prompt", course::kPrefacePrompt.text, {21, 21, 0, 1});

  const Shape closing[] = {{47, 47, 1, 1}, {47, 47, 1, 2}, {47, 47, 1, 2},
                           {46, 46, 1, 1}, {46, 46, 1, 1}, {26, 26, 1, 1}};
  const int closing_double[] = {22, 22, 22, 22, 22, 12};
  for (std::size_t i = 0; i < 6; ++i) {
    expect_shape("closing line " + std::to_string(i + 1), course::kClosingTyped[i].text, closing[i]);
    EXPECT_EQ(double_byte_count(charset::to_sjis(course::kClosingTyped[i].text)), closing_double[i]);
  }
  // The one half-width katakana character of the note is on its first line.
  std::vector<int> kana;
  for (int i = 0; i < 6; ++i) {
    const std::string s = charset::to_sjis(course::kClosingTyped[i].text);
    // The second byte of a pair can fall in the half-width katakana range, so pairs have to be
    // skipped whole or they would give false finds.
    for (std::size_t k = 0; k < s.size(); ++k) {
      const auto b = static_cast<unsigned char>(s[k]);
      if (charset::is_lead(b)) {
        ++k;
      } else if (charset::is_halfwidth_kana(b)) {
        kana.push_back(i + 1);
      }
    }
  }
  EXPECT_EQ(kana, std::vector<int>{1});
  expect_shape("face", u8" (^_^) ", {7, 7, 1, 1});
}

TEST(FixedTexts, QuizMenuAndPrompts) {
  const std::string block = charset::to_sjis(quiz::kQuizMenuBlock);
  EXPECT_EQ(block.substr(0, 2), "\r\n");
  EXPECT_EQ(block.substr(block.size() - 2), "\r\n");
  // Rows 1 to 11, each written whole: where their texts stand is in the
  // quiz menu's picture (golden_test.cc).
  std::vector<std::string> lines;
  // Collects what stands before each line break. The block opens with a break, so the first entry
  // is the empty row 1. Text after the last break would be missed, but the check above has shown
  // that the block ends with one.
  for (std::size_t at = 0, next; (next = block.find("\r\n", at)) != std::string::npos; at = next + 2)
    lines.push_back(block.substr(at, next - at));
  ASSERT_EQ(lines.size(), 11u);  // the last row is followed by its own line break
  for (const std::string& line : lines) {
    EXPECT_EQ(trailing_spaces(line), 0) << "no blank written past a row's text";
    EXPECT_LE(charset::columns(line), 80);
  }

  expect_shape("instruction", quiz::kQuizMenuTyped[0].text, {36, 36});
  expect_shape("caution", quiz::kQuizMenuTyped[1].text, {16, 16});
  expect_shape("answer prompt 1", quiz::kAnswerPrompt[0].text, {25, 25, 0, 1});
  expect_shape("answer prompt 2", quiz::kAnswerPrompt[1].text, {44, 44, 0, 1});
  expect_shape("next question", quiz::kNextQuestionPrompt.text, {22, 22, 0, 1});
}

// Where each line stands and in what colour is in the pictures of the
// question screens (golden_test.cc); here the rules the bank's layout keeps.
TEST(FixedTexts, QuestionBankFollowsItsLayout) {
  const char8_t* numbers[] = {u8"１．", u8"２．", u8"３．", u8"４．", u8"５．", u8"６．", u8"７．",
                              u8"８．", u8"９．", u8"１０．", u8"１１．", u8"１２．", u8"１３．", u8"１４．",
                              u8"１５．", u8"１６．", u8"１７．", u8"１８．", u8"１９．", u8"２０．"};
  // The single-byte characters of a line, in order: "mg/dl", "SU" and one
  // half-width word on screen 18. Every other line has none.
  struct Singles {
    int screen, line;
    const char8_t* chars;
  };
  const Singles singles[] = {{6, 1, u8"mg/dl"},  {14, 1, u8"SU"},         {18, 2, u8"ﾁｯﾌﾟ"},
                             {20, 2, u8"mg/dl"}, {20, 3, u8"mg/dlmg/dl"}, {20, 4, u8"mg/dlmg/dl"}};
  // Runs on across the screens without being reset, so it ends as the number of lines in the whole
  // bank.
  std::size_t next = 0;
  int asking_to_know = 0;
  for (int n = 1; n <= kQuestions; ++n) {
    SCOPED_TRACE("screen " + std::to_string(n));
    const auto lines = quiz::question_screen(n);
    for (std::size_t i = 0; i < lines.size(); ++i, ++next) {
      SCOPED_TRACE("line " + std::to_string(i + 1));
      const std::string sjis = charset::to_sjis(lines[i].text);
      EXPECT_EQ(testing::str(charset::to_utf8(sjis)), testing::str(lines[i].text));
      const int blanks = trailing_spaces(sjis);
      // The width leaves out the closing blank, which may therefore stand past the right margin.
      const int width = charset::columns(sjis) - blanks;
      EXPECT_LE(blanks, 1);
      if (sjis.size() % 2 == 1) {
        EXPECT_EQ(blanks, 1) << "an odd line ends in the blank left unwritten";
      }
      // The last column a line fills is its start plus its width less one. The second line of
      // screen 19 starts at column 7 and has 37 double-byte characters: 7 + 74 - 1 = 80, so it has
      // no room left.
      EXPECT_LE(lines[i].pos.col + width - 1, 80) << "column 80 is the right margin";
      // The numbered line at (8, 1); the lines after it at the indent, the
      // column after the number, one row each; screen 20's marker at (6, 1)
      // before it, and its question on row 11 right after the explanation.
      const std::size_t numbered = n == 20 ? 1 : 0;
      // The digits and the full stop are double-byte: a one-digit number takes 4 columns and gives
      // indent 5, a two-digit one takes 6 and gives 7.
      const int indent = charset::columns(charset::to_sjis(numbers[n - 1])) + 1;
      // The casts keep the row arithmetic signed, as i is less than numbered at screen 20's
      // marker. The general rule would put that marker on row 7 and the final question on row 12,
      // so both are overridden below.
      console::Pos want{8 + static_cast<int>(i) - static_cast<int>(numbered), i == numbered ? 1 : indent};
      if (n == 20 && i == 0) want = {6, 1};
      if (n == 20 && i + 1 == lines.size()) {
        const std::string before = charset::to_sjis(lines[i - 1].text);
        // The explanation's last line starts at column 7 and has 10 double-byte characters, so the
        // question belongs at 7 + 20 = 27.
        want = {lines[i - 1].pos.row, lines[i - 1].pos.col + charset::columns(before)};
      }
      EXPECT_EQ(lines[i].pos, want);
      // Green; screen 20 in white, its question in magenta.
      const int colour = n < 20 ? 32 : i + 1 == lines.size() ? 35 : 37;
      EXPECT_EQ(lines[i].attrs, console::Attrs(colour));
      EXPECT_EQ(leading_spaces(sjis), 0);
      // The single bytes of a line, in order.
      const std::string body = sjis.substr(0, sjis.size() - blanks);
      std::string single;
      for (std::size_t k = 0; k < body.size(); ++k) {
        if (charset::is_lead(static_cast<unsigned char>(body[k]))) {
          ++k;
        } else {
          single += body[k];
        }
      }
      // Stays empty for a line not in the table, so a stray half-width digit or an ASCII space
      // inside a text fails the comparison.
      std::string expected;
      for (const Singles& s : singles)
        if (s.screen == n && s.line == static_cast<int>(i) + 1) expected = charset::to_sjis(s.chars);
      EXPECT_EQ(single, expected);
    }
    const std::u8string_view numbered = lines[n == 20 ? 1 : 0].text;
    EXPECT_TRUE(numbered.starts_with(numbers[n - 1]));
    const std::u8string_view question = lines.back().text;
    EXPECT_TRUE(question.ends_with(u8"？") || question.ends_with(u8"？ "));
    // Adds 1 for each screen whose question ends in these words. Screens 3, 7, 14 and 20 ask in
    // other words, which leaves 16.
    asking_to_know += question.ends_with(u8"知っていますか？");
  }
  EXPECT_EQ(next, 53u);
  EXPECT_EQ(asking_to_know, 16);
  EXPECT_EQ(testing::str(quiz::question_screen(20)[0].text), "【最終質問】");
  EXPECT_EQ(testing::str(quiz::question_screen(6)[2].text), "知っていますか？");
}

TEST(FixedTexts, ScoreReportAndVerdicts) {
  expect_shape("heading", assessment::kReportHeading.text, {25, 25, 0, 1});
  expect_shape("score label", assessment::kScoreLabel.text, {19, 19, 0, 1});
  expect_shape("caption 1", assessment::kCaptions[0].text, {30, 30, 1, 1});
  expect_shape("caption 2", assessment::kCaptions[1].text, {27, 27, 6, 1});
  for (int i = 0; i < 7; ++i) {
    expect_shape("advice " + std::to_string(i + 1), assessment::prose::kAdvice[i],
                 i < 6 ? Shape{36, 36, 1, 1} : Shape{36, 36, 1, 3});
    EXPECT_EQ(double_byte_count(charset::to_sjis(assessment::prose::kAdvice[i])), i < 6 ? 17 : 16);
  }
  expect_shape("percent label", assessment::kPercentLabel, {17, 17, 0, 1});
  expect_shape("percent unit", assessment::kPercentUnit, {3, 3, 1, 1});
  const Shape scale[] = {{22, 22}, {26, 26}, {28, 28}, {26, 26}};
  for (int i = 0; i < 4; ++i) expect_shape("scale " + std::to_string(i), assessment::kScale[i], scale[i]);
  const int last_line_double[] = {5, 11, 13, 5};
  for (int v = 0; v < 4; ++v) {
    for (int i = 0; i < 8; ++i) {
      // The last line of a verdict is filled up with blanks to the full 28 bytes. With 5
      // double-byte characters that takes 28 - 10 = 18 blanks, with 13 only 2.
      const int trailing = i < 7 ? 0 : 28 - 2 * last_line_double[v];
      expect_shape("verdict " + std::to_string(v + 1) + " line " + std::to_string(i + 1),
                   assessment::prose::kVerdicts[v][i], {28, 28, 0, trailing});
      EXPECT_EQ(double_byte_count(charset::to_sjis(assessment::prose::kVerdicts[v][i])),
                i < 7 ? 14 : last_line_double[v]);
    }
  }
}

TEST(FixedTexts, RiskFactorEssayAndPrompts) {
  const std::string& essay = reading::essay_text();
  // A total that the line lengths below do not give by themselves: they come to 15 * 78 + 75 =
  // 1245 bytes.
  EXPECT_EQ(essay.size(), 1343u);
  for (int i = 0; i < 16; ++i) {
    // The last line holds 35 double-byte characters and 5 blanks, 70 + 5 = 75, and is not filled
    // up to 78.
    const Shape s = i < 15 ? Shape{78, 78} : Shape{75, 75, 0, 5};
    expect_shape("essay line " + std::to_string(i + 1), reading::prose::kEssay[i], s);
    EXPECT_EQ(double_byte_count(charset::to_sjis(reading::prose::kEssay[i])), i < 15 ? 39 : 35);
  }
  EXPECT_FALSE(essay.ends_with("\r\n"));
  expect_shape("essay prompt", reading::kEssayPrompt.text, {25, 25, 0, 2});
  expect_shape("risk prompt", assessment::kRiskPrompt.text, {45, 45, 1, 0});
}

TEST(FixedTexts, NoLineOfRunningTextBeginsWithAMarkKeptOffTheLineStart) {
  std::vector<std::pair<std::string, std::u8string_view>> lines;
  for (int i = 0; i < 16; ++i) lines.emplace_back("preface " + std::to_string(i + 1), course::prose::kPrefaceEssay[i]);
  for (int i = 0; i < 6; ++i) lines.emplace_back("closing " + std::to_string(i + 1), course::prose::kClosingNote[i]);
  for (int i = 0; i < 7; ++i) lines.emplace_back("advice " + std::to_string(i + 1), assessment::prose::kAdvice[i]);
  for (int v = 0; v < 4; ++v)
    for (int i = 0; i < 8; ++i)
      lines.emplace_back("verdict " + std::to_string(v + 1) + " line " + std::to_string(i + 1),
                         assessment::prose::kVerdicts[v][i]);
  for (int i = 0; i < 16; ++i) lines.emplace_back("essay " + std::to_string(i + 1), reading::prose::kEssay[i]);
  for (int n = 1; n <= kQuestions; ++n) {
    // The views stored from this span outlive the loop pass, because they point into the bank's
    // constant texts and not into the local span.
    const auto screen = quiz::question_screen(n);
    for (std::size_t i = 0; i < screen.size(); ++i)
      lines.emplace_back("screen " + std::to_string(n) + " line " + std::to_string(i + 1), screen[i].text);
  }
  // The sum, 130, keeps the test from passing over a shorter list, for instance if the bank lost a
  // line.
  ASSERT_EQ(lines.size(), 16u + 6 + 7 + 32 + 16 + 53);
  for (const auto& [name, line] : lines) {
    SCOPED_TRACE(name);
    std::u8string_view text = line;
    while (text.starts_with(u8' ')) text.remove_prefix(1);  // the margin of the note and the advice
    // An empty text begins with no mark and would pass the loop below without being tested.
    ASSERT_FALSE(text.empty());
    for (std::u8string_view mark : console::kKeptOffLineStart) EXPECT_FALSE(text.starts_with(mark)) << testing::str(mark);
  }
}

TEST(FixedTexts, QuestionBankLinesEndTheirSentenceUnlessItRunsOn) {
  // The lines whose sentence runs on into the next line. Screen 6's question
  // is cut after its first part; row 10 holds its closing words.
  const std::pair<int, int> running_on[] = {{6, 2},  {7, 1},  {8, 1},  {9, 1},  {10, 1}, {15, 1},
                                            {18, 1}, {19, 1}, {19, 2}, {20, 2}, {20, 4}};
  for (int n = 1; n <= kQuestions; ++n) {
    const auto lines = quiz::question_screen(n);
    for (std::size_t i = n == 20 ? 1 : 0; i < lines.size(); ++i) {  // past the final-question marker
      SCOPED_TRACE("screen " + std::to_string(n) + " line " + std::to_string(i + 1));
      std::u8string_view text = lines[i].text;
      while (text.ends_with(u8' ')) text.remove_suffix(1);
      const bool ends = text.ends_with(u8"。") || text.ends_with(u8"？");
      const bool runs_on =
          std::find(std::begin(running_on), std::end(running_on), std::pair{n, static_cast<int>(i) + 1}) !=
          std::end(running_on);
      // Exactly one of the two must hold, so the table is checked both ways: an unlisted line that
      // breaks off fails, and so does a listed line that ends its sentence.
      EXPECT_NE(ends, runs_on) << (runs_on ? "runs on, yet ends its sentence: " : "ends mid-sentence: ")
                               << testing::str(text);
    }
  }
}

}  // namespace
}  // namespace kettochi

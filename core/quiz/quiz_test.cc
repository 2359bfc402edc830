/*
 * Runs the quiz screens against scripted keys and checks the recorded byte stream, the pauses, the
 * returned screen and the score. Single calls test one screen; run_from follows the returned
 * screens to test whole walks. The offsets in rec.reads mark where the stream stood at each key
 * read, so the text from the last one on is the echo and whatever the key caused.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "console/charset.h"
#include "quiz/bank.h"
#include "quiz/question.h"
#include "quiz/quiz_menu.h"
#include "testing/run.h"
#include "testing/scripts.h"
#include "testing/sequences.h"

namespace kettochi::quiz {
namespace {

using namespace kettochi::testing;
using console::Rendition;

TEST(QuizMenu, DrawsItsBlockAndTypesTheTwoLines) {
  Rig rig("a");
  // Starts away from 0, so that the reset shows.
  rig.session.score_counter = 33;
  EXPECT_EQ(quiz_menu(rig.session), (Next{ScreenId::kQuestion, 1}));
  EXPECT_EQ(rig.session.score_counter, 0);
  const std::string& s = rig.rec.stream;
  EXPECT_EQ(s.substr(0, 8), CLS + SGR("0"));
  // What it draws where: testing/golden/quiz-menu.txt.
  ConsoleScreen screen = screen_of(s);
  // The caution starts at column 20 and is 16 columns wide, six full-width characters and four
  // dots, which puts the echo at column 36.
  EXPECT_EQ(screen.at(20, 36).text, "a") << "the echo stands after the caution";
  EXPECT_EQ(screen.at(20, 36).rendition, (Rendition{3, 0}));
  // One pause for each two bytes typed: 18 full-width characters in the first line, then 16 bytes
  // in the second. The block adds none, being written whole.
  EXPECT_EQ(rig.rec.pauses.size(), 18u + 8u);
}

TEST(QuizMenu, AcceptsThreeLowerCaseLettersAndRedrawsOnAnyOther) {
  struct Case {
    char key;
    Next next;
  };
  const Case cases[] = {
      {'a', {ScreenId::kQuestion, 1}}, {'b', {ScreenId::kEssay}},    {'z', {ScreenId::kMainMenu}},
      {'A', {ScreenId::kQuizMenu}},    {'B', {ScreenId::kQuizMenu}}, {'Z', {ScreenId::kQuizMenu}},
      {'2', {ScreenId::kQuizMenu}},    {'\r', {ScreenId::kQuizMenu}}, {' ', {ScreenId::kQuizMenu}},
      {'\x1b', {ScreenId::kQuizMenu}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    Rig rig(std::string(1, c.key));
    rig.session.score_counter = 7;
    EXPECT_EQ(quiz_menu(rig.session), c.next);
    EXPECT_EQ(rig.session.score_counter, 0) << "every drawing resets the counter";
    const bool rejected = c.next.id == ScreenId::kQuizMenu;
    // An accepted key leaves only its echo after the read; a rejected one adds the bell.
    EXPECT_EQ(rig.rec.stream.substr(rig.rec.reads.back()), std::string(1, c.key) + (rejected ? BEL : ""));
  }
}

TEST(QuizMenu, ResetsTheCounterOnEveryRedraw) {
  Rig rig("x");
  quiz_menu(rig.session);
  rig.session.score_counter = 12;
  // The first call used up the only key, so the second drawing needs its own.
  rig.rec.add_keys("z");
  quiz_menu(rig.session);
  EXPECT_EQ(rig.session.score_counter, 0);
}

TEST(Scoring, CountsTwoForKnowAndOneForDontKnowExactlyOnce) {
  struct Case {
    const char* name;
    std::string keys;
    int counter;
  };
  // Every other answer known, then three known, the rest not but the last.
  std::string alternate, mixed(static_cast<std::size_t>(kQuestions), '0');
  // Even n is known, which is ten of the twenty: 20 + 10 = 30.
  for (int n = 0; n < kQuestions; ++n) alternate += n % 2 ? '0' : '1';
  mixed.replace(0, 3, "111");
  mixed.back() = '1';
  // In the last case the first eight keys answer questions 1 to 4 and pass the wait before 5. Then
  // x and, later, a Return are rejected at question 5, and 2, A, Escape and q at the waits.
  // Questions 1 to 6 end up known, so the counter is 20 + 6 = 26.
  const Case cases[] = {
      {"all know", answers(kQuestions), 2 * kQuestions},
      {"all don't know", answers(0), kQuestions},
      {"every other one known", with_waits(alternate), kQuestions + (kQuestions + 1) / 2},
      {"mixed", with_waits(mixed), kQuestions + 4},
      // Rejected keys at question 5, at the wait before it, and at the wait
      // before question 6; the rest not known.
      {"rejected keys change nothing",
       "1\r1\r1\r1\r" "x" "2A\x1b\r" "\r" "\r1" "q\r1" "\r" + with_waits(std::string(kQuestions - 6, '0')),
       kQuestions + 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.keys);
    const auto seen = run_from(rig, {ScreenId::kQuestion, 1}, 2000);
    ASSERT_EQ(std::count(seen.begin(), seen.end(), Next{ScreenId::kReport}), 1) << "the walk reached the report";
    ASSERT_GE(seen.size(), 3u);
    // The report and one screen after it end the walk, so question 20 is third from the end.
    EXPECT_EQ(seen[seen.size() - 3], (Next{ScreenId::kQuestion, kQuestions}));
    EXPECT_EQ(rig.session.score_counter, c.counter);
    EXPECT_EQ(rig.rec.keys_used, c.keys.size());
  }
}

TEST(Questions, OpenWithABellThenTheWaitAndEchoTheAnswer) {
  Rig one("1");
  EXPECT_EQ(ask_question(one.session, 1), (Next{ScreenId::kNextQuestion, 2}));
  EXPECT_EQ(one.rec.stream.substr(0, 5), BEL + CLS);
  ConsoleScreen first = screen_of(one.rec.stream);
  // The prompt's second line starts at column 25 and takes 44 columns with its trailing blank, so
  // the echo lands at 69.
  EXPECT_EQ(first.at(15, 69).text, "1");
  EXPECT_EQ(first.at(15, 69).rendition.fg, 6) << "after the prompt (testing/golden/question-01.txt)";

  Rig wait("\r");
  EXPECT_EQ(next_question_wait(wait.session, 7), (Next{ScreenId::kQuestion, 7}));
  EXPECT_EQ(wait.rec.stream.substr(0, 5), BEL + CLS);
  // One byte after the read, the echoed Return: an accepted key rings no bell.
  EXPECT_EQ(wait.rec.reads.back(), wait.rec.stream.size() - 1);

  Rig last("0");
  EXPECT_EQ(ask_question(last.session, kQuestions), Next{ScreenId::kReport}) << "no wait after the last question";
  // The stream starts with the clear itself, so no bell comes before a question other than the
  // first.
  EXPECT_EQ(last.rec.stream.substr(0, 4), CLS);
}

TEST(Questions, ARejectedKeyRingsAndStartsTheQuestionOver) {
  Rig one("5");
  EXPECT_EQ(ask_question(one.session, 1), (Next{ScreenId::kQuestion, 1}));
  EXPECT_EQ(one.rec.stream.substr(one.rec.reads.back()), "5" + BEL);
  Rig later("5");
  EXPECT_EQ(ask_question(later.session, 9), (Next{ScreenId::kNextQuestion, 9}));
  Rig wait(" ");
  EXPECT_EQ(next_question_wait(wait.session, 9), (Next{ScreenId::kNextQuestion, 9}));
  EXPECT_EQ(wait.rec.stream.substr(wait.rec.reads.back()), " " + BEL);
  for (Rig* r : {&one, &later, &wait}) EXPECT_EQ(r->session.score_counter, 0);
}

TEST(Questions, AThousandRejectedKeysLeaveTheQuizAsOneDoes) {
  Rig rig(std::string(1000, 'x') + "1");
  const auto seen = run_from(rig, {ScreenId::kQuestion, 1}, 5000);
  // A thousand and one openings of question 1, then the wait for question 2.
  EXPECT_EQ(seen.size(), 1002u);
  EXPECT_EQ(seen.back(), (Next{ScreenId::kNextQuestion, 2}));
  EXPECT_EQ(rig.session.score_counter, 2);
  // 1001 openings of question 1, 1000 rejections, and the opening of the wait.
  EXPECT_EQ(screen_of(rig.rec.stream).bells, 1001 + 1000 + 1);
}

TEST(Questions, TypeTheBankLinesAtTheirPlaces) {
  for (int n = 1; n <= kQuestions; ++n) {
    SCOPED_TRACE(n);
    Rig rig("0");
    ask_question(rig.session, n);
    ConsoleScreen screen = screen_of(rig.rec.stream);
    std::size_t pauses = 0;
    for (const console::Line& line : question_screen(n)) {
      const std::string sjis = console::charset::to_sjis(line.text);
      // Text is typed in pairs of bytes, so an odd last byte is left out of the count and of the
      // comparison: 7 bytes make 3 pauses and are compared over the first 6.
      pauses += sjis.size() / 2;
      const std::u8string typed = console::charset::to_utf8(sjis.substr(0, sjis.size() / 2 * 2));
      const int cols = console::charset::columns(sjis.substr(0, sjis.size() / 2 * 2));
      EXPECT_EQ(screen.text(line.pos.row, line.pos.col, line.pos.col + cols - 1),
                std::string(typed.begin(), typed.end()));
      // The expected rendition comes from the console's own reading of a sequence holding just the
      // line's first attribute.
      EXPECT_EQ(screen.at(line.pos.row, line.pos.col).rendition, console::rendition_of([&] {
        console::Sequence seq;
        seq.count = 1;
        seq.params[0] = line.attrs.values()[0];
        return seq;
      }()));
    }
    // Equality also shows that the answer prompt is displayed whole, without pauses.
    EXPECT_EQ(rig.rec.pauses.size(), pauses);
  }
}

TEST(Questions, KeysTypedAheadAreTakenAsTheAnswer) {
  // The whole quiz typed before the first screen: every read takes the next key.
  Rig rig(answers(kQuestions));
  // The limit of 80 leaves ample room for 20 questions, 19 waits and the report.
  const auto seen = run_from(rig, {ScreenId::kQuestion, 1}, 4 * kQuestions);
  ASSERT_NE(std::find(seen.begin(), seen.end(), Next{ScreenId::kReport}), seen.end()) << "the walk reached the report";
  EXPECT_EQ(rig.session.score_counter, 2 * kQuestions);
  EXPECT_EQ(rig.rec.keys_used, answers(kQuestions).size()) << "every key taken as an answer or a Return";
}

}  // namespace
}  // namespace kettochi::quiz

/*
 * Runs the quiz without a loop of its own: each screen returns the next one. An accepted answer
 * adds to the session's score and leads to the wait screen for the following number, where Return
 * opens that question; the last question leads to the report instead. Question numbers start at 1,
 * the converted table at index 0.
 */
#include "quiz/question.h"

#include <array>
#include <vector>

#include "console/draw.h"
#include "quiz/bank.h"
#include "screen/records.h"

namespace kettochi::quiz {
namespace {

const auto kPrompt = to_sjis(std::span(kAnswerPrompt));
const auto kWaitPrompt = to_sjis(kNextQuestionPrompt);

std::array<std::vector<SjisLine>, kQuestions> convert_bank() {
  std::array<std::vector<SjisLine>, kQuestions> bank;
  for (int n = 1; n <= kQuestions; ++n)
    for (const console::Line& line : question_screen(n))
      bank[n - 1].push_back(to_sjis(line));
  return bank;
}
const auto kBank = convert_bank();

}  // namespace

Next ask_question(Session& session, int n) {
  console::Console& con = session.con;
  if (n == 1) con.bell();
  con.clear_screen();
  type(con, kBank[n - 1]);
  display(con, kPrompt);
  int increment;
  con.offer_keys(kAnswerKeys);
  switch (con.read_key_with_echo()) {
    case '0':
      increment = kDontKnow;
      break;
    case '1':
      increment = kKnow;
      break;
    default:
      // Another key leaves the score as it was. Question 1 is asked again at once; a later one,
      // say 5, goes back through the wait screen for 5.
      con.bell();
      return n == 1 ? Next{ScreenId::kQuestion, 1} : Next{ScreenId::kNextQuestion, n};
  }
  session.score_counter += increment;
  if (n == kQuestions) return {ScreenId::kReport};
  return {ScreenId::kNextQuestion, n + 1};
}

Next next_question_wait(Session& session, int n) {
  console::Console& con = session.con;
  con.bell();
  con.clear_screen();
  display(con, kWaitPrompt);
  con.offer_keys(kNextQuestionKeys);
  if (con.read_key_with_echo() == console::kReturn) return {ScreenId::kQuestion, n};
  con.bell();
  return {ScreenId::kNextQuestion, n};
}

}  // namespace kettochi::quiz

/*
 * Runs the quiz one screen per call. When the program starts, the bank is converted twice, to
 * console bytes for drawing and to passages for readers, and both tables are indexed by the
 * question number less one. Each call draws its screen, hands over the passages, offers the keys,
 * reads one key and returns the screen to go to. Nothing loops here: a rejected key is tried again
 * when the caller runs the returned screen.
 */
#include "quiz/question.h"

#include <array>
#include <utility>
#include <vector>

#include "console/draw.h"
#include "quiz/bank.h"
#include "screen/reading.h"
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

// The extra byte per line leaves room for the space run_on may put between two lines; tidying
// never lengthens a line, so the text grows without reallocating.
std::string run_on_lines(std::span<const console::Line> lines) {
  std::string text;
  std::size_t size = 0;
  for (const console::Line& line : lines) size += line.text.size() + 1;
  text.reserve(size);
  for (const console::Line& line : lines) append_tidied(text, line.text);
  return text;
}

// A question screen: a heading over the number, if any; the number apart;
// the answer to the question before (up to the last full stop), then the
// question; the prompt as one text.
Said question_said(int n) {
  using Kind = Said::Kind;
  Said said;
  const auto lines = question_screen(n);
  // The bank's lines have no blank in front, at most one behind.
  const auto words = [&](std::size_t i) {
    std::string_view text(reinterpret_cast<const char*>(lines[i].text.data()), lines[i].text.size());
    while (text.ends_with(' ')) text.remove_suffix(1);
    return text;
  };
  std::size_t numbered = 0;
  while (numbered < lines.size() && split_number(words(numbered)).first.empty()) ++numbered;
  for (std::size_t i = 0; i < numbered; ++i) said.add(Kind::kHeading, tidy(lines[i].text));
  std::size_t asked = numbered;  // where the question starts
  for (std::size_t i = numbered; i < lines.size(); ++i)
    if (words(i).ends_with("。")) asked = i + 1;
  const std::string answer = run_on_lines(lines.subspan(numbered, asked - numbered));
  const std::string question = run_on_lines(lines.subspan(asked));
  if (answer.empty()) {
    said.add_numbered(Kind::kQuestion, question);
  } else {
    said.add_numbered(Kind::kText, answer);
    said.add(Kind::kQuestion, question);
  }
  said.add(Kind::kPrompt, tidy(kAnswerPromptWords));
  return said;
}

// A Said can be neither copied nor assigned, so the array is built in place from a pack rather
// than filled in a loop; index 0 makes question 1.
std::array<Said, kQuestions> question_saids() {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Said, kQuestions>{question_said(static_cast<int>(I) + 1)...};
  }(std::make_index_sequence<kQuestions>());
}
const auto kSaid = question_saids();

const Said kWaitSaid = [] {
  Said said;
  said.add(Said::Kind::kPrompt, kNextQuestionSaid);
  return said;
}();

}  // namespace

Next ask_question(Session& session, int n) {
  console::Console& con = session.con;
  // Only question 1 rings for itself: before any later one, the wait has already rung.
  if (n == 1) con.bell();
  con.clear_screen();
  type(con, kBank[n - 1]);
  display(con, kPrompt);
  con.say(kSaid[n - 1].passages());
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
      con.bell();
      // Returning here skips the addition below, so a rejected key leaves the score alone.
      // Question 1 has no wait before it and reopens directly.
      return n == 1 ? Next{ScreenId::kQuestion, 1} : Next{ScreenId::kNextQuestion, n};
  }
  // From 0, twenty answers leave 20 plus the number known: 6 known give 26.
  session.score_counter += increment;
  if (n == kQuestions) return {ScreenId::kReport};
  return {ScreenId::kNextQuestion, n + 1};
}

Next next_question_wait(Session& session, int n) {
  console::Console& con = session.con;
  con.bell();
  con.clear_screen();
  display(con, kWaitPrompt);
  con.say(kWaitSaid.passages());
  con.offer_keys(kNextQuestionKeys);
  if (con.read_key_with_echo() == console::kReturn) return {ScreenId::kQuestion, n};
  con.bell();
  return {ScreenId::kNextQuestion, n};
}

}  // namespace kettochi::quiz

// What the screens share: the console, the score counter, and the name of the
// screen each one hands control to when it is done.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace kettochi {

// The number of questions of the quiz: the bank has a screen for each, and
// the report counts them.
inline constexpr int kQuestions = 20;

enum class ScreenId {
  kMainMenu,
  kPreface,
  kClosing,
  kQuizMenu,
  kQuestion,      // with the question number
  kNextQuestion,  // the wait before the numbered question
  kReport,
  kRiskPrompt,
  kEssay,
  kEnd,
};

struct Next {
  ScreenId id;
  int question = 0;
  friend constexpr bool operator==(const Next&, const Next&) = default;
};

struct Session {
  explicit Session(console::Console& c) : con(c) {}
  console::Console& con;
  // Global counter 10: 0 when the quiz menu is drawn, plus 1 for each
  // "don't know" and 2 for each "know".
  std::int32_t score_counter = 0;
};

}  // namespace kettochi

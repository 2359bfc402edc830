// Key scripts of walks through the course, built from the course's own count
// of questions: every test, bench and fuzzer that walks the quiz takes its
// keys from here.
#pragma once

#include <string>
#include <string_view>

#include "screen/screen.h"

namespace kettochi::testing {

// The answers `each` ('1' know, '0' don't know, or any other key), from the
// first question on: each after the first behind the Return of its
// next-question wait.
inline std::string with_waits(std::string_view each) {
  std::string keys;
  for (std::size_t i = 0; i < each.size(); ++i) {
    if (i) keys += '\r';
    keys += each[i];
  }
  return keys;
}

// The whole quiz from its first question to its report: the first `known`
// questions answered "know", the rest "don't know".
inline std::string answers(int known) {
  std::string each(static_cast<std::size_t>(kQuestions), '0');
  for (int n = 0; n < known && n < kQuestions; ++n) each[static_cast<std::size_t>(n)] = '1';
  return with_waits(each);
}

// The whole quiz with fourteen "know" (the first seven and the last seven),
// the rest "don't know": the score of the README's pictures.
inline std::string fourteen_known() {
  std::string each(static_cast<std::size_t>(kQuestions), '0');
  each.replace(0, 7, 7, '1');
  each.replace(each.size() - 7, 7, 7, '1');
  return with_waits(each);
}

// The preface and back, the whole quiz answered "know", the essay from the
// report's prompt, back to the menu and the closing screen.
inline std::string whole_session() { return "1\r2a" + answers(kQuestions) + "tz4"; }

}  // namespace kettochi::testing

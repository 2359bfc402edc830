// The question bank: the lines of the twenty question screens, each with its
// position and attributes, in typing order.
#pragma once

#include <span>

#include "console/types.h"

namespace kettochi::quiz {

inline constexpr int kQuestions = 20;

// Lines of question screen n (1 to 20), in the order they are typed.
std::span<const console::Line> question_screen(int n);

}  // namespace kettochi::quiz

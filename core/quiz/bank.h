// The question bank: the lines of the twenty question screens, each with its
// position and attributes, in typing order.
#pragma once

#include <span>

#include "console/types.h"
#include "screen/screen.h"

namespace kettochi::quiz {

// Lines of question screen n (1 to kQuestions), in the order they are typed.
std::span<const console::Line> question_screen(int n);

}  // namespace kettochi::quiz

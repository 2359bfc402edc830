// The twenty questions: each screen typed line by line, answered 1 (know) or
// 0 (don't know), with a wait for Return between two screens.
#pragma once

#include "console/types.h"
#include "screen/reading.h"
#include "screen/screen.h"

namespace kettochi::quiz {

inline constexpr console::Line kAnswerPrompt[] = {
    {36, {14, 25}, u8"｢知っている｣の方は  -> 1 "},
    {36, {15, 25}, u8"｢知らない｣の方は ----> 0 を入力して下さい。 "},
};
inline constexpr console::Line kNextQuestionPrompt = {33, {17, 45}, u8"次の質問．ﾘﾀｰﾝ･ｷｰ入力 "};
// The prompts, for readers: the answer's two lines as one, and the wait's.
inline constexpr std::u8string_view kAnswerPromptWords = u8"「知っている」の方は 1、「知らない」の方は 0 を入力して下さい。";
inline constexpr InWords kNextQuestionSaid{kNextQuestionPrompt.text, u8"次の質問へは、リターン・キーを押してください。"};

inline constexpr console::Offer kAnswerKeys[] = {{'1', u8"知っている"}, {'0', u8"知らない"}};
inline constexpr console::Offer kNextQuestionKeys[] = {{console::kReturn, u8"次へ"}};

inline constexpr int kKnow = 2;      // added for '1'
inline constexpr int kDontKnow = 1;  // added for '0'

// Question n, 1 to kQuestions. A rejected key starts the question over from its
// opening; the answer adds to the score counter exactly once.
Next ask_question(Session& session, int n);
// Before question n, 2 to kQuestions: Return goes on to the question; any other key
// rings the bell and the wait is drawn again.
Next next_question_wait(Session& session, int n);

}  // namespace kettochi::quiz

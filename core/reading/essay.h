// The reading side: the essay on risk factors.
#pragma once

#include <string>
#include <string_view>

#include "console/types.h"
#include "screen/reading.h"
#include "screen/screen.h"

namespace kettochi::reading {

inline constexpr std::u8string_view kEssayHeading =
    u8"\r\n"
    u8"                危険因子の知識\r\n"
    u8"                --------------\r\n"
    u8"\r\n";
inline constexpr console::Line kEssayPrompt = {0, {23, 10}, u8"ＭＥＮＵ戻りは z を入力  "};
inline constexpr InWords kEssayPromptSaid{kEssayPrompt.text, u8"z でメニューに戻ります。"};

inline constexpr console::Offer kEssayKeys[] = {{'z', u8"メニューへ戻る"}};

// The whole essay in console bytes, as it is written: the heading block and
// the sixteen lines, separated by CR LF, with none after the last.
const std::string& essay_text();

Next essay(Session& session);

}  // namespace kettochi::reading

// The quiz menu: start the questions, read about risk factors, or go back.
#pragma once

#include <string_view>

#include "console/types.h"
#include "screen/reading.h"
#include "screen/screen.h"

namespace kettochi::quiz {

// Written in one piece from the top-left corner; rows 1 to 11.
inline constexpr std::u8string_view kQuizMenuBlock =
    u8"\r\n"
    u8"           中高年の習慣病＝糖尿病の知識測定\r\n"
    u8"           ================================\r\n"
    u8"\r\n"
    u8"\r\n"
    u8"             a :  ひとくち質問／ひとこと解答のスタート\r\n"
    u8"\r\n"
    u8"             b :  危険因子の知識\r\n"
    u8"\r\n"
    u8"\r\n"
    u8"             z :     終    了( MENU 戻り )\r\n";

inline constexpr console::Line kQuizMenuTyped[] = {
    {32, {18, 20}, u8"作業の該当英小文字を入力して下さい。"},
    {33, {20, 20}, u8"入力は慎重に...."},
};

// For readers: the block's last item (its z line) and the second prompt in
// words.
inline constexpr InWords kQuizMenuBackSaid{[] {
                                             std::u8string_view block = kQuizMenuBlock;
                                             block.remove_suffix(2);
                                             return block.substr(block.rfind(u8"\r\n") + 2);
                                           }(),
                                           u8"z 終了、メニューに戻ります"};
inline constexpr InWords kQuizMenuCareSaid{kQuizMenuTyped[1].text, u8"入力は慎重に。"};

inline constexpr console::Offer kQuizMenuKeys[] = {
    {'a', u8"ひとくち質問／ひとこと解答のスタート"},
    {'b', u8"危険因子の知識"},
    {'z', u8"メニューへ戻る"},
};

// Sets the score counter to 0 on every drawing.
Next quiz_menu(Session& session);

}  // namespace kettochi::quiz

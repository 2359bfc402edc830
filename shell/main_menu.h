// The main menu: the framed title, the four items, and the item key.
#pragma once

#include <string_view>

#include "console/types.h"
#include "shell/screen.h"

namespace kettochi::shell {

// Sent after ESC when the menu starts and when the program closes: hide the
// console's function-key row, and show it again. A UTF-8 terminal has no
// such row, and the UTF-8 layer drops both.
inline constexpr std::string_view kSetUpText = "[>1h";
inline constexpr std::string_view kRestoreText = "[>1l";

inline constexpr console::Line kMenuTexts[] = {
    {{4, 37}, {5, 20}, u8"血 糖 値 管 理 の 知 識 "},
    {37, {8, 20}, u8"1  まえがき "},
    {37, {10, 20}, u8"2  ひとくち質問とひとこと解説 "},
    {37, {12, 20}, u8"3  糖尿病の知識 "},
    {37, {15, 20}, u8"4  終   了 "},
    {33, {20, 30}, u8"検索Ｎｏ．を入力して下さい。 "},
};

Next main_menu(Session& session);

}  // namespace kettochi::shell

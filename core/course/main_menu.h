// The main menu: the framed title, the four items, and the item key.
#pragma once

#include "console/types.h"
#include "screen/reading.h"
#include "screen/screen.h"

namespace kettochi::course {

inline constexpr console::Line kMenuTexts[] = {
    {{4, 37}, {5, 20}, u8"血 糖 値 管 理 の 知 識 "},
    {37, {8, 20}, u8"1  まえがき "},
    {37, {10, 20}, u8"2  ひとくち質問とひとこと解説 "},
    {37, {12, 20}, u8"3  糖尿病の知識 "},
    {37, {15, 20}, u8"4  終   了 "},
    {33, {20, 30}, u8"検索Ｎｏ．を入力して下さい。 "},
};
// The prompt, for readers.
inline constexpr InWords kMenuPromptSaid{std::end(kMenuTexts)[-1].text, u8"検索番号を入力して下さい。"};

// The item keys, with the items' words.
inline constexpr console::Offer kMenuKeys[] = {
    {'1', u8"まえがき"},
    {'2', u8"ひとくち質問とひとこと解説"},
    {'3', u8"糖尿病の知識"},
    {'4', u8"終了"},
};

Next main_menu(Session& session);

}  // namespace kettochi::course

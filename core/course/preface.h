// The preface: the author's note typed into the menu's frame.
#pragma once

#include "console/types.h"
#include "course/prose.h"
#include "screen/reading.h"
#include "screen/screen.h"

namespace kettochi::course {

// Typed in this order. The heading sits on the frame's top edge; its trailing
// space is the odd byte the typewriter leaves out, so the frame piece to its
// right stays whole.
inline constexpr console::Line kPrefaceTyped[] = {
    {{4, 37}, {1, 5}, u8"糖尿病について "},
    {37, {3, 5}, prose::kPrefaceEssay[0]},
    {37, {4, 5}, prose::kPrefaceEssay[1]},
    {37, {5, 5}, prose::kPrefaceEssay[2]},
    {37, {6, 5}, prose::kPrefaceEssay[3]},
    {37, {7, 5}, prose::kPrefaceEssay[4]},
    {37, {9, 15}, prose::kPrefaceEssay[5]},
    {37, {10, 15}, prose::kPrefaceEssay[6]},
    {37, {11, 15}, prose::kPrefaceEssay[7]},
    {37, {12, 15}, prose::kPrefaceEssay[8]},
    {37, {13, 15}, prose::kPrefaceEssay[9]},
    {37, {15, 5}, prose::kPrefaceEssay[10]},
    {37, {16, 5}, prose::kPrefaceEssay[11]},
    {37, {17, 5}, prose::kPrefaceEssay[12]},
    {37, {18, 5}, prose::kPrefaceEssay[13]},
    {37, {20, 15}, prose::kPrefaceEssay[14]},
    {37, {21, 15}, prose::kPrefaceEssay[15]},
};

inline constexpr console::Line kPrefacePrompt = {33, {22, 25}, u8"ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り "};
inline constexpr InWords kPrefacePromptSaid{kPrefacePrompt.text, u8"リターン・キーでメニューに戻ります。"};

inline constexpr console::Offer kPrefaceKeys[] = {{console::kReturn, u8"メニューへ戻る"}};

Next preface(Session& session);

}  // namespace kettochi::course

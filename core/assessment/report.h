// The score report: the understanding score and advice on the left, the
// framed chart with its percentage, scale, bar and verdict on the right.
#pragma once

#include <string_view>

#include "console/types.h"
#include "screen/reading.h"
#include "screen/screen.h"

namespace kettochi::assessment {

inline constexpr console::Line kReportHeading = {{4, 37}, {1, 2}, u8"あなたの糖尿病の知識は？ "};
inline constexpr console::Line kScoreLabel = {37, {3, 10}, u8"糖尿病の理解点数＝ "};
inline constexpr console::Line kCaptions[] = {
    {32, {6, 1}, u8" １． 糖尿病理解点＝0 から 20 "},
    {32, {7, 1}, u8"      生活習慣を更に是正を "},
};
inline constexpr std::u8string_view kPercentLabel = u8"糖尿病の理解推定 ";
inline constexpr std::u8string_view kPercentUnit = u8" % ";
inline constexpr std::u8string_view kScale[] = {
    u8"|---------|---------|-",
    u8"0%          50%       100%",
    u8"理解        やや      かなり",
    u8"ゼロ        良好      良好",
};

// The bar in words, for readers: these, then the bar's reach on the scale
// (five per cent a cell), then the per cent sign.
inline constexpr std::u8string_view kBarWords = u8"理解度";
inline constexpr std::u8string_view kBarUnit = u8"％";

// The understanding score s (the counter less one a question), as a
// percentage: s / 0.2, rounded half away from zero, 0.0 to 100.0.
double understanding_percentage(int score);
// The bar is the integer part of s * 0.99 cells: one short of the score.
int bar_length(int score);

// Rows 9 to 16 of the chart: the verdict of the percentage's band. The four
// bands are tried in turn, each drawing over the one before.
void draw_verdicts(console::Console& con, double percentage);

Next score_report(Session& session);

// The prompt under the report: on to the essay on risk factors, or back to
// the menu.
inline constexpr console::Line kRiskPrompt = {0, {24, 5}, u8" 危険因子の学習 => t  学習終了 => w MENU 戻り"};
inline constexpr InWords kRiskPromptSaid{kRiskPrompt.text, u8"t 危険因子の学習、w メニューに戻ります"};
inline constexpr console::Offer kRiskPromptKeys[] = {{'t', u8"危険因子の学習"}, {'w', u8"メニューへ戻る"}};
Next risk_prompt(Session& session);

}  // namespace kettochi::assessment

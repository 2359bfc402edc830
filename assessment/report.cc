/*
 * Draws the score screen: heading, score, advice and a framed chart, then names the risk prompt as
 * the next screen. The fixed texts are converted once, during static initialisation, and drawing
 * reuses them. The percentage and the bar length are worked out separately from the score; the
 * percentage picks the verdict.
 */
#include "assessment/report.h"

#include <cmath>

#include "assessment/prose.h"
#include "console/draw.h"
#include "screen/records.h"

namespace kettochi::assessment {
namespace {

const auto kHeading = to_sjis(kReportHeading);
const auto kLabel = to_sjis(kScoreLabel);
const auto kCaption = to_sjis(std::span(kCaptions));
const auto kAdvice = to_sjis(prose::kAdvice);
const std::string kPercent = console::charset::to_sjis(kPercentLabel);
const std::string kUnit = console::charset::to_sjis(kPercentUnit);
const auto kScaleText = to_sjis(kScale);
// The views point into kScaleText, so it has to be defined first.
const std::array<std::string_view, 4> kScaleViews{kScaleText[0], kScaleText[1], kScaleText[2], kScaleText[3]};

std::array<std::array<std::string, 8>, 4> convert_verdicts() {
  std::array<std::array<std::string, 8>, 4> out;
  for (std::size_t v = 0; v < out.size(); ++v) out[v] = to_sjis(prose::kVerdicts[v]);
  return out;
}
const auto kVerdict = convert_verdicts();

// The upper bound of each verdict's band, in the order they are tried.
constexpr double kThresholds[] = {100, 60, 40, 20};

void draw_advice(console::Console& con) {
  display(con, kCaption);
  for (std::size_t i = 0; i < kAdvice.size(); ++i)
    console::display_at(con, 37, {11 + static_cast<int>(i), 1}, kAdvice[i]);
}

// Drawn left to right while the count runs down, so the rightmost cell is
// always (5, 41) and the colours alternate from there.
void draw_bar(console::Console& con, int cells) {
  con.move_cursor({4, 41});
  for (; cells > 0; --cells) {
    con.set_attributes(cells % 2 == 0 ? console::Attrs{5, 44} : console::Attrs{5, 41});
    con.write_text("*");
  }
}

void draw_chart(console::Console& con, int score) {
  console::box_frame(con, 33, {1, 38}, 17, 16);
  const double percentage = understanding_percentage(score);
  const console::Piece pieces[] = {std::string_view(kPercent), percentage, std::string_view(kUnit)};
  console::display_at(con, 32, {2, 40}, pieces);
  console::display_lines(con, 37, {4, 40}, kScaleViews);
  draw_bar(con, bar_length(score));
  draw_verdicts(con, percentage);
}

}  // namespace

// 0.2 is inexact in binary; rounding keeps the result whole, as 65 for a score of 13.
double understanding_percentage(int score) { return std::round(score / 0.2); }

// Truncates, so scores 1 to 20 lose a cell: 20 gives 19, and 1 gives none. Zero or less draws no
// bar.
int bar_length(int score) { return static_cast<int>(score * 0.99); }

void draw_verdicts(console::Console& con, double percentage) {
  for (std::size_t v = 0; v < kVerdict.size(); ++v) {
    // There is no break: every verdict whose bound is at least the percentage is drawn at the same
    // place, the last on top. At 50 that is the second; above 100 none is drawn.
    if (percentage > kThresholds[v]) continue;
    for (std::size_t i = 0; i < kVerdict[v].size(); ++i)
      console::display_at(con, 33, {9 + static_cast<int>(i), 40}, kVerdict[v][i]);
  }
}

Next score_report(Session& session) {
  console::Console& con = session.con;
  con.clear_screen();
  con.bell();
  const std::int32_t counter = session.score_counter;
  display(con, kHeading);
  display(con, kLabel);
  // A counter of 33 gives a score of 13; below 20 the score is negative.
  const int score = counter - 20;
  con.write_number(std::int64_t{score});
  draw_advice(con);
  draw_chart(con, score);
  return {ScreenId::kRiskPrompt};
}

}  // namespace kettochi::assessment

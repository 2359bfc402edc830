#include "assessment/report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "assessment/prose.h"
#include "console/draw.h"
#include "screen/reading.h"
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
// These views point into kScaleText, so they must be defined after it: objects in one file are
// initialized in the order they are written.
const std::array<std::string_view, 4> kScaleViews{kScaleText[0], kScaleText[1], kScaleText[2], kScaleText[3]};

std::array<std::array<std::string, 8>, 4> convert_verdicts() {
  std::array<std::array<std::string, 8>, 4> out;
  for (std::size_t v = 0; v < out.size(); ++v) out[v] = to_sjis(prose::kVerdicts[v]);
  return out;
}
const auto kVerdict = convert_verdicts();

// The upper bound of each verdict's band, in the order they are tried.
constexpr double kThresholds[] = {100, 60, 40, 20};

// The verdict left on the screen: the last band drawn.
std::size_t verdict_shown(double percentage) {
  // The bounds fall from 100 to 20, so the last one that still holds is the tightest. 45 passes
  // 100 and 60 but not 40, which leaves index 1.
  std::size_t shown = 0;
  for (std::size_t v = 0; v < std::size(kThresholds); ++v)
    if (percentage <= kThresholds[v]) shown = v;
  return shown;
}

// ---- For readers.

using Kind = Said::Kind;

const std::string kHeadingWords = tidy(kReportHeading.text);
const std::string kScoreWords = tidy(kScoreLabel.text);
const std::string kPercentWords = tidy(kPercentLabel);
const std::string kUnitWords = tidy(kPercentUnit);
const std::string kBarText = tidy(kBarWords);
const std::string kBarUnitText = tidy(kBarUnit);

// The scale's three marks with the words under each: "0% 理解ゼロ" and so on
// (its first row, the ruler, is decoration).
std::string scale_words() {
  std::string out;
  // The k-th word of the scale's row r.
  const auto word = [](std::size_t r, std::size_t k) {
    std::u8string_view line = kScale[r];
    for (;; --k) {
      // When the row has run out, find_first_not_of gives npos; the min turns that into the rest
      // of the line, and the word comes back empty.
      line.remove_prefix(std::min(line.find_first_not_of(u8' '), line.size()));
      const std::u8string_view w = line.substr(0, line.find(u8' '));
      if (k == 0 || w.empty()) return w;
      line.remove_prefix(w.size());
    }
  };
  // The row of percentages decides how many marks there are: it has three words, so word(1, 3) is
  // empty and ends the loop. The second mark joins "50%", "やや" and "良好".
  for (std::size_t mark = 0; !word(1, mark).empty(); ++mark) {
    if (mark) out += "、";
    out += tidy(word(1, mark)) + " " + tidy(word(2, mark)) + tidy(word(3, mark));
  }
  return out;
}

// The scale, the captions (the first with its number apart), the advice.
Said body_said() {
  Said said;
  said.add(Kind::kScale, scale_words());
  said.add_numbered(Kind::kText, tidy(kCaptions[0].text));
  for (std::size_t i = 1; i < std::size(kCaptions); ++i) said.add(Kind::kText, tidy(kCaptions[i].text));
  said.add(Kind::kAdvice, joined(prose::kAdvice));
  return said;
}
const Said kBody = body_said();

std::array<std::string, 4> verdict_words() {
  std::array<std::string, 4> out;
  for (std::size_t v = 0; v < out.size(); ++v) out[v] = joined(prose::kVerdicts[v]);
  return out;
}
const auto kVerdictWords = verdict_words();

// A short text put together on the stack.
class Words {
 public:
  Words& add(std::string_view s) {
    // Text that does not fit in the 96 bytes is cut at the end of the buffer.
    const std::size_t n = std::min(s.size(), buf_.size() - size_);
    s.copy(buf_.data() + size_, n);
    size_ += n;
    return *this;
  }
  Words& add(std::int64_t value) {
    size_ = static_cast<std::size_t>(std::to_chars(buf_.data() + size_, buf_.data() + buf_.size(), value).ptr - buf_.data());
    return *this;
  }
  // As the console writes it: "%.1f".
  Words& add(double value) {
    // The largest double has 309 digits before the point, so 512 characters hold any value in this
    // format.
    std::array<char, 512> digits;
    const int n = std::snprintf(digits.data(), digits.size(), "%.1f", value);
    if (n > 0) add({digits.data(), std::min(static_cast<std::size_t>(n), digits.size() - 1)});
    return *this;
  }
  [[nodiscard]] std::string_view view() const { return {buf_.data(), size_}; }

 private:
  std::array<char, 96> buf_;
  std::size_t size_ = 0;
};

// The heading, the score, the percentage, the bar, the scale, the captions,
// the advice and the verdict shown.
void say_report(console::Console& con, int score) {
  const double percentage = understanding_percentage(score);
  Words score_words, percent_words, bar_words;
  score_words.add(kScoreWords).add(" ").add(std::int64_t{score});
  percent_words.add(kPercentWords).add(" ").add(percentage).add(" ").add(kUnitWords);
  // The bar in words says the percentage the screen shows, to the whole per
  // cent, not the length of the bar drawn (a cell short of it).
  bar_words.add(kBarText).add(" ").add(std::int64_t{std::lround(percentage)}).add(kBarUnitText);
  std::array<console::Passage, 16> passages;
  std::size_t count = 0;
  passages[count++] = {Kind::kHeading, kHeadingWords};
  passages[count++] = {Kind::kScore, score_words.view()};
  passages[count++] = {Kind::kPercentage, percent_words.view()};
  passages[count++] = {Kind::kBar, bar_words.view()};
  for (const console::Passage& p : kBody.passages())
    if (count < passages.size() - 1) passages[count++] = p;
  passages[count++] = {Kind::kVerdict, kVerdictWords[verdict_shown(percentage)]};
  con.say(std::span(passages).first(count));
}

void draw_advice(console::Console& con) {
  display(con, kCaption);
  for (std::size_t i = 0; i < kAdvice.size(); ++i)
    console::display_at(con, 37, {11 + static_cast<int>(i), 1}, kAdvice[i]);
}

// Drawn left to right while the count runs down, so the rightmost cell is
// always (5, 41) and the colours alternate from there.
void draw_bar(console::Console& con, int cells) {
  // Column 40 keeps the scale's first "|"; the bar covers the ruler from the next column on.
  con.move_cursor({4, 41});
  for (; cells > 0; --cells) {
    con.set_attributes(cells % 2 == 0 ? console::Attrs{5, 44} : console::Attrs{5, 41});
    con.write_text("*");
  }
}

// The bar shares row 4 with the scale's ruler, so the scale has to be drawn first or it would wipe
// out the bar.
void draw_chart(console::Console& con, int score) {
  console::box_frame(con, 33, {1, 38}, 17, 16);
  const double percentage = understanding_percentage(score);
  const console::Piece pieces[] = {std::string_view(kPercent), percentage, std::string_view(kUnit)};
  console::display_at(con, 32, {2, 40}, pieces);
  console::display_lines(con, 37, {4, 40}, kScaleViews);
  draw_bar(con, bar_length(score));
  draw_verdicts(con, percentage);
}


const auto kChoice = to_sjis(kRiskPrompt);
const Said kChoiceSaid = [] {
  Said said;
  said.add(Said::Kind::kPrompt, kRiskPromptSaid);
  return said;
}();

}  // namespace

double understanding_percentage(int score) { return std::round(score / 0.2); }

// The cast drops the fraction: 20 gives 19.8 and so 19 cells, 1 gives 0.99 and so none.
int bar_length(int score) { return static_cast<int>(score * 0.99); }

void draw_verdicts(console::Console& con, double percentage) {
  for (std::size_t v = 0; v < kVerdict.size(); ++v) {
    // A percentage of 45 draws verdicts 0 and 1, and 0 draws all four. The one beneath disappears
    // because every line has the same width of 28 columns, padded with spaces where the text is
    // shorter.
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
  const int score = counter - kQuestions;
  con.write_number(std::int64_t{score});
  draw_advice(con);
  draw_chart(con, score);
  say_report(con, score);
  return {ScreenId::kRiskPrompt};
}

Next risk_prompt(Session& session) {
  console::Console& con = session.con;
  display(con, kChoice);
  con.say_more(kChoiceSaid.passages());
  con.offer_keys(kRiskPromptKeys);
  // Only the lower-case letters are taken. Any other key rings and returns this same screen, so
  // the prompt is written again over itself. A stopped console gives -1 and lands here too, so the
  // code that runs the screens has to check stopped() to end.
  switch (con.read_key()) {
    case 't':
      return {ScreenId::kEssay};
    case 'w':
      return {ScreenId::kMainMenu};
    default:
      con.bell();
      return {ScreenId::kRiskPrompt};
  }
}

}  // namespace kettochi::assessment

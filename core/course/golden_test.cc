// Every screen of the course as a person sees it on the console, against a
// picture of it kept in the tree (testing/golden/NAME.txt): the 80 by 25
// cells as text (see row_text), the cursor, the bells, the rendition of
// every cell as one letter (each letter's rendition named below), what the
// screen says for readers by then, and the keys it offers with their words.
//
// A picture is written again, on purpose, with KETTOCHI_GOLDEN_WRITE=1 in
// the environment (then look at `git diff testing/golden`); a screen that
// differs from its picture fails with the rows that differ.
//
// And every key a screen offers is one the screen shows: the key itself and
// its words, but for the words of the touch keys that the screen names in
// its own way (see kTouchWords).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/charset.h"
#include "console/console.h"
#include "testing/run.h"
#include "testing/scripts.h"

namespace kettochi {
namespace {

using testing::ConsoleScreen;
using testing::with_waits;

const std::filesystem::path kGoldenDir = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "testing" / "golden";

std::string printable(const std::string& keys) {
  std::string out;
  for (const char c : keys) out += c == '\r' ? std::string("\\r") : std::string(1, c);
  return out;
}

std::string describe(const console::Rendition& r) {
  std::string out = "fg " + std::to_string(r.fg) + " bg " + std::to_string(r.bg);
  if (r.bold) out += " bold";
  if (r.underline) out += " underline";
  if (r.blink) out += " blink";
  if (r.reverse) out += " reverse";
  return out;
}

// A row as text that keeps its columns where the East Asian Ambiguous
// characters ("☆", "─", "│") are shown one column wide, as most editors
// show them: the right half of such a character is another "─" after a
// line, else a space. (The cells hold the right halves blank.)
std::string row_text(const ConsoleScreen& s, int r) {
  std::string out;
  for (int c = 1; c <= console::kColumns; ++c) {
    const testing::Cell& cell = s.at(r, c);
    if (!cell.continuation()) {
      out += cell.text;
      continue;
    }
    const std::string& left = s.at(r, c - 1).text;
    std::size_t len = 0;
    const long u = console::charset::next_utf8(std::u8string_view(reinterpret_cast<const char8_t*>(left.data()), left.size()), len);
    if (u >= 0x80 && u < 0x2E80) out += left == "─" ? "─" : " ";
  }
  return out;
}

// The picture of a screen: a heading, the text between bars, then a letter
// a cell for its rendition ("." the normal one, then "a", "b"... in the
// order they first appear, row by row), what each letter stands for, what
// the screen says for readers by then, and the keys it offers.
std::string picture(const std::string& name, const std::string& keys, const ConsoleScreen& s,
                    const std::vector<std::pair<console::Passage::Kind, std::string>>& said,
                    const std::vector<std::pair<std::uint8_t, std::string>>& offered) {
  std::ostringstream out;
  const console::Cursor cursor = s.cursor();
  out << name << ": the console's screen after the keys \"" << printable(keys) << "\"\n";
  out << "cursor " << cursor.row << "," << cursor.col << "  bells " << s.bells << "\n";
  const std::string rule = "+" + std::string(80, '-') + "+\n";
  out << rule;
  for (int r = 1; r <= console::kRows; ++r) out << "|" << row_text(s, r) << "|\n";
  out << rule;
  std::vector<console::Rendition> seen{console::Rendition{}};
  std::string grid;
  for (int r = 1; r <= console::kRows; ++r) {
    grid += "|";
    for (int c = 1; c <= console::kColumns; ++c) {
      const console::Rendition& rendition = s.at(r, c).rendition;
      std::size_t i = 0;
      while (i < seen.size() && !(seen[i] == rendition)) ++i;
      if (i == seen.size()) seen.push_back(rendition);
      grid += i == 0 ? '.' : static_cast<char>('a' + i - 1);
    }
    grid += "|\n";
  }
  out << grid << rule;
  for (std::size_t i = 0; i < seen.size(); ++i)
    out << (i == 0 ? '.' : static_cast<char>('a' + i - 1)) << "  " << describe(seen[i]) << "\n";
  out << "said for readers, a passage a line, each after its kind's letter:\n";
  for (const auto& [kind, text] : said) out << static_cast<char>(kind) << "  " << text << "\n";
  out << "keys offered, each with its words:" << (offered.empty() ? " none" : "") << "\n";
  for (const auto& [key, label] : offered)
    out << (key == console::kReturn ? std::string("Return") : std::string(1, static_cast<char>(key))) << "  " << label
        << "\n";
  return out.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The lines that differ, numbered as in the file.
std::string line_diff(const std::string& want, const std::string& got) {
  const auto a = lines_of(want), b = lines_of(got);
  std::ostringstream out;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
    if (x != y) out << "line " << i + 1 << "\n  picture: " << x << "\n   screen: " << y << "\n";
  }
  return out.str();
}

// The screen the keys lead to: as it waits for the key after them, or as
// the program ends once they are all taken.
struct Shown {
  ConsoleScreen screen;
  std::vector<std::pair<std::uint8_t, std::string>> offered;  // for that wait; none at the end
  std::vector<std::pair<console::Passage::Kind, std::string>> said;
};
Shown shown_after(const std::string& keys) {
  testing::Rig rig(keys);
  course::run(rig.session);
  Shown out;
  const bool waits = rig.rec.reads.size() > keys.size();
  const std::size_t at = waits ? rig.rec.reads[keys.size()] : rig.rec.stream.size();
  out.screen.feed(std::string_view(rig.rec.stream).substr(0, at));
  out.said = rig.rec.reading_at(at);
  if (waits && keys.size() < rig.rec.offered_labels.size()) out.offered = rig.rec.offered_labels[keys.size()];
  return out;
}

// Between two answers, the wait's Return.
struct Screen {
  std::string name;
  std::string keys;
};

std::vector<Screen> screens() {
  std::vector<Screen> out = {
      {"menu", ""},
      {"preface", "1"},
      {"quiz-menu", "2"},
      {"essay", "3"},
      {"closing", "4"},
  };
  std::string answers;
  for (int n = 1; n <= kQuestions; ++n) {
    char number[3] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 0};
    if (n > 1) out.push_back({std::string("next-question-") + number, "2a" + with_waits(answers)});
    out.push_back({std::string("question-") + number, "2a" + with_waits(answers) + (n > 1 ? "\r" : "")});
    answers += n % 3 ? '1' : '0';
  }
  // The report at its prompt, one for each band of the verdicts: 100 %,
  // 60 %, 40 % and 0 % understood.
  const int known[] = {kQuestions, kQuestions * 60 / 100, kQuestions * 40 / 100, 0};
  for (int band = 1; band <= 4; ++band) {
    out.push_back({"report-band-" + std::to_string(band), "2a" + testing::answers(known[band - 1])});
  }
  return out;
}

TEST(Golden, EveryScreenLooksAsItsPicture) {
  const bool write = std::getenv("KETTOCHI_GOLDEN_WRITE") != nullptr;
  for (const Screen& s : screens()) {
    SCOPED_TRACE(s.name);
    const Shown shown = shown_after(s.keys);
    const std::string got = picture(s.name, s.keys, shown.screen, shown.said, shown.offered);
    const std::filesystem::path file = kGoldenDir / (s.name + ".txt");
    if (write) {
      std::ofstream(file, std::ios::binary) << got;
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file << " is missing: KETTOCHI_GOLDEN_WRITE=1 writes it";
    std::ostringstream want;
    want << in.rdbuf();
    if (want.str() != got) ADD_FAILURE() << s.name << " differs from " << file << ":\n" << line_diff(want.str(), got);
  }
}

// A row without its spaces.
std::string squeezed(const std::string& row) {
  std::string out;
  for (const char c : row)
    if (c != ' ') out += c;
  return out;
}

// Whether `key`, an ASCII letter or digit, stands on the row as a word of
// its own ("1  まえがき", "-> 1", "z :", "は z を").
bool key_on_row(const std::string& row, char key) {
  for (std::size_t at = row.find(key); at != std::string::npos; at = row.find(key, at + 1)) {
    const auto apart = [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); };
    if ((at == 0 || apart(row[at - 1])) && (at + 1 == row.size() || apart(row[at + 1]))) return true;
  }
  return false;
}

// The words of the touch keys that a screen does not draw: the touch key
// says what the key does in plain words, where the screen names it in its
// own short way, drawn since the first edition and not to be changed. Each
// with the screen's own words for it, which must be drawn instead.
const std::pair<std::string_view, std::string_view> kTouchWords[] = {
    {"メニューへ戻る", "戻り"},  // "MENU 戻り", "menu 戻り", "ＭＥＮＵ戻り"
    {"次へ", "次の質問"},        // "次の質問．ﾘﾀｰﾝ･ｷｰ入力"
};
// Return has no character of its own on a screen: the screens name it.
constexpr std::string_view kReturnWord = "ﾘﾀｰﾝ";

TEST(Golden, EveryKeyOfferedIsShownWithItsWords) {
  int keys = 0;
  for (const Screen& s : screens()) {
    SCOPED_TRACE(s.name);
    const Shown shown = shown_after(s.keys);
    if (s.name == "closing") {
      EXPECT_TRUE(shown.offered.empty());
      continue;
    }
    ASSERT_FALSE(shown.offered.empty()) << "every screen that waits offers its keys";
    std::vector<std::string> rows;
    for (int r = 1; r <= console::kRows; ++r) rows.push_back(shown.screen.row(r));
    const auto drawn = [&](std::string_view words) {
      for (const std::string& row : rows)
        if (squeezed(row).find(squeezed(std::string(words))) != std::string::npos) return true;
      return false;
    };
    for (const auto& offer : shown.offered) {
      const auto key = offer.first;
      const auto& label = offer.second;  // a name of its own: lambdas below take it
      SCOPED_TRACE(label);
      ++keys;
      if (key == console::kReturn) {
        EXPECT_TRUE(drawn(kReturnWord)) << "Return is named on the screen";
      } else {
        ASSERT_TRUE(std::isalnum(key)) << "a key a person reads on the screen";
        bool on_screen = false;
        for (const std::string& row : rows) on_screen = on_screen || key_on_row(row, static_cast<char>(key));
        EXPECT_TRUE(on_screen) << "the key " << static_cast<char>(key) << " is not drawn as a word of its own";
      }
      const auto touch = std::find_if(std::begin(kTouchWords), std::end(kTouchWords),
                                      [&](const auto& t) { return t.first == label; });
      if (touch == std::end(kTouchWords)) {
        EXPECT_TRUE(drawn(label)) << "its words are not on the screen";
      } else {
        EXPECT_FALSE(drawn(label)) << "drawn after all: no longer a touch key's words alone";
        EXPECT_TRUE(drawn(touch->second)) << "the screen's own words for it, " << touch->second;
      }
    }
  }
  EXPECT_GT(keys, 40);
}

}  // namespace
}  // namespace kettochi

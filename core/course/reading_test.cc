// What every screen says for readers, against what it draws: each text on
// the screen is in it, in reading order, no sentence cut in two, no
// decoration; a question's number apart; the report in its own order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "assessment/report.h"
#include "course/main_menu.h"
#include "course/preface.h"
#include "quiz/question.h"
#include "quiz/quiz_menu.h"
#include "reading/essay.h"
#include "screen/reading.h"
#include "testing/run.h"
#include "testing/scripts.h"
#include "testing/sequences.h"

namespace kettochi {
namespace {

using Kind = console::Passage::Kind;
using Reading = std::vector<std::pair<Kind, std::string>>;

TEST(ReadingText, TidiesAndJoinsTheTextsAsTheyAreDrawn) {
  const std::pair<std::u8string_view, std::string_view> tidied[] = {
      {u8"血 糖 値 管 理 の 知 識 ", "血糖値管理の知識"},   // letter-spaced: its word
      {u8"4  終   了 ", "4 終了"},
      {u8"z :     終    了( MENU 戻り )", "z 終了( MENU 戻り )"},  // the ":" after the key
      {u8"｢知らない｣の方は ----> 0 を入力して下さい。 ", "｢知らない｣の方は 0 を入力して下さい。"},
      {u8" 危険因子の学習 => t  学習終了 => w MENU 戻り", "危険因子の学習 t 学習終了 w MENU 戻り"},
      {u8"\r\n  危険因子の知識\r\n  --------------\r\n", "危険因子の知識"},
      {u8"================================", ""},
      {u8"入力は慎重に....", "入力は慎重に...."},  // the dots are words
      {u8"ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り ", "ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り"},
      {u8"       ", ""},
  };
  for (const auto& [text, expected] : tidied) EXPECT_EQ(tidy(text), expected) << testing::str(text);

  const std::u8string_view cut[] = {u8"７．食事をとると、そのは", u8"たらきによって ", u8"SU剤", u8"1"};
  EXPECT_EQ(joined(cut), "７．食事をとると、そのはたらきによって SU剤 1");

  const std::pair<std::string_view, std::pair<std::string_view, std::string_view>> numbered[] = {
      {"２．４０歳を過ぎると", {"２．", "４０歳を過ぎると"}},
      {"２０．健康な人の", {"２０．", "健康な人の"}},
      {"４０歳以上の方は", {"", "４０歳以上の方は"}},  // digits with no full stop: no number
      {"１．", {"１．", ""}},
      {"【最終質問】", {"", "【最終質問】"}},
  };
  for (const auto& [text, parts] : numbered) EXPECT_EQ(split_number(text), parts) << text;
}

// ---- The screen as drawn: its texts, by row and column.

struct Fragment {
  int row;
  int col;
  std::string text;  // with no space and no decoration
};

bool decoration(const std::string& word) {
  return word == "(^_^)" || word.find_first_not_of("-=>:|*") == std::string::npos;
}

std::string without_spaces(std::string_view s) {
  std::string out;
  for (const char c : s)
    if (c != ' ') out += c;
  return out;
}

// Each run of text on a row, up to three blank cells, the frame's pieces and
// stars blank; its decoration words left out.
std::vector<Fragment> fragments(const testing::ConsoleScreen& screen) {
  std::vector<Fragment> out;
  for (int r = 1; r <= console::kRows; ++r) {
    std::vector<std::pair<int, std::string>> cells;
    for (int c = 1; c <= console::kColumns; ++c) {
      const testing::Cell& cell = screen.at(r, c);
      if (cell.continuation()) continue;
      const bool frame = cell.text == "☆" || cell.text == "─" || cell.text == "│";
      cells.emplace_back(c, frame ? " " : cell.text);
      if (frame) cells.emplace_back(c + 1, " ");
    }
    std::size_t i = 0;
    while (i < cells.size()) {
      if (cells[i].second == " ") {
        ++i;
        continue;
      }
      const int col = cells[i].first;
      std::string raw;
      int blanks = 0;
      for (; i < cells.size() && blanks < 3; ++i) {
        blanks = cells[i].second == " " ? blanks + 1 : 0;
        raw += cells[i].second;
      }
      std::string text;
      for (std::size_t at = 0; at < raw.size();) {
        const std::size_t start = raw.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        const std::size_t end = std::min(raw.find(' ', start), raw.size());
        const std::string word = raw.substr(start, end - start);
        if (!decoration(word)) text += word;
        at = end;
      }
      if (!text.empty()) out.push_back({r, col, text});
    }
  }
  return out;
}

// Runs of text on consecutive rows at about the same column: a running text
// cut by the layout, or lines read one under the other.
std::vector<std::vector<Fragment>> chains(const std::vector<Fragment>& all) {
  std::vector<std::vector<Fragment>> out;
  for (const Fragment& f : all) {
    std::vector<Fragment>* onto = nullptr;
    for (auto& chain : out) {
      const Fragment& last = chain.back();
      if (last.row == f.row - 1 && std::abs(last.col - f.col) <= 6 && (!onto || std::abs(last.col - f.col) <
                                                                           std::abs(onto->back().col - f.col)))
        onto = &chain;
    }
    if (onto) {
      onto->push_back(f);
    } else {
      out.push_back({f});
    }
  }
  return out;
}

// The sentences of a chain that end on the screen, each without a leading
// question number.
std::vector<std::string> sentences(const std::vector<Fragment>& chain) {
  std::string text;
  for (const Fragment& f : chain) text += f.text;
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (const std::string_view end : {"。", "？"}) {
      if (text.compare(at, end.size(), end) != 0) continue;
      const std::string sentence = text.substr(from, at + end.size() - from);
      out.emplace_back(split_number(sentence).second);
      from = at + end.size();
    }
  }
  return out;
}

// Where `text` is in `all` from `from` on, the marks between passages
// passed over: a text drawn on one row may end one sentence and open the
// next.
std::size_t find_across(const std::string& all, const std::string& text, std::size_t from) {
  for (std::size_t at = all.find(text.substr(0, std::min<std::size_t>(text.size(), 3)), from); at != std::string::npos;
       at = all.find(text.substr(0, std::min<std::size_t>(text.size(), 3)), at + 1)) {
    std::size_t i = at;
    std::size_t k = 0;
    while (k < text.size() && i < all.size()) {
      if (all[i] == '\n') {
        ++i;
        continue;
      }
      if (all[i] != text[k]) break;
      ++i, ++k;
    }
    if (k == text.size()) return at;
  }
  return std::string::npos;
}

// The texts said in words, each with what the screen draws for it.
std::vector<std::pair<std::string, std::string>> in_words() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const InWords& w : {course::kMenuPromptSaid, course::kPrefacePromptSaid, quiz::kQuizMenuBackSaid,
                           quiz::kQuizMenuCareSaid, quiz::kNextQuestionSaid, assessment::kRiskPromptSaid,
                           reading::kEssayPromptSaid})
    out.emplace_back(tidy(w.words), tidy(w.drawn));
  std::vector<std::u8string_view> answer;
  for (const console::Line& line : quiz::kAnswerPrompt) answer.push_back(line.text);
  out.emplace_back(tidy(quiz::kAnswerPromptWords), joined(answer));
  return out;
}

// Checks one screen's reading against what it draws, each text said in
// words taken for what it stands for.
void expect_reads_as_drawn(const testing::ConsoleScreen& screen, const Reading& worded) {
  ASSERT_FALSE(worded.empty()) << "every screen says what it shows";
  Reading reading = worded;
  for (auto& [kind, text] : reading)
    for (const auto& [words, drawn] : in_words())
      if (text == words) text = drawn;
  // The passages run together, spaces left out, with a mark between two.
  std::string all;
  for (const auto& [kind, text] : reading) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(text.empty());
    EXPECT_FALSE(text.starts_with(' ') || text.ends_with(' ') || text.find("  ") != std::string::npos);
    for (const std::string_view decoration : {"☆", "─", "│", "==", "--", "->", "=>", "*", "|", "(^_^)"})
      EXPECT_EQ(text.find(decoration), std::string::npos) << "decoration: " << decoration;
    const auto [number, rest] = split_number(text);
    if (kind == Kind::kNumber) {
      EXPECT_TRUE(rest.empty()) << "a number stands alone";
    } else {
      EXPECT_TRUE(number.empty()) << "a question's number is apart from its text";
    }
    all += without_spaces(text) + "\n";
  }
  all = "\n" + all;
  const std::vector<Fragment> drawn = fragments(screen);
  ASSERT_FALSE(drawn.empty());
  // Every text drawn is there, each chain in order, and the chains of each
  // half of the screen in the order of their first rows.
  int last_in_half[2] = {-1, -1};
  for (const auto& chain : chains(drawn)) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      Fragment f = chain[i];
      // A number is read apart, just before its text.
      if (const auto [number, rest] = split_number(f.text); !number.empty()) {
        const std::size_t apart = all.find("\n" + std::string(number) + "\n", at == 0 ? 0 : at - 1);
        ASSERT_NE(apart, std::string::npos) << f.text << ": its number is not apart\nreading:\n" << all;
        at = apart + number.size() + 2;
        f.text = std::string(rest);
        if (f.text.empty()) continue;
      }
      const std::size_t found = find_across(all, f.text, at);
      ASSERT_NE(found, std::string::npos) << "(" << f.row << ", " << f.col << ") " << f.text
                                          << (all.find(f.text) != std::string::npos ? ": out of order" : ": missing")
                                          << "\nreading:\n" << all;
      if (i == 0) {
        int& last = last_in_half[chain.front().col >= 38];
        EXPECT_GT(static_cast<int>(found), last) << "(" << f.row << ", " << f.col << ") " << f.text
                                                 << ": read before what is above it\nreading:\n" << all;
        last = static_cast<int>(found);
      }
      at = found + f.text.size();
    }
    // No sentence is cut: each is within one passage.
    for (const std::string& sentence : sentences(chain)) {
      bool whole = false;
      for (const auto& [kind, text] : reading) whole = whole || without_spaces(text).find(sentence) != std::string::npos;
      EXPECT_TRUE(whole) << "cut: " << sentence << "\nreading:\n" << all;
    }
  }
}

std::string printable(const std::string& keys) {
  std::string out;
  for (const char c : keys) out += c == '\r' ? std::string("\\r") : std::string(1, c);
  return out;
}

struct Walked {
  std::string where;
  testing::ConsoleScreen screen;
  Reading reading;
  std::string offered;
};

// Every screen the keys lead to, as it waits for a key (and as the program
// ends), with what it said by then.
std::vector<Walked> walk(const std::string& keys) {
  testing::Rig rig(keys);
  course::run(rig.session);
  std::vector<std::size_t> at = rig.rec.reads;
  // Every read had its key: the program ended by itself.
  if (rig.rec.reads.size() == rig.rec.keys_used) at.push_back(rig.rec.stream.size());
  std::vector<Walked> out;
  for (std::size_t i = 0; i < at.size(); ++i) {
    Walked w{"screen " + std::to_string(i + 1) + " of " + printable(keys), {}, rig.rec.reading_at(at[i]),
             i < rig.rec.offers.size() ? rig.rec.offers[i] : ""};
    w.screen.feed(std::string_view(rig.rec.stream).substr(0, at[i]));
    out.push_back(std::move(w));
  }
  return out;
}

using testing::answers;
using testing::fourteen_known;
using testing::with_waits;

TEST(ReadingText, EveryScreenSaysWhatItDrawsInReadingOrder) {
  // The menu, a wrong key, the preface and again, the quiz menu, the quiz
  // with wrong keys, the report for each band of the verdicts, its prompt
  // after a wrong key, the essay, the closing note.
  const std::string scripts[] = {
      "x1q\r2Zbkz3z2a5" + fourteen_known() + "Ttz4",
      "2a" + answers(0) + "w4",
      "2a" + answers(10) + "xw4",
      "2a" + answers(6) + "w4",
      "2a" + answers(kQuestions) + "w4",
  };
  int screens = 0;
  for (const std::string& keys : scripts) {
    for (const Walked& w : walk(keys)) {
      SCOPED_TRACE(w.where);
      expect_reads_as_drawn(w.screen, w.reading);
      ++screens;
    }
  }
  EXPECT_GT(screens, 150);
}

// What the screens draw in signs and short forms is said in words: no
// half-width katakana, no "menu" nor "MENU", no "Ｎｏ．", no brackets, no
// arrow; a key's character stays a word of its own, apart from the words
// around it by a space or a comma.
TEST(ReadingText, PromptsAreSaidInWords) {
  const std::string scripts[] = {"x1q\r2Zbkz3z2a5" + testing::answers(14) + "Ttz4", "2a" + testing::answers(0) + "xw4"};
  int prompts = 0;
  for (const std::string& keys : scripts) {
    for (const Walked& w : walk(keys)) {
      SCOPED_TRACE(w.where);
      for (const auto& [kind, text] : w.reading) {
        SCOPED_TRACE(text);
        for (const std::string_view sign : {"ﾘ", "ｷ", "ｰ", "ｲ", "ﾝ", "･", "｢", "menu", "MENU", "Ｎｏ", "(", ")", "=>", "->"})
          EXPECT_EQ(text.find(sign), std::string::npos) << sign;
        if (kind == Kind::kPrompt) ++prompts;
      }
    }
  }
  EXPECT_GT(prompts, 40);
  // Each key of the prompts' words apart from the words around it.
  for (const auto& pair : in_words()) {
    const std::string& words = pair.first;
    SCOPED_TRACE(words);
    for (std::size_t at = 0; at < words.size(); ++at) {
      const unsigned char c = static_cast<unsigned char>(words[at]);
      if (c >= 0x80 || c == ' ') continue;
      const auto apart = [&](std::size_t from) {
        return from >= words.size() || words[from] == ' ' || words.compare(from, 3, "、") == 0 ||
               words.compare(from, 3, "。") == 0;
      };
      EXPECT_TRUE(at == 0 || words[at - 1] == ' ' || (at >= 3 && words.compare(at - 3, 3, "、") == 0)) << "before " << words[at];
      EXPECT_TRUE(apart(at + 1)) << "after " << words[at];
    }
  }
}

// A question's number apart, before its text; the answer to the question
// before, then the question. (Each screen's words: testing/golden.)
TEST(ReadingText, AQuestionReadsItsNumberApartThenTheAnswerThenTheQuestion) {
  const auto walked = walk("2a1\r");
  ASSERT_EQ(walked.size(), 5u);  // the menu, the quiz menu, question 1, the wait, question 2
  const Reading& first = walked[2].reading;
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], (std::pair{Kind::kNumber, std::string("１．")}));
  EXPECT_EQ(first[1].first, Kind::kQuestion);
  EXPECT_EQ(first[2].first, Kind::kPrompt);
  ASSERT_EQ(walked[3].reading.size(), 1u);
  EXPECT_EQ(walked[3].reading[0].first, Kind::kPrompt);
  const Reading& second = walked[4].reading;
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(second[0], (std::pair{Kind::kNumber, std::string("２．")}));
  EXPECT_EQ(second[1].first, Kind::kText);
  EXPECT_EQ(second[2].first, Kind::kQuestion);
  EXPECT_EQ(second[3], first[2]) << "the same prompt";

  // The last: its heading, then the number, in full-width digits.
  const auto last = walk("2a" + with_waits(std::string(kQuestions - 1, '1')) + "\r");
  ASSERT_EQ(last.size(), 2u * kQuestions + 1) << "the walk reached the last question";
  const Reading& at_last = last.back().reading;
  ASSERT_GE(at_last.size(), 5u);
  EXPECT_EQ(at_last[0].first, Kind::kHeading);
  EXPECT_EQ(at_last[1], (std::pair{Kind::kNumber, testing::question_number(kQuestions)}));
  EXPECT_EQ(at_last[2].first, Kind::kText) << "the explanation whole, though its last row holds the question too";
  EXPECT_EQ(at_last[3].first, Kind::kQuestion);
}

// The report: heading, score, percentage, the bar as words, the scale, the
// advice whole, the verdict of the band whole, then the prompt; after a
// wrong key at the prompt, the same once.
TEST(ReadingText, TheReportReadsInItsOwnOrderWithTheVerdictOfItsBand) {
  struct Case {
    int know;
    std::string score, percentage, bar, verdict_opens;
  };
  const Case cases[] = {
      // The bar in words: the percentage shown, not the bar's cells (13 draws 12).
      {13, "糖尿病の理解点数＝ 13", "糖尿病の理解推定 65.0 %", "理解度 65％", "あなたの糖尿病の理解度は高い水準"},
      {14, "糖尿病の理解点数＝ 14", "糖尿病の理解推定 70.0 %", "理解度 70％", "あなたの糖尿病の理解度は高い水準"},
      {kQuestions, "糖尿病の理解点数＝ " + std::to_string(kQuestions), "糖尿病の理解推定 100.0 %", "理解度 100％",
       "あなたの糖尿病の理解度は高い水準"},
      {12, "糖尿病の理解点数＝ 12", "糖尿病の理解推定 60.0 %", "理解度 60％", "あなたは音もなくやってくる"},
      {8, "糖尿病の理解点数＝ 8", "糖尿病の理解推定 40.0 %", "理解度 40％", "あなたの糖尿病の知識は、やや"},
      {4, "糖尿病の理解点数＝ 4", "糖尿病の理解推定 20.0 %", "理解度 20％", "あなたの糖尿病の理解はまだ低"},
      {0, "糖尿病の理解点数＝ 0", "糖尿病の理解推定 0.0 %", "理解度 0％", "あなたの糖尿病の理解はまだ低"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.know);
    const auto walked = walk("2a" + answers(c.know) + "x");
    // The menu, the quiz menu, each question and the wait after it but the
    // last's, the report, the report again after the wrong key.
    const std::size_t report_at = 2u * kQuestions + 1;
    ASSERT_EQ(walked.size(), report_at + 2) << "the walk reached the report";
    const Reading& report = walked[report_at].reading;
    ASSERT_EQ(report, walked[report_at + 1].reading) << "the prompt again, not twice";
    std::vector<Kind> kinds;
    for (const auto& p : report) kinds.push_back(p.first);
    ASSERT_EQ(kinds, (std::vector<Kind>{Kind::kHeading, Kind::kScore, Kind::kPercentage, Kind::kBar, Kind::kScale,
                                        Kind::kNumber, Kind::kText, Kind::kText, Kind::kAdvice, Kind::kVerdict,
                                        Kind::kPrompt}));
    // The fixed words: testing/golden/report-band-*.txt.
    EXPECT_EQ(report[1].second, c.score);
    EXPECT_EQ(report[2].second, c.percentage);
    EXPECT_EQ(report[3].second, c.bar);
    EXPECT_TRUE(report[9].second.starts_with(c.verdict_opens)) << report[9].second;
  }
}

// A terminal is given nothing of it: the bytes are those of a console whose
// keys host ignores what is said.
TEST(ReadingText, SayingChangesNoByte) {
  struct Silent final : console::Keys {
    explicit Silent(testing::Recorder& r) : rec(r) {}
    std::optional<std::uint8_t> read() override { return rec.read(); }
    testing::Recorder& rec;
  };
  const std::string keys = "1\r2a" + fourteen_known() + "tz3z4";
  testing::Rig said(keys);
  course::run(said.session);
  testing::Recorder plain(keys);
  Silent silent(plain);
  console::Console con(plain, silent, plain);
  Session session(con);
  course::run(session);
  EXPECT_EQ(plain.stream, said.rec.stream);
  EXPECT_GT(said.rec.sayings.size(), 40u);
}

}  // namespace
}  // namespace kettochi

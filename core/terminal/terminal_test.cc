#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/line_breaking.h"
#include "console/stream.h"
#include "course/program.h"
#include "terminal/notice.h"
#include "testing/recording.h"
#include "testing/sequences.h"

namespace kettochi::terminal {
namespace {

using namespace kettochi::testing;

// A host that keeps every write, and can go away.
struct Host final : HostOutput {
  bool write(std::string_view bytes) override {
    if (gone) return false;
    writes.emplace_back(bytes);
    return true;
  }
  std::string all() const {
    std::string s;
    for (const std::string& w : writes) s += w;
    return s;
  }
  std::vector<std::string> writes;
  bool gone = false;
};

std::vector<int> keys_of(Terminal& term) {
  std::vector<int> keys;
  while (const auto k = term.take_key()) keys.push_back(*k);
  return keys;
}

TEST(Terminal, PassedThroughTheHostGetsTheConsolesBytesAndTypesThemBack) {
  Host host;
  Terminal term(Shown::passed_through(), host);
  const std::string screen = CLS + SGR("5;33") + CUP(1, 1) + STAR + HLINE + ESC + "[>1h" + "\x93";
  EXPECT_TRUE(term.write(screen));
  EXPECT_TRUE(term.write("\x9C"));
  EXPECT_EQ(host.writes, (std::vector<std::string>{screen, "\x9C"}));
  term.typed("1\x93\x9C\xB1\x1b[A\r");
  EXPECT_EQ(keys_of(term), (std::vector<int>{'1', 0x93, 0x9C, 0xB1, 27, '[', 'A', 13}));
  term.finish();
  EXPECT_EQ(host.all(), screen + "\x9C" + "\x1b[0m\x1b[>1l") << "the console's bytes, then only the way out";
}

TEST(Terminal, Utf8HostGetsEachWriteTranslatedInOneWrite) {
  Host host;
  Terminal term(Encoding::kUtf8, host);
  term.write(CLS);
  term.write(SGR("36") + CUP(2, 3) + "\x93\x9C");
  ASSERT_EQ(host.writes.size(), 2u);
  EXPECT_EQ(host.writes[0], "\x1b[0;37;40m\x1b[2J");
  EXPECT_EQ(host.writes[1], "\x1b[0;36;40m\x1b[2;3H糖");
  term.typed("ｱ１1\x1b[15~");
  EXPECT_EQ(keys_of(term), (std::vector<int>{0xB1, '1', '1'}));
}

// Gathered, as the hosts send: nothing goes out until the host flushes,
// then everything in one write: the translation of all the writes between
// two flushes, settled (whose screen is the console's: the translation's
// tests), fewer bytes than each write sent at once, as the cells after
// line pieces that the next piece writes anyway are left out; passed
// through, the same bytes. The way out goes in the last write with what
// was still gathered.
TEST(Terminal, GatheredWritesGoOutInOneWriteAtEachFlush) {
  const std::vector<std::string> writes = {CLS, SGR("36"), CUP(1, 1), STAR, HLINE, HLINE, HLINE, STAR, SGR("0"),
                                           CUP(3, 5), "\x93\x9C"};
  for (const Mode mode : {Mode::kTranslated, Mode::kPassThrough}) {
    SCOPED_TRACE(mode == Mode::kTranslated ? "translated" : "passed through");
    Host at_once_host, gathered_host;
    Terminal at_once(Shown(mode, Encoding::kUtf8), at_once_host);
    Terminal gathered(Shown(mode, Encoding::kUtf8), gathered_host, {}, HostKind::kStream, Sending::kGathered);
    for (const std::string& w : writes) {
      EXPECT_TRUE(at_once.write(w));
      EXPECT_TRUE(gathered.write(w));
    }
    EXPECT_TRUE(gathered_host.writes.empty()) << "nothing before the flush";
    EXPECT_TRUE(gathered.flush());
    ASSERT_EQ(gathered_host.writes.size(), 1u);
    EXPECT_TRUE(gathered.flush()) << "nothing more to send";
    EXPECT_EQ(gathered_host.writes.size(), 1u);
    if (mode == Mode::kPassThrough) {
      EXPECT_EQ(gathered_host.all(), at_once_host.all());
    } else {
      Translation layer(Encoding::kUtf8);
      std::string settled;
      for (const std::string& w : writes) layer.feed(w, settled);
      layer.settle(settled);
      EXPECT_EQ(gathered_host.all(), settled);
      EXPECT_LT(gathered_host.all().size(), at_once_host.all().size());
    }
    gathered.write(CUP(4, 1) + "x");
    gathered.finish();
    ASSERT_EQ(gathered_host.writes.size(), 2u);
    EXPECT_TRUE(gathered_host.writes[1].ends_with(gathered.way_out()));
    EXPECT_NE(gathered_host.writes[1].find('x'), std::string::npos);
  }
}

// Gathered, a host about to end by a signal leaves out what was gathered
// and not begun; a host whose output is gone learns it at the flush.
TEST(Terminal, GatheredBytesLeftOutWholeAndAnOutputGoneAtTheFlush) {
  Host host;
  Terminal term(Encoding::kUtf8, host, {}, HostKind::kStream, Sending::kGathered);
  term.write(CLS + "abc");
  term.discard();
  term.finish();
  EXPECT_EQ(host.all(), std::string(term.way_out()));
  Host gone;
  Terminal lost(Encoding::kUtf8, gone, {}, HostKind::kStream, Sending::kGathered);
  gone.gone = true;
  EXPECT_TRUE(lost.write(CLS));
  EXPECT_FALSE(lost.flush());
  EXPECT_FALSE(lost.write("x"));
  EXPECT_TRUE(lost.output_gone());
}

TEST(Terminal, EachModeSpeaksItsHostsEncoding) {
  struct Case {
    const char* name;
    Encoding encoding;
    Mode mode;
    std::string out;
  };
  const std::string screen = CLS + SGR("36") + CUP(2, 3) + "\x93\x9C" + HLINE + ESC + "[>1h";
  // The blank after the line, written again where a wide fill reached it
  // (the colour after it is sent when something is drawn in it).
  const std::string again = "\x1b[0;37;40m\x1b[2;7H ";
  const Case cases[] = {
      {"UTF-8", Encoding::kUtf8, Mode::kTranslated,
       "\x1b[0;37;40m\x1b[2J\x1b[0;36;40m\x1b[2;3H糖\x1b[2;6H─\x1b[2;5H─" + again},
      {"Shift-JIS", Encoding::kShiftJis, Mode::kTranslated,
       "\x1b[0;37;40m\x1b[2J\x1b[0;36;40m\x1b[2;3H\x93\x9C\x1b[2;6H\x84\x9F\x1b[2;5H\x84\x9F" + again},
      {"EUC-JP", Encoding::kEucJp, Mode::kTranslated,
       "\x1b[0;37;40m\x1b[2J\x1b[0;36;40m\x1b[2;3H\xC5\xFC\x1b[2;6H\xA8\xA1\x1b[2;5H\xA8\xA1" + again},
      {"passed through", Encoding::kUtf8, Mode::kPassThrough, screen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    Terminal term(Shown(c.mode, c.encoding), host);
    EXPECT_EQ(term.translates(), c.mode == Mode::kTranslated);
    term.write(screen);
    EXPECT_EQ(host.all(), c.out);
  }
  Host host;
  for (const Encoding e : {Encoding::kUtf8, Encoding::kShiftJis, Encoding::kEucJp})
    EXPECT_TRUE(Terminal(e, host).translates()) << "every encoding is translated unless passing through is asked for";
}

// After a resume the whole screen is painted again at once, from nothing
// the host kept: the cleared screen, every cell, then the rendition (where
// the host has another) and the cursor in force.
TEST(Terminal, AResumeRepaintsTheWholeScreenAtOnce) {
  Host host;
  Terminal term(Encoding::kUtf8, host);
  term.resumed({80, 25});
  EXPECT_TRUE(host.writes.empty()) << "nothing to paint before the first output";
  term.write(CLS + SGR("36") + CUP(1, 1) + STAR + CUP(3, 5) + "ab");
  term.write(SGR("33") + CUP(20, 30) + "\x93\x9C");
  const std::size_t before = host.writes.size();
  term.resumed({80, 25});
  ASSERT_EQ(host.writes.size(), before + 1);
  EXPECT_EQ(host.writes.back(),
            "\x1b[0;37;40m\x1b[2J"
            "\x1b[0;36;40m\x1b[1;2H \x1b[1;1H☆\x1b[3;5Hab"
            "\x1b[0;33;40m\x1b[20;30H糖"
            "\x1b[20;32H");
  term.write("c");
  EXPECT_EQ(host.writes.back(), "c") << "the host's cursor is where the console's is";

  Host passed;
  Terminal through(Shown::passed_through(), passed);
  through.write(CLS + "x");
  through.resumed({80, 25});
  EXPECT_EQ(passed.all(), CLS + "x") << "the console's own bytes, and nothing else";
}

TEST(Terminal, FinishSendsTheWayOutOnceAndOnlyAfterOutput) {
  Host quiet;
  Terminal unused(Encoding::kUtf8, quiet);
  unused.finish();
  EXPECT_TRUE(quiet.writes.empty());

  Host host;
  Terminal term(Encoding::kUtf8, host);
  term.write(SGR("5;33") + "x");
  term.finish();
  term.finish();
  ASSERT_EQ(host.writes.size(), 2u);
  EXPECT_EQ(host.writes.back(), "\x1b[0m");
}

// What each mode sends around the console's bytes: at the start, when the
// terminal is lent to the shell and given back, and on the way out, which
// on a terminal ends on a fresh line below the screen (row 25, then a new
// line) for the shell's prompt.
TEST(Terminal, EachModesBytesAtTheStartTheSuspendAndTheWayOut) {
  struct Case {
    const char* name;
    Encoding encoding;
    Mode mode;
    HostKind kind;
    std::string start, suspend, resume, way_out;
  };
  // Given back, a translated screen is painted again: here an empty one, the
  // cursor at (3, 4).
  const std::string repaint = "\x1b[0;37;40m\x1b[2J\x1b[3;4H";
  const std::string below = "\x1b[25;1H\r\n";
  constexpr Mode kTranslated = Mode::kTranslated, kPassThrough = Mode::kPassThrough;
  const Case cases[] = {
      {"UTF-8 terminal", Encoding::kUtf8, kTranslated, HostKind::kTerminal, "\x1b[?2004h",
       "\x1b[0m\x1b[?2004l" + below, "\x1b[?2004h" + repaint, "\x1b[0m\x1b[?2004l" + below},
      {"Shift-JIS terminal", Encoding::kShiftJis, kTranslated, HostKind::kTerminal, "\x1b[?2004h",
       "\x1b[0m\x1b[?2004l" + below, "\x1b[?2004h" + repaint, "\x1b[0m\x1b[?2004l" + below},
      // A pipe or a file gets no bracketed paste and no move: the same bytes
      // on every host.
      {"UTF-8 pipe", Encoding::kUtf8, kTranslated, HostKind::kStream, "", "\x1b[0m", repaint, "\x1b[0m"},
      {"EUC-JP pipe", Encoding::kEucJp, kTranslated, HostKind::kStream, "", "\x1b[0m", repaint, "\x1b[0m"},
      // A console window's keys mark no paste.
      {"Windows console", Encoding::kUtf8, kTranslated, HostKind::kConsoleWindow, "", "\x1b[0m" + below, repaint,
       "\x1b[0m" + below},
      // The console's own bytes, and after the last of them only the way out.
      {"passed through to a terminal", Encoding::kShiftJis, kPassThrough, HostKind::kTerminal, "", "", "",
       "\x1b[0m\x1b[>1l" + below},
      {"passed through to a pipe", Encoding::kShiftJis, kPassThrough, HostKind::kStream, "", "", "",
       "\x1b[0m\x1b[>1l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    Terminal term(Shown(c.mode, c.encoding), host, {}, c.kind);
    EXPECT_EQ(term.way_out(), c.way_out) << "fixed from the start";
    term.start({80, 25});
    EXPECT_EQ(host.all(), c.start);
    EXPECT_EQ(term.suspend_bytes(), c.suspend);
    host.writes.clear();
    term.write(CUP(3, 4));
    const std::size_t written = host.all().size();
    term.resumed({80, 25});
    EXPECT_EQ(host.all().substr(written), c.resume) << "sent at once";
    host.writes.clear();
    term.finish();
    EXPECT_EQ(host.all(), c.way_out);
  }
  // Nothing written yet: nothing to leave, but bracketed paste off again.
  Host host;
  Terminal term(Encoding::kUtf8, host, {}, HostKind::kTerminal);
  term.start();
  term.finish();
  EXPECT_EQ(host.all(), "\x1b[?2004h\x1b[?2004l");
}

// Too small a window: the notice in place of the screen, in Japanese and in
// English with the size there is and the size the screens need, in the
// host's encoding; the console waits until the window is large enough or
// Return is typed, and the screen is then painted again.
TEST(Terminal, AWindowTooSmallGetsTheNoticeUntilItGrowsOrReturnIsTyped) {
  Host host;
  Terminal term(Encoding::kUtf8, host, {}, HostKind::kTerminal);
  term.start({60, 20});
  ASSERT_TRUE(term.held());
  const std::string notice = host.all();
  EXPECT_TRUE(notice.starts_with("\x1b[?2004h\x1b[0m\x1b[2J\x1b[1;1H")) << "in the host's own rendition";
  for (const char* words : {"いまは横 60 桁、縦 20 行", "横 80 桁、縦 24 行が必要", "始まります", "60 columns by 20 rows",
                            "80 columns by 24 rows", "It starts as soon as"}) {
    EXPECT_NE(notice.find(words), std::string::npos) << words;
  }
  term.resized({79, 30});
  EXPECT_TRUE(term.held()) << "still one column short";
  EXPECT_NE(host.all().find("79 columns by 30 rows"), std::string::npos) << "the notice again, with the new size";
  term.resized({80, 24});
  EXPECT_FALSE(term.held());
  host.writes.clear();

  // Once the screens have begun: the notice says the program goes on.
  term.write(CLS + SGR("33") + CUP(20, 30) + "ab");
  term.resized({70, 25});
  ASSERT_TRUE(term.held());
  EXPECT_NE(host.all().find("It goes on as soon as"), std::string::npos);
  EXPECT_NE(host.all().find("続きます"), std::string::npos);
  host.writes.clear();
  term.typed("1x\x1b[A");
  EXPECT_TRUE(term.held());
  EXPECT_TRUE(keys_of(term).empty()) << "keys typed at the notice are no answer";
  term.resumed({70, 25});
  EXPECT_NE(host.all().find("It goes on as soon as"), std::string::npos) << "after fg, the notice again";
  host.writes.clear();
  term.typed("\r");
  EXPECT_FALSE(term.held());
  EXPECT_TRUE(keys_of(term).empty()) << "the Return is the notice's";
  EXPECT_TRUE(host.writes.empty()) << "typing sends nothing";
  term.refresh();
  EXPECT_EQ(host.all(), "\x1b[0;37;40m\x1b[2J\x1b[0;33;40m\x1b[20;30Hab\x1b[20;32H")
      << "the screen painted again, at this size";
  host.writes.clear();
  term.refresh();
  EXPECT_TRUE(host.writes.empty()) << "once";

  // Going on anyway holds until the window has once been large enough.
  term.resized({60, 25});
  EXPECT_FALSE(term.held());
  term.resized({80, 25});
  term.resized({60, 25});
  EXPECT_TRUE(term.held());
  term.resized({0, 0});
  EXPECT_FALSE(term.held()) << "a size not known is taken to fit";
}

// The notice's lines as a UTF-8 terminal shows them, each ended by CR LF.
std::vector<std::string> notice_lines(std::string_view all) {
  const std::string_view top = "\x1b[2J\x1b[1;1H";
  all.remove_prefix(all.rfind(top) + top.size());
  std::vector<std::string> lines;
  for (std::size_t end; (end = all.find("\r\n")) != std::string_view::npos; all.remove_prefix(end + 2))
    lines.emplace_back(all.substr(0, end));
  EXPECT_TRUE(all.empty()) << "a line without its CR LF";
  return lines;
}

// Its width in columns: a character of more than one byte is two.
int width_of(std::string_view line) {
  int width = 0;
  for (const char c : line) {
    const auto b = static_cast<unsigned char>(c);
    width += b < 0x80 ? 1 : b >= 0xC0 ? 2 : 0;
  }
  return width;
}

bool in_japanese(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::vector<std::string> notice_for(WindowSize size, bool going_on = false) {
  std::string out;
  append_notice(Encoding::kUtf8, size, going_on, out);
  return notice_lines(out);
}

// However few the window's rows, down to 6, both languages stay on it: the
// whole notice where it fits, a shorter one, then as many of its lines of
// each as the rows allow, the cursor after the last still on the window;
// and in a narrow window every line is broken between words, each a line
// of the notice here.
TEST(Terminal, TheNoticeFitsTheWindowInBothLanguages) {
  struct Case {
    WindowSize size;
    const char* japanese;  // a Japanese line that must be there
    const char* english;
  };
  const Case cases[] = {
      {{60, 20}, "リターンキーで、このまま始めます。", "or at Return as it is."},
      {{60, 12}, "端末の画面が小さすぎます。", "It is 60 columns by 12 rows;"},
      {{60, 11}, "いまは横 60 桁、縦 11 行です。横 80 桁、縦 24 行が必要です。", "It is 60 columns by 11 rows, not 80 by 24."},
      {{79, 8}, "広げるか、リターンキーで始まります。", "It starts when larger, or at Return."},
      {{79, 7}, "いまは横 79 桁、縦 7 行です。横 80 桁、縦 24 行が必要です。", "It is 79 columns by 7 rows, not 80 by 24."},
      {{79, 6}, "広げるか、リターンキーで始まります。", "It starts when larger, or at Return."},
      {{79, 3}, "端末の画面が小さすぎます。", "The terminal is too small."},
      {{40, 20}, "表示には横 80 桁、縦 24 行が必要です。", "larger,"},
      {{40, 12}, "縦 24 行が必要です。", "not 80 by 24."},
      {{40, 10}, "いまは横 40 桁、縦 10 行です。横 80 桁、", "It is 40 columns by 10 rows,"},
      {{40, 6}, "いまは横 40 桁、縦 6 行です。", "It starts when larger, or at Return."},
      {{30, 20}, "表示には横 80 桁、縦 24 行が必", "kettochi needs 80 columns"},
      {{30, 8}, "広げるか、リターンキーで始まり", "Return."},
      {{20, 6}, "端末の画面が小さすぎ", "The terminal is too"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.columns) + " by " + std::to_string(c.size.rows));
    Host host;
    Terminal term(Encoding::kUtf8, host, {}, HostKind::kTerminal);
    term.start(c.size);
    ASSERT_TRUE(term.held());
    const std::vector<std::string> lines = notice_lines(host.all());
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.japanese), lines.end()) << c.japanese;
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.english), lines.end()) << c.english;
    EXPECT_LT(static_cast<int>(lines.size()), std::max(c.size.rows, 3)) << "the first line stays on the window";
    for (const std::string& line : lines) EXPECT_LE(width_of(line), c.size.columns) << line;
  }
}

// At 40 columns, the width of many a phone held upright: each sentence
// broken where it may be, a number kept with its words; where the rows
// allow no more lines, a sentence ends at its last whole sentence or word.
TEST(Terminal, TheNoticeBreaksItsLinesBetweenWords) {
  EXPECT_EQ(notice_for({40, 10}), (std::vector<std::string>{
                                      "端末の画面が小さすぎます。",
                                      "いまは横 40 桁、縦 10 行です。横 80 桁、",
                                      "縦 24 行が必要です。",
                                      "広げるか、リターンキーで始まります。",
                                      "",
                                      "The terminal is too small.",
                                      "It is 40 columns by 10 rows,",
                                      "not 80 by 24.",
                                      "It starts when larger, or at Return.",
                                  }));
  EXPECT_EQ(notice_for({40, 6}, true), (std::vector<std::string>{
                                           "端末の画面が小さすぎます。",
                                           "いまは横 40 桁、縦 6 行です。",
                                           "広げるか、リターンキーで続きます。",
                                           "The terminal is too small.",
                                           "It goes on when larger, or at Return.",
                                       }));
  EXPECT_EQ(notice_for({25, 6}), (std::vector<std::string>{
                                     "端末の画面が小さすぎま",
                                     "す。",
                                     "広げるか、",
                                     "The terminal is too",
                                     "small.",
                                 }));
}

// Every size too small for the screens, going on or not: no line wider
// than the window nor more of them than its rows hold; both languages from
// 6 rows; every number whole; from 10 columns every English word whole (a
// word of the notice's own) and no Japanese line begun by a mark kept off
// a line's start; no space begins or ends a line, and none the terminal
// cannot show.
TEST(Terminal, NoSizeCutsAWordOrANumber) {
  const auto words = [](const std::vector<std::string>& lines, std::set<std::string>& into) {
    for (const std::string& line : lines) {
      if (in_japanese(line)) continue;
      std::istringstream in(line);
      for (std::string word; in >> word;)
        if (word.find_first_of("0123456789") == std::string::npos) into.insert(word);
    }
  };
  std::set<std::string> vocabulary;
  for (const bool going_on : {false, true})
    for (const WindowSize whole : {WindowSize{79, 23}, WindowSize{79, 7}}) words(notice_for(whole, going_on), vocabulary);
  ASSERT_TRUE(vocabulary.contains("larger,"));

  for (int columns = 1; columns < kScreensNeed.columns; ++columns) {
    for (int rows = 1; rows < kScreensNeed.rows; ++rows) {
      for (const bool going_on : {false, true}) {
        SCOPED_TRACE(std::to_string(columns) + " by " + std::to_string(rows) + (going_on ? ", going on" : ""));
        const std::vector<std::string> lines = notice_for({columns, rows}, going_on);
        ASSERT_LE(static_cast<int>(lines.size()), std::max(rows - 1, 2));
        bool japanese = false, english = false;
        for (const std::string& line : lines) {
          ASSERT_LE(width_of(line), columns) << line;
          ASSERT_FALSE(line.starts_with(' ') || line.ends_with(' ')) << line;
          ASSERT_EQ(line.find("\xC2\xA0"), std::string::npos) << line;
          for (std::size_t at = line.find_first_of("0123456789"); at != std::string::npos;
               at = line.find_first_of("0123456789", at)) {
            const std::size_t end = std::min(line.find_first_not_of("0123456789", at), line.size());
            const int n = std::stoi(line.substr(at, end - at));
            ASSERT_TRUE(n == columns || n == rows || n == kScreensNeed.columns || n == kScreensNeed.rows) << line;
            at = end;
          }
          (in_japanese(line) ? japanese : english) |= !line.empty();
          if (columns < 10) continue;
          if (in_japanese(line)) {
            for (const std::u8string_view mark : console::kKeptOffLineStart)
              ASSERT_FALSE(line.starts_with(std::string_view(reinterpret_cast<const char*>(mark.data()), mark.size())))
                  << line;
          } else {
            std::set<std::string> these;
            words({line}, these);
            for (const std::string& word : these) ASSERT_TRUE(vocabulary.contains(word)) << word << " in " << line;
          }
        }
        if (rows >= 6 && columns >= 2) {
          EXPECT_TRUE(japanese);
          EXPECT_TRUE(english);
        }
      }
    }
  }
}

TEST(Terminal, TheNoticeIsInTheHostsEncodingAndOnlyOnATerminalThatIsTranslated) {
  struct Case {
    const char* name;
    Encoding encoding;
    Mode mode;
    HostKind kind;
    std::string has;  // what the notice must hold; empty: no notice
  };
  const Case cases[] = {
      {"Shift-JIS", Encoding::kShiftJis, Mode::kTranslated, HostKind::kTerminal, "\x92\x5B\x96\x96"},  // 端末
      {"EUC-JP", Encoding::kEucJp, Mode::kTranslated, HostKind::kTerminal, "\xC3\xBC\xCB\xF6"},
      {"a Windows console", Encoding::kUtf8, Mode::kTranslated, HostKind::kConsoleWindow, "端末"},
      {"a pipe", Encoding::kUtf8, Mode::kTranslated, HostKind::kStream, ""},
      {"passed through", Encoding::kShiftJis, Mode::kPassThrough, HostKind::kTerminal, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    Terminal term(Shown(c.mode, c.encoding), host, {}, c.kind);
    term.start({40, 10});
    EXPECT_EQ(term.held(), !c.has.empty());
    if (!c.has.empty()) {
      EXPECT_NE(host.all().find(c.has), std::string::npos);
      term.finish();
      EXPECT_TRUE(host.all().ends_with(term.way_out())) << "the notice is left as the screen is";
    } else {
      EXPECT_EQ(host.all().find("\x1b[2J"), std::string::npos);
    }
  }
}

// Where the screens put anything: the furthest row and column a character
// covers, and the furthest row the cursor stands on, by the console's rules.
struct Extent final : console::StreamHandler {
  console::Cursor cursor;
  int rows = 0, columns = 0;
  void on_char(int, int width) override {
    if (cursor.must_wrap(width)) cursor.wrap();
    note();
    columns = std::max(columns, cursor.col + width - 1);
    cursor.advance(width);
  }
  void on_control(unsigned char byte) override {
    if (byte == 13) cursor.carriage_return();
    if (byte == 10) cursor.line_feed();
    note();
  }
  void on_csi(const console::Sequence& seq) override {
    if (seq.final == 'J') {
      cursor = {};
    } else {
      cursor.move(seq);
    }
    note();
  }
  void note() { rows = std::max(rows, cursor.row); }
};

// The size the program asks of a window is what the screens use: through
// every screen, refused keys and echoes included, all 80 columns and rows 1
// to 24, and nothing on row 25.
TEST(Terminal, TheScreensNeedEightyColumnsAndTwentyFourRows) {
  // A refused key at the menu, the preface twice, the quiz with refused
  // keys at a question and at the wait between two, the prompt under the
  // report, the essay by every way, the quiz again, the closing screen.
  std::string keys = "x1q\r2xa51";
  for (int i = 2; i <= kQuestions; ++i) keys += std::string(i == 2 ? "\rx\r" : "\r") + (i % 2 ? "1" : "0");
  keys += "Ttkz3z2bz2a0";
  for (int i = 2; i <= kQuestions; ++i) keys += "\r0";
  keys += "w4";
  testing::Rig rig(keys);
  course::run(rig.session);
  ASSERT_FALSE(rig.con.stopped()) << "the keys lead through to the closing screen";
  Extent extent;
  console::StreamParser parser(extent);
  parser.feed(rig.rec.stream);
  EXPECT_EQ(extent.columns, kScreensNeed.columns);
  EXPECT_EQ(extent.rows, kScreensNeed.rows);
}

// The host's side of a lone Esc: it waits a moment for more, then says so.
TEST(Terminal, ALoneEscIsToldFromASequenceByTheTypingPause) {
  Host host;
  Terminal term(Encoding::kUtf8, host);
  term.typed("\x1b");
  EXPECT_TRUE(term.awaiting_more());
  term.typing_paused();
  EXPECT_FALSE(term.awaiting_more());
  term.typed("1\x1b[");
  EXPECT_TRUE(term.awaiting_more());
  term.typed("A2");
  EXPECT_EQ(keys_of(term), (std::vector<int>{'1', '2'}));

  Terminal console_bytes(Shown::passed_through(), host);
  console_bytes.typed("\x1b");
  EXPECT_FALSE(console_bytes.awaiting_more()) << "every byte is a key as it comes";
  EXPECT_EQ(keys_of(console_bytes), std::vector<int>{27});
}

TEST(Terminal, ByteThreeInterruptsAndNothingTypedAfterItCounts) {
  for (const Encoding e : {Encoding::kUtf8, Encoding::kShiftJis}) {
    Host host;
    Terminal term(e, host);
    term.typed("12");
    EXPECT_FALSE(term.interrupted());
    term.typed("a\x03" "b");
    EXPECT_TRUE(term.interrupted());
    term.typed("c");
    EXPECT_EQ(keys_of(term), (std::vector<int>{'1', '2', 'a'}));
  }
}

// From a script of keys (a pipe, a file), byte 3 waits its turn: the keys
// before it are read first, and the program ends at the read that comes to
// it; what follows it counts for nothing. Passed through the same.
TEST(Terminal, AScriptsByteThreeEndsTheProgramWhenItsReadComes) {
  for (const Mode mode : {Mode::kTranslated, Mode::kPassThrough}) {
    Host host;
    Terminal term(Shown(mode, Encoding::kUtf8), host);
    term.keys_from_a_script();
    term.typed("12\x03" "b");
    EXPECT_FALSE(term.interrupted()) << "not before the screens come to it";
    EXPECT_EQ(term.take_key(), std::optional<std::uint8_t>('1'));
    EXPECT_EQ(term.take_key(), std::optional<std::uint8_t>('2'));
    EXPECT_FALSE(term.interrupted());
    EXPECT_EQ(term.take_key(), std::nullopt);
    EXPECT_TRUE(term.interrupted());
    term.typed("c");
    EXPECT_EQ(term.take_key(), std::nullopt);
  }
}

// A paste waits for its end marker the long wait; everything else the short
// one.
TEST(Terminal, APasteWaitsForItsEndTheLongWait) {
  Host host;
  Terminal term(Encoding::kUtf8, host);
  term.typed("\x1b[");
  EXPECT_EQ(term.typing_wait_milliseconds(), Terminal::kTypingWaitMilliseconds);
  term.typed("200~12");
  EXPECT_TRUE(term.awaiting_more());
  EXPECT_EQ(term.typing_wait_milliseconds(), Terminal::kPasteWaitMilliseconds);
  term.typing_paused();  // its end never came
  EXPECT_FALSE(term.awaiting_more());
  term.typed("3");
  EXPECT_EQ(keys_of(term), std::vector<int>{'3'});
}

TEST(Terminal, TypeAheadIsBoundedAndKeepsTheOldestKeys) {
  Host host;
  Terminal term(Encoding::kShiftJis, host);
  std::string typed;
  for (std::size_t i = 0; i < KeyQueue::kRoom + 10; ++i) typed += static_cast<char>('a' + i % 26);
  term.typed(typed);
  const std::vector<int> keys = keys_of(term);
  ASSERT_EQ(keys.size(), KeyQueue::kRoom);
  for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(keys[i], 'a' + static_cast<int>(i % 26)) << i;
  term.typed("z");
  EXPECT_EQ(keys_of(term), std::vector<int>{'z'}) << "room again once read";
}

TEST(Terminal, AHostThatWentAwayGetsNothingMore) {
  Host host;
  Terminal term(Encoding::kUtf8, host);
  EXPECT_TRUE(term.write("a"));
  host.gone = true;
  EXPECT_FALSE(term.write("b"));
  host.gone = false;
  EXPECT_FALSE(term.write("c"));
  term.finish();
  EXPECT_TRUE(term.output_gone());
  EXPECT_EQ(host.writes.size(), 1u);
}

}  // namespace
}  // namespace kettochi::terminal

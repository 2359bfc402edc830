/*
 * Drives a Terminal against a host kept in memory and compares exact bytes: what write(),
 * resumed() and finish() hand to the host, and which key codes typed bytes become. Host stores one
 * string per delivered write, so a test can check both the joined bytes and how many writes
 * carried them. The Terminal holds its host by reference, so the Host is declared first and
 * outlives it. Typed keys are read back through keys_of(), which empties the queue, so the order
 * of typing and reading matters within a test.
 */
#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/sequences.h"

namespace kettochi::terminal {
namespace {

using namespace kettochi::testing;

// A host that keeps every write, and can go away.
struct Host final : HostOutput {
  // A refused write leaves no entry, so writes.size() counts deliveries, not attempts.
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

// Takes the oldest key until take_key() gives an empty optional, so a second call returns just
// what was typed since the first. The codes are int so that expected lists can mix character
// literals with values above 0x7F.
std::vector<int> keys_of(Terminal& term) {
  std::vector<int> keys;
  while (const auto k = term.take_key()) keys.push_back(*k);
  return keys;
}

TEST(Terminal, ShiftJisHostGetsTheConsolesBytesAndTypesThemBack) {
  Host host;
  Terminal term(Encoding::kShiftJis, host);
  // The screen ends in 0x93, the first byte of a pair whose second byte, 0x9C, comes in the next
  // write. Passing through must neither hold the half character back nor drop the private sequence
  // before it.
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
  // SGR 36 alone names no background, yet the whole rendition is sent, 40 included. The kanji is
  // two columns wide on every terminal, so it needs no filled right half.
  EXPECT_EQ(host.writes[1], "\x1b[0;36;40m\x1b[2;3H糖");
  // Half-width ｱ is the single code 0xB1, full-width １ counts as the ASCII key, and the five-byte
  // function key sequence gives no key.
  term.typed("ｱ１1\x1b[15~");
  EXPECT_EQ(keys_of(term), (std::vector<int>{0xB1, '1', '1'}));
}

TEST(Terminal, EachModeSpeaksItsHostsEncoding) {
  struct Case {
    const char* name;
    Encoding encoding;
    Mode mode;
    std::string out;
  };
  const std::string screen = CLS + SGR("36") + CUP(2, 3) + "\x93\x9C" + HLINE + ESC + "[>1h";
  // The blank after the line, written again where a wide fill reached it.
  const std::string again = "\x1b[0;37;40m\x1b[2;7H \x1b[0;36;40m";
  // In the translated rows the line piece is written at column 6 first, then at its own column 5,
  // so a host that shows it narrow still has an unbroken line. The private sequence at the end of
  // the screen appears only when passed through.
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
    Terminal term(c.encoding, host, c.mode);
    EXPECT_EQ(term.translates(), c.mode == Mode::kTranslated);
    term.write(screen);
    EXPECT_EQ(host.all(), c.out);
  }
  Host host;
  EXPECT_FALSE(Terminal(Encoding::kShiftJis, host).translates()) << "a Shift-JIS host still gets the console's bytes";
  EXPECT_TRUE(Terminal(Encoding::kEucJp, host).translates());
}

// After a resume the whole screen is painted again at once, from nothing
// the host kept: the cleared screen, every cell, then the rendition and the
// cursor in force.
TEST(Terminal, AResumeRepaintsTheWholeScreenAtOnce) {
  Host host;
  Terminal term(Encoding::kUtf8, host);
  term.resumed();
  EXPECT_TRUE(host.writes.empty()) << "nothing to paint before the first output";
  term.write(CLS + SGR("36") + CUP(1, 1) + STAR + CUP(3, 5) + "ab");
  term.write(SGR("33") + CUP(20, 30) + "\x93\x9C");
  const std::size_t before = host.writes.size();
  term.resumed();
  ASSERT_EQ(host.writes.size(), before + 1);
  // After the clear, just the cells that differ from a blank screen are written. The star's right
  // half at column 2 goes out before the star at column 1. The kanji covers columns 30 and 31, so
  // the cursor ends at 32, and the rendition is sent again even though it has not changed.
  EXPECT_EQ(host.writes.back(),
            "\x1b[0;37;40m\x1b[2J"
            "\x1b[0;36;40m\x1b[1;2H \x1b[1;1H☆\x1b[3;5Hab"
            "\x1b[0;33;40m\x1b[20;30H糖"
            "\x1b[0;33;40m\x1b[20;32H");
  // No position comes before the "c": the repaint has to leave the host's cursor known, or the
  // next character would need one.
  term.write("c");
  EXPECT_EQ(host.writes.back(), "c") << "the host's cursor is where the console's is";

  Host passed;
  Terminal through(Encoding::kShiftJis, passed, Mode::kPassThrough);
  through.write(CLS + "x");
  through.resumed();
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
  // The second call must add nothing: the two writes counted below are the text and one reset.
  term.finish();
  EXPECT_EQ(host.writes.back(), "\x1b[0m");
  EXPECT_EQ(host.writes.size(), 2u);
}

// What each mode sends around the console's bytes: at the start, when the
// terminal is lent to the shell and given back, and on the way out.
TEST(Terminal, EachModesBytesAtTheStartTheSuspendAndTheWayOut) {
  struct Case {
    const char* name;
    Encoding encoding;
    // Whether the output is a terminal rather than a pipe or file. It changes the bytes for the
    // translated host only; both Shift-JIS rows are alike.
    bool terminal;
    std::string start, suspend, resume, way_out;
  };
  // Given back, a translated screen is painted again: here an empty one, the
  // cursor at (3, 4).
  const std::string repaint = "\x1b[0;37;40m\x1b[2J\x1b[0;37;40m\x1b[3;4H";
  const Case cases[] = {
      {"UTF-8 terminal", Encoding::kUtf8, true, "\x1b[?2004h", "\x1b[0m\x1b[?2004l", "\x1b[?2004h" + repaint,
       "\x1b[0m\x1b[?2004l"},
      // A pipe or a file gets no bracketed paste: the same bytes on every host.
      {"UTF-8 pipe", Encoding::kUtf8, false, "", "\x1b[0m", repaint, "\x1b[0m"},
      {"Shift-JIS terminal", Encoding::kShiftJis, true, "", "", "", "\x1b[0m\x1b[>1l"},
      {"Shift-JIS pipe", Encoding::kShiftJis, false, "", "", "", "\x1b[0m\x1b[>1l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    Terminal term(c.encoding, host, default_mode(c.encoding), {}, c.terminal);
    EXPECT_EQ(term.way_out(), c.way_out) << "fixed from the start";
    term.start();
    EXPECT_EQ(host.all(), c.start);
    EXPECT_EQ(term.suspend_bytes(), c.suspend);
    host.writes.clear();
    // Some output has to come first, since a resume before it paints nothing. The length taken
    // next separates this write's bytes from those of the resume.
    term.write(CUP(3, 4));
    const std::size_t written = host.all().size();
    term.resumed();
    EXPECT_EQ(host.all().substr(written), c.resume) << "sent at once";
    host.writes.clear();
    term.finish();
    EXPECT_EQ(host.all(), c.way_out);
  }
}

// The host's side of a lone Esc: it waits a moment for more, then says so.
TEST(Terminal, ALoneEscIsToldFromASequenceByTheTypingPause) {
  Host host;
  Terminal term(Encoding::kUtf8, host);
  term.typed("\x1b");
  EXPECT_TRUE(term.awaiting_more());
  term.typing_paused();
  EXPECT_FALSE(term.awaiting_more());
  // The pause has already ended the lone Esc, so this "1" is a key of its own and not Alt with 1.
  // The new sequence then stays open across two calls until "A" closes it.
  term.typed("1\x1b[");
  EXPECT_TRUE(term.awaiting_more());
  term.typed("A2");
  EXPECT_EQ(keys_of(term), (std::vector<int>{'1', '2'}));

  Terminal console_bytes(Encoding::kShiftJis, host);
  console_bytes.typed("\x1b");
  EXPECT_FALSE(console_bytes.awaiting_more()) << "every byte is a key as it comes";
  EXPECT_EQ(keys_of(console_bytes), std::vector<int>{27});
}

TEST(Terminal, ByteThreeInterruptsAndNothingTypedAfterItCounts) {
  // One encoding that is translated by default and one that is passed through, as both must stop
  // at byte 3.
  for (const Encoding e : {Encoding::kUtf8, Encoding::kShiftJis}) {
    Host host;
    Terminal term(e, host);
    term.typed("12");
    EXPECT_FALSE(term.interrupted());
    // The literal is split because "\x03b" would be read as one hexadecimal escape. The "a" before
    // byte 3 stays readable; the "b" after it, and the later "c", are dropped.
    term.typed("a\x03" "b");
    EXPECT_TRUE(term.interrupted());
    term.typed("c");
    EXPECT_EQ(keys_of(term), (std::vector<int>{'1', '2', 'a'}));
  }
}

TEST(Terminal, TypeAheadIsBoundedAndKeepsTheOldestKeys) {
  Host host;
  Terminal term(Encoding::kShiftJis, host);
  std::string typed;
  // The repeating alphabet shows which end was dropped: the first key kept must be 'a' (i = 0),
  // whereas losing the ten oldest would make it 'k' (i = 10).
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
  // The host would accept bytes again, but one failed write is remembered for good. Neither "c"
  // nor the way out reaches it, which leaves "a" as the single write.
  host.gone = false;
  EXPECT_FALSE(term.write("c"));
  term.finish();
  EXPECT_TRUE(term.output_gone());
  EXPECT_EQ(host.writes.size(), 1u);
}

}  // namespace
}  // namespace kettochi::terminal

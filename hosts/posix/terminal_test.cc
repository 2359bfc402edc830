// The real binary under a pseudo-terminal: the terminal's settings while it
// runs and after, Ctrl-Z and fg, the screens for each kind of terminal
// (translated, passed through, one that cannot place the cursor).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "course/closing.h"
#include "terminal/driver.h"
#include "testing/pty.h"

namespace {

using namespace kettochi::testing;

// The settings while the program runs, field by field: raw keys (nothing
// echoed, no line editing, Return as 13, no flow control, so that Ctrl-S is
// a key and does not freeze the screen), Ctrl-C, Ctrl-\\ and Ctrl-Z still
// signals, eight-bit bytes, a read that waits for one byte (so that
// whoever reads the terminal next after an end that puts nothing back waits
// for a key; the program's own reads never wait: see RawModeThatAShellSurvives),
// output as it is sent; every other setting as the user had it. Standard
// input a pipe: only the output's settings change. And all of it as it was
// after the closing screen.
TEST(Terminal, RawWhileRunningExactlyAsTheTableSaysAndRestoredAfterTheClosingScreen) {
  // A user far from raw: line editing and flow control of every kind, reads
  // that return after half a second with no byte. (A pseudo-terminal keeps
  // its eight bits without parity whatever it is told: CS8 is there anyway.)
  termios far = user_settings();
  far.c_iflag = ICRNL | INLCR | IGNCR | ISTRIP | INPCK | IXON | IXANY | IXOFF | IMAXBEL | IUTF8;
  far.c_lflag |= ECHONL | ECHOKE | TOSTOP;
  far.c_cc[VMIN] = 0;
  far.c_cc[VTIME] = 5;
  const auto raw_of = [](termios t, bool keys) {
    if (keys) {
      t.c_iflag &= IXANY | IXOFF | IMAXBEL | IUTF8;  // ICRNL, INLCR, IGNCR, ISTRIP, INPCK and IXON off
      t.c_cflag = (t.c_cflag & ~CSIZE) | CS8;
      t.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);  // ISIG, ECHOE, ECHOK, ECHOCTL, ECHOKE, TOSTOP kept
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
    }
    t.c_oflag &= ~OPOST;  // ONLCR kept, of no effect
    return t;
  };
  termios usual_raw = user_settings();
  usual_raw.c_iflag = IUTF8;
  usual_raw.c_oflag = ONLCR;
  usual_raw.c_lflag = ISIG | ECHOE | ECHOK | ECHOCTL;
  struct Case {
    const char* name;
    kettochi::testing::Setup setup;
    termios want;
  };
  const Case cases[] = {
      {"the usual settings", {}, usual_raw},
      {"the usual settings, passed through", {.way = kPassedThrough}, usual_raw},
      {"settings far from raw", {.settings = far}, raw_of(far, true)},
      {"settings far from raw, passed through", {.way = kPassedThrough, .settings = far}, raw_of(far, true)},
      {"keys from a pipe", {.pipe_input = true}, raw_of(user_settings(), false)},
      {"keys from a pipe, settings far from raw", {.pipe_input = true, .settings = far}, raw_of(far, false)},
  };
  EXPECT_EQ(settings_difference(usual_raw, raw_of(user_settings(), true)), "") << "the table agrees with itself";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Child c(k.setup);
    ASSERT_TRUE(c.read_until(menu_drawn(k.setup.way), 5000));
    EXPECT_EQ(settings_difference(c.settings(), k.want), "") << "while it runs";
    if (!k.setup.pipe_input) {
      EXPECT_TRUE(c.output().starts_with(k.setup.way.passed_through() ? "\x1b[2J\x1b[>1h" : "\x1b[?2004h"))
          << "bracketed paste on, before the first screen";
      c.send("4");
    } else {
      // Typed on the terminal while the program waits for its script: the
      // terminal echoes it (its input is the user's, cooked), and no closing
      // screen follows, only the end of the script.
      const std::size_t at = c.output().size();
      ASSERT_TRUE(c.send("4"));
      ASSERT_TRUE(c.read_until("4", 5000, at)) << "the terminal's echo";
      ASSERT_TRUE(c.asleep_in_a_wait());
      EXPECT_TRUE(c.unchanged());
      c.close_input();
    }
    const int status = c.wait(10000);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    if (k.setup.pipe_input) {
      EXPECT_EQ(c.output().find(kettochi::course::kFace), std::string::npos)
          << "the program reads no key from the terminal";
    }
    EXPECT_EQ(settings_difference(c.settings(), c.before()), "") << "after the end";
    EXPECT_TRUE(c.output().ends_with(way_out(k.setup.way)));
  }
}

TEST(Terminal, CtrlZSuspendsWithTheShellsSettingsAndFgReadsRawAgain) {
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  // The description of the terminal the shell shares with the program: its
  // reads and writes wait, as the shell's own must.
  const int flags = fcntl(c.shells_description(), F_GETFL);
  ASSERT_EQ(flags & O_NONBLOCK, 0);
  c.send("\x1a");
  int status = c.wait(5000, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_TRUE(same(c.settings(), c.before()));
  EXPECT_EQ(fcntl(c.shells_description(), F_GETFL), flags) << "the shell's description as it was, while stopped";
  EXPECT_TRUE(c.output().ends_with("\x1b[0m\x1b[?2004l" + std::string(kFreshLine)))
      << "the shell gets its own rendition while stopped, on a line below the screen";
  const std::size_t stopped_at = c.output().size();
  kill(c.pid(), SIGCONT);
  EXPECT_TRUE(c.raw_again(5000));
  EXPECT_FALSE(c.settings().c_lflag & (ICANON | ECHO));
  // After fg, at once, while the menu still waits for its key: bracketed
  // paste on again, then the whole menu painted again from a cleared screen
  // (the shell wrote over it meanwhile), the prompt's yellow and the cursor
  // just after the prompt put back.
  const std::string put_back = "\x1b[0;33;40m\x1b[20;59H";
  ASSERT_TRUE(c.read_until(put_back, 5000, stopped_at)) << "painted again with no key typed";
  const std::string after = c.output().substr(stopped_at);
  EXPECT_TRUE(after.starts_with("\x1b[?2004h\x1b[0;37;40m\x1b[2J"));
  const std::string repaint = after.substr(0, after.find(put_back));
  EXPECT_NE(repaint.find("\x1b[0;36;40m\x1b[1;2H \x1b[1;1H☆"), std::string::npos) << "the frame's corner";
  EXPECT_NE(repaint.find(menu_drawn(kUtf8Way)), std::string::npos) << "the prompt";
  c.send("4");  // one key, no Return: read raw
  status = c.wait(10000);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  EXPECT_TRUE(same(c.settings(), c.before()));
  EXPECT_EQ(fcntl(c.shells_description(), F_GETFL), flags) << "and after the end";
}

// A SIGCONT that followed no stop (sent for nothing, fifty of them) draws
// nothing: the screen is painted again after a stop, or where the
// terminal's settings are no longer the program's, and not otherwise.
TEST(Terminal, AContinueThatFollowedNoStopDrawsNothing) {
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  // What a wrong key draws, once the continues (or none) have been taken in
  // and the program has settled for longer than they settle in (its own
  // time, as for changes of size): a repaint they made comes before the
  // key's answer.
  const auto answer = [&c](int continues) {
    EXPECT_TRUE(c.asleep_in_a_wait());
    const std::size_t at = c.output().size();
    for (int i = 0; i < continues; ++i) kill(c.pid(), SIGCONT);
    EXPECT_TRUE(c.settled(static_cast<int>((2 * kettochi::terminal::Driver::kResizeSettles).count())));
    EXPECT_TRUE(c.type_and_see_them_read("x"));
    EXPECT_TRUE(c.read_until("\x07", 5000, at));
    EXPECT_TRUE(c.asleep_in_a_wait());
    return c.output().substr(at);
  };
  const std::string plain = answer(0);
  const std::string after_continues = answer(50);
  EXPECT_EQ(count(after_continues, "\x1b[?2004h"), 0u) << "no repaint of a resume";
  EXPECT_TRUE(after_continues == plain) << "drew " << after_continues.size() << " bytes, not " << plain.size();
  c.send("4");
  EXPECT_TRUE(exited_with(c.wait(10000), 0));
}

// --pass-through: the console's own bytes from the first on, then, after
// its last one, only the way out.
TEST(Terminal, PassedThroughTheTerminalGetsTheConsoleBytesUnchanged) {
  for (const char* lang : {kSjis, kUtf8}) {
    SCOPED_TRACE(lang);
    Child c({.way = {lang, {"--pass-through"}}});
    ASSERT_TRUE(c.read_until("\x81\x99\x86\xA2", 5000));
    EXPECT_TRUE(c.output().starts_with("\x1b[2J\x1b[>1h\x1b[2J\x1b[0m\x1b[2J\x1b[36m\x1b[1;1H")) << "nothing before";
    c.send("4");
    const int status = c.wait(10000);
    EXPECT_TRUE(exited_with(status, 0));
    EXPECT_TRUE(c.output().ends_with("\r\n\r\n\r\n\x1b[0m" + way_out(kPassedThrough)));
  }
}

// A Shift-JIS or an EUC-JP terminal gets the screens translated, as a UTF-8
// one does: the line pieces as JIS box drawing, and the keys it sends read
// in its encoding (a full-width ４ typed is 4).
TEST(Terminal, ShiftJisAndEucJpTerminalsGetTheScreensTranslated) {
  struct Case {
    Way way;
    std::string line;  // the frame's top edge
    std::string four;  // ４ as the terminal sends it
  };
  const Case cases[] = {
      {kSjisWay, "\x84\x9F", "\x82\x53"},
      {kEucWay, "\xA8\xA1", "\xA3\xB4"},
      {{"C.UTF-8", {"--shift-jis"}}, "\x84\x9F", "\x82\x53"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.way.name());
    Child c({.way = k.way});
    ASSERT_TRUE(c.read_until(menu_drawn(k.way.args.empty() ? k.way : kSjisWay), 5000));
    EXPECT_TRUE(c.output().starts_with("\x1b[?2004h\x1b[0;37;40m\x1b[2J"));
    EXPECT_NE(c.output().find(k.line), std::string::npos);
    EXPECT_EQ(c.output().find("\x86\xA2"), std::string::npos) << "none of the console's own line pieces";
    EXPECT_EQ(c.output().find("\x1b[>1h"), std::string::npos) << "nor its mode sequences";
    c.send(k.four);
    const int status = c.wait(10000);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    EXPECT_TRUE(c.output().ends_with(way_out(k.way)));
  }
}

// TERM=dumb (an editor's shell buffer) or no TERM on a terminal: one line,
// in the locale's language and encoding, and exit 2; nothing else is
// written, nothing is changed.
TEST(Terminal, ATerminalThatCannotPlaceTheCursorIsToldSo) {
  struct Case {
    const char* name;
    const char* term;
    Way way;
    std::string says;
  };
  const Case cases[] = {
      {"TERM=dumb", "dumb", kUtf8Way, "kettochi: needs a terminal that can place the cursor (TERM is dumb or unset)\r\n"},
      {"no TERM", nullptr, kUtf8Way, "kettochi: needs a terminal that can place the cursor (TERM is dumb or unset)\r\n"},
      {"TERM empty", "", kUtf8Way, "kettochi: needs a terminal that can place the cursor (TERM is dumb or unset)\r\n"},
      {"in Japanese", "dumb", {"ja_JP.UTF-8"}, "kettochi: カーソルを動かせる端末が必要です"},
      {"in Japanese, Shift-JIS", "dumb", kSjisWay, "kettochi: \x83\x4A\x81\x5B\x83\x5C\x83\x8B"},  // カーソル
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Child c({.way = k.way, .term = k.term});
    const int status = c.wait(5000);
    EXPECT_TRUE(exited_with(status, 2)) << status;
    EXPECT_TRUE(c.output().starts_with(k.says)) << c.output();
    EXPECT_EQ(count(c.output(), "\n"), 1u) << "one line";
    EXPECT_EQ(c.output().find('\x1b'), std::string::npos) << "no escape sequence";
    EXPECT_TRUE(same(c.settings(), c.before()));
  }
}

}  // namespace

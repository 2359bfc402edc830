// The real binary under a pseudo-terminal or on pipes: every way out leaves
// the terminal's settings and rendition as they were, no wait outlasts a
// signal, typed escape sequences and wide characters are keys only where a
// person means them, and the command line reads every option.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "testing/pty.h"

namespace {

using namespace kettochi::testing;

// Bytes as C would write them, for a message.
std::string printable(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += ch;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += std::string("\\x") + kHex[b >> 4] + kHex[b & 15];
    }
  }
  return out;
}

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
      ASSERT_TRUE(c.send("4")) << "the program reads no key from the terminal";
      c.read_until("", 100);
      EXPECT_TRUE(c.unchanged());
      c.close_input();
    }
    const int status = c.wait(10000);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    EXPECT_EQ(settings_difference(c.settings(), c.before()), "") << "after the end";
    EXPECT_TRUE(c.output().ends_with(way_out(k.setup.way)));
  }
}

// Every way out, in both modes: the terminal's settings as they were, the
// mode's way out after the last screen byte, and the ending the parent
// expects: 0 for the console's own ways (the closing screen, Ctrl-C, the
// end of input), else death by the very signal, so that a shell sees what
// happened.
TEST(WaysOut, EverySignalThatEndsTheProgramRestoresTheTerminalAndEndsByItself) {
  struct Case {
    const char* name;
    const char* keys;  // typed once `ready` is shown; none: `sig` is sent, or the input closed
    int sig;           // the signal it ends by; 0: exits with 0
    // What comes before the ending.
    const char* ready = nullptr;  // shown when the program is ready for the ending; none: the menu's prompt
    const char* first = nullptr;  // typed once it is ready, before the ending
    const char* then = nullptr;   // shown after `first`, before the ending; none: the ending at once
    bool pipe_input = false;      // the ending is the end of the input
    winsize size = {25, 80, 0, 0};
    int times = 1;
    bool translated_only = false;  // the console's own bytes have no notice of a small window
  };
  const Case cases[] = {
      {"closing screen", "4", 0},
      {"Ctrl-C", "\x03", 0},
      // No flow control: Ctrl-S is a wrong key, and the screen goes on.
      {"Ctrl-S, then the closing screen", "\x13" "4", 0},
      {"Ctrl-C during a typewriter pause", "\x03", 0, "\x1b[20;30H", "1", "\x07"},
      // Ctrl-C flushes the keys typed before it: a key that poll had seen
      // is gone when the read comes, and that read must not wait for
      // another key.
      {"Ctrl-C right after a key", "\x03", 0, "\x1b[20;30H", "1", nullptr, false, {25, 80, 0, 0}, 20},
      {"end of input", nullptr, 0, nullptr, nullptr, nullptr, true},
      {"end of input at the notice of a small window", nullptr, 0, "It starts as soon as", nullptr, nullptr, true,
       {20, 60, 0, 0}, 1, true},
      {"Ctrl-\\", "\x1c", SIGQUIT},
      {"SIGINT", nullptr, SIGINT},
      {"SIGQUIT", nullptr, SIGQUIT},
      {"SIGTERM", nullptr, SIGTERM},
      {"SIGHUP", nullptr, SIGHUP},
      {"SIGABRT", nullptr, SIGABRT},
      {"SIGSEGV", nullptr, SIGSEGV},
      {"SIGBUS", nullptr, SIGBUS},
      {"SIGFPE", nullptr, SIGFPE},
      {"SIGILL", nullptr, SIGILL},
      {"SIGTRAP", nullptr, SIGTRAP},
      {"SIGSYS", nullptr, SIGSYS},
      {"SIGUSR1", nullptr, SIGUSR1},
      {"SIGUSR2", nullptr, SIGUSR2},
      {"SIGALRM", nullptr, SIGALRM},
      {"SIGVTALRM", nullptr, SIGVTALRM},
      {"SIGPROF", nullptr, SIGPROF},
      {"SIGXCPU", nullptr, SIGXCPU},
      {"SIGXFSZ", nullptr, SIGXFSZ},
#ifdef SIGPWR
      {"SIGPWR", nullptr, SIGPWR},
#endif
#ifdef SIGIO
      {"SIGIO", nullptr, SIGIO},
#endif
      {"SIGRTMIN", nullptr, SIGRTMIN},
      {"SIGRTMIN+3", nullptr, SIGRTMIN + 3},
      {"SIGRTMAX", nullptr, SIGRTMAX},
  };
  for (const Way& way : {kUtf8Way, kPassedThrough}) {
    for (const Case& k : cases) {
      if (k.translated_only && way.passed_through()) continue;
      for (int time = 0; time < k.times; ++time) {
        SCOPED_TRACE(way.name() + ", " + k.name + (k.times > 1 ? ", time " + std::to_string(time + 1) : ""));
        Child c({.way = way, .pipe_input = k.pipe_input, .size = k.size});
        ASSERT_TRUE(c.read_until(k.ready ? std::string(k.ready) : menu_drawn(way), 5000));
        if (k.first) {
          c.send(k.first);
          if (k.then) {
            ASSERT_TRUE(c.read_until(k.then, 5000));
          }
        }
        if (k.keys) {
          c.send(k.keys);
        } else if (k.pipe_input) {
          c.close_input();
        } else {
          ASSERT_TRUE(c.asleep_in_a_wait()) << "waiting for a key";
          kill(c.pid(), k.sig);
        }
        const int status = c.wait(5000);
        if (k.sig == 0 || k.sig == SIGINT) {
          EXPECT_TRUE(exited_with(status, 0)) << status;
        } else {
          EXPECT_TRUE(ended_by(status, k.sig)) << status;
        }
        EXPECT_EQ(settings_difference(c.settings(), c.before()), "") << "the terminal left as it was found";
        EXPECT_TRUE(c.output().ends_with(way_out(way))) << "the host's rendition handed back: ..."
                                                        << printable(c.output().substr(c.output().size() - 40));
      }
    }
  }
}

// What a parent ignored stays ignored (nohup, a shell's background jobs):
// the program goes on, and the closing screen still ends it.
TEST(WaysOut, SignalsInheritedAsIgnoredStayIgnored) {
  const std::vector<int> ignored = {SIGHUP, SIGQUIT, SIGTERM, SIGUSR1, SIGTSTP};
  Child c({.ignored = ignored});
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  for (const int sig : ignored) kill(c.pid(), sig);
  c.send("\x1c\x1a");  // Ctrl-\ and Ctrl-Z from the keyboard
  c.read_until("", 300);
  ASSERT_TRUE(c.unchanged()) << "ended or stopped";
  c.send("4");
  const int status = c.wait(10000);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  EXPECT_TRUE(same(c.settings(), c.before()));
}

TEST(Terminal, CtrlZSuspendsWithTheShellsSettingsAndFgReadsRawAgain) {
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  c.send("\x1a");
  int status = c.wait(5000, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_TRUE(same(c.settings(), c.before()));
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
}

// `stty erase ^H` typed at the shell while the program is stopped: kept,
// not undone by the way out.
TEST(WaysOut, SettingsChangedWhileSuspendedAreKept) {
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  c.send("\x1a");
  int status = c.wait(5000, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  termios changed = c.settings();
  changed.c_cc[VERASE] = 8;
  changed.c_lflag &= ~ECHOCTL;
  c.change_settings(changed);
  kill(c.pid(), SIGCONT);
  ASSERT_TRUE(c.raw_again(5000));
  EXPECT_EQ(c.settings().c_cc[VERASE], 8);
  c.send("4");
  status = c.wait(10000);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  EXPECT_TRUE(same(c.settings(), changed)) << "the settings made while stopped";
}

// Whether a read of the terminal `fd`, as a shell's, waits for a key (true)
// or returns at once.
bool a_read_waits(int fd) {
  const pid_t reader = fork();
  if (reader == 0) {
    char b;
    _exit(read(fd, &b, 1) >= 0 ? 0 : 1);
  }
  std::this_thread::sleep_for(milliseconds(300));
  const bool waiting = waitpid(reader, nullptr, WNOHANG) == 0;
  kill(reader, SIGKILL);
  waitpid(reader, nullptr, 0);
  return waiting;
}

// An end that runs no handler (kill -9), or a stop that runs none (kill
// -STOP), leaves the terminal raw; whoever reads it next must still wait
// for a key, as a shell does, and not read the end of its input at once
// (an interactive shell would exit, and its window close). The program's
// own reads never wait, all the same: a key that Ctrl-C flushed between
// the wait and the read does not keep it (CtrlCRightAfterAKeyStillEnds).
TEST(WaysOut, RawModeThatAShellSurvives) {
  for (const int sig : {SIGKILL, SIGSTOP}) {
    SCOPED_TRACE(sig == SIGKILL ? "kill -9" : "kill -STOP");
    Child c;
    ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
    kill(c.pid(), sig);
    const int status = c.wait(5000, WUNTRACED);
    ASSERT_TRUE(sig == SIGKILL ? ended_by(status, SIGKILL) : WIFSTOPPED(status)) << status;
    const termios left = c.settings();
    EXPECT_FALSE(left.c_lflag & ICANON) << "left raw";
    EXPECT_EQ(left.c_cc[VMIN], 1);
    EXPECT_EQ(left.c_cc[VTIME], 0);
    EXPECT_TRUE(a_read_waits(c.terminal()));
    if (sig == SIGSTOP) {
      kill(c.pid(), SIGCONT);
      c.send("4");
      EXPECT_TRUE(exited_with(c.wait(10000), 0));
      EXPECT_TRUE(same(c.settings(), c.before()));
    }
  }
}

// The same under a real interactive shell that puts no settings back
// itself: dash -i runs the program, which is killed with SIGKILL; dash
// then waits for its next command, and runs it.
TEST(WaysOut, AnInteractiveShellOutlivesTheProgramsKill) {
  int master = -1;
  termios t = user_settings();
  winsize ws{25, 80, 0, 0};
  const pid_t shell = forkpty(&master, nullptr, &t, &ws);
  if (shell == 0) {
    setenv("PS1", "$ ", 1);
    setenv("LANG", kUtf8, 1);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("LC_ALL");
    execl("/bin/dash", "dash", "-i", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(shell, 0);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  std::string output;
  const auto read_until = [&](std::string_view needle, int ms, std::size_t from) {
    const auto end = Clock::now() + milliseconds(ms);
    while (Clock::now() < end) {
      if (output.find(needle, from) != std::string::npos) return true;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char buf[65536];
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) output.append(buf, n);
      }
    }
    return output.find(needle, from) != std::string::npos;
  };
  const std::string command = std::string(KETTOCHI_BINARY) + "; echo \"ended $?\"\n";
  ASSERT_EQ(write(master, command.data(), command.size()), ssize_t(command.size()));
  ASSERT_TRUE(read_until(menu_drawn(kUtf8Way), 5000, 0));
  const pid_t job = tcgetpgrp(master);
  ASSERT_GT(job, 0);
  ASSERT_NE(job, shell) << "the program runs as a job of its own";
  kill(-job, SIGKILL);
  ASSERT_TRUE(read_until("ended 137", 5000, 0));
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(waitpid(shell, nullptr, WNOHANG), 0) << "the shell is still there";
  const std::size_t at = output.size();
  const std::string next = "echo \"still here\"\n";
  ASSERT_EQ(write(master, next.data(), next.size()), ssize_t(next.size()));
  // (Not echoed: the terminal was left raw.)
  EXPECT_TRUE(read_until("still here\n", 5000, at)) << "and runs the next command";
  kill(shell, SIGKILL);
  waitpid(shell, nullptr, 0);
  close(master);
}

// Settings changed with stty while the program is stopped from outside
// (kill -STOP, no handler of ours ran, the terminal stayed raw): kept at
// SIGCONT and at the end, as after Ctrl-Z; the rest as it was found.
TEST(WaysOut, SettingsChangedDuringAnOutsideStopAreKept) {
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  kill(c.pid(), SIGSTOP);
  ASSERT_TRUE(WIFSTOPPED(c.wait(5000, WUNTRACED)));
  termios changed = c.settings();  // raw, as the stop left it
  changed.c_cc[VERASE] = 8;
  changed.c_cc[VKILL] = 11;
  ASSERT_EQ(tcsetattr(c.terminal(), TCSANOW, &changed), 0);
  const std::size_t at = c.output().size();
  kill(c.pid(), SIGCONT);
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000, at)) << "painted again";
  EXPECT_EQ(c.settings().c_cc[VERASE], 8) << "while it runs";
  EXPECT_FALSE(c.settings().c_lflag & ICANON);
  c.send("4");
  EXPECT_TRUE(exited_with(c.wait(10000), 0));
  termios want = c.before();
  want.c_cc[VERASE] = 8;
  want.c_cc[VKILL] = 11;
  EXPECT_TRUE(same(c.settings(), want)) << "the changes kept, and the settings cooked as found";
}

// The terminal has stopped reading and its buffer is full, with no write
// half done: a signal that ends the program still sends the way out, once
// what the terminal has not yet taken is discarded.
TEST(WaysOut, TheWayOutReachesATerminalThatIsBehind) {
  for (const Way& way : {kUtf8Way, kPassedThrough}) {
    SCOPED_TRACE(way.name());
    Child c({.way = way});
    ASSERT_TRUE(c.read_until(menu_drawn(way), 5000));
    c.read_until("", 200);
    // The test's own descriptor of the terminal fills it, no more read.
    const std::string junk(4096, 'j');
    const int flags = fcntl(c.terminal(), F_GETFL);
    fcntl(c.terminal(), F_SETFL, flags | O_NONBLOCK);
    // Until it takes no more, even a moment later (the kernel moves what it
    // holds on to the terminal's side as it can).
    std::size_t written = 0;
    for (std::size_t round = 1; round > 0;) {
      round = 0;
      for (ssize_t n; (n = write(c.terminal(), junk.data(), junk.size())) > 0;) round += static_cast<std::size_t>(n);
      written += round;
      std::this_thread::sleep_for(milliseconds(50));
    }
    fcntl(c.terminal(), F_SETFL, flags);
    ASSERT_GT(written, 4096u);
    kill(c.pid(), SIGTERM);
    EXPECT_TRUE(ended_by(c.wait(5000, 0, /*reading=*/false), SIGTERM));
    ASSERT_TRUE(c.read_all_written());
    EXPECT_TRUE(c.output().ends_with(way_out(way))) << c.output().substr(c.output().size() - 16);
    EXPECT_LT(count(c.output(), "j"), written) << "what the terminal had not taken, discarded";
    EXPECT_TRUE(same(c.settings(), c.before()));
  }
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

// A whole stream as the terminal received it: valid UTF-8, in which every
// ESC begins a whole control sequence (ESC [, parameters, one final
// letter). Returns what is wrong, or nothing.
std::string malformed(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 0x1B) {
      std::size_t j = i + 1;
      if (j >= s.size() || s[j] != '[') return "ESC without [ at " + std::to_string(i);
      for (++j; j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';' || s[j] == '?'); ++j) {
      }
      if (j >= s.size() || !std::isalpha(static_cast<unsigned char>(s[j])))
        return "a control sequence broken at " + std::to_string(i) + ": " + std::string(s.substr(i, 12));
      i = j + 1;
      continue;
    }
    const std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (len == 0 || i + len > s.size()) return "not UTF-8 at " + std::to_string(i);
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return "a character broken at " + std::to_string(i);
    i += len;
  }
  return {};
}

}  // namespace

// Nothing hangs: every wait, for a key, for the pause or for room to write,
// also wakes for a signal and for typed keys.
namespace {

// A terminal that has stopped reading: the program's writes fill its buffer
// and then wait. Ctrl-Z must stop the program at once all the same, with
// nothing of the suspend inside a half-written character or sequence: after
// fg the write goes on where it stopped.
TEST(Waits, CtrlZWhileAWriteWaitsStopsAtOnceAndTheStreamStaysWhole) {
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  constexpr int kRounds = 4, kKeys = 100;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // Wrong keys: each draws the whole menu again, far more than the
    // terminal holds.
    ASSERT_TRUE(c.send(std::string(kKeys, 'x')));
    std::this_thread::sleep_for(milliseconds(200));
    kill(c.pid(), SIGTSTP);
    const int status = c.wait(2000, WUNTRACED, /*reading=*/false);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    EXPECT_TRUE(same(c.settings(), c.before()));
    kill(c.pid(), SIGCONT);
    ASSERT_TRUE(c.raw_again(5000));
  }
  c.send("4");
  const int status = c.wait(20000);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  // Each wrong key rings the bell as the menu is drawn again, and the
  // closing screen once (a repaint after fg, which may hold a whole menu,
  // rings none).
  EXPECT_EQ(count(c.output(), "\x07"), std::size_t{kRounds * kKeys + 1}) << "every key answered";
  EXPECT_GE(count(c.output(), menu_drawn(kUtf8Way)), std::size_t{kRounds * kKeys + 1});
  EXPECT_EQ(malformed(c.output()), "");
}

// The typewriter keeps to a running deadline, and one that a stop left far
// behind starts again from fg: the rest of the preface is typed at its pace,
// not in a burst to catch up. (A bound that catches a burst, not a timing:
// the preface, the stop left out, still takes at least half its nominal
// time.)
TEST(Waits, AfterCtrlZAndFgThePrefaceIsTypedAtItsPaceNotInABurst) {
  constexpr auto kNominal = milliseconds(407 * 10);  // the preface's pauses
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  c.send("1");
  ASSERT_TRUE(c.read_until("\x07", 5000));  // the preface's bell: its typing begins
  const auto began = Clock::now();
  c.read_until("", 500);
  kill(c.pid(), SIGTSTP);
  const int status = c.wait(2000, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  const auto stopped = Clock::now();
  ASSERT_EQ(c.output().find("ﾘﾀｰﾝ"), std::string::npos) << "stopped half way";
  // Stopped for longer than the rest of the preface would take: caught up
  // on, it would all come at once.
  std::this_thread::sleep_for(milliseconds(3600));
  const std::size_t at = c.output().size();
  const auto resumed = Clock::now();
  kill(c.pid(), SIGCONT);
  ASSERT_TRUE(c.read_until("ﾘﾀｰﾝ", 15000, at)) << "the preface typed to its prompt";
  const auto running = (stopped - began) + (Clock::now() - resumed);
  EXPECT_GE(running, kNominal / 2) << "typed in a burst after fg: "
                                   << std::chrono::duration_cast<milliseconds>(running).count() << " ms";
  c.send("\x03");
  EXPECT_TRUE(exited_with(c.wait(5000), 0));
}

// More than the terminal's input buffer pasted into the preface, which
// types itself again for each key (4 s a key): Ctrl-C after it ends the
// program at once, in both modes.
TEST(Waits, CtrlCAfterAPasteOfManyKilobytesEndsAtOnce) {
  for (const Way& way : {kUtf8Way, kPassedThrough}) {
    SCOPED_TRACE(way.name());
    Child c({.way = way});
    ASSERT_TRUE(c.read_until(menu_drawn(way), 5000));
    c.send("1");
    ASSERT_TRUE(c.read_until("\x07", 5000));
    ASSERT_TRUE(c.send(std::string(16 * 1024, 'x'), 3000)) << "the program takes what is typed as it comes";
    ASSERT_TRUE(c.send("\x03", 1000));
    const int status = c.wait(2000);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    EXPECT_TRUE(same(c.settings(), c.before()));
  }
}

// A closed standard input is the end of input at once; the program's own
// descriptors never take 0, 1 or 2, so it never reads its own output as keys.
TEST(Descriptors, ClosedStandardDescriptorsEndTheProgramAtOnce) {
  struct Case {
    const char* name;
    bool output_open, error_open;
    int code;
  };
  const Case cases[] = {
      {"standard input closed", true, true, 0},
      {"standard input and output closed", false, true, 1},
      {"all three closed", false, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const Ran r = start(-1, k.output_open ? out[1] : -1, !k.error_open);
    close(out[1]);
    const int status = finish(r, 3000);
    EXPECT_TRUE(exited_with(status, k.code)) << status;
    std::string output;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, n);
    close(out[0]);
    if (k.output_open) {
      EXPECT_EQ(count(output, menu_drawn(kUtf8Way)), 1u) << "the menu, then the end";
      EXPECT_TRUE(output.ends_with("\x1b[0m")) << "a pipe: the rendition handed back, no bracketed paste";
    }
  }
}

// The terminal stopped reading, the output full: SIGINT, SIGTERM and SIGHUP
// end the program within a moment, whether the output waits in the
// kernel's write or, non-blocking, in the program's own wait for room.
TEST(Waits, SignalsEndAProgramWhoseOutputIsFull) {
  for (const bool nonblocking : {false, true}) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGSEGV}) {
      SCOPED_TRACE(std::string(nonblocking ? "non-blocking" : "blocking") + " output, signal " + std::to_string(sig));
      int in[2], out[2];
      ASSERT_EQ(pipe(in), 0);
      ASSERT_EQ(pipe(out), 0);
      fcntl(out[1], F_SETFL, O_NONBLOCK);
      for (char junk[4096]{}; write(out[1], junk, sizeof junk) > 0;) {
      }
      while (write(out[1], "", 1) > 0) {
      }
      if (!nonblocking) fcntl(out[1], F_SETFL, 0);
      const Ran r = start(in[0], out[1], false);
      close(in[0]);
      std::this_thread::sleep_for(milliseconds(200));
      kill(r.pid, sig);
      const int status = finish(r, 2000);
      if (sig == SIGINT) {
        EXPECT_TRUE(exited_with(status, 0)) << status;
      } else {
        EXPECT_TRUE(ended_by(status, sig)) << status;
      }
      // The output, shared with whoever wrote to it before, left blocking
      // or not as it was found.
      EXPECT_EQ(fcntl(out[1], F_GETFL) & O_NONBLOCK, nonblocking ? O_NONBLOCK : 0);
      close(out[1]);
      close(in[1]);
      close(out[0]);
    }
  }
}

}  // namespace

// No stray key answers a question.
namespace {

// Keys typed at the menu, perhaps more a moment later, then Ctrl-C: the
// menus drawn and the bells rung tell what the keys were taken for. A key the menu does not know rings the bell
// and draws the menu again; keys that terminals send as escape sequences,
// a lone Esc, a paste and wide characters other than letters and digits
// are no key at all; a full-width digit or letter is its ASCII key. The
// console's own bytes pass every typed byte through as a key.
TEST(Keys, WhatTheMenuTakesForAKey) {
  struct Case {
    const char* name;
    Way way;
    std::string keys;
    std::size_t menus;   // drawings of the menu, each after the first with a bell
    std::string then{};  // typed a moment after `keys`
    int moment = 200;    // that moment, in milliseconds
  };
  const Case cases[] = {
      {"a wrong key", kUtf8Way, "x", 2},
      {"F5", kUtf8Way, "\x1b[15~", 1},
      {"F6", kUtf8Way, "\x1b[17~", 1},
      {"F9, F10, F12", kUtf8Way, "\x1b[20~\x1b[21~\x1b[24~", 1},
      {"F1 to F4 as SS3", kUtf8Way, "\x1bOP\x1bOQ\x1bOR\x1bOS", 1},
      {"F1 on the Linux console", kUtf8Way, "\x1b[[A", 1},
      {"Shift-F11 on rxvt", kUtf8Way, "\x1b[23$", 1},
      {"Shift-Up", kUtf8Way, "\x1b[1;2A", 1},
      {"Ctrl-Right", kUtf8Way, "\x1b[1;5C", 1},
      {"Insert, Delete", kUtf8Way, "\x1b[2~\x1b[3~", 1},
      {"Alt-1", kUtf8Way, "\x1b" "1", 1},
      {"Alt-あ", kUtf8Way, "\x1bあ", 1},
      {"Alt-Up", kUtf8Way, "\x1b\x1b[A", 1},
      {"a mouse click, SGR", kUtf8Way, "\x1b[<0;10;5M\x1b[<0;10;5m", 1},
      {"a mouse click, X10", kUtf8Way, "\x1b[M !!\x1b[M#!!", 1},
      {"focus in and out", kUtf8Way, "\x1b[I\x1b[O", 1},
      {"a paste", kUtf8Way, "\x1b[200~1234\r\x1b[201~", 1},
      {"a lone Esc, and a key a moment later", kUtf8Way, "\x1b", 2, "x"},
      // A paste's markers in two parts, a moment apart: still a paste, and
      // the keys after it count; a paste whose end never comes gives the
      // keys back after 2 s.
      {"a paste's start marker split", kUtf8Way, "\x1b[20", 1, "0~1234\r\x1b[201~"},
      {"a paste's start marker split after Esc", kUtf8Way, "\x1b", 1, "[200~1234\r\x1b[201~"},
      {"a paste's end marker split, then a key", kUtf8Way, "\x1b[200~1234\x1b[20", 2, "1~x"},
      {"a paste whose end never comes, then a key", kUtf8Way, "\x1b[200~1234", 2, "x", 2600},
      // Enter sent as CR LF is one Return (a wrong key here); a lone LF is
      // a key as ever.
      {"Return as CR LF", kUtf8Way, "\r\n", 2},
      {"Return as CR LF twice", kUtf8Way, "\r\n", 3, "\r\n"},
      {"a lone LF", kUtf8Way, "\n", 2},
      // The numeric keypad in application mode: its digits and Enter.
      {"keypad 5", kUtf8Way, "\x1bOu", 2},
      {"keypad Enter", kUtf8Way, "\x1bOM", 2},
      {"keypad 5, EUC-JP", kEucWay, "\x1bOu", 2},
      // F5 sent with an 8-bit control, UTF-8: one key, and none.
      {"F5 as U+009B 1 5 ~", kUtf8Way, "\xC2\x9B" "15~", 1},
      {"F1 as U+008F P", kUtf8Way, "\xC2\x8F" "P", 1},
      {"0x9B leads a character, Shift-JIS", kSjisWay, "\x9B\x41" "x", 2},
      {"CR LF passed through: two keys", kPassedThrough, "\r\n", 3},
      {"Esc with a key at once: Alt", kUtf8Way, "\x1bx", 1},
      {"あ", kUtf8Way, "あ", 1},
      {"full-width Ｂ is B", kUtf8Way, "Ｂ", 2},
      // A Shift-JIS and an EUC-JP terminal send the same keys in their own
      // encoding.
      {"Up and F5, Shift-JIS", kSjisWay, "\x1b[A\x1b[15~", 1},
      {"a wide character, Shift-JIS", kSjisWay, "\x93\x9C", 1},
      {"full-width Ｂ is B, Shift-JIS", kSjisWay, "\x82\x61", 2},
      {"half-width katakana, EUC-JP", kEucWay, "\x8E\xB1", 2},
      {"full-width Ｂ is B, EUC-JP", kEucWay, "\xA3\xC2", 2},
      {"Alt-Up, EUC-JP", kEucWay, "\x1b\x1b[A", 1},
      // Passed through, each byte is a key, as on the console.
      {"Up, the console's own bytes", kPassedThrough, "\x1b[A", 4},
      {"Ｂ, the console's own bytes", kPassedThrough, "\x82\x61", 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Child c({.way = k.way});
    const std::string prompt = menu_drawn(k.way);
    ASSERT_TRUE(c.read_until(prompt, 5000));
    c.send(k.keys);
    c.read_until("", k.then.empty() ? 200 : k.moment);
    if (!k.then.empty()) {
      c.send(k.then);
      c.read_until("", 200);
    }
    c.send("\x03");
    const int status = c.wait(5000);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    EXPECT_EQ(count(c.output(), prompt), k.menus);
    EXPECT_EQ(count(c.output(), "\x07"), k.menus - 1);
  }
  // A full-width digit is the digit: the closing screen, at once.
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  c.send("４");
  const int status = c.wait(5000);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  EXPECT_EQ(count(c.output(), menu_drawn(kUtf8Way)), 1u);
  EXPECT_EQ(count(c.output(), "\x07"), 1u) << "the closing screen's bell";
}

}  // namespace

namespace {

// Runs the binary with `args`, standard input closed, output to `out_fd`
// (-1: a pipe, collected; -2: closed).
struct Result {
  int status;
  std::string out, err;
};
Result run_with(const std::vector<const char*>& args, int out_fd = -1, const char* lang = kUtf8) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  const Ran r = start(-1, out_fd == -1 ? out[1] : out_fd == -2 ? -1 : out_fd, false, args, lang);
  close(out[1]);
  Result result{};
  result.status = finish(r, 5000, &result.err);
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) result.out.append(buf, n);
  close(out[0]);
  return result;
}

TEST(CommandLine, HelpVersionAndUnknownArguments) {
  const Result help = run_with({"--help"});
  EXPECT_TRUE(exited_with(help.status, 0));
  EXPECT_TRUE(help.out.starts_with("Usage: kettochi"));
  EXPECT_NE(help.out.find("Shift-JIS"), std::string::npos);
  EXPECT_NE(help.out.find("not medical advice"), std::string::npos);
  EXPECT_EQ(help.err, "");

  const Result version = run_with({"--version"});
  EXPECT_TRUE(exited_with(version.status, 0));
  EXPECT_TRUE(version.out.starts_with("kettochi ")) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);

  for (const char* bad : {"-x", "--verbose", "menu", "--help=yes", ""}) {
    SCOPED_TRACE(bad);
    const Result r = run_with({bad});
    EXPECT_TRUE(exited_with(r.status, 2));
    EXPECT_EQ(r.out, "") << "no screen is drawn";
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Every option is read: the usage wins over the version, and one unknown
// argument anywhere is an error, with nothing printed on standard output.
TEST(CommandLine, SeveralOptionsAreEachRead) {
  const Result usage = run_with({"--help"});
  const Result version = run_with({"--version"});
  struct Case {
    const char* name;
    std::vector<const char*> args;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {"--help --version", {"--help", "--version"}, 0, usage.out},
      {"--version --help", {"--version", "--help"}, 0, usage.out},
      {"--version twice", {"--version", "--version"}, 0, version.out},
      {"--version then unknown", {"--version", "--bogus"}, 2, ""},
      {"unknown then --help", {"--bogus", "--help"}, 2, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Result r = run_with(k.args);
    EXPECT_TRUE(exited_with(r.status, k.code)) << r.status;
    EXPECT_EQ(r.out, k.out);
    if (k.code == 2) {
      EXPECT_NE(r.err.find("--bogus"), std::string::npos) << r.err;
    }
  }
}

// --help and --version to a reader that has gone (| head -c 1): a quiet end
// with 0, not death by SIGPIPE; and the short options together, and "--",
// as the usage says.
TEST(CommandLine, HelpAndVersionToAReaderThatHasGone) {
  for (const char* arg : {"--help", "-V", "-hV"}) {
    SCOPED_TRACE(arg);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    close(p[0]);
    const Result r = run_with({arg}, p[1]);
    close(p[1]);
    EXPECT_TRUE(exited_with(r.status, 0)) << r.status;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(run_with({"-hV"}).out, run_with({"--help"}).out);
  EXPECT_EQ(run_with({"-Vh"}).out, run_with({"--help"}).out);
  const Result ended = run_with({"--", "--help"});
  EXPECT_TRUE(exited_with(ended.status, 2)) << "after --, no option: an argument the program does not take";
  EXPECT_NE(ended.err.find("'--help'"), std::string::npos) << ended.err;
  EXPECT_EQ(ended.out, "");
}

// What --help and --version print must arrive: a full device or a closed
// output is a failure, said on standard error.
TEST(CommandLine, HelpAndVersionThatCannotBeWrittenFail) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (const char* arg : {"--help", "--version"}) {
    for (const int out : {full, -2}) {
      SCOPED_TRACE(std::string(arg) + (out == full ? " to /dev/full" : " to a closed output"));
      const Result r = run_with({arg}, out);
      EXPECT_TRUE(exited_with(r.status, 1)) << r.status;
      EXPECT_TRUE(r.err.starts_with("kettochi: ")) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  close(full);
}

TEST(CommandLine, APipeIsNormalUseAndByteThreeInterrupts) {
  // Keys from a pipe, output to a pipe: nothing is configured, nothing fails,
  // and a pipe gets no bracketed paste.
  struct Case {
    const char* lang;
    const char* keys;
    std::string ending;
    std::vector<const char*> args = {};
  };
  // A pipe's way out is the rendition alone: no move to a fresh line.
  const Case cases[] = {
      {kSjis, "4", "\r\n\r\n\r\n\x1b[0;37;40m\x1b[0m"},
      {kUtf8, "4", "\r\n\r\n\r\n\x1b[0;37;40m\x1b[0m"},
      {kEuc, "4", "\r\n\r\n\r\n\x1b[0;37;40m\x1b[0m"},

      // The console's own bytes and their way out.
      {kUtf8, "4", "\r\n\r\n\r\n\x1b[0m\x1b[0m\x1b[>1l", {"--pass-through"}},
      {kUtf8, "4", "\r\n\r\n\r\n\x1b[0;37;40m\x1b[0m", {"--shift-jis"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.lang) + " " + k.keys + (k.args.empty() ? "" : std::string(" ") + k.args[0]));
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    // Typed ahead, all there from the start.
    ASSERT_EQ(write(in[1], k.keys, std::strlen(k.keys)), ssize_t(std::strlen(k.keys)));
    close(in[1]);
    const Ran r = start(in[0], out[1], false, k.args, k.lang);
    close(in[0]);
    close(out[1]);
    std::string output;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, n);
    close(out[0]);
    const int status = finish(r, 5000);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    EXPECT_TRUE(output.ends_with(k.ending));
    EXPECT_EQ(output.find("\x1b[?2004"), std::string::npos);
  }
}

// Keys from a pipe, all there from the start; the output and the exit status.
Result piped(std::string_view keys, const std::vector<const char*>& args = {}, const char* lang = kUtf8) {
  int in[2], out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(write(in[1], keys.data(), keys.size()), ssize_t(keys.size()));
  close(in[1]);
  const Ran r = start(in[0], out[1], false, args, lang);
  close(in[0]);
  close(out[1]);
  Result result{};
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) result.out.append(buf, n);
  close(out[0]);
  result.status = finish(r, 10000, &result.err);
  return result;
}

// A script of keys is taken in order: its byte 3 (Ctrl-C) ends the program
// when the screens come to it, so that a script can end the program at a
// screen of its choice; and the keys that terminals send as more than one
// byte are read from a pipe as from a terminal. Each script writes what
// another, plainer one writes.
TEST(CommandLine, AScriptOfKeysIsTakenInOrder) {
  struct Case {
    const char* name;
    std::string keys, same_as;
    std::vector<const char*> args = {};
    const char* lang = kUtf8;
  };
  const Case cases[] = {
      {"byte 3 at the quiz menu", "2\x03" "4", "2"},
      {"byte 3 at the quiz menu, Shift-JIS", "2\x03" "4", "2", {}, kSjis},
      {"byte 3 at the quiz menu, EUC-JP", "2\x03" "4", "2", {}, kEuc},
      {"byte 3 at the quiz menu, passed through", "2\x03" "4", "2", {"--pass-through"}},
      {"byte 3 after the preface", "1\x03", "1"},
      {"byte 3 at the second question", "2a1\r\x03" "1", "2a1\r"},
      {"Return as CR LF", "2a1\r\n1\r\n", "2a1\r1\r"},
      {"keypad 2, a, keypad 1 and Enter", "\x1bOra\x1bOq\x1bOM", "2a1\r"},
      {"F5 as U+009B 1 5 ~, then 2", "\xC2\x9B" "15~2", "2"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Result r = piped(k.keys, k.args, k.lang);
    const Result want = piped(k.same_as, k.args, k.lang);
    EXPECT_TRUE(exited_with(r.status, 0)) << r.status;
    EXPECT_GT(r.out.size(), 1000u);
    EXPECT_EQ(r.out, want.out);
  }
}

// Too few descriptors allowed for the program's waits: with none left for
// its wake pipe, it runs as ever, and a signal still ends it; with fewer
// than a wait needs, every wait fails, and the program ends at once with 1
// and says why, rather than trying again for ever.
TEST(Descriptors, TooFewDescriptorsAllowed) {
#ifdef KETTOCHI_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own; the optimised build's tests run this";
#endif
  {
    SCOPED_TRACE("no room for the wake pipe");
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(write(in[1], "2", 1), 1);
    // 0, 1, 2, two taken, and one free (for the loader, the sanitizers):
    // none for a pipe's two.
    const Ran r = start(in[0], out[1], false, {}, kUtf8, 6, 2);
    close(in[0]);
    close(out[1]);
    std::this_thread::sleep_for(milliseconds(300));
    kill(r.pid, SIGTERM);
    std::string err;
    EXPECT_TRUE(ended_by(finish(r, 2000, &err), SIGTERM));
    EXPECT_EQ(err, "");
    std::string output;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, n);
    EXPECT_EQ(output, piped("2").out) << "the menu, the quiz menu, the way out";
    close(in[1]);
    close(out[0]);
  }
  {
    SCOPED_TRACE("no wait possible");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // Standard input closed: the one descriptor allowed is the loader's.
    const Ran r = start(-1, out[1], false, {}, kUtf8, 1);
    close(out[1]);
    std::string err;
    EXPECT_TRUE(exited_with(finish(r, 3000, &err), 1));
    EXPECT_TRUE(err.starts_with("kettochi: cannot wait for the terminal: ")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    close(out[0]);
  }
}

// Keys typed ahead into a pipe that then ends: the program answers them
// all, and ends at the end of its input, at once, whatever screen it is on.
TEST(CommandLine, TheEndOfKeysTypedAheadEndsTheProgram) {
  struct Case {
    const char* keys;
    std::size_t menus;  // drawings of the main menu (its prompt)
  };
  const Case cases[] = {{"", 1}, {"x", 2}, {"x3z", 3}, {"4", 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string("keys \"") + k.keys + "\"");
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(write(in[1], k.keys, std::strlen(k.keys)), ssize_t(std::strlen(k.keys)));
    close(in[1]);
    const Ran r = start(in[0], out[1], false);
    close(in[0]);
    close(out[1]);
    std::string output;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, n);
    close(out[0]);
    EXPECT_TRUE(exited_with(finish(r, 3000), 0));
    EXPECT_EQ(count(output, menu_drawn(kUtf8Way)), k.menus);
    EXPECT_TRUE(output.ends_with("\x1b[0m"));
  }
}

// Runs the binary with keys from a pipe and its output on `out_fd`; its
// standard error into `err`.
int run_with_output(int out_fd, std::string& err) {
  int in[2], e[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(e), 0);
  // Typed ahead, before the program starts: one that ends at its first
  // write may be gone before a later write, which would end the test by
  // SIGPIPE.
  EXPECT_EQ(write(in[1], "4", 1), 1);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out_fd, 1);
    dup2(e[1], 2);
    close(in[1]);
    close(e[0]);
    execl(KETTOCHI_BINARY, KETTOCHI_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(e[1]);
  close(in[1]);
  char buf[4096];
  for (ssize_t n; (n = read(e[0], buf, sizeof buf)) > 0;) err.append(buf, n);
  close(e[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(CommandLine, OutputThatFailsEndsTheProgramAndSaysWhy) {
  // The reader went away: nothing more to show anyone, a quiet end.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  std::string err;
  int status = run_with_output(p[1], err);
  close(p[1]);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  EXPECT_EQ(err, "");
  // A device that refuses the bytes: a failure, not a success, and why.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  status = run_with_output(full, err);
  close(full);
  EXPECT_TRUE(exited_with(status, 1)) << status;
  EXPECT_EQ(err, std::string("kettochi: cannot write to standard output: ") + std::strerror(ENOSPC) + "\n");
}

}  // namespace

// The window's size, a terminal that cannot place the cursor, the options.
namespace {

constexpr std::string_view kRepainted = "\x1b[0;37;40m\x1b[2J";

// Too small a window at the start: the notice, in both languages, and no
// screen until the window is large enough; then the menu, and only once.
TEST(Size, ASmallWindowWaitsWithTheNoticeUntilItGrows) {
  Child c({.size = {20, 60, 0, 0}});
  ASSERT_TRUE(c.read_until("60 columns by 20 rows", 5000));
  EXPECT_NE(c.output().find("いまは横 60 桁、縦 20 行"), std::string::npos);
  EXPECT_NE(c.output().find("It starts as soon as"), std::string::npos);
  c.send("4x");  // no answer to the notice, nor keys for the menu
  c.read_until("", 300);
  EXPECT_EQ(c.output().find(menu_drawn(kUtf8Way)), std::string::npos) << "no screen yet";
  const std::size_t at = c.output().size();
  c.resize(70, 30);
  ASSERT_TRUE(c.read_until("70 columns by 30 rows", 5000, at)) << "the notice again, with the new size";
  c.resize(80, 24);
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000, at));
  c.read_until("", 200);
  EXPECT_EQ(count(c.output(), menu_drawn(kUtf8Way)), 1u) << "the keys typed at the notice were dropped";
  c.send("4");
  const int status = c.wait(10000);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  EXPECT_TRUE(same(c.settings(), c.before()));
}

// A window of 6 rows and 40 columns: both languages on it, no line wider
// than the window; Return goes on at that size.
TEST(Size, AWindowOfSixRowsGetsTheNoticeInBothLanguages) {
  Child c({.size = {6, 40, 0, 0}});
  ASSERT_TRUE(c.read_until("The terminal is too small", 5000));
  c.read_until("", 200);
  const std::string notice = c.output().substr(c.output().rfind("\x1b[1;1H"));
  EXPECT_NE(notice.find("端末の画面が小さすぎます。"), std::string::npos);
  EXPECT_NE(notice.find("広げるか、リターンキーで始まります。"), std::string::npos) << "what to do, in Japanese";
  EXPECT_NE(notice.find("It starts when larger, or at Return."), std::string::npos) << "and in English";
  EXPECT_LE(count(notice, "\r\n"), 5u) << "the first line stays on the window";
  EXPECT_EQ(notice.find("It is 40 columns"), std::string::npos) << "no room for the sizes in English";
  c.send("\r");
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  c.send("\x03");
  EXPECT_TRUE(exited_with(c.wait(5000), 0));
}

TEST(Size, ReturnAtTheNoticeGoesOnAtThatSize) {
  Child c({.size = {20, 60, 0, 0}});
  ASSERT_TRUE(c.read_until("It starts as soon as", 5000));
  c.send("\r");
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  c.read_until("", 200);
  EXPECT_EQ(count(c.output(), "\x07"), 0u) << "the Return was the notice's, not the menu's";
  c.send("\x03");
  const int status = c.wait(5000);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  EXPECT_TRUE(c.output().ends_with(way_out(kUtf8Way)));
}

// Made too small while it runs, and large again: the notice says the
// program goes on, then the screen is painted again from its copy, the
// cursor put back; Ctrl-C still ends the program at the notice.
TEST(Size, MadeSmallWhileRunningItWaitsAndGoesOn) {
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  std::size_t at = c.output().size();
  c.resize(79, 25);
  ASSERT_TRUE(c.read_until("79 columns by 25 rows", 5000, at));
  EXPECT_NE(c.output().find("It goes on as soon as", at), std::string::npos);
  at = c.output().size();
  c.resize(80, 25);
  ASSERT_TRUE(c.read_until("\x1b[0;33;40m\x1b[20;59H", 5000, at)) << "the menu again, the cursor after its prompt";
  EXPECT_TRUE(c.output().substr(at).starts_with(kRepainted));
  EXPECT_NE(c.output().find(menu_drawn(kUtf8Way), at), std::string::npos);
  at = c.output().size();
  c.resize(40, 10);
  ASSERT_TRUE(c.read_until("40 columns by 10 rows", 5000, at));
  c.send("\x03");
  const int status = c.wait(5000);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  EXPECT_TRUE(same(c.settings(), c.before()));
  EXPECT_TRUE(c.output().ends_with(way_out(kUtf8Way)));
}

// A resize while the preface is typed paints what was typed so far again,
// and the typing goes on from where it was, to the preface's prompt.
TEST(Size, AResizeWhileTypingRepaintsAndTheTypingGoesOn) {
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  c.send("1");
  ASSERT_TRUE(c.read_until("\x07", 5000));
  c.read_until("", 300);
  const std::size_t at = c.output().size();
  c.resize(100, 30);
  ASSERT_TRUE(c.read_until("ﾘﾀｰﾝ", 15000, at)) << "the preface typed to its prompt";
  const std::string after = c.output().substr(at);
  const std::size_t repaint = after.find(kRepainted);
  ASSERT_NE(repaint, std::string::npos) << "painted again";
  EXPECT_LT(repaint, after.find("ﾘﾀｰﾝ"));
  EXPECT_NE(after.find("☆", repaint), std::string::npos) << "the frame in the repaint";
  c.send("\x03");
  EXPECT_TRUE(exited_with(c.wait(5000), 0));
}

// A storm of changes of size (a window dragged larger) paints the screen
// once, when it has settled, at the size it settled at; a change to the
// same size (a person mending a garbled screen) paints it too.
TEST(Size, AStormOfResizesRepaintsOnceWhenItSettles) {
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  std::size_t at = c.output().size();
  for (int i = 0; i < 40; ++i) {
    c.resize(static_cast<unsigned short>(81 + i), static_cast<unsigned short>(26 + i % 7));
    std::this_thread::sleep_for(milliseconds(5));
  }
  c.resize(80, 25);
  ASSERT_TRUE(c.read_until("\x1b[0;33;40m\x1b[20;59H", 5000, at)) << "painted again, the cursor after the prompt";
  c.read_until("", 500);
  EXPECT_EQ(count(c.output().substr(at), kRepainted), 1u) << "painted once";
  at = c.output().size();
  kill(c.pid(), SIGWINCH);
  ASSERT_TRUE(c.read_until("\x1b[0;33;40m\x1b[20;59H", 5000, at)) << "painted again at the same size";
  EXPECT_TRUE(c.output().substr(at).starts_with(kRepainted));
  c.send("4");
  EXPECT_TRUE(exited_with(c.wait(10000), 0));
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

// Pipes and files are no terminal: TERM says nothing about them.
TEST(CommandLine, TermDumbLeavesPipesAlone) {
  const char* term = std::getenv("TERM");
  const std::string saved = term ? term : "";
  setenv("TERM", "dumb", 1);
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(write(in[1], "4", 1), 1);
  close(in[1]);
  const Ran r = start(in[0], out[1], false);
  close(in[0]);
  close(out[1]);
  std::string output;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, n);
  close(out[0]);
  std::string err;
  EXPECT_TRUE(exited_with(finish(r, 5000, &err), 0));
  EXPECT_EQ(err, "");
  EXPECT_EQ(count(output, menu_drawn(kUtf8Way)), 1u);
  if (term) {
    setenv("TERM", saved.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

// --quiet and --no-blink, alone and together, on a terminal: no bell, the
// face steady; the rest of the screens as ever.
TEST(CommandLine, QuietAndSteady) {
  struct Case {
    std::vector<const char*> args;
    bool bell, blink;
  };
  const Case cases[] = {
      {{}, true, true},
      {{"--quiet"}, false, true},
      {{"--no-blink"}, true, false},
      {{"--no-blink", "--quiet"}, false, false},
  };
  for (const Case& k : cases) {
    Way way{kUtf8, k.args};
    SCOPED_TRACE(way.name());
    Child c({.way = way});
    ASSERT_TRUE(c.read_until(menu_drawn(way), 5000));
    c.send("x4");
    const int status = c.wait(10000);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    EXPECT_EQ(c.output().find('\x07') != std::string::npos, k.bell);
    EXPECT_EQ(c.output().find("\x1b[0;33;40;5m (^_^) ") != std::string::npos, k.blink);
    if (!k.blink) {
      EXPECT_NE(c.output().find("\x1b[0;33;40m (^_^) "), std::string::npos) << "steady, in yellow all the same";
    }
    EXPECT_EQ(count(c.output(), menu_drawn(way)), 2u);
  }
}

// An installed locale says its codeset itself, through the C library, where
// its name says none: one built here with localedef, found through LOCPATH.
TEST(CommandLine, AnInstalledLocaleSaysItsCodesetItself) {
  char dir[] = "/tmp/kettochi-locales-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  struct Case {
    const char* name;     // the locale's name, built with the charmap
    const char* charmap;  // the C library's name of its codeset
    const char* like;     // a name that says the same codeset
  };
  const Case cases[] = {
      {"kettochi_sjis", "SHIFT_JIS", kSjis},
      {"kettochi_euc", "EUC-JP", kEuc},
  };
  for (const Case& k : cases) {
    const std::string command = std::string("localedef -c -i ja_JP -f ") + k.charmap + " " + dir + "/" + k.name +
                                " >/dev/null 2>&1";
    [[maybe_unused]] const int built = std::system(command.c_str());
  }
  const char* before = std::getenv("LOCPATH");
  const std::string saved = before ? before : "";
  setenv("LOCPATH", dir, 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string path = std::string(dir) + "/" + k.name;
    if (access((path + "/LC_CTYPE").c_str(), F_OK) != 0) {
      ADD_FAILURE() << "localedef built no " << path << " (the locales package?)";
      continue;
    }
    const Result r = piped("", {}, k.name);
    EXPECT_TRUE(exited_with(r.status, 0)) << r.status;
    EXPECT_EQ(r.out, piped("", {}, k.like).out);
    EXPECT_NE(r.out.find(menu_drawn(Way{k.like})), std::string::npos);
  }
  if (before) {
    setenv("LOCPATH", saved.c_str(), 1);
  } else {
    unsetenv("LOCPATH");
  }
  [[maybe_unused]] const int removed = std::system((std::string("rm -rf ") + dir).c_str());
}

// -h and -V, and the usage in the locale's language and encoding.
TEST(CommandLine, TheUsageSpeaksTheLocalesLanguage) {
  struct Case {
    const char* lang;
    const char* arg;
    std::string starts;
  };
  const Case cases[] = {
      {kUtf8, "-h", "Usage: kettochi [OPTION]..."},
      {"en_US.UTF-8", "--help", "Usage: kettochi [OPTION]..."},
      {"ja_JP.UTF-8", "--help", "使い方: kettochi [オプション]..."},
      {kSjis, "-h", "\x8E\x67\x82\xA2\x95\xFB: kettochi"},
      {kEuc, "--help", "\xBB\xC8\xA4\xA4\xCA\xFD: kettochi"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.lang) + " " + k.arg);
    const Result r = run_with({k.arg}, -1, k.lang);
    EXPECT_TRUE(exited_with(r.status, 0));
    EXPECT_TRUE(r.out.starts_with(k.starts)) << r.out.substr(0, 40);
    for (const char* option : {"--quiet", "--no-blink", "--pass-through", "--shift-jis", "--version"})
      EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(run_with({"-V"}).out, run_with({"--version"}).out);
}

}  // namespace

// Every way out leaves the terminal's settings and rendition as they were,
// and ends the program as the shell expects: the closing screen, Ctrl-C,
// the end of input, every signal; stops from outside, a shell that outlives
// a kill, a terminal that is behind.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/pty.h"

namespace {

using namespace kettochi::testing;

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

// The terminal has stopped reading (a reader stalled, a slow link) and its
// buffer is full: Ctrl-C or a signal still ends the program at once, and the
// terminal gets the whole way out, once what it has not yet taken is
// discarded, after a CAN that ends whatever a discard or a write cut short
// left unfinished (an escape sequence, a character). The program's last
// write may not have begun, or may be half done; the way out's own write
// is bounded, so that an output held for good (flow control) still lets the
// program end.
TEST(WaysOut, TheWayOutReachesATerminalThatIsBehind) {
  enum class Write { kNone, kNotBegun, kHalfDone };
  struct Case {
    const char* name;
    Write write;
    int sig;                 // sent, or
    bool typed = false;      // Ctrl-C typed (the kernel discards the output itself)
    bool held = false;       // the terminal's output held (flow control), not only behind
  };
  const Case cases[] = {
      {"SIGTERM, no write waiting", Write::kNone, SIGTERM},
      {"SIGTERM, a write not begun", Write::kNotBegun, SIGTERM},
      {"SIGTERM, a write half done", Write::kHalfDone, SIGTERM},
      {"SIGHUP, a write half done", Write::kHalfDone, SIGHUP},
      {"SIGQUIT, a write not begun", Write::kNotBegun, SIGQUIT},
      {"SIGQUIT, a write half done", Write::kHalfDone, SIGQUIT},
      {"SIGINT, a write half done", Write::kHalfDone, SIGINT},
      {"Ctrl-C, a write half done", Write::kHalfDone, SIGINT, true},
      {"SIGTERM, the output held", Write::kNotBegun, SIGTERM, false, true},
  };
  for (const Way& way : {kUtf8Way, kPassedThrough}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(way.name() + ", " + k.name);
      Child c({.way = way});
      ASSERT_TRUE(c.read_until(menu_drawn(way), 5000));
      if (k.write == Write::kNone) {
        ASSERT_TRUE(c.asleep_in_a_wait()) << "the menu written whole";
        ASSERT_GT(c.fill(), 4096u);
      } else {
        ASSERT_TRUE(c.stall_a_write(wrong_keys(way), k.write == Write::kHalfDone));
      }
      if (k.held) {
        ASSERT_EQ(tcflow(c.terminal(), TCOOFF), 0);
      }
      if (k.typed) {
        ASSERT_TRUE(c.send("\x03"));
      } else {
        kill(c.pid(), k.sig);
      }
      const int status = c.wait(5000, 0, /*reading=*/false);
      if (k.sig == SIGINT) {
        EXPECT_TRUE(exited_with(status, 0)) << status;
      } else {
        EXPECT_TRUE(ended_by(status, k.sig)) << status;
      }
      EXPECT_TRUE(same(c.settings(), c.before()));
      if (k.held) {
        ASSERT_EQ(tcflow(c.terminal(), TCOON), 0);
        continue;  // the way out could never go: the end came all the same
      }
      ASSERT_TRUE(c.read_all_written());
      // Ctrl-C typed: the kernel discarded what the terminal had not taken,
      // and only a write cut short needs a CAN after it.
      const bool cancelled = !k.typed || k.write == Write::kHalfDone;
      EXPECT_TRUE(c.output().ends_with((cancelled ? "\x18" : "") + way_out(way)))
          << printable(c.output().substr(c.output().size() - std::min<std::size_t>(c.output().size(), 40)));
      EXPECT_LT(count(c.output(), "j"), c.filled()) << "what the terminal had not taken, discarded";
    }
  }
}

// `kill %1` on a job stopped by Ctrl-Z or by SIGSTOP from outside (the
// signal, then the shell's SIGCONT, the shell holding the terminal
// meanwhile): the program ends by that signal at once, touching neither the
// terminal's settings nor its screen, which the shell has back. Continued in
// the background with no such signal (bg), it waits for the terminal
// (stopped by SIGTTOU) and takes it again at fg; killed while it waits so,
// it ends as well.
TEST(WaysOut, AStoppedProgramCanBeKilled) {
  struct Case {
    const char* name;
    bool ctrl_z;    // stopped by Ctrl-Z, or by SIGSTOP from outside
    bool bg_first;  // continued in the background first
    int sig;        // then sent with SIGCONT; 0: fg instead
  };
  const Case cases[] = {
      {"Ctrl-Z, then SIGTERM", true, false, SIGTERM},
      {"Ctrl-Z, then SIGHUP", true, false, SIGHUP},
      {"Ctrl-Z, then SIGINT", true, false, SIGINT},
      {"kill -STOP, then SIGTERM", false, false, SIGTERM},
      {"kill -STOP, then SIGINT", false, false, SIGINT},
      {"Ctrl-Z, bg, then SIGTERM", true, true, SIGTERM},
      {"kill -STOP, bg, then SIGHUP", false, true, SIGHUP},
      {"Ctrl-Z, bg, then fg", true, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Child c({.shell_takes_the_terminal = true});
    ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
    if (k.ctrl_z) {
      c.send("\x1a");
    } else {
      kill(c.pid(), SIGSTOP);
    }
    int status = c.wait(5000, WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    if (k.bg_first) {
      kill(c.pid(), SIGCONT);
      status = c.wait(5000, WUNTRACED);
      ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTTOU) << "waits for the terminal: " << status;
    }
    const termios shells = c.settings();
    const std::size_t at = c.output().size();
    if (k.sig == 0) {
      c.fg();
      ASSERT_TRUE(c.raw_again(5000));
      ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000, at)) << "painted again";
      c.send("4");
      EXPECT_TRUE(exited_with(c.wait(10000), 0));
      EXPECT_EQ(settings_difference(c.settings(), shells), "");
      continue;
    }
    kill(c.pid(), k.sig);
    kill(c.pid(), SIGCONT);
    status = c.wait(5000, WUNTRACED);
    if (k.sig == SIGINT) {
      EXPECT_TRUE(exited_with(status, 0)) << status;
    } else {
      EXPECT_TRUE(ended_by(status, k.sig)) << status;
    }
    EXPECT_EQ(printable(c.output().substr(at)), "") << "nothing written on the shell's screen";
    EXPECT_EQ(settings_difference(c.settings(), shells), "") << "the shell's settings untouched";
  }
}

}  // namespace

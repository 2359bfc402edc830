// The real binary under a pseudo-terminal: every way out leaves the
// terminal's settings exactly as they were, and Ctrl-Z then fg reads keys
// raw again.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

bool same(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// Settings a user might have: cooked, with a few flags off the defaults.
termios user_settings() {
  termios t{};
  t.c_iflag = ICRNL | IXON | IUTF8;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD | HUPCL;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL;
  t.c_cc[VINTR] = 3;
  t.c_cc[VQUIT] = 28;
  t.c_cc[VERASE] = 127;
  t.c_cc[VKILL] = 21;
  t.c_cc[VEOF] = 4;
  t.c_cc[VSUSP] = 26;
  t.c_cc[VMIN] = 1;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

class Child {
 public:
  // Starts the program on a new pseudo-terminal; with `pipe_input` its
  // standard input is a pipe instead, which the test closes for end of input.
  explicit Child(bool pipe_input = false, const char* lang = "C.UTF-8") {
    int fds[2] = {-1, -1};
    if (pipe_input) {
      EXPECT_EQ(pipe(fds), 0);
    }
    termios t = user_settings();
    winsize ws{25, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, &t, &ws);
    if (pid_ == 0) {
      if (pipe_input) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
      }
      setenv("LANG", lang, 1);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      execl(KETTOCHI_BINARY, KETTOCHI_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pipe_input) {
      close(fds[0]);
      input_ = fds[1];
    }
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
    before_ = user_settings();
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
    if (input_ >= 0) close(input_);
  }

  void send(std::string_view keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
  void close_input() {
    close(input_);
    input_ = -1;
  }
  // Reads output until `needle` has appeared (at `from` or later), or for
  // `ms` when it is empty.
  bool read_until(std::string_view needle, int ms, std::size_t from = 0) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      if (!needle.empty() && output_.find(needle, from) != std::string::npos) return true;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char buf[4096];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) output_.append(buf, n);
      }
    }
    return needle.empty() || output_.find(needle, from) != std::string::npos;
  }
  // Waits for the program to end or stop, reading its output meanwhile.
  int wait(int ms, int flags = 0) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (Clock::now() < end) {
      const pid_t r = waitpid(pid_, &status, WNOHANG | flags);
      if (r == pid_) {
        if (!WIFSTOPPED(status)) reaped_ = true;
        return status;
      }
      read_until("", 20);
    }
    ADD_FAILURE() << "the program did not end in time";
    return -1;
  }
  termios settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  const termios& before() const { return before_; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int input_ = -1;
  bool reaped_ = false;
  termios before_{};
  std::string output_;
};

// The menu's prompt has been written: its last characters, in UTF-8.
constexpr const char* kMenuDrawn = "下さい。";

TEST(Terminal, RawWhileRunningAndRestoredAfterTheClosingScreen) {
  Child c;
  ASSERT_TRUE(c.read_until(kMenuDrawn, 5000));
  const termios raw = c.settings();
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));
  EXPECT_TRUE(raw.c_lflag & ISIG) << "Ctrl-C must still interrupt";
  EXPECT_FALSE(raw.c_iflag & ICRNL);
  EXPECT_FALSE(raw.c_oflag & OPOST);
  // A read never waits: the wait is a poll that a signal wakes, and a key
  // flushed by Ctrl-C between the two must not leave the read blocked.
  EXPECT_EQ(raw.c_cc[VMIN], 0);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  c.send("4");
  const int status = c.wait(10000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(same(c.settings(), c.before()));
  EXPECT_TRUE(c.output().ends_with("\x1b[0m")) << "the host's own rendition handed back";
}

TEST(Terminal, CtrlCDuringATypewriterPauseEndsAtOnceWithZero) {
  for (const char* lang : {"C.UTF-8", "ja_JP.SJIS"}) {
    SCOPED_TRACE(lang);
    Child c(false, lang);
    ASSERT_TRUE(c.read_until("\x1b[20;30H", 5000));
    c.send("1");
    ASSERT_TRUE(c.read_until("\x07", 5000));  // the preface's bell: its typing begins
    c.send("\x03");
    const int status = c.wait(5000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(same(c.settings(), c.before()));
  }
}

// Ctrl-C flushes the keys typed before it: a key that poll had seen is gone
// when the read comes, and that read must not wait for another key.
TEST(Terminal, CtrlCRightAfterAKeyStillEnds) {
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    Child c;
    ASSERT_TRUE(c.read_until("\x1b[20;30H", 5000));
    c.send("1");
    c.send("\x03");
    const int status = c.wait(5000);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(same(c.settings(), c.before()));
  }
}

TEST(Terminal, EndOfInputEndsWithZeroAndRestoresTheOutputTerminal) {
  Child c(true);
  ASSERT_TRUE(c.read_until(kMenuDrawn, 5000));
  EXPECT_FALSE(c.settings().c_oflag & OPOST);
  c.close_input();
  const int status = c.wait(5000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(same(c.settings(), c.before()));
}

TEST(Terminal, TermAndHangUpRestoreTheSettingsAndEndBySignal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Child c;
    ASSERT_TRUE(c.read_until(kMenuDrawn, 5000));
    kill(c.pid(), sig);
    const int status = c.wait(5000);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(same(c.settings(), c.before()));
  }
}

TEST(Terminal, CtrlZSuspendsWithTheShellsSettingsAndFgReadsRawAgain) {
  Child c;
  ASSERT_TRUE(c.read_until(kMenuDrawn, 5000));
  c.send("\x1a");
  int status = c.wait(5000, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_TRUE(same(c.settings(), c.before()));
  EXPECT_TRUE(c.output().ends_with("\x1b[0m")) << "the shell gets its own rendition while stopped";
  const std::size_t stopped_at = c.output().size();
  kill(c.pid(), SIGCONT);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (c.settings().c_lflag & ICANON && Clock::now() < deadline) c.read_until("", 20);
  EXPECT_FALSE(c.settings().c_lflag & (ICANON | ECHO));
  c.send("4");  // one key, no Return: read raw
  // The first output after fg paints the whole menu again from a cleared
  // screen (the shell wrote over it meanwhile), puts back the prompt's
  // yellow and the cursor just after the prompt, then the closing screen
  // begins.
  const std::string put_back = "\x1b[0;33;40m\x1b[20;59H";
  ASSERT_TRUE(c.read_until(put_back + "\x1b[0;37;40m\x1b[2J", 5000, stopped_at));
  const std::string after = c.output().substr(stopped_at);
  EXPECT_TRUE(after.starts_with("\x1b[0;37;40m\x1b[2J"));
  const std::string repaint = after.substr(0, after.find(put_back));
  EXPECT_NE(repaint.find("\x1b[0;36;40m\x1b[1;2H \x1b[1;1H☆"), std::string::npos) << "the frame's corner";
  EXPECT_NE(repaint.find(kMenuDrawn), std::string::npos) << "the prompt";
  status = c.wait(10000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(same(c.settings(), c.before()));
}

TEST(Terminal, ShiftJisTerminalsGetTheConsoleBytesUnchanged) {
  Child c(false, "ja_JP.SJIS");
  ASSERT_TRUE(c.read_until("\x81\x99\x86\xA2", 5000));
  EXPECT_TRUE(c.read_until("\x1b[2J\x1b[>1h\x1b[2J\x1b[0m\x1b[2J\x1b[36m\x1b[1;1H", 2000));
  c.send("4");
  const int status = c.wait(10000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(c.output().ends_with("\r\n\r\n\r\n\x1b[0m"));
}

}  // namespace

namespace {

struct Ran {
  int status;
  std::string out, err;
};

// Runs the binary with `arg`, standard input closed, and collects its output.
Ran run_with(const char* arg) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(0);
    execl(KETTOCHI_BINARY, KETTOCHI_BINARY, arg, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Ran r{};
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) r.out.append(buf, n);
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) r.err.append(buf, n);
  close(out[0]);
  close(err[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

TEST(CommandLine, HelpVersionAndUnknownArguments) {
  const Ran help = run_with("--help");
  EXPECT_TRUE(WIFEXITED(help.status) && WEXITSTATUS(help.status) == 0);
  EXPECT_TRUE(help.out.starts_with("Usage: kettochi"));
  EXPECT_NE(help.out.find("Shift-JIS"), std::string::npos);
  EXPECT_NE(help.out.find("not medical advice"), std::string::npos);
  EXPECT_EQ(help.err, "");

  const Ran version = run_with("--version");
  EXPECT_TRUE(WIFEXITED(version.status) && WEXITSTATUS(version.status) == 0);
  EXPECT_TRUE(version.out.starts_with("kettochi ")) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);

  for (const char* bad : {"-x", "--verbose", "menu"}) {
    SCOPED_TRACE(bad);
    const Ran r = run_with(bad);
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2);
    EXPECT_EQ(r.out, "") << "no screen is drawn";
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(CommandLine, APipeIsNormalUseAndByteThreeInterrupts) {
  // Keys from a pipe, output to a pipe: nothing is configured, nothing fails.
  for (const char* keys : {"4", "1\x03"}) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      setenv("LANG", "ja_JP.SJIS", 1);
      execl(KETTOCHI_BINARY, KETTOCHI_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    ASSERT_EQ(write(in[1], keys, std::strlen(keys)), ssize_t(std::strlen(keys)));
    std::string output;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, n);
    int status = 0;
    waitpid(pid, &status, 0);
    close(in[1]);
    close(out[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (keys[0] == '4') {
      EXPECT_TRUE(output.ends_with("\x1b[0m")) << "the closing screen ran to its end";
    } else {
      // Byte 3 ends the program in the middle of nothing: the preface was
      // drawn to its prompt and read the 3 as its key.
      EXPECT_TRUE(output.ends_with(" \x96\xDF\x82\xE8 ")) << "no output after the interrupt";
    }
  }
}

}  // namespace

namespace {

// Runs the binary with keys from a pipe and its output on `out_fd`.
int run_with_output(int out_fd) {
  int in[2];
  EXPECT_EQ(pipe(in), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out_fd, 1);
    close(in[1]);
    execl(KETTOCHI_BINARY, KETTOCHI_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  EXPECT_EQ(write(in[1], "4", 1), 1);
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(CommandLine, OutputThatFailsEndsTheProgramAndSaysSo) {
  // The reader went away: nothing more to show anyone, a quiet end.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  int status = run_with_output(p[1]);
  close(p[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // A device that refuses the bytes: a failure, not a success.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  status = run_with_output(full);
  close(full);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

}  // namespace

#include "testing/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <span>
#include <thread>

namespace kettochi::testing {

// Compared member by member, since a memcmp of the whole struct would also compare any padding;
// c_cc is a plain array of bytes, so there memcmp is exact.
bool same(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

namespace {

// `bits` may cover several bits: CSIZE and CBAUD are fields holding a number, not switches, and
// compare() prints those as values.
struct Flag {
  const char* name;
  tcflag_t bits;
};
constexpr Flag kInputFlags[] = {
    {"IGNBRK", IGNBRK}, {"BRKINT", BRKINT}, {"IGNPAR", IGNPAR}, {"PARMRK", PARMRK}, {"INPCK", INPCK},
    {"ISTRIP", ISTRIP}, {"INLCR", INLCR},   {"IGNCR", IGNCR},   {"ICRNL", ICRNL},   {"IUCLC", IUCLC},
    {"IXON", IXON},     {"IXANY", IXANY},   {"IXOFF", IXOFF},   {"IMAXBEL", IMAXBEL}, {"IUTF8", IUTF8},
};
constexpr Flag kOutputFlags[] = {
    {"OPOST", OPOST}, {"OLCUC", OLCUC}, {"ONLCR", ONLCR}, {"OCRNL", OCRNL},
    {"ONOCR", ONOCR}, {"ONLRET", ONLRET}, {"OFILL", OFILL}, {"OFDEL", OFDEL},
};
constexpr Flag kControlFlags[] = {
    {"CSIZE (CS5 to CS8)", CSIZE}, {"CSTOPB", CSTOPB}, {"CREAD", CREAD},   {"PARENB", PARENB},
    {"PARODD", PARODD},            {"HUPCL", HUPCL},   {"CLOCAL", CLOCAL}, {"CBAUD (the speed)", CBAUD},
};
constexpr Flag kLocalFlags[] = {
    {"ISIG", ISIG},       {"ICANON", ICANON},   {"ECHO", ECHO},     {"ECHOE", ECHOE},   {"ECHOK", ECHOK},
    {"ECHONL", ECHONL},   {"NOFLSH", NOFLSH},   {"TOSTOP", TOSTOP}, {"ECHOCTL", ECHOCTL}, {"ECHOPRT", ECHOPRT},
    {"ECHOKE", ECHOKE},   {"FLUSHO", FLUSHO},   {"PENDIN", PENDIN}, {"IEXTEN", IEXTEN},
};
struct Control {
  const char* name;
  int index;
};
constexpr Control kControls[] = {
    {"VINTR", VINTR}, {"VQUIT", VQUIT}, {"VERASE", VERASE}, {"VKILL", VKILL}, {"VEOF", VEOF},
    {"VTIME", VTIME}, {"VMIN", VMIN},   {"VSTART", VSTART}, {"VSTOP", VSTOP}, {"VSUSP", VSUSP},
    {"VEOL", VEOL},   {"VREPRINT", VREPRINT}, {"VDISCARD", VDISCARD}, {"VWERASE", VWERASE},
    {"VLNEXT", VLNEXT}, {"VEOL2", VEOL2},
};

// Appends one line for each named flag that differs. A one-bit flag is told as on or off, a field
// by its numbers: on Linux, CS7 where CS8 was wanted gives "c_cflag CSIZE (CS5 to CS8) 32, wanted
// 48".
void compare(std::string& out, const char* field, tcflag_t got, tcflag_t want, std::span<const Flag> flags) {
  tcflag_t named = 0;
  for (const Flag& f : flags) {
    named |= f.bits;
    if ((got & f.bits) == (want & f.bits)) continue;
    // Clearing the lowest set bit leaves nothing when there was just one: 8 & 7 is 0, while a
    // field such as 48 & 47 leaves 32.
    const bool single = (f.bits & (f.bits - 1)) == 0;
    out += std::string(field) + " " + f.name +
           (single ? std::string(got & f.bits ? " on, wanted off" : " off, wanted on")
                   : " " + std::to_string(got & f.bits) + ", wanted " + std::to_string(want & f.bits)) +
           "\n";
  }
  // Bits that the table does not name are compared together, so a difference in one of them still
  // shows.
  if ((got & ~named) != (want & ~named))
    out += std::string(field) + " other bits " + std::to_string(got & ~named) + ", wanted " +
           std::to_string(want & ~named) + "\n";
}

}  // namespace

std::string settings_difference(const termios& got, const termios& want) {
  std::string out;
  compare(out, "c_iflag", got.c_iflag, want.c_iflag, kInputFlags);
  compare(out, "c_oflag", got.c_oflag, want.c_oflag, kOutputFlags);
  compare(out, "c_cflag", got.c_cflag, want.c_cflag, kControlFlags);
  compare(out, "c_lflag", got.c_lflag, want.c_lflag, kLocalFlags);
  // Marks the slots of c_cc that have a name, so that the loop after this one reports the
  // remaining slots by index and none twice.
  bool named[NCCS] = {};
  for (const Control& c : kControls) {
    named[c.index] = true;
    if (got.c_cc[c.index] != want.c_cc[c.index])
      out += std::string("c_cc[") + c.name + "] " + std::to_string(got.c_cc[c.index]) + ", wanted " +
             std::to_string(want.c_cc[c.index]) + "\n";
  }
  for (int i = 0; i < NCCS; ++i)
    if (!named[i] && got.c_cc[i] != want.c_cc[i]) out += "c_cc[" + std::to_string(i) + "] differs\n";
  if (cfgetispeed(&got) != cfgetispeed(&want)) out += "input speed differs\n";
  if (cfgetospeed(&got) != cfgetospeed(&want)) out += "output speed differs\n";
  if (out.empty() && !same(got, want)) out = "differs\n";  // a check of the check
  return out;
}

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
  t.c_cc[VSTART] = 17;  // Ctrl-Q and Ctrl-S: with IXON on, Ctrl-S would stop the output
  t.c_cc[VSTOP] = 19;
  t.c_cc[VMIN] = 1;
  // After c_cflag has been assigned, because on Linux the speed is kept in bits of that field and
  // a later assignment would wipe it.
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

std::string way_out(const Way& way) {
  return (way.passed_through() ? "\x1b[0m\x1b[>1l" : "\x1b[0m\x1b[?2004l") + std::string(kFreshLine);
}

// The needle is looked for in raw output, so it has to be in the bytes that this way's terminal
// gets. The locale names are compared as text, since `lang` is a bare pointer.
std::string menu_drawn(const Way& way) {
  if (std::strcmp(way.lang, kEuc) == 0) return "\xB2\xBC\xA4\xB5\xA4\xA4\xA1\xA3";
  return std::strcmp(way.lang, kSjis) == 0 ? "\x89\xBA\x82\xB3\x82\xA2\x81\x42" : "下さい。";
}

std::string wrong_keys(const Way& way) { return std::string(way.passed_through() ? 8 : 2, 'x'); }

// Overlapping matches count, as the search goes on one byte after each hit: "aa" is found twice in
// "aaa". An empty needle is found at each position and at the end, 4 times in "abc".
std::size_t count(std::string_view haystack, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// Works on what survives execv: ignored signals, the signal mask and resource limits are all
// handed on to the new program. `ignored` comes last, or the loop that restores the defaults would
// undo it.
void prepare_child(const std::vector<int>& ignored) {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
  sigset_t none_blocked;
  sigemptyset(&none_blocked);
  sigprocmask(SIG_SETMASK, &none_blocked, nullptr);
  for (const int sig : ignored) signal(sig, SIG_IGN);
}

Child::Child(const Setup& setup) : shell_takes_the_terminal_(setup.shell_takes_the_terminal) {
  int fds[2] = {-1, -1};
  if (setup.pipe_input) {
    EXPECT_EQ(pipe(fds), 0);
  }
  int report[2], command[2];
  EXPECT_EQ(pipe(report), 0);
  EXPECT_EQ(pipe(command), 0);
  termios t = setup.settings;
  winsize ws = setup.size;
  EXPECT_EQ(openpty(&master_, &shared_, nullptr, &t, &ws), 0);
  // SIGCHLD waits for the stand-in's own poll, from before the job exists.
  sigset_t child_signal, mask;
  sigemptyset(&child_signal);
  sigaddset(&child_signal, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child_signal, &mask);
  shell_ = fork();
  if (shell_ == 0) {
    close(master_);
    close(report[0]);
    close(command[1]);
    // Starts a new session with this terminal as its controlling one and as descriptors 0, 1 and
    // 2; tcsetpgrp needs that session.
    login_tty(shared_);
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      tcsetpgrp(0, getpid());
      signal(SIGTTOU, SIG_DFL);
      close(report[1]);
      close(command[0]);
      if (setup.pipe_input) {
        // The job's copy of the write end is closed as well; with it open, the program would hold
        // its own input open and not see the end of it.
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
      }
      prepare_child(setup.ignored);
      setenv("LANG", setup.way.lang, 1);
      // These take precedence over LANG, so one inherited from the test's environment would
      // override the locale under test.
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      unsetenv("LC_MESSAGES");
      if (setup.term) {
        setenv("TERM", setup.term, 1);
      } else {
        unsetenv("TERM");
      }
      std::vector<char*> argv{const_cast<char*>(KETTOCHI_BINARY)};
      for (const char* a : setup.way.args) argv.push_back(const_cast<char*>(a));
      argv.push_back(nullptr);
      execv(KETTOCHI_BINARY, argv.data());
      // _exit, not exit: this is still a copy of the test process, whose exit handlers and
      // buffered output must not run a second time here.
      _exit(127);
    }
    setpgid(job, job);
    if (fds[0] >= 0) {
      close(fds[0]);
      close(fds[1]);
    }
    [[maybe_unused]] auto n = write(report[1], &job, sizeof job);
    // A signalfd yields a signal only while it is blocked, which the mask inherited from the test
    // sees to. The loop can then wait for the job and for commands in one poll.
    const int child_changed = signalfd(-1, &child_signal, SFD_CLOEXEC);
    pollfd p[2] = {{child_changed, POLLIN, 0}, {command[0], POLLIN, 0}};
    while (true) {
      int status = 0;
      pid_t r;
      // Repeated until nothing is left, since pending SIGCHLDs merge into one: a stop and a
      // continue close together may wake the poll once.
      while ((r = waitpid(job, &status, WNOHANG | WUNTRACED | WCONTINUED)) == job) {
        // The terminal taken back before the stop is told, so that whatever
        // the test does next finds the job in the background.
        if (WIFSTOPPED(status) && setup.shell_takes_the_terminal) {
          tcsetpgrp(0, getpgrp());
          tcsetattr(0, TCSANOW, &setup.settings);
        }
        n = write(report[1], &status, sizeof status);
        if (WIFEXITED(status) || WIFSIGNALED(status)) _exit(0);
      }
      if (r < 0 && errno != EINTR) _exit(1);
      if (poll(p, 2, -1) < 0) continue;
      if (p[0].revents) {
        // Read only to clear it, or the next poll would return at once; the news itself comes from
        // waitpid.
        signalfd_siginfo info;
        n = read(child_changed, &info, sizeof info);
      }
      if (p[1].revents) {
        char c = 0;
        if (read(command[0], &c, 1) != 1) {
          // poll skips a negative descriptor. Left in place, the closed pipe would be ready each
          // time and the loop would spin.
          p[1].fd = -1;  // the test has gone
        } else if (c == 'f') {
          // The terminal first, then SIGCONT: a job that went on while still in the background
          // could be stopped again as soon as it read the terminal or changed its settings.
          tcsetpgrp(0, job);
          kill(-job, SIGCONT);
        }
      }
    }
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  close(report[1]);
  close(command[0]);
  report_ = report[0];
  command_ = command[1];
  EXPECT_EQ(read(report_, &pid_, sizeof pid_), ssize_t(sizeof pid_));
  if (setup.pipe_input) {
    close(fds[0]);
    input_ = fds[1];
  }
  // drain() reads until nothing is left and send() writes what fits; on a blocking descriptor
  // either could hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Opened anew, not duplicated, so that it has file status flags of its own: fill() and
  // read_all_written() switch O_NONBLOCK here without the program's descriptors seeing it.
  // O_NOCTTY keeps the terminal from becoming the test's own controlling one.
  slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  EXPECT_GE(slave_, 0);
  before_ = setup.settings;
}

Child::~Child() {
  if (pid_ > 0 && !ended_) kill(pid_, SIGKILL);
  kill(shell_, SIGKILL);
  waitpid(shell_, nullptr, 0);
  close(report_);
  close(command_);
  close(master_);
  close(slave_);
  close(shared_);
  if (input_ >= 0) close(input_);
}

bool Child::send(std::string_view keys, int ms) {
  const auto end = Clock::now() + milliseconds(ms);
  while (!keys.empty() && Clock::now() < end) {
    const ssize_t n = write(master_, keys.data(), keys.size());
    if (n > 0) {
      keys.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    // Polled for room and for output alike: a program blocked on its own output reads no keys, and
    // draining that output is what lets it go on.
    pollfd p[2] = {{master_, POLLOUT, 0}, {master_, POLLIN, 0}};
    poll(p, 2, 20);
    drain();
  }
  return keys.empty();
}

void Child::close_input() {
  close(input_);
  input_ = -1;
}

bool Child::read_until(std::string_view needle, int ms, std::size_t from) {
  const auto end = Clock::now() + milliseconds(ms);
  while (Clock::now() < end) {
    if (!needle.empty() && output_.find(needle, from) != std::string::npos) return true;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) drain();
  }
  // Looked for once more, since the last drain may have brought the needle just as time ran out;
  // with `ms` 0 this still finds what had already been read.
  return needle.empty() || output_.find(needle, from) != std::string::npos;
}

// Statuses that were not asked for, a continue or a stop without WUNTRACED, are taken off the pipe
// and dropped. After an end or a stop the rest of the output is read before returning, so a test
// can look at output() at once.
int Child::wait(int ms, int flags, bool reading) {
  const auto end = Clock::now() + milliseconds(ms);
  while (Clock::now() < end) {
    int status = 0;
    if (next_status(status)) {
      if (WIFEXITED(status) || WIFSIGNALED(status)) {
        ended_ = true;
        if (reading) read_all_written();
        return status;
      }
      if (WIFSTOPPED(status) && (flags & WUNTRACED)) {
        if (reading) read_all_written();
        return status;
      }
      continue;
    }
    if (reading) {
      read_until("", 20);
    } else {
      std::this_thread::sleep_for(milliseconds(5));
    }
  }
  ADD_FAILURE() << "the program did not end or stop in time";
  return -1;
}

bool Child::read_all_written(int ms) {
  static constexpr std::string_view kMark = "<kettochi: all read>";
  // The mark is looked for only beyond what had been read before it was written. With "ab" held
  // and "c" still on its way, the search starts at 2, finds the mark at 3 and cuts it out, leaving
  // "abc".
  const std::size_t from = output_.size();
  const auto end = Clock::now() + milliseconds(ms);
  // The test's own descriptor of the terminal, not the program's: made
  // non-blocking for the mark alone, so that a full terminal is read from
  // meanwhile.
  const int flags = fcntl(slave_, F_GETFL);
  fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
  std::string_view mark = kMark;
  while (!mark.empty() && Clock::now() < end) {
    const ssize_t n = write(slave_, mark.data(), mark.size());
    if (n > 0) {
      mark.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) drain();
  }
  fcntl(slave_, F_SETFL, flags);
  while (Clock::now() < end) {
    const std::size_t at = output_.find(kMark, from);
    if (at != std::string::npos) {
      output_.erase(at, kMark.size());
      return true;
    }
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) drain();
  }
  ADD_FAILURE() << "what was written to the terminal did not all arrive";
  return false;
}

bool Child::asleep_in_a_wait(int ms, bool reading) {
  const std::string path = "/proc/" + std::to_string(pid_) + "/wchan";
  const auto end = Clock::now() + milliseconds(ms);
  while (Clock::now() < end) {
    std::ifstream in(path);
    if (!in) return true;
    std::string where;
    std::getline(in, where);
    // The file names the kernel function that the process sleeps in. A poll for room to write
    // matches as well as one for a key, and stall_a_write() relies on that.
    if (where.find("poll") != std::string::npos) return true;
    if (reading) {
      read_until("", 5);
    } else {
      std::this_thread::sleep_for(milliseconds(1));
    }
  }
  return false;
}

// The filler stays in the terminal until something reads it and then lands in output() ahead of
// whatever the program writes later; filled() tells how much of it there is.
std::size_t Child::fill() {
  const std::string junk(4096, 'j');
  const int flags = fcntl(slave_, F_GETFL);
  fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
  std::size_t written = 0;
  while (true) {
    for (ssize_t n; (n = write(slave_, junk.data(), junk.size())) > 0;) written += static_cast<std::size_t>(n);
    // The kernel moves what it holds on to the terminal's side as it can.
    pollfd p{slave_, POLLOUT, 0};
    if (poll(&p, 1, 50) <= 0) break;
  }
  fcntl(slave_, F_SETFL, flags);
  filled_ = written;
  return written;
}

std::size_t Child::take(std::size_t n) {
  std::string buf(n, '\0');
  const ssize_t got = read(master_, buf.data(), n);
  if (got <= 0) return 0;
  output_.append(buf.data(), static_cast<std::size_t>(got));
  return static_cast<std::size_t>(got);
}

// Measures first, then blocks. The two measuring runs must give the same size, or "a part of it"
// would mean nothing later. A write is counted when it returns, with the bytes it took, so one
// that is still held back adds 0.
bool Child::stall_a_write(std::string_view keys, bool half_done) {
  // What the keys make the program write, twice on a terminal that reads.
  long long size = -1;
  for (int i = 0; i < 2; ++i) {
    const long long before = bytes_written();
    if (!type_and_see_them_read(keys) || !asleep_in_a_wait()) {
      ADD_FAILURE() << "the keys were not answered";
      return false;
    }
    const long long made = bytes_written() - before;
    if (i == 1 && made != size) {
      ADD_FAILURE() << "the keys made " << size << " bytes, then " << made;
      return false;
    }
    size = made;
  }
  // The kernel's buffers of a terminal fill in pieces of its own, so the
  // part it takes of a write is not the test's to choose: tried again until
  // it is none, or a part.
  long long made = -1;
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Everything read first, so that the terminal's buffer fills the same
    // way each time.
    if (!read_all_written()) return false;
    fill();
    if (half_done) {
      // Room for a part: a little taken, and the kernel's buffer of what
      // the terminal has not read refilled from the rest.
      int waiting = 0;
      // Notes how many bytes stand ready at the master, takes some, and waits until the count is
      // back: the kernel has then moved bytes up from behind, and the room is on the program's
      // side.
      ioctl(master_, FIONREAD, &waiting);
      take(256);
      const auto end = Clock::now() + milliseconds(1000);
      for (int now = 0; ioctl(master_, FIONREAD, &now) == 0 && now < waiting && Clock::now() < end;)
        std::this_thread::sleep_for(milliseconds(1));
    }
    const long long before = bytes_written();
    // Nothing may be read here, or the terminal would have room again. send() drains only when the
    // terminal refuses keys, so `keys` must be few enough to be taken at once.
    if (!type_and_see_them_read(keys) || !asleep_in_a_wait(5000, false)) {
      ADD_FAILURE() << "the program did not wait to write";
      return false;
    }
    made = bytes_written() - before;
    // For a write of 6000 bytes, 0 written is held back and 1500 is half done; 6000 is neither,
    // and leads to another try.
    if (half_done ? made > 0 && made < size : made == 0) return true;
    // The rest of it written, before the next try.
    if (!asleep_in_a_wait()) return false;
  }
  ADD_FAILURE() << "the write of " << size << " bytes not " << (half_done ? "half done" : "held back") << ": "
                << made << " written";
  return false;
}

// Goes by the program's count of all bytes read, from whatever source, so it should be waiting for
// keys when this is called. False too when the count cannot be had.
bool Child::type_and_see_them_read(std::string_view keys, int ms) {
  const long long before = bytes_read();
  if (before < 0 || !send(keys, ms)) return false;
  const auto end = Clock::now() + milliseconds(ms);
  while (bytes_read() < before + static_cast<long long>(keys.size())) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// Each line is a name with its colon and a number, so `name` must include the colon, as in
// "rchar:". Gives -1 when the file or the field is absent.
long long Child::io(std::string_view name) const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/io");
  std::string field;
  long long value = -1;
  while (in >> field >> value)
    if (field == name) return value;
  return -1;
}

void Child::fg() {
  if (shell_takes_the_terminal_) {
    [[maybe_unused]] auto n = write(command_, "f", 1);
  } else {
    kill(pid_, SIGCONT);
  }
}

// Takes the statuses waiting on the pipe as it looks, so a stop or an end found here is not there
// for a later wait().
bool Child::unchanged() {
  int status = 0;
  while (next_status(status))
    if (!WIFCONTINUED(status)) return false;
  return true;
}

bool Child::raw_again(int ms) {
  const auto end = Clock::now() + milliseconds(ms);
  while (Clock::now() < end) {
    if (!(settings().c_lflag & ICANON)) return true;
    read_until("", 20);
  }
  return false;
}

termios Child::settings() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

// before() gives the new settings from here on, as these are what the program finds when it goes
// on.
void Child::change_settings(const termios& t) {
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
  before_ = t;
}

void Child::resize(unsigned short cols, unsigned short rows) {
  // winsize holds the rows first, the other way round from the parameters. The kernel sends
  // SIGWINCH only when the size really changes.
  const winsize ws{rows, cols, 0, 0};
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
}

void Child::drain() {
  char buf[65536];
  for (ssize_t n; (n = read(master_, buf, sizeof buf)) > 0;) output_.append(buf, n);
}

bool Child::next_status(int& status) {
  pollfd p{report_, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && read(report_, &status, sizeof status) == ssize_t(sizeof status);
}

bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
bool ended_by(int status, int sig) { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }

Ran start(int in_fd, int out_fd, bool close_err, const std::vector<const char*>& args, const char* lang,
          int max_files, int busy) {
  int err[2];
  EXPECT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    prepare_child({});
    // Out of the way of 0, 1 and 2 first, so that each dup2 lands.
    const int in = in_fd >= 0 ? fcntl(in_fd, F_DUPFD, 10) : -1;
    const int out = out_fd >= 0 ? fcntl(out_fd, F_DUPFD, 10) : -1;
    const int e = fcntl(err[1], F_DUPFD, 10);
    for (int fd : {0, 1, 2}) close(fd);
    if (in >= 0) dup2(in, 0);
    if (out >= 0) dup2(out, 1);
    if (!close_err) dup2(e, 2);
    // Drops the copies made above and the pipe ends inherited from the test, which would otherwise
    // hold pipes open and use up part of `max_files`.
    for (int fd = 3; fd < 64; ++fd) close(fd);
    // Each open takes the lowest free number: with 0, 1 and 2 in place, a `busy` of 5 takes 3 to
    // 7, and a `max_files` of 8 then leaves none. Opened before the limit is set, so that it
    // cannot refuse them.
    for (int i = 0; i < busy; ++i) open("/dev/null", O_RDONLY);
    if (max_files >= 0) {
      const rlimit files{rlim_t(max_files), rlim_t(max_files)};
      setrlimit(RLIMIT_NOFILE, &files);
    }
    std::vector<char*> argv{const_cast<char*>(KETTOCHI_BINARY)};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    setenv("LANG", lang, 1);
    execv(KETTOCHI_BINARY, argv.data());
    _exit(127);
  }
  close(err[1]);
  return {pid, err[0]};
}

// Standard error is read only after the program has ended, so it has to fit in the pipe's buffer.
// A program killed here for lateness returns a status that says SIGKILL.
int finish(const Ran& r, int ms, std::string* err) {
  const auto end = Clock::now() + milliseconds(ms);
  int status = 0;
  while (waitpid(r.pid, &status, WNOHANG) == 0) {
    if (Clock::now() > end) {
      ADD_FAILURE() << "the program did not end in time";
      kill(r.pid, SIGKILL);
      waitpid(r.pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  char buf[4096];
  for (ssize_t n; (n = read(r.err, buf, sizeof buf)) > 0;)
    if (err) err->append(buf, n);
  close(r.err);
  return status;
}

Result run_with(const std::vector<const char*>& args, int out_fd, const char* lang) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  // start() knows only -1 for closed, so -2 is turned into that here. The pipe is made in every
  // case; when it is not handed over, closing the write end below makes the read loop end at once.
  const Ran r = start(-1, out_fd == -1 ? out[1] : out_fd == -2 ? -1 : out_fd, false, args, lang);
  close(out[1]);
  Result result{};
  result.status = finish(r, 5000, &result.err);
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) result.out.append(buf, n);
  close(out[0]);
  return result;
}

Result piped(std::string_view keys, const std::vector<const char*>& args, const char* lang) {
  int in[2], out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(write(in[1], keys.data(), keys.size()), ssize_t(keys.size()));
  // Closed before the fork, so that the program gets end of file after the last key. The keys are
  // written before anyone reads them and so must fit in the pipe.
  close(in[1]);
  const Ran r = start(in[0], out[1], false, args, lang);
  close(in[0]);
  close(out[1]);
  Result result{};
  char buf[4096];
  // Read to its end before finish(), unlike in run_with(), so output longer than a pipe holds does
  // not block the program.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) result.out.append(buf, n);
  close(out[0]);
  result.status = finish(r, 10000, &result.err);
  return result;
}

// The backslash is escaped as well, so that an escape in the result cannot be mistaken for text.
// Byte 0x1B gives "\x1b": 0x1B >> 4 is 1, and 0x1B & 15 is 11, the 'b' of kHex.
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

std::string malformed(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 0x1B) {
      std::size_t j = i + 1;
      if (j >= s.size() || s[j] != '[') return "ESC without [ at " + std::to_string(i);
      // Digits, ';' and '?' are the parameters let through. A '>' is not, so the sequence that
      // ends a passed-through run is reported as broken.
      for (++j; j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';' || s[j] == '?'); ++j) {
      }
      if (j >= s.size() || !std::isalpha(static_cast<unsigned char>(s[j])))
        return "a control sequence broken at " + std::to_string(i) + ": " + std::string(s.substr(i, 12));
      i = j + 1;
      continue;
    }
    // The length comes from the first byte: 0xE4 gives 3. Bytes 0x80 to 0xC1 give 0, being
    // continuation bytes or leads that only an overlong form would use. The length is checked
    // against the end before the continuation bytes are read.
    const std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (len == 0 || i + len > s.size()) return "not UTF-8 at " + std::to_string(i);
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return "a character broken at " + std::to_string(i);
    i += len;
  }
  return {};
}

}  // namespace kettochi::testing

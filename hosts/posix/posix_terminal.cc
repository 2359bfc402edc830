#include "posix/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <sys/select.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kettochi::posix {
namespace {

// What the signal handlers may touch. Everything here is written before the
// handlers can need it, and read by them with async-signal-safe calls only.

// The settings to put back, and the raw ones made from them.
struct Configured {
  int fd = -1;
  bool input = false;
  bool output = false;
  termios saved{};
  termios raw{};
  termios as_set{};  // the raw settings as the terminal then said them
};
Configured g_configured[2];
volatile sig_atomic_t g_configured_count = 0;

volatile sig_atomic_t g_ending = 0;     // the first signal that ends the program
volatile sig_atomic_t g_suspend = 0;    // Ctrl-Z, not yet acted on
volatile sig_atomic_t g_continued = 0;  // SIGCONT, not yet acted on
volatile sig_atomic_t g_resized = 0;    // SIGWINCH, not yet acted on
volatile sig_atomic_t g_sent = 0;       // some bytes went to the output
// A write to the output stopped part way (or may, while it runs), and what
// the terminal got of it is cut short.
volatile sig_atomic_t g_half_done = 0;
// The output did not take the last write at once: the terminal is behind.
volatile sig_atomic_t g_behind = 0;
// The way out, as the portable terminal fixed it.
const char* g_way_out = nullptr;
volatile sig_atomic_t g_way_out_size = 0;
int g_out_fd = 1;
int g_out_flags = -1;    // the output's file status flags as found
bool g_out_tty = false;  // the output is a terminal
// Written to by the handlers so that a wait which began just before a
// signal arrived still wakes at once. Never 0, 1 or 2.
int g_wake[2] = {-1, -1};

// Signals whose default ends the process and that may come at any moment:
// recorded, and acted on where the program waits, between whole writes.
constexpr int kEndingSignals[] = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
    // (and the real-time signals, SIGRTMIN to SIGRTMAX, whose numbers are
    // known only as the program runs)
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGIO
    SIGIO,
#elif defined(SIGPOLL)
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Signals after which the program cannot go on (a fault, or abort()): the
// handler itself gives the terminal back and ends the program by them.
constexpr int kFaultSignals[] = {
    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT,
#ifdef SIGEMT
    SIGEMT,
#endif
};

// The fault handler's own stack: a stack overflow leaves none.
alignas(16) char g_fault_stack[64 * 1024];

// poll(): which of `fds` are ready, waiting up to `milliseconds` (-1: no
// limit). macOS's poll does not serve terminals, so there the same is
// asked of select. Async-signal-safe either way.
int ready(pollfd* fds, int count, int milliseconds) {
#ifdef __APPLE__
  fd_set in, out;
  FD_ZERO(&in);
  FD_ZERO(&out);
  int top = -1;
  for (int i = 0; i < count; ++i) {
    fds[i].revents = 0;
    if (fds[i].fd < 0) continue;
    if (fds[i].fd >= FD_SETSIZE) {
      fds[i].revents = POLLNVAL;
      continue;
    }
    if (fds[i].events & POLLIN) FD_SET(fds[i].fd, &in);
    if (fds[i].events & POLLOUT) FD_SET(fds[i].fd, &out);
    top = std::max(top, fds[i].fd);
  }
  timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
  const int n = select(top + 1, &in, &out, nullptr, milliseconds < 0 ? nullptr : &timeout);
  if (n <= 0) return n;
  int found = 0;
  for (int i = 0; i < count; ++i) {
    if (fds[i].fd < 0 || fds[i].fd >= FD_SETSIZE) continue;
    if (FD_ISSET(fds[i].fd, &in)) fds[i].revents |= POLLIN;
    if (FD_ISSET(fds[i].fd, &out)) fds[i].revents |= POLLOUT;
    if (fds[i].revents) ++found;
  }
  return found;
#else
  return poll(fds, static_cast<nfds_t>(count), milliseconds);
#endif
}

// Set again after a signal, unless `unless_ending` and it was one that ends
// the program: in the background, where the terminal stops the program
// until fg, an end must not wait for that.
int set_attributes(int fd, const termios& t, bool unless_ending = false) {
  int r;
  do {
    r = tcsetattr(fd, TCSANOW, &t);
  } while (r != 0 && errno == EINTR && !(unless_ending && g_ending));
  return r;
}

void restore_settings() {
  const int count = g_configured_count;
  // What was published before the count (see configure()).
  std::atomic_signal_fence(std::memory_order_acquire);
  for (int i = count - 1; i >= 0; --i) set_attributes(g_configured[i].fd, g_configured[i].saved);
}

void wake() {
  if (g_wake[1] >= 0) {
    [[maybe_unused]] auto n = ::write(g_wake[1], "x", 1);
  }
}

// What ends whatever the terminal got cut short: CAN ends an escape
// sequence in xterm-class terminals, and a character cut short shows as one
// replacement character.
constexpr char kCancel = '\x18';
// How long the way out, or a stop's, may take to go to a terminal that
// takes bytes slowly; then the program ends, or stops, anyway.
constexpr long kHandBackMilliseconds = 100;

// The monotonic clock, in milliseconds (async-signal-safe).
long long monotonic_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Writes what the non-blocking `fd` takes of `bytes`, waiting for room
// until `until` (on monotonic_ms(); 0: no wait). The count written.
std::size_t write_until(int fd, const char* bytes, std::size_t size, long long until) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) break;
    const long long left = until - monotonic_ms();
    if (left <= 0) break;
    pollfd p{fd, POLLOUT, 0};
    ready(&p, 1, static_cast<int>(left));
  }
  return done;
}

// Hands the terminal back, with the way out or a stop's bytes: never waits
// long for a terminal that is behind, stalled or held (a reader stopped, a
// slow link, flow control). Where it is behind (it did not take the last
// write at once, or has no room now), or a write was cut short, what it
// has not yet taken is discarded first (as the kernel does for Ctrl-C) and
// `bytes` follow a CAN; they go whole within kHandBackMilliseconds, or as
// far as they do. The output's flags are put back as they were found, also
// when a fault comes meanwhile and its handler sends the way out itself.
// Async-signal-safe.
void hand_back(int fd, const char* bytes, std::size_t size, bool cut) {
  if (size == 0) return;
  const long long until = monotonic_ms() + kHandBackMilliseconds;
  const int flags = fd == g_out_fd && g_out_flags >= 0 ? g_out_flags : fcntl(fd, F_GETFL);
  const bool blocking = flags >= 0 && !(flags & O_NONBLOCK);
  if (blocking) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  bool cancel = cut;
  bool discarded = false;
  const auto discard = [&] {
    discarded = true;
    if (g_out_tty && tcflush(fd, TCOFLUSH) == 0) cancel = true;
  };
  pollfd room{fd, POLLOUT, 0};
  if (cut || g_behind || ready(&room, 1, 0) != 1 || !(room.revents & POLLOUT)) discard();
  std::size_t done = 0;
  bool cancelled = false;
  // CAN where due, then the rest of `bytes`; true once they all went.
  const auto put = [&](long long by) {
    if (cancel && !cancelled) {
      if (write_until(fd, &kCancel, 1, by) != 1) return false;
      cancelled = true;
    }
    done += write_until(fd, bytes + done, size - done, by);
    return done == size;
  };
  if (!put(0) && !discarded) {
    discard();
    // What went of them may have been discarded too: again, whole.
    if (cancel) {
      done = 0;
      cancelled = false;
    }
    put(until);
  } else if (done < size) {
    put(until);
  }
  if (blocking) fcntl(fd, F_SETFL, flags);
}

extern "C" void on_ending_signal(int sig) {
  const int saved_errno = errno;
  if (g_ending == 0) g_ending = sig;
  wake();
  errno = saved_errno;
}

extern "C" void on_suspend(int) {
  const int saved_errno = errno;
  g_suspend = 1;
  wake();
  errno = saved_errno;
}

extern "C" void on_continue(int) {
  const int saved_errno = errno;
  g_continued = 1;
  wake();
  errno = saved_errno;
}

extern "C" void on_resize(int) {
  const int saved_errno = errno;
  g_resized = 1;
  wake();
  errno = saved_errno;
}

// Installed with SA_RESETHAND: the default action is back already, and the
// signal raised again ends the program as soon as the handler returns.
extern "C" void on_fault(int sig) {
  std::atomic_signal_fence(std::memory_order_acquire);
  if (g_sent && g_way_out) hand_back(g_out_fd, g_way_out, static_cast<std::size_t>(g_way_out_size), g_half_done);
  restore_settings();
  raise(sig);
}

// Installs `handler` for `sig`, unless the program was started with `sig`
// ignored: what a parent ignored (nohup, a background job) stays ignored.
// One call puts the handler in and says what was there; a second puts
// SIG_IGN back where it was (with the signals held, a signal that came between
// the two is then discarded). False where `sig` is not handled.
bool handle(int sig, void (*handler)(int), int flags = 0) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;  // no SA_RESTART: a wait returns to look at the signal
  struct sigaction old {};
  if (sigaction(sig, &sa, &old) != 0) return false;
  if (old.sa_handler != SIG_IGN) return true;
  sigaction(sig, &old, nullptr);
  return false;
}

void set_default(int sig) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// Signals held for a scope, and as they were after it.
class Held {
 public:
  explicit Held(const sigset_t& signals) { sigprocmask(SIG_BLOCK, &signals, &before_); }
  ~Held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  sigset_t before_;
};

// While handlers go in, the signals that may come at any moment wait (the
// faults, which cannot, are left alone).
sigset_t all_but_the_faults() {
  sigset_t all;
  sigfillset(&all);
  for (const int sig : kFaultSignals) sigdelset(&all, sig);
  return all;
}

// While the settings change, the fault handler must not read them half
// written.
sigset_t the_faults() {
  sigset_t faults;
  sigemptyset(&faults);
  for (const int sig : kFaultSignals) sigaddset(&faults, sig);
  return faults;
}

// A descriptor of the program's own, above the standard three: with one of
// those closed at start, a new descriptor would otherwise take its place.
int above_standard(int fd) {
  if (fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

void make_wake_pipe() {
  if (g_wake[0] >= 0) return;
  int fds[2];
  if (pipe(fds) != 0) return;
  for (int& fd : fds) {
    fd = above_standard(fd);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  if (fds[0] < 0 || fds[1] < 0) {
    for (const int fd : fds)
      if (fd >= 0) close(fd);
    return;
  }
  g_wake[0] = fds[0];
  g_wake[1] = fds[1];
}

// `fd` opened again, non-blocking, for reading or writing (`access`): a
// description of the program's own, so that the shell's (shared with it on
// a terminal) stays as it was; -1 where the system cannot open it again (a
// socket) or what it opens is not the same file.
int reopened_nonblocking(int fd, int access) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return -1;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  int own = open(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own < 0 && isatty(fd) == 1) {
    if (const char* name = ttyname(fd)) own = open(name, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (own < 0) return -1;
  struct stat so {};
  if (fstat(own, &so) != 0 || so.st_dev != st.st_dev || so.st_ino != st.st_ino || so.st_rdev != st.st_rdev) {
    close(own);
    return -1;
  }
  return above_standard(own);
}

// The output opened again, non-blocking; not for a file, whose writes
// never wait.
int own_nonblocking(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) return -1;
  return reopened_nonblocking(fd, O_WRONLY);
}

bool same_terminal(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev && sa.st_ino == sb.st_ino;
}

// Raw keys: every byte as typed, nothing echoed, Return as 13; the terminal
// still turns Ctrl-C into SIGINT, Ctrl-\ into SIGQUIT and Ctrl-Z into
// SIGTSTP. A read waits for one byte (VMIN 1, VTIME 0), so that whoever
// reads the terminal next, should the program end without putting the
// settings back (kill -9), waits for a key rather than reading the end of
// the input at once (a shell would exit); the program itself reads only
// when the wait says a key is there, and through a descriptor of its own
// that never waits (Ctrl-C flushes what was typed, so a key poll saw may be
// gone when read comes). Output: bytes 13 and 10 go out as they are.
termios make_raw(termios t, bool input, bool output) {
  if (input) {
    t.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK);
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
    t.c_lflag |= ISIG;
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
  }
  if (output) t.c_oflag &= ~OPOST;
  return t;
}

// The raw settings set (`unless_ending`: see set_attributes()), and what the
// terminal then says they are kept, to know them again; false where they
// could not be set.
bool make_raw_again(Configured& c, bool unless_ending = false) {
  if (set_attributes(c.fd, c.raw, unless_ending) != 0) return false;
  if (tcgetattr(c.fd, &c.as_set) != 0) c.as_set = c.raw;
  return true;
}

void configure(int fd, bool input, bool output) {
  Configured& c = g_configured[g_configured_count];
  if (tcgetattr(fd, &c.saved) != 0) return;
  c.fd = fd;
  c.input = input;
  c.output = output;
  c.raw = make_raw(c.saved, input, output);
  // The settings whole before the count that hands them to the fault
  // handler: no write of them may move after it.
  std::atomic_signal_fence(std::memory_order_release);
  g_configured_count = g_configured_count + 1;
  make_raw_again(c);
}

// Whether every terminal the program configured still has the settings it
// gave it: a continue after no stop, or after one that changed nothing.
bool settings_are_ours() {
  for (int i = 0; i < g_configured_count; ++i) {
    termios now{};
    const termios& set = g_configured[i].as_set;
    if (tcgetattr(g_configured[i].fd, &now) != 0) continue;
    if (now.c_iflag != set.c_iflag || now.c_oflag != set.c_oflag || now.c_cflag != set.c_cflag ||
        now.c_lflag != set.c_lflag || std::memcmp(now.c_cc, set.c_cc, sizeof now.c_cc) != 0 ||
        cfgetispeed(&now) != cfgetispeed(&set) || cfgetospeed(&now) != cfgetospeed(&set))
      return false;
  }
  return true;
}

// Whether another process group has the program's terminal (the shell
// took it back while the program was stopped): a change of its settings
// would stop the program until fg.
bool in_the_background() {
  for (int i = 0; i < g_configured_count; ++i) {
    const pid_t foreground = tcgetpgrp(g_configured[i].fd);
    if (foreground > 0 && foreground != getpgrp()) return true;
  }
  return false;
}

// Continued after a stop that ran no handler of ours (kill -STOP): the
// terminal stayed raw meanwhile, so what differs now from the raw settings
// is what the user changed (stty erase ^H), and is kept in the settings to
// give back at the end; raw again from them. False where a signal that ends
// the program came while it waited for the terminal (in the background).
bool keep_changes_made_while_stopped() {
  const Held held(the_faults());
  for (int i = 0; i < g_configured_count; ++i) {
    Configured& c = g_configured[i];
    termios now{};
    if (tcgetattr(c.fd, &now) == 0) {
      const termios& raw = c.raw;
      termios& saved = c.saved;
      saved.c_iflag = (saved.c_iflag & ~(now.c_iflag ^ raw.c_iflag)) | (now.c_iflag & (now.c_iflag ^ raw.c_iflag));
      saved.c_oflag = (saved.c_oflag & ~(now.c_oflag ^ raw.c_oflag)) | (now.c_oflag & (now.c_oflag ^ raw.c_oflag));
      saved.c_cflag = (saved.c_cflag & ~(now.c_cflag ^ raw.c_cflag)) | (now.c_cflag & (now.c_cflag ^ raw.c_cflag));
      saved.c_lflag = (saved.c_lflag & ~(now.c_lflag ^ raw.c_lflag)) | (now.c_lflag & (now.c_lflag ^ raw.c_lflag));
      for (std::size_t k = 0; k < NCCS; ++k)
        if (now.c_cc[k] != raw.c_cc[k]) saved.c_cc[k] = now.c_cc[k];
      if (cfgetispeed(&now) != cfgetispeed(&raw)) cfsetispeed(&saved, cfgetispeed(&now));
      if (cfgetospeed(&now) != cfgetospeed(&raw)) cfsetospeed(&saved, cfgetospeed(&now));
      c.raw = make_raw(saved, c.input, c.output);
    }
    if (!make_raw_again(c, true) && g_ending) return false;
  }
  return true;
}

// Back from a suspend: the settings as they are now, which the user may
// have changed meanwhile (stty erase ^H), are the ones to give back at the
// end; raw again from them. In the background (bg), the terminal stops the
// program here until fg. False where a signal that ends the program came
// meanwhile.
bool retake_settings() {
  const Held held(the_faults());
  for (int i = 0; i < g_configured_count; ++i) {
    Configured& c = g_configured[i];
    termios now{};
    if (tcgetattr(c.fd, &now) == 0) {
      c.saved = now;
      c.raw = make_raw(now, c.input, c.output);
    }
    if (!make_raw_again(c, true) && g_ending) return false;
  }
  return true;
}

// The milliseconds from now until `end`, rounded up, so that a wait never
// ends before it: 0 once it has passed.
int milliseconds_until(std::chrono::steady_clock::time_point end) {
  using namespace std::chrono;
  const auto left = ceil<milliseconds>(end - steady_clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

terminal::Driver::Setup driver_setup(int out_fd, terminal::Display display) {
  terminal::Driver::Setup setup;
  setup.display = display;
  setup.kind = isatty(out_fd) == 1 ? terminal::HostKind::kTerminal : terminal::HostKind::kStream;
  // A terminal's window is dragged larger: a storm of changes, painted once.
  setup.resize_settles = terminal::Driver::kResizeSettles;
  return setup;
}

}  // namespace

PosixTerminal::PosixTerminal(int in_fd, int out_fd, Encoding encoding, terminal::Mode mode,
                             terminal::Display display)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      out_(out_fd),
      driver_(system_, terminal::Shown(mode, encoding), driver_setup(out_fd, display)) {
  g_ending = 0;
  g_suspend = 0;
  g_continued = 0;
  g_resized = 0;
  g_sent = 0;
  g_half_done = 0;
  g_behind = 0;
  g_out_fd = out_.fd();
  g_out_flags = fcntl(g_out_fd, F_GETFL);
  g_out_tty = isatty(out_fd) == 1;
  g_configured_count = 0;
  const std::string_view way_out = driver_.terminal().way_out();
  g_way_out = way_out.data();
  // The way out whole before its size hands it to the fault handler.
  std::atomic_signal_fence(std::memory_order_release);
  g_way_out_size = static_cast<sig_atomic_t>(way_out.size());
  make_wake_pipe();

  // A closed standard input is the end of input, at once.
  const bool input_open = fcntl(in_fd, F_GETFL) != -1;
  if (!input_open) driver_.input_closed();
  in_tty_ = input_open && isatty(in_fd) == 1;
  // Keys from a pipe or a file are a script, taken in order.
  if (!in_tty_) driver_.keys_from_a_script();

  {
    const Held held(all_but_the_faults());
    for (const int sig : kEndingSignals) handle(sig, on_ending_signal);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) handle(sig, on_ending_signal);
#endif
  }
  const stack_t stack{g_fault_stack, 0, sizeof g_fault_stack};
  sigaltstack(&stack, nullptr);
  for (const int sig : kFaultSignals) handle(sig, on_fault, SA_RESETHAND | SA_ONSTACK);
  // A reader gone away is a quiet end, seen as EPIPE.
  struct sigaction pipe_ignored {};
  pipe_ignored.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &pipe_ignored, nullptr);

  const bool out_tty = isatty(out_fd) == 1;
  const bool shared = in_tty_ && out_tty && same_terminal(in_fd, out_fd);
  if (in_tty_) {
    configure(in_fd, true, shared);
    reader_ = reopened_nonblocking(in_fd, O_RDONLY);
  }
  if (out_tty && !shared) configure(out_fd, false, true);
  if (g_configured_count > 0 || out_tty) {
    const Held held(all_but_the_faults());
    if (g_configured_count > 0) {
      suspend_handled_ = handle(SIGTSTP, on_suspend);
      handle(SIGCONT, on_continue);
    }
    if (out_tty) handle(SIGWINCH, on_resize);
  }
  driver_.start(window_size());
}

PosixTerminal::Descriptor::Descriptor(int fd) : fd_(fd) {
  const int flags = fcntl(fd, F_GETFL);
  struct stat st {};
  if (flags >= 0 && (flags & O_NONBLOCK)) {
    never_waits_ = true;
  } else if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    never_waits_ = true;
  } else if ((own_ = own_nonblocking(fd)) >= 0) {
    fd_ = own_;
    never_waits_ = true;
  }
}

PosixTerminal::Descriptor::~Descriptor() {
  if (own_ >= 0) close(own_);
}

terminal::WindowSize PosixTerminal::window_size() const {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_col, ws.ws_row};
}

PosixTerminal::~PosixTerminal() { finish(); }

void PosixTerminal::finish() {
  if (finished_) return;
  finished_ = true;
  finishing_ = true;
  // Continued in the background while ending (killed while stopped): the
  // shell has the terminal, and neither its screen nor its settings are the
  // program's to touch (a change of them would stop it again).
  if (in_the_background()) handed_back_ = true;
  // Ending by a signal or Ctrl-C: what was gathered and not yet begun is
  // left out, as a write not begun is (the driver's finish()).
  driver_.finish();
  g_way_out_size = 0;  // sent, or never to be
  if (suspend_handled_) set_default(SIGTSTP);
  set_default(SIGWINCH);
  if (!handed_back_) restore_settings();
  g_configured_count = 0;
  if (reader_ >= 0) close(reader_);
  reader_ = -1;
}

void PosixTerminal::raise_pending_signal() {
  const int sig = g_ending;
  if (sig == 0 || sig == SIGINT) return;
  set_default(sig);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

bool PosixTerminal::system_ending() const { return g_ending != 0 || wait_error_ != 0; }

terminal::Host::Changes PosixTerminal::changes() {
  // An end already on its way is not stopped first.
  if (g_suspend && !g_ending) suspend(false);
  if (g_continued) continued();
  terminal::Host::Changes changes;
  if (g_resized) {
    g_resized = 0;
    changes.resized = true;
  }
  changes.resumed = std::exchange(resume_pending_, false);
  changes.continued = std::exchange(continue_pending_, false);
  return changes;
}

bool PosixTerminal::suspend(bool cut) {
  g_suspend = 0;
  const std::string_view bytes = driver_.terminal().suspend_bytes();
  // Translated, the rest of a write waiting is dropped: fg paints the whole
  // screen again anyway. The console's own bytes have no stop's bytes, and
  // their write goes on after fg.
  const bool drops = !bytes.empty();
  if (drops && g_sent) hand_back(out_fd_, bytes.data(), bytes.size(), cut);
  if (drops) {
    g_half_done = 0;
    g_behind = 0;
  }
  restore_settings();
  // Stop as the suspend key would have stopped the program, so that the
  // shell sees the job stopped by it.
  set_default(SIGTSTP);
  kill(getpid(), SIGTSTP);
  handle(SIGTSTP, on_suspend);
  g_continued = 0;
  // Killed while stopped (kill %1: the signal, then SIGCONT): the end at
  // once, the shell having its terminal and its settings back. Else raw
  // again: in the background (bg), the terminal stops the program here
  // until fg.
  if (g_ending || !retake_settings()) {
    handed_back_ = true;
  } else {
    resume_pending_ = true;
  }
  return drops;
}

void PosixTerminal::continued() {
  g_continued = 0;
  // Stopped from outside and killed while stopped: the shell has the
  // terminal back, and the end comes at once without touching it.
  if (g_ending && in_the_background()) {
    handed_back_ = true;
    return;
  }
  // No stop, or one that left the terminal as the program set it: nothing
  // to do or to draw.
  if (settings_are_ours()) return;
  if (!keep_changes_made_while_stopped()) {
    handed_back_ = true;
    return;
  }
  continue_pending_ = true;
}

terminal::Host::Woke PosixTerminal::wait(bool for_input, bool for_output, std::optional<Clock::time_point> until) {
  pollfd p[3] = {{g_wake[0], POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLOUT, 0}};
  if (for_input) p[1].fd = reader_ >= 0 ? reader_ : in_fd_;
  if (for_output) p[2].fd = out_fd_;
  // Without the wake pipe (no descriptor was left for it), a signal that
  // came just before the wait began is seen a moment later.
  if (g_wake[0] < 0) {
    const auto soon = Clock::now() + std::chrono::milliseconds(100);
    if (!until || soon < *until) until = soon;
  }
  typed_events_ = 0;
  if (ready(p, 3, until ? milliseconds_until(*until) : -1) < 0) {
    // Other than a signal, the wait cannot be made (too few descriptors
    // allowed, no memory), and trying again would only spin: the end.
    if (errno != EINTR) wait_error_ = errno;
    return {};  // a signal: the driver looks at it
  }
  if (p[0].revents) {
    char drained[64];
    while (::read(g_wake[0], drained, sizeof drained) > 0) {
    }
  }
  typed_events_ = p[1].revents;
  return {.input = p[1].revents != 0, .output = p[2].revents != 0};
}

terminal::Host::Typed PosixTerminal::take_typed(std::span<char> bytes) {
  const short revents = typed_events_;
  typed_events_ = 0;
  std::size_t room = bytes.size();
  int fd = in_fd_;
  if (reader_ >= 0) {
    fd = reader_;
  } else if (in_tty_) {
    // Only what is there, so that the read does not wait (VMIN 1).
    int there = 0;
    if (ioctl(in_fd_, FIONREAD, &there) == 0 && !(revents & (POLLHUP | POLLERR | POLLNVAL))) {
      if (there <= 0) return {};
      room = std::min(room, static_cast<std::size_t>(there));
    }
  }
  const ssize_t n = ::read(fd, bytes.data(), room);
  if (n > 0) return {.size = static_cast<std::size_t>(n)};
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return {};
  // Nothing on a terminal still there: Ctrl-C flushed what poll had seen.
  if (n == 0 && in_tty_ && !(revents & (POLLHUP | POLLERR | POLLNVAL))) return {};
  return {.ended = true};  // the end of input, or a read error
}

// A write that cannot go through whole waits for room with the rest of the
// program's waits, so that a terminal that stopped reading neither keeps a
// signal waiting nor stops the keys being taken in; on a description that
// may wait in the kernel (one that could not be opened again), every write
// waits for room first. A write the kernel takes only in part goes on from
// where it stopped; a signal that ends the program leaves the rest of it
// out, and Ctrl-Z, translated, drops it (the screen is painted again at
// fg): the terminal's way out, or the stop's, comes next (hand_back()).
bool PosixTerminal::send(std::string_view bytes) {
  std::size_t done = 0;
  bool room = out_.never_waits();
  while (done < bytes.size()) {
    if (ending()) {
      if (finishing_) {
        // The way out after a signal or Ctrl-C, within a moment whatever
        // the terminal is doing; none where the shell has it back.
        if (!handed_back_) hand_back(out_.fd(), bytes.data() + done, bytes.size() - done, g_half_done);
        g_half_done = 0;
        g_behind = 0;
        return true;
      }
      // What is left of this write never goes out, and the way out comes
      // next: after a CAN where this write was cut short.
      g_half_done = done > 0;
      return true;
    }
    if (!finishing_) {
      if (g_suspend && suspend(done > 0)) return true;
      if (g_continued) continued();
    }
    // What the wait let in (a signal, typed keys, Ctrl-Z) comes first.
    if (!room && (!driver_.wait_for_output() || ending() || g_suspend || g_continued)) continue;
    // Half done, for the fault handler, from before the write begins: it
    // may stop part way.
    g_half_done = 1;
    const ssize_t n = ::write(out_.fd(), bytes.data() + done, bytes.size() - done);
    room = false;
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      g_sent = 1;
    }
    g_half_done = done > 0 && done < bytes.size();
    if (g_half_done || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) g_behind = 1;
    if (n > 0) continue;
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (!(n < 0 && errno == EPIPE)) {
      out_.failed = true;
      out_.error = n < 0 ? errno : 0;
    }
    return false;
  }
  g_half_done = 0;
  g_behind = 0;
  return true;
}

}  // namespace kettochi::posix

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
};
Configured g_configured[2];
volatile sig_atomic_t g_configured_count = 0;

volatile sig_atomic_t g_ending = 0;     // the first signal that ends the program
volatile sig_atomic_t g_suspend = 0;    // Ctrl-Z, not yet acted on
volatile sig_atomic_t g_continued = 0;  // SIGCONT, not yet acted on
volatile sig_atomic_t g_resized = 0;    // SIGWINCH, not yet acted on
volatile sig_atomic_t g_sent = 0;       // some bytes went to the output
volatile sig_atomic_t g_half_done = 0;  // a write to the output stopped part way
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

int set_attributes(int fd, const termios& t) {
  int r;
  do {
    r = tcsetattr(fd, TCSANOW, &t);
  } while (r != 0 && errno == EINTR);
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

// Writes what the output takes at once, and never waits: for the way out
// and the suspend, which must not wait for a terminal that stopped reading.
// The way out (`discard_behind`) goes to a terminal that is behind all the
// same, once what it has not yet taken is discarded, as the kernel does for
// Ctrl-C. The output's flags are put back as they were found, also when a
// fault comes meanwhile and its handler sends the way out itself.
void send_without_waiting(int fd, const char* bytes, std::size_t size, bool discard_behind = false) {
  pollfd p{fd, POLLOUT, 0};
  if (size == 0) return;
  if (ready(&p, 1, 0) != 1 || !(p.revents & POLLOUT)) {
    if (!discard_behind || fd != g_out_fd || !g_out_tty || tcflush(fd, TCOFLUSH) != 0) return;
    p.revents = 0;
    if (ready(&p, 1, 0) != 1 || !(p.revents & POLLOUT)) return;
  }
  const int flags = fd == g_out_fd && g_out_flags >= 0 ? g_out_flags : fcntl(fd, F_GETFL);
  const bool blocking = flags >= 0 && !(flags & O_NONBLOCK);
  if (blocking) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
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
  if (g_sent && !g_half_done && g_way_out) send_without_waiting(g_out_fd, g_way_out, g_way_out_size, true);
  restore_settings();
  raise(sig);
}

// Installs `handler` for `sig`, unless the program was started with `sig`
// ignored: what a parent ignored (nohup, a background job) stays ignored.
bool handle(int sig, void (*handler)(int), int flags = 0) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return false;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;  // no SA_RESTART: a wait returns to look at the signal
  return sigaction(sig, &sa, nullptr) == 0;
}

void set_default(int sig) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// While the settings change, the fault handler must not read them half
// written.
class FaultsHeld {
 public:
  FaultsHeld() {
    sigset_t faults;
    sigemptyset(&faults);
    for (const int sig : kFaultSignals) sigaddset(&faults, sig);
    sigprocmask(SIG_BLOCK, &faults, &before_);
  }
  ~FaultsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  FaultsHeld(const FaultsHeld&) = delete;
  FaultsHeld& operator=(const FaultsHeld&) = delete;

 private:
  sigset_t before_;
};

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
  set_attributes(fd, c.raw);
}

// Continued after a stop that ran no handler of ours (kill -STOP): the
// terminal stayed raw meanwhile, so what differs now from the raw settings
// is what the user changed (stty erase ^H), and is kept in the settings to
// give back at the end; raw again from them.
void keep_changes_made_while_stopped() {
  const FaultsHeld held;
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
    set_attributes(c.fd, c.raw);
  }
}

// Back from a suspend: the settings as they are now, which the user may
// have changed meanwhile (stty erase ^H), are the ones to give back at the
// end; raw again from them.
void retake_settings() {
  const FaultsHeld held;
  for (int i = 0; i < g_configured_count; ++i) {
    Configured& c = g_configured[i];
    termios now{};
    if (tcgetattr(c.fd, &now) == 0) {
      c.saved = now;
      c.raw = make_raw(now, c.input, c.output);
    }
    set_attributes(c.fd, c.raw);
  }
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

  for (const int sig : kEndingSignals) handle(sig, on_ending_signal);
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) handle(sig, on_ending_signal);
#endif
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
  if (g_configured_count > 0) {
    suspend_handled_ = handle(SIGTSTP, on_suspend);
    handle(SIGCONT, on_continue);
  }
  if (out_tty) handle(SIGWINCH, on_resize);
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
  // Ending by a signal or Ctrl-C: what was gathered and not yet begun is
  // left out, as a write not begun is (the driver's finish()).
  driver_.finish();
  g_way_out_size = 0;  // sent, or never to be
  if (suspend_handled_) set_default(SIGTSTP);
  set_default(SIGWINCH);
  restore_settings();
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
  if (g_suspend) suspend(true);
  if (g_continued) continued();
  terminal::Host::Changes changes;
  if (g_resized) {
    g_resized = 0;
    changes.resized = true;
  }
  changes.resumed = resume_pending_;
  resume_pending_ = false;
  return changes;
}

void PosixTerminal::suspend(bool at_boundary) {
  g_suspend = 0;
  const std::string_view bytes = driver_.terminal().suspend_bytes();
  if (at_boundary && g_sent) send_without_waiting(out_fd_, bytes.data(), bytes.size());
  restore_settings();
  // Stop as the suspend key would have stopped the program, so that the
  // shell sees the job stopped by it.
  set_default(SIGTSTP);
  kill(getpid(), SIGTSTP);
  handle(SIGTSTP, on_suspend);
  g_continued = 0;
  retake_settings();
  resume_pending_ = true;
}

void PosixTerminal::continued() {
  g_continued = 0;
  keep_changes_made_while_stopped();
  resume_pending_ = true;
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
// where it stopped.
bool PosixTerminal::send(std::string_view bytes) {
  std::size_t done = 0;
  bool room = out_.never_waits();
  while (done < bytes.size()) {
    if (ending()) {
      if (finishing_ || done > 0) {
        // The way out after a signal, or the rest of a write the terminal
        // took part of (so that the way out still follows): what the
        // terminal takes at once (a terminal that is behind, once it has
        // discarded what it has not yet taken).
        send_without_waiting(out_.fd(), bytes.data() + done, bytes.size() - done, done == 0);
        g_half_done = 0;
        return true;
      }
      // Not begun: left out whole, and the end comes at the next step.
      return false;
    }
    if (!finishing_) {
      if (g_suspend) suspend(done == 0);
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
    if (n > 0) continue;
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (!(n < 0 && errno == EPIPE)) {
      out_.failed = true;
      out_.error = n < 0 ? errno : 0;
    }
    return false;
  }
  g_half_done = 0;
  return true;
}

}  // namespace kettochi::posix

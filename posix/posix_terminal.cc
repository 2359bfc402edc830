#include "posix/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace kettochi::posix {
namespace {

// What the signal handlers may touch: the settings to put back and the raw
// settings to apply again after a suspend, and the signal that ends us.
struct Configured {
  int fd = -1;
  termios saved{};
  termios raw{};
};
Configured g_configured[2];
int g_configured_count = 0;
volatile sig_atomic_t g_stop_signal = 0;
// Written to by the handler so that a wait which began just before the
// signal arrived still wakes at once.
int g_wake[2] = {-1, -1};
volatile sig_atomic_t g_resumed = 0;
bool g_utf8_host = false;
int g_out_fd = 1;

void restore_settings() {
  for (int i = g_configured_count - 1; i >= 0; --i)
    tcsetattr(g_configured[i].fd, TCSANOW, &g_configured[i].saved);
}

void apply_raw() {
  for (int i = 0; i < g_configured_count; ++i) tcsetattr(g_configured[i].fd, TCSANOW, &g_configured[i].raw);
}

extern "C" void on_stop_signal(int sig) {
  const int saved_errno = errno;
  g_stop_signal = sig;
  if (g_wake[1] >= 0) {
    [[maybe_unused]] auto n = ::write(g_wake[1], "x", 1);
  }
  errno = saved_errno;
}

// Waits until `fd` (or, with -1, nothing) is readable, a stop signal came, or
// `timeout` ran out (nullptr: no limit). Returns what poll saw on `fd`.
short wait_readable(int fd, const timespec* timeout) {
  pollfd p[2] = {{g_wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
  const nfds_t count = fd >= 0 ? 2 : 1;
  if (ppoll(p, count, timeout, nullptr) <= 0 || count == 1) return 0;
  return p[1].revents;
}

// Ctrl-Z: give the shell its terminal back, stop, and go raw again on `fg`.
extern "C" void on_suspend(int) {
  const int saved_errno = errno;
  if (g_utf8_host) {
    [[maybe_unused]] auto n = ::write(g_out_fd, "\x1b[0m", 4);
  }
  restore_settings();
  kill(getpid(), SIGSTOP);
  apply_raw();
  g_resumed = 1;
  errno = saved_errno;
}

extern "C" void on_continue(int) {
  const int saved_errno = errno;
  apply_raw();
  g_resumed = 1;
  errno = saved_errno;
}

void handle(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a read or a sleep returns to check the signal
  sigaction(sig, &sa, nullptr);
}

bool same_terminal(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev && sa.st_ino == sb.st_ino;
}

// Raw keys: every byte as typed, nothing echoed, Return as 13; the terminal
// still turns Ctrl-C into SIGINT and Ctrl-Z into SIGTSTP.
void make_raw_input(termios& t) {
  t.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK);
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_lflag |= ISIG;
  t.c_cflag |= CS8;
  // A read never waits: the wait is a poll that a signal can wake. Ctrl-C
  // flushes what was typed, so a key poll saw may be gone when read comes.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

// Bytes 13 and 10 go out as they are.
void make_raw_output(termios& t) { t.c_oflag &= ~OPOST; }

void configure(int fd, bool input, bool output) {
  Configured& c = g_configured[g_configured_count];
  if (tcgetattr(fd, &c.saved) != 0) return;
  c.fd = fd;
  c.raw = c.saved;
  if (input) make_raw_input(c.raw);
  if (output) make_raw_output(c.raw);
  ++g_configured_count;
  tcsetattr(fd, TCSANOW, &c.raw);
}

}  // namespace

PosixTerminal::PosixTerminal(int in_fd, int out_fd, Encoding encoding, std::chrono::nanoseconds pause)
    : in_fd_(in_fd), pause_(pause), out_(out_fd), terminal_(encoding, out_) {
  g_stop_signal = 0;
  g_resumed = 0;
  g_utf8_host = terminal_.translates();
  g_out_fd = out_fd;
  g_configured_count = 0;
  if (g_wake[0] < 0 && pipe(g_wake) == 0) {
    for (int fd : g_wake) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }

  handle(SIGINT, on_stop_signal);
  handle(SIGTERM, on_stop_signal);
  handle(SIGHUP, on_stop_signal);
  signal(SIGPIPE, SIG_IGN);

  const bool in_tty = isatty(in_fd) == 1;
  in_tty_ = in_tty;
  const bool out_tty = isatty(out_fd) == 1;
  if (in_tty) configure(in_fd, true, out_tty && same_terminal(in_fd, out_fd));
  if (out_tty && !(in_tty && same_terminal(in_fd, out_fd))) configure(out_fd, false, true);
  if (g_configured_count > 0) {
    handle(SIGTSTP, on_suspend);
    handle(SIGCONT, on_continue);
  }
}

PosixTerminal::~PosixTerminal() { finish(); }

void PosixTerminal::finish() {
  if (finished_) return;
  finished_ = true;
  terminal_.finish();
  // Signals that would touch the settings are no longer wanted.
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
  restore_settings();
  g_configured_count = 0;
}

void PosixTerminal::raise_pending_signal() {
  const int sig = g_stop_signal;
  if (sig == SIGTERM || sig == SIGHUP) {
    signal(sig, SIG_DFL);
    raise(sig);
  }
}

bool PosixTerminal::Descriptor::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (g_stop_signal) return false;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (!(n < 0 && errno == EPIPE)) failed = true;
    return false;
  }
  return true;
}

bool PosixTerminal::write(std::string_view bytes) {
  if (g_stop_signal) return false;
  if (g_resumed) {
    g_resumed = 0;
    terminal_.resumed();
  }
  return terminal_.write(bytes);
}

std::optional<std::uint8_t> PosixTerminal::read() {
  while (true) {
    if (g_stop_signal || terminal_.interrupted()) return std::nullopt;
    if (const auto key = terminal_.take_key()) return key;
    const short seen = wait_readable(in_fd_, nullptr);
    if (seen == 0) continue;  // the loop checks the signal
    unsigned char b;
    const ssize_t n = ::read(in_fd_, &b, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n == 0 && in_tty_ && !(seen & (POLLHUP | POLLERR | POLLNVAL))) continue;  // the key was flushed
    if (n <= 0) return std::nullopt;  // end of input, or a read error
    terminal_.typed({reinterpret_cast<const char*>(&b), 1});
  }
}

bool PosixTerminal::pause() {
  using namespace std::chrono;
  const auto end = steady_clock::now() + pause_;
  while (!g_stop_signal) {
    const auto left = duration_cast<nanoseconds>(end - steady_clock::now()).count();
    if (left <= 0) return true;
    const timespec ts{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    wait_readable(-1, &ts);
  }
  return false;
}

}  // namespace kettochi::posix

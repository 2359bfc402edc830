// The console on a real POSIX terminal or pipe: the portable terminal's bytes
// written to a descriptor, raw keys read from one, the typewriter's pause as
// a wait, and the terminal's settings and rendition put back on every way
// out. Only this file touches termios, signals and the file descriptors.
//
// Every wait -- for a key, for the pause, for room to write -- is one poll
// that also wakes for a signal and takes in whatever was typed meanwhile, so
// that the terminal's own input buffer never fills (a Ctrl-C behind a long
// paste would wait there) and no signal waits for a terminal that stopped
// reading. What the screens write is gathered by the portable terminal and
// goes out in one write just before each wait; a write waits for room only
// when it could not go through whole (it goes to a non-blocking description
// of the output that the program opens for itself, where it can). The pause
// keeps to a running deadline (core/terminal/pacing.h); a change of the window's
// size is painted once the changes have settled. Signal handlers only record and wake, except for the faults the
// program cannot go on after; a suspend, a resize or an end happens between
// whole writes. A window too small for the screens holds the program there,
// with the portable terminal's notice on the screen, until it is large
// enough or Return is typed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "terminal/encoding.h"
#include "terminal/pacing.h"
#include "terminal/terminal.h"

namespace kettochi::posix {

using terminal::Encoding;

class PosixTerminal final : public console::Output, public console::Keys, public console::Pause {
 public:
  // Installs the signal handlers, configures the terminal (when there is
  // one) and starts the portable terminal. Only one may exist at a time.
  PosixTerminal(int in_fd, int out_fd, Encoding encoding, terminal::Mode mode, terminal::Display display,
                std::chrono::nanoseconds pause);
  ~PosixTerminal() override;  // same as finish()
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool write(std::string_view bytes) override;
  std::optional<std::uint8_t> read() override;
  bool pause() override;

  // Sends the way out (without waiting, when a signal is ending the
  // program) and restores the terminal's settings; safe to call more than
  // once.
  void finish();
  // The exit status the program ends with: 0, or 1 when the output failed
  // other than by its reader going away.
  [[nodiscard]] int exit_code() const { return out_.failed || wait_error_ ? 1 : 0; }
  // Why the program could not wait for keys or output (an errno value, the
  // end of the program), or 0.
  [[nodiscard]] int wait_error() const { return wait_error_; }
  // Why the output failed: an errno value, 0 when no reason is known.
  [[nodiscard]] int output_error() const { return out_.error; }
  // After a signal that ends the program other than SIGINT (the console's
  // interrupt key, an end with 0): ends the program by that signal, its
  // default action, once finish() has restored the terminal.
  void raise_pending_signal();

 private:
  using Clock = std::chrono::steady_clock;

  // The descriptor the portable terminal's bytes go to: where it can be had,
  // a description of the output of the program's own that never waits in
  // the kernel (the shell's stays as it is), so that a write needs no wait
  // for room before it, only when it could not go through whole.
  class Descriptor final : public terminal::HostOutput {
   public:
    Descriptor(PosixTerminal& owner, int fd);
    ~Descriptor() override;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    bool write(std::string_view bytes) override;
    [[nodiscard]] int fd() const { return fd_; }
    bool failed = false;  // by anything but the reader going away
    int error = 0;        // then why

   private:
    PosixTerminal& owner_;
    int fd_;
    int own_ = -1;             // the description of our own, or -1
    bool never_waits_ = false;  // a write returns at once: non-blocking, or a file
  };

  [[nodiscard]] bool ending() const;
  // The terminal's gathered bytes out, before a wait.
  bool flush() { return terminal_.flush(); }
  // A suspend asked for, or a resume to tell the terminal of: done here,
  // where no write is half done.
  void between_writes();
  // Ctrl-Z: hands the terminal back as it was found (the suspend's bytes
  // only `at_boundary`), stops, and on fg takes its settings again.
  void suspend(bool at_boundary);
  // Continued without a suspend of ours (SIGSTOP, then SIGCONT): raw again.
  void continued();
  // The size of the output's window, as the terminal says it.
  [[nodiscard]] terminal::WindowSize window_size() const;
  // One wait: until the output takes bytes (`for_output`), `until` passes,
  // a signal comes or keys were typed; takes the typed bytes in and keeps
  // the typing pause. True when the output is ready.
  bool wait(bool for_output, std::optional<Clock::time_point> until);
  void take_typed(short revents);

  int in_fd_;
  int out_fd_;
  Descriptor out_;
  terminal::Terminal terminal_;
  bool in_tty_ = false;
  int reader_ = -1;  // the input terminal, opened again not to wait (or -1)
  int wait_error_ = 0;
  bool input_open_ = true;
  bool suspend_handled_ = false;
  bool resume_pending_ = false;
  bool finishing_ = false;
  bool finished_ = false;
  // Set while the typed bytes end in what may be the start of a longer key.
  std::optional<Clock::time_point> typing_until_;
  // The window changed size: it is painted again once no change came for
  // kResizeSettles, so that a storm of changes (a window dragged larger)
  // paints it once.
  std::optional<Clock::time_point> resize_settles_;
  static constexpr std::chrono::milliseconds kResizeSettles{100};
  terminal::Pacing pacing_;
};

}  // namespace kettochi::posix

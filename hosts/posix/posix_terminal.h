// The console on a real POSIX terminal or pipe: the portable terminal's bytes
// written to a descriptor, raw keys read from one, the typewriter's pause as
// a wait, and the terminal's settings and rendition put back on every way
// out. Only this file touches termios, signals and the file descriptors.
//
// Every wait -- for a key, for the pause, for room to write -- is one poll
// (select on macOS, whose poll does not serve terminals) that also wakes for
// a signal, through a pipe the handlers write to, and takes in whatever was
// typed meanwhile, so that the terminal's own input buffer never fills (a
// Ctrl-C behind a long paste would wait there) and no signal waits for a
// terminal that stopped reading. The order of it all is the portable
// driver's (core/terminal/driver.h): the typing wait, the pause to a running
// deadline, a change of the window's size painted once the changes have
// settled, the size notice's hold, what was gathered sent just before each
// wait. This host moves the bytes, waits, and tells the driver what its
// signals brought. A write waits for room only when it could not go through
// whole (it goes to a non-blocking description of the output that the
// program opens for itself, where it can). Signal handlers only record and
// wake, except for the faults the program cannot go on after; a resize
// happens between whole writes, a suspend or an end also while a write
// waits for room, which then never goes on: the terminal gets a CAN where
// it was cut short, and the stop's way out or the end's, bounded in time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/console.h"
#include "terminal/encoding.h"
#include "terminal/driver.h"
#include "terminal/terminal.h"

namespace kettochi::posix {

using terminal::Encoding;

class PosixTerminal final : public console::Output, public console::Keys, public console::Pause {
 public:
  // Installs the signal handlers, configures the terminal (when there is
  // one) and starts the driver. Only one may exist at a time.
  PosixTerminal(int in_fd, int out_fd, Encoding encoding, terminal::Mode mode, terminal::Display display);
  ~PosixTerminal() override;  // same as finish()
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool write(std::string_view bytes) override { return driver_.write(bytes); }
  std::optional<std::uint8_t> read() override { return driver_.read(); }
  bool pause() override { return driver_.pause(); }

  // Sends the way out (within a moment, when a signal or Ctrl-C is ending
  // the program) and restores the terminal's settings, unless the shell has
  // the terminal back (killed while stopped); safe to call more than once.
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
  // The descriptor the bytes go to: where it can be had, a description of
  // the output of the program's own that never waits in the kernel (the
  // shell's stays as it is), so that a write needs no wait for room before
  // it, only when it could not go through whole.
  class Descriptor {
   public:
    explicit Descriptor(int fd);
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] bool never_waits() const { return never_waits_; }
    bool failed = false;  // by anything but the reader going away
    int error = 0;        // then why

   private:
    int fd_;
    int own_ = -1;             // the description of our own, or -1
    bool never_waits_ = false;  // a write returns at once: non-blocking, or a file
  };

  using Clock = terminal::Host::Clock;

  // What the driver asks of the system, answered by the terminal's methods
  // below.
  class System final : public terminal::Host {
   public:
    explicit System(PosixTerminal& owner) : owner_(owner) {}
    bool write(std::string_view bytes) override { return owner_.send(bytes); }
    Woke wait(bool for_input, bool for_output, std::optional<Clock::time_point> until) override {
      return owner_.wait(for_input, for_output, until);
    }
    Typed read(std::span<char> bytes) override { return owner_.take_typed(bytes); }
    Clock::time_point now() override { return Clock::now(); }
    Changes changes() override { return owner_.changes(); }
    terminal::WindowSize window_size() override { return owner_.window_size(); }
    [[nodiscard]] bool ending() const override { return owner_.system_ending(); }

   private:
    PosixTerminal& owner_;
  };

  // Delivers all of `bytes`, waiting for room (and taking keys meanwhile)
  // where the output takes them only in part.
  bool send(std::string_view bytes);
  // One wait: until keys come (`for_input`), the output takes bytes
  // (`for_output`), `until` passes or a signal comes.
  terminal::Host::Woke wait(bool for_input, bool for_output, std::optional<Clock::time_point> until);
  // The keys the wait saw.
  terminal::Host::Typed take_typed(std::span<char> bytes);
  // Between whole writes: a suspend asked for, or a resume or a resize to
  // tell the driver of.
  terminal::Host::Changes changes();
  // The size of the output's window, as the terminal says it.
  [[nodiscard]] terminal::WindowSize window_size() const;
  // A signal that ends the program came, or a wait could not be made.
  [[nodiscard]] bool system_ending() const;
  [[nodiscard]] bool ending() const { return driver_.ending(); }

  // Ctrl-Z: hands the terminal back as it was found, with the stop's bytes
  // (after a CAN where a write was `cut` short), stops, and on fg takes its
  // settings again; killed while stopped, leaves the terminal to the shell.
  // True where the rest of the write waiting is dropped (translated: fg
  // paints the whole screen again).
  bool suspend(bool cut);
  // Continued without a suspend of ours (SIGSTOP, then SIGCONT): raw again,
  // and the screen painted again, where the settings are no longer the
  // program's.
  void continued();

  int in_fd_;
  int out_fd_;
  Descriptor out_;
  System system_{*this};
  terminal::Driver driver_;
  bool in_tty_ = false;
  int reader_ = -1;  // the input terminal, opened again not to wait (or -1)
  short typed_events_ = 0;  // what the last wait saw of the input
  int wait_error_ = 0;
  bool suspend_handled_ = false;
  bool resume_pending_ = false;
  bool continue_pending_ = false;
  // Killed while stopped: the shell has the terminal and its settings
  // back, and the program touches neither on its way out.
  bool handed_back_ = false;
  bool finishing_ = false;
  bool finished_ = false;
};

}  // namespace kettochi::posix

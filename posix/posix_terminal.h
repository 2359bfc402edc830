// The console on a real POSIX terminal or pipe: the portable terminal's bytes
// written to a descriptor, raw keys read from one, the typewriter's pause as
// a sleep, and the terminal's settings put back on every way out. Only this
// file touches termios, signals and the file descriptors.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "terminal/encoding.h"
#include "terminal/terminal.h"

namespace kettochi::posix {

using terminal::Encoding;

class PosixTerminal final : public console::Output, public console::Keys, public console::Pause {
 public:
  // Configures the terminal (when there is one) and installs the signal
  // handlers. Only one may exist at a time.
  PosixTerminal(int in_fd, int out_fd, Encoding encoding, std::chrono::nanoseconds pause);
  ~PosixTerminal() override;  // same as finish()
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool write(std::string_view bytes) override;
  std::optional<std::uint8_t> read() override;
  bool pause() override;

  // Hands the host its default rendition back and restores the terminal's
  // settings; safe to call more than once.
  void finish();
  // The exit status the program ends with: 0, or 1 when the output failed
  // other than by its reader going away.
  [[nodiscard]] int exit_code() const { return out_.failed ? 1 : 0; }
  // After SIGTERM or SIGHUP: ends the program by that signal, its default
  // action, once finish() has restored the terminal.
  void raise_pending_signal();

 private:
  // The descriptor the portable terminal's bytes go to.
  class Descriptor final : public terminal::HostOutput {
   public:
    explicit Descriptor(int fd) : fd_(fd) {}
    bool write(std::string_view bytes) override;
    bool failed = false;  // by anything but the reader going away

   private:
    int fd_;
  };

  int in_fd_;
  std::chrono::nanoseconds pause_;
  Descriptor out_;
  terminal::Terminal terminal_;
  bool in_tty_ = false;
  bool finished_ = false;
};

}  // namespace kettochi::posix

// The console on a real POSIX terminal or pipe: raw keys one byte at a time,
// console bytes passed through to a Shift-JIS terminal or translated for a
// UTF-8 one, the typewriter's pause as a sleep, and the terminal's settings
// put back on every way out. Only this file touches termios, signals and the
// file descriptors.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "terminal/encoding.h"
#include "terminal/utf8_keys.h"
#include "terminal/utf8_layer.h"

namespace kettochi::terminal {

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
  [[nodiscard]] int exit_code() const { return write_failed_ ? 1 : 0; }
  // After SIGTERM or SIGHUP: ends the program by that signal, its default
  // action, once finish() has restored the terminal.
  void raise_pending_signal();

 private:
  bool write_all(std::string_view bytes);

  int in_fd_;
  int out_fd_;
  Encoding encoding_;
  std::chrono::nanoseconds pause_;
  Utf8Layer layer_;
  Utf8Keys keys_;
  std::string host_;
  std::array<std::uint8_t, 2> queued_{};
  std::size_t queued_count_ = 0;
  std::size_t queued_next_ = 0;
  bool in_tty_ = false;
  bool output_gone_ = false;
  bool write_failed_ = false;
  bool wrote_ = false;
  bool finished_ = false;
};

}  // namespace kettochi::terminal

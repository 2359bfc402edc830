// The typewriter's pauses kept to a running deadline, for every host: each
// pause ends a step after the one before it ended was due, so that a wait
// that ran a little long makes the next one a little shorter and the
// lateness of the host's timer never adds up over a screen. A pause whose
// deadline is already more than a step in the past -- the program was
// stopped (Ctrl-Z), its output stalled, it waited for a key or for the
// window to grow, the machine was busy -- starts the count again from now,
// so that nothing is ever typed in a burst to catch up.
//
// Portable: it only reckons with the times the host gives it.
#pragma once

#include <chrono>
#include <optional>

namespace kettochi::terminal {

// The typewriter's wait after each pair of bytes, on every host.
inline constexpr std::chrono::milliseconds kTypewriterPause{10};

class Pacing {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Pacing(Clock::duration step) : step_(step) {}

  // When the pause that begins at `now` is to end: a step after the last
  // pause's deadline, or a step from `now` when that lies more than a step
  // in the past (or for the first pause). A deadline already past ends the
  // pause at once.
  Clock::time_point next(Clock::time_point now) {
    Clock::time_point due = deadline_ ? *deadline_ + step_ : now + step_;
    if (due < now - step_) due = now + step_;
    deadline_ = due;
    return due;
  }

 private:
  Clock::duration step_;
  std::optional<Clock::time_point> deadline_;
};

}  // namespace kettochi::terminal

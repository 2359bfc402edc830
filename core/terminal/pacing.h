// The typewriter's pauses to a running deadline: each ends a step after the
// last one was due, so a late timer never adds up over a screen. A deadline
// more than a step past (a stop, a stall, a wait for a key) starts the count
// again from now, so nothing is typed in a burst to catch up.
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

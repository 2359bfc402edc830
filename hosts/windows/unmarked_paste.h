// A paste that the console does not mark: its characters come as key
// events, as if typed, and only their number tells them from typing. Once
// taken for a paste, whatever arrives belongs to it until it is over by the
// bound a terminal's paste has when its end marker never comes
// (terminal::PasteBound): so a paste that streams on stays whole, and a
// reader who presses a key now and then is never deaf for good.
#pragma once

#include <chrono>

#include "terminal/paste_bound.h"

namespace kettochi::windows {

class UnmarkedPaste {
 public:
  using Clock = terminal::PasteBound::Clock;

  static constexpr std::chrono::milliseconds kQuiet = terminal::PasteBound::kLongest;
  static constexpr std::chrono::milliseconds kGap = terminal::PasteBound::kGap;

  void began(Clock::time_point at) {
    active_ = true;
    bound_.began(at);
  }
  // Something arrived `at`: whether it belongs to the paste.
  bool goes_on(Clock::time_point at) {
    if (!active_) return false;
    if (bound_.over(at)) {
      active_ = false;
      return false;
    }
    bound_.arrived(at);
    return true;
  }
  [[nodiscard]] bool active() const { return active_; }

 private:
  bool active_ = false;
  terminal::PasteBound bound_;
};

}  // namespace kettochi::windows

// A paste that the console does not mark: its characters come as key
// events, as if typed, and only their number tells them from typing. Once
// taken for a paste, whatever arrives belongs to it until it ends: at 2 s
// with nothing arriving, or, once 2 s have passed since it began, at the
// first gap of 100 ms. So a paste that streams on stays whole, and a reader
// who presses a key now and then is never deaf for good. The bound is the
// one a terminal's paste has when its end marker never comes.
#pragma once

#include <chrono>

#include "terminal/terminal.h"

namespace kettochi::windows {

class UnmarkedPaste {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds kQuiet{terminal::Terminal::kPasteWaitMilliseconds};
  static constexpr std::chrono::milliseconds kGap{100};

  void began(Clock::time_point at) {
    active_ = true;
    start_ = last_ = at;
  }
  // Something arrived `at`: whether it belongs to the paste.
  bool goes_on(Clock::time_point at) {
    if (!active_) return false;
    const auto gap = at - last_;
    if (gap >= kQuiet || (at - start_ >= kQuiet && gap >= kGap)) {
      active_ = false;
      return false;
    }
    last_ = at;
    return true;
  }
  [[nodiscard]] bool active() const { return active_; }

 private:
  bool active_ = false;
  Clock::time_point start_{};
  Clock::time_point last_{};
};

}  // namespace kettochi::windows

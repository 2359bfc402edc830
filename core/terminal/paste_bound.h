// How long a paste goes on whose end may never come (a lost end marker, a
// console that marks no paste at all), so that the keys after it count and
// the program is never deaf for good: the paste is over at its end, or, once
// kLongest has passed since it began, at the first gap of kGap with nothing
// arriving (and so kLongest after it began, where nothing came since). A
// key pressed every second during a paste counts from kLongest on; a paste
// streaming in over a slow link, its gaps shorter than kGap, stays whole
// however long it runs.
//
// Portable: it only reckons with the times the host gives it.
#pragma once

#include <algorithm>
#include <chrono>

namespace kettochi::terminal {

class PasteBound {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds kLongest{2000};
  static constexpr std::chrono::milliseconds kGap{100};

  // The paste began (its start marker came) at `now`.
  void began(Clock::time_point now) { began_ = last_ = now; }
  // More of it came at `now`.
  void arrived(Clock::time_point now) { last_ = std::max(last_, now); }
  // When the paste is over if nothing more of it arrives.
  [[nodiscard]] Clock::time_point over_at() const { return std::max(began_ + kLongest, last_ + kGap); }
  [[nodiscard]] bool over(Clock::time_point now) const { return now >= over_at(); }

 private:
  Clock::time_point began_{};
  Clock::time_point last_{};
};

}  // namespace kettochi::terminal

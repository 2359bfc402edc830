#include "terminal/pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace kettochi::terminal {
namespace {

using std::chrono::milliseconds;
using std::chrono::microseconds;
using Clock = Pacing::Clock;

// The program's own step; the cases are in proportion to it.
constexpr milliseconds kStep = kTypewriterPause;

// A host whose timer wakes `late` after each deadline: the pauses end on
// the deadlines start + n steps all the same, and the last one ends no later
// than one wake's lateness after its nominal time.
TEST(Pacing, LateWakesDoNotAddUp) {
  for (const microseconds late : {microseconds(0), microseconds(170), microseconds(kStep) / 4, kStep - microseconds(100)}) {
    SCOPED_TRACE(late.count());
    Pacing pacing(kStep);
    const Clock::time_point start{};
    Clock::time_point now = start;
    for (int n = 1; n <= 2000; ++n) {
      const Clock::time_point due = pacing.next(now);
      ASSERT_EQ(due, start + n * kStep) << "pause " << n;
      now = std::max(now, due) + late;  // the wait ends late; the drawing takes no time
    }
    EXPECT_EQ(now, start + 2000 * kStep + late);
  }
}

// After a stop, a stalled output or a wait for a key the deadline is long
// past: the count starts again from now, and no pause is skipped to catch
// up, beyond the one that was under way. A deadline less than a step past
// is caught up (the pause ends at once), never more.
TEST(Pacing, ADeadlineLongPastStartsTheCountAgainFromNow) {
  struct Case {
    const char* name;
    milliseconds gap;   // between the end of one pause and the start of the next
    milliseconds wait;  // how long the next pause then waits
  };
  const Case cases[] = {
      {"on time", milliseconds(0), kStep},
      {"a little late", kStep * 2 / 5, kStep - kStep * 2 / 5},
      {"a whole step late", kStep, milliseconds(0)},
      {"its deadline a little past", kStep * 7 / 5, milliseconds(0)},
      {"its deadline a whole step past", 2 * kStep, milliseconds(0)},
      {"its deadline more than a step past", 2 * kStep + milliseconds(1), kStep},
      {"stopped for a minute", milliseconds(60'000), kStep},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Pacing pacing(kStep);
    Clock::time_point now{};
    for (int i = 0; i < 5; ++i) now = pacing.next(now);
    now += k.gap;
    const Clock::time_point due = pacing.next(now);
    EXPECT_EQ(std::max(due - now, Clock::duration::zero()), Clock::duration(k.wait));
    // The next pause ends a step after this one was due: at most one pause
    // is ever cut short.
    now = std::max(now, due);
    EXPECT_EQ(pacing.next(now), due + kStep);
  }
}

// The first pause is a whole step, whenever it comes.
TEST(Pacing, TheFirstPauseIsAWholeStep) {
  for (const Clock::time_point now : {Clock::time_point{}, Clock::time_point{} + std::chrono::hours(5)}) {
    Pacing pacing(kStep);
    EXPECT_EQ(pacing.next(now) - now, Clock::duration(kStep));
  }
}

}  // namespace
}  // namespace kettochi::terminal

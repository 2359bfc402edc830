#include "terminal/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace kettochi::terminal {
namespace {

using std::chrono::milliseconds;
using Clock = Host::Clock;

// A host on a clock of its own: what is typed and the window's changes of
// size come at their times; each wait that runs its time out ends `late`
// after it (a system's timer).
class TimedHost final : public Host {
 public:
  struct Step {
    int at_ms;
    std::string typed;          // or, when empty,
    WindowSize size{};          // the window resized to this, or
    bool continued = false;     // the program continued after a stop not its own
  };
  explicit TimedHost(std::vector<Step> steps, milliseconds late = {}) : steps_(steps.begin(), steps.end()), late_(late) {}

  bool write(std::string_view bytes) override {
    out += bytes;
    ++writes;
    return true;
  }
  Woke wait(bool for_input, bool, std::optional<Clock::time_point> until) override {
    arrive();
    if (for_input && !typed_.empty()) return {.input = true};
    const auto next = steps_.empty() ? std::nullopt : std::optional(start_ + milliseconds(steps_.front().at_ms));
    if (!next && !until) {
      ended_ = true;  // nothing more will come
      return {.input = for_input};
    }
    if (next && (!until || *next <= *until)) {
      now_ = std::max(now_, *next);
    } else {
      now_ = std::max(now_, *until + late_);
    }
    arrive();
    return {.input = for_input && !typed_.empty()};
  }
  Typed read(std::span<char> bytes) override {
    largest_read = std::max(largest_read, bytes.size());
    if (typed_.empty()) return {.ended = ended_};
    const std::size_t n = std::min({bytes.size(), typed_.size(), chunk});
    std::copy_n(typed_.data(), n, bytes.data());
    typed_.erase(0, n);
    return {.size = n};
  }
  Clock::time_point now() override { return now_; }
  Changes changes() override {
    const bool resized = resized_, continued = continued_;
    resized_ = continued_ = false;
    return {.resized = resized, .continued = continued};
  }
  WindowSize window_size() override { return size_; }
  [[nodiscard]] bool ending() const override { return false; }

  [[nodiscard]] int ms() const { return static_cast<int>((now_ - start_) / milliseconds(1)); }

  std::string out;
  int writes = 0;
  std::size_t chunk = 1 << 20;  // bytes one read gives at most
  std::size_t largest_read = 0;

 private:
  void arrive() {
    while (!steps_.empty() && start_ + milliseconds(steps_.front().at_ms) <= now_) {
      const Step& s = steps_.front();
      if (s.continued) {
        continued_ = true;
      } else if (s.typed.empty()) {
        size_ = s.size;
        resized_ = true;
      } else {
        typed_ += s.typed;
      }
      steps_.pop_front();
    }
  }
  std::deque<Step> steps_;
  milliseconds late_;
  Clock::time_point start_{};
  Clock::time_point now_{};
  std::string typed_;
  WindowSize size_{80, 25};
  bool resized_ = false;
  bool continued_ = false;
  bool ended_ = false;
};

std::vector<int> keys_read(Driver& driver) {
  std::vector<int> keys;
  while (const auto key = driver.read()) keys.push_back(*key);
  return keys;
}

// What was typed may begin a longer key: the driver waits 50 ms for the
// rest (2 s inside a paste), and what came within that wait belongs to it.
TEST(Driver, TheTypingWaitTellsALoneKeyFromTheStartOfALongerOne) {
  struct Case {
    const char* name;
    std::vector<TimedHost::Step> steps;
    std::vector<int> keys;
  } cases[] = {
      {"a lone Esc, then a key after the wait", {{0, "\x1b"}, {60, "4"}}, {'4'}},
      {"the rest of a cursor key within the wait", {{0, "\x1b"}, {40, "[A"}, {100, "4"}}, {'4'}},
      {"a paste whose end never comes is over 2 s after its last byte",
       {{0, "\x1b[200~"}, {10, "1"}, {1900, "2"}, {3950, "3"}}, {'3'}},
      {"after a paste's end the next key is its own", {{0, "\x1b[200~12\x1b[201~"}, {5, "3"}}, {'3'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimedHost host(c.steps);
    Driver driver(host, Encoding::kUtf8, {});
    driver.start();
    EXPECT_EQ(keys_read(driver), c.keys);
  }
}

// Keys from a pipe are a script: never more offered to the driver's queue
// than it has room for, so that none is dropped, in order; the pauses
// between the reads take them in as they come.
TEST(Driver, AScriptOfKeysLosesNone) {
  std::string keys;
  for (int i = 0; i < 10000; ++i) keys += static_cast<char>('a' + i % 26);
  TimedHost host({{0, keys}});
  Driver driver(host, Encoding::kUtf8, {});
  driver.keys_from_a_script();
  driver.start();
  std::string read;
  while (const auto key = driver.read()) {
    read += static_cast<char>(*key);
    ASSERT_TRUE(driver.pause());
  }
  EXPECT_EQ(read, keys);
  EXPECT_LE(host.largest_read, KeyQueue::kRoom);
}

// The pauses keep to a running deadline however late the host's timer
// wakes, and each goes out before its wait.
TEST(Driver, ThePausesKeepToARunningDeadline) {
  for (const int late : {0, 3, 9}) {
    SCOPED_TRACE(late);
    TimedHost host({}, milliseconds(late));
    Driver driver(host, Encoding::kUtf8, {});
    driver.start();
    for (int n = 1; n <= 100; ++n) {
      ASSERT_TRUE(driver.write("ab"));
      ASSERT_TRUE(driver.pause());
      ASSERT_EQ(host.ms(), n * 10 + late) << "pause " << n;
      ASSERT_TRUE(host.out.ends_with("ab"));
    }
  }
}

// The keys already typed are looked at before a gathered screen goes out:
// a Ctrl-C among them ends the program with nothing of the screen drawn.
TEST(Driver, CtrlCTypedAheadEndsTheProgramBeforeTheScreenGoesOut) {
  for (const bool ctrl_c : {false, true}) {
    SCOPED_TRACE(ctrl_c ? "Ctrl-C typed" : "a key typed");
    TimedHost host({{0, ctrl_c ? "\x03" : "4"}});
    Driver driver(host, Encoding::kUtf8, {});
    driver.start();
    ASSERT_TRUE(driver.write("\x1b[2J menu"));
    const auto key = driver.read();
    driver.finish();
    EXPECT_EQ(key.has_value(), !ctrl_c);
    EXPECT_EQ(driver.interrupted(), ctrl_c);
    EXPECT_EQ(host.out.find("menu") == std::string::npos, ctrl_c);
  }
}

// A window too small for the screens holds the program at the size notice
// until it is large enough, painted once the changes settle; or until
// Return, which the program does not read as a key.
TEST(Driver, TheSizeNoticeHoldsTheProgramUntilItGoes) {
  struct Case {
    const char* name;
    std::vector<TimedHost::Step> steps;
    int held_until_ms;
  } cases[] = {
      {"the window made larger, in a storm of changes",
       {{300, "", {70, 24}}, {350, "", {80, 24}}, {380, "", {90, 30}}, {1000, "4"}}, 480},
      {"Return typed", {{200, "x"}, {250, "\r"}, {1000, "4"}}, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimedHost host(c.steps);
    Driver::Setup setup;
    setup.kind = HostKind::kTerminal;
    setup.resize_settles = milliseconds(100);
    Driver driver(host, Encoding::kUtf8, setup);
    driver.start({60, 20});
    EXPECT_FALSE(driver.terminal().held());
    EXPECT_EQ(host.ms(), c.held_until_ms);
    EXPECT_NE(host.out.find("60 columns by 20 rows"), std::string::npos);
    EXPECT_EQ(keys_read(driver), std::vector<int>{'4'});
  }
}

// Stops the program did not make itself, each leaving its terminal changed
// (kill -STOP and kill -CONT, again and again): painted again once, as
// after a suspend (bracketed paste switched on again), when the continues
// have settled, as changes of size do.
TEST(Driver, ABurstOfContinuesPaintsOnceWhenItSettles) {
  std::vector<TimedHost::Step> steps;
  for (int i = 0; i < 50; ++i) steps.push_back({.at_ms = 100 + 20 * i, .typed = "", .size = {}, .continued = true});
  steps.push_back({.at_ms = 3000, .typed = "4"});
  TimedHost host(steps);
  Driver::Setup setup;
  setup.kind = HostKind::kTerminal;
  setup.resize_settles = milliseconds(100);
  Driver driver(host, Encoding::kUtf8, setup);
  driver.start({80, 25});
  ASSERT_TRUE(driver.write("\x1b[2J menu"));
  const std::size_t drawn = host.out.size();
  EXPECT_EQ(keys_read(driver), std::vector<int>{'4'});
  const std::string after = host.out.substr(drawn);
  EXPECT_EQ(after.find("\x1b[?2004h"), after.rfind("\x1b[?2004h")) << "painted once";
  EXPECT_NE(after.find("\x1b[?2004h"), std::string::npos) << "as after a suspend";
  EXPECT_NE(after.find(" menu"), std::string::npos) << "the screen from the copy";
}

}  // namespace
}  // namespace kettochi::terminal

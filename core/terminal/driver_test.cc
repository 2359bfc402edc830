#include "terminal/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "terminal/paste_bound.h"

namespace kettochi::terminal {
namespace {

using std::chrono::milliseconds;
using Clock = Host::Clock;

// A host on a clock of its own: what is typed, the end of the input and the
// window's changes of size come at their times; each wait that runs its
// time out ends `late` after it (a system's timer). A wait for what only a
// signal could bring (no time limit, no input looked for, nothing more to
// come) is `stuck`: the host then says it is ending, as a signal would.
class TimedHost final : public Host {
 public:
  struct Step {
    int at_ms;
    std::string typed;          // or, when empty,
    WindowSize size{};          // the window resized to this, or,
    bool ends = false;          // with `ends`, the input ends, or,
    bool continued = false;     // the program continued after a stop not its own
  };
  explicit TimedHost(std::vector<Step> steps, milliseconds late = {}) : steps_(steps.begin(), steps.end()), late_(late) {}

  bool write(std::string_view bytes) override {
    out += bytes;
    ++writes;
    if (takes_in_at_writes) {
      // A write that takes its time, and a host that takes in a pipe's keys
      // as it writes.
      now_ += write_takes;
      arrive();
      takes_in_at_writes->take_what_came();
    }
    return true;
  }
  Woke wait(bool for_input, bool, std::optional<Clock::time_point> until) override {
    arrive();
    if (for_input && (!typed_.empty() || ended_)) return {.input = true};
    const auto next = steps_.empty() ? std::nullopt : std::optional(start_ + milliseconds(steps_.front().at_ms));
    if (!next && !until) {
      if (!for_input) {
        stuck = true;
        return {};
      }
      ended_ = true;  // nothing more will come
      return {.input = true};
    }
    if (next && (!until || *next <= *until)) {
      now_ = std::max(now_, *next);
    } else {
      now_ = std::max(now_, *until + late_);
    }
    arrive();
    return {.input = for_input && (!typed_.empty() || ended_)};
  }
  Typed read(std::span<char> bytes) override {
    largest_read = std::max(largest_read, bytes.size());
    if (typed_.empty()) return {.ended = ended_};
    const std::size_t n = std::min({bytes.size(), typed_.size(), chunk});
    std::copy_n(typed_.data(), n, bytes.data());
    typed_.erase(0, n);
    return {.size = n, .whole = reads_whole};
  }
  Clock::time_point now() override { return now_; }
  Changes changes() override {
    const bool resized = resized_, continued = continued_;
    resized_ = continued_ = false;
    return {.resized = resized, .continued = continued};
  }
  WindowSize window_size() override { return size_; }
  [[nodiscard]] bool ending() const override { return stuck; }

  [[nodiscard]] int ms() const { return static_cast<int>((now_ - start_) / milliseconds(1)); }

  std::string out;
  int writes = 0;
  std::size_t chunk = 1 << 20;  // bytes one read gives at most
  std::size_t largest_read = 0;
  bool stuck = false;
  Driver* takes_in_at_writes = nullptr;
  milliseconds write_takes{};
  bool reads_whole = false;  // each read one whole key (a console's events)

 private:
  void arrive() {
    while (!steps_.empty() && start_ + milliseconds(steps_.front().at_ms) <= now_) {
      const Step& s = steps_.front();
      if (!s.typed.empty()) {
        typed_ += s.typed;
      } else if (s.ends) {
        ended_ = true;
      } else if (s.continued) {
        continued_ = true;
      } else {
        size_ = s.size;
        resized_ = true;
      }
      steps_.pop_front();
    }
  }
  std::deque<Step> steps_;
  milliseconds late_;
  // A steady clock counts from a time of its own (a system's start), long
  // before the program's: nothing may be reckoned from the clock's zero.
  Clock::time_point start_{std::chrono::hours(1)};
  Clock::time_point now_ = start_;
  std::string typed_;
  WindowSize size_{80, 25};
  bool resized_ = false;
  bool continued_ = false;
  bool ended_ = false;
};

constexpr int ms(Clock::duration d) { return static_cast<int>(d / milliseconds(1)); }

std::vector<int> keys_read(Driver& driver) {
  std::vector<int> keys;
  while (const auto key = driver.read()) keys.push_back(*key);
  return keys;
}

// A terminal's driver, its changes of size settling as a terminal's do.
const Driver::Setup kATerminal{.kind = HostKind::kTerminal, .resize_settles = Driver::kResizeSettles};

// What was typed may begin a longer key: the driver waits 50 ms for the
// rest (inside a paste, to its bound), and what came within that wait
// belongs to it.
TEST(Driver, TheTypingWaitTellsALoneKeyFromTheStartOfALongerOne) {
  struct Case {
    const char* name;
    std::vector<TimedHost::Step> steps;
    std::vector<int> keys;
  } cases[] = {
      {"a lone Esc, then a key after the wait", {{0, "\x1b"}, {60, "4"}}, {'4'}},
      {"the rest of a cursor key within the wait", {{0, "\x1b"}, {40, "[A"}, {100, "4"}}, {'4'}},
      {"a paste whose end never comes is over, and the keys after it count",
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

// The bound of a paste whose end never comes, as every host keeps it: over
// at the first gap of kGap once kLongest has passed since it began.
TEST(PasteBound, APasteIsOverAtItsFirstGapOnceItsLongestHasPassed) {
  const Clock::time_point start{};
  const Clock::duration longest = PasteBound::kLongest, gap = PasteBound::kGap;
  struct Case {
    const char* name;
    std::vector<Clock::duration> arrivals;  // since it began
    Clock::duration over;
  } cases[] = {
      {"nothing more: at its longest", {}, longest},
      {"the last of it well before: at its longest", {longest / 2}, longest},
      {"the last of it just before: a gap after it", {longest - gap / 2}, longest + gap / 2},
      {"streaming past its longest: a gap after the last", {gap, 2 * gap, longest, longest + gap / 2},
       longest + gap / 2 + gap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PasteBound bound;
    bound.began(start);
    for (const Clock::duration d : c.arrivals) bound.arrived(start + d);
    EXPECT_EQ(bound.over_at(), start + c.over);
    EXPECT_FALSE(bound.over(start + c.over - milliseconds(1)));
    EXPECT_TRUE(bound.over(start + c.over));
  }
}

// A paste whose end marker never comes cannot leave the program deaf: it
// is over at the first gap of 100 ms once 2 s have passed since its start
// marker (and so 2 s after it began, where nothing came since), however
// often keys come; a paste that streams in with shorter gaps stays whole
// however long it runs.
TEST(Driver, APasteWhoseEndNeverComesIsOverAtItsFirstGapAfterItsBound) {
  const int bound = ms(PasteBound::kLongest), gap = ms(PasteBound::kGap);
  // A paste of `ms` streaming in with gaps shorter than the bound's.
  const auto streaming = [&](int from, int ms) {
    std::vector<TimedHost::Step> steps;
    for (int at = from; at <= from + ms; at += gap / 2) steps.push_back({at, "x"});
    return steps;
  };
  const auto then = [](std::vector<TimedHost::Step> steps, std::vector<TimedHost::Step> more) {
    steps.insert(steps.begin(), {0, "\x1b[200~"});
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  };
  struct Case {
    const char* name;
    std::vector<TimedHost::Step> steps;
    std::vector<int> keys;
  } cases[] = {
      {"a key pressed every little while counts from the bound on",
       then({}, {{bound * 4 / 10, "1"}, {bound * 8 / 10, "2"}, {bound * 12 / 10, "3"}, {bound * 16 / 10, "4"}}),
       {'3', '4'}},
      {"past the bound, the first gap of its length ends it",
       then(streaming(gap, bound), {{gap + bound + gap * 3 / 2, "2"}, {bound * 3, "3"}}), {'2', '3'}},
      {"before the bound, a longer gap is no end",
       then({{gap, "1"}, {bound - gap, "2"}, {bound - gap / 2, "\x1b[201~"}}, {{bound - gap / 4, "4"}}), {'4'}},
      {"a paste streaming in for three times the bound stays whole",
       then(streaming(gap / 2, bound * 3), {{bound * 3 + gap, "\x1b[201~"}, {bound * 3 + gap + 1, "4"}}), {'4'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimedHost host(c.steps);
    Driver driver(host, Encoding::kUtf8, {});
    driver.start();
    EXPECT_EQ(keys_read(driver), c.keys);
    EXPECT_FALSE(host.stuck);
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

// A script's keys are never dropped when the queue is nearly full and the
// bytes of a paste's start marker broken off by the typing wait are held:
// those bytes, keys after all when the marker goes no further, count
// against the queue's room.
TEST(Driver, AScriptLosesNoKeyBehindTheHeldBytesOfABrokenOffMarker) {
  const std::string before(KeyQueue::kRoom - 2, 'a');
  TimedHost host({{0, before + "\x1b["}, {ms(PasteBound::kGap), "200x"}});
  Driver driver(host, Encoding::kUtf8, {});
  driver.keys_from_a_script();
  driver.start();
  // The program types on, reading no key, until the held bytes are over.
  while (host.ms() < 2 * ms(PasteBound::kLongest)) ASSERT_TRUE(driver.pause());
  std::string read;
  while (const auto key = driver.read()) {
    read += static_cast<char>(*key);
    ASSERT_TRUE(driver.pause());
  }
  ASSERT_TRUE(read.starts_with(before));
  EXPECT_EQ(read.substr(before.size()), "200x") << "the start marker broken off gives no key; the bytes held after it do";
}

// The pauses keep to a running deadline however late the host's timer
// wakes, and each goes out before its wait.
TEST(Driver, ThePausesKeepToARunningDeadline) {
  const int step = static_cast<int>(kTypewriterPause / milliseconds(1));
  for (const int late : {0, step / 3, step - 1}) {
    SCOPED_TRACE(late);
    TimedHost host({}, milliseconds(late));
    Driver driver(host, Encoding::kUtf8, {});
    driver.start();
    for (int n = 1; n <= 100; ++n) {
      ASSERT_TRUE(driver.write("ab"));
      ASSERT_TRUE(driver.pause());
      ASSERT_EQ(host.ms(), n * step + late) << "pause " << n;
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
       {{300, "", {70, 24}}, {350, "", {80, 24}}, {380, "", {90, 30}}, {1000, "4"}},
       380 + static_cast<int>(Driver::kResizeSettles.count())},
      {"Return typed", {{200, "x"}, {250, "\r"}, {1000, "4"}}, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimedHost host(c.steps);
    Driver driver(host, Encoding::kUtf8, kATerminal);
    driver.start({60, 20});
    EXPECT_FALSE(driver.terminal().held());
    EXPECT_EQ(host.ms(), c.held_until_ms);
    EXPECT_NE(host.out.find("60 columns by 20 rows"), std::string::npos);
    EXPECT_EQ(keys_read(driver), std::vector<int>{'4'});
  }
}

// A script's keys at the size notice (a pipe's, a file's): they are queued
// while it holds, in order, and taken once it is gone; a script's Return is
// one of them, not the notice's. A Ctrl-C or the end of the input with no
// key queued before it ends the program at once; behind keys it waits its
// turn. A window never made larger holds the script until a signal.
TEST(Driver, AScriptsKeysWaitAtTheSizeNoticeUntilItIsGone) {
  const int grows = 500, settled = grows + ms(Driver::kResizeSettles);
  const TimedHost::Step larger{grows, "", {80, 24}}, end{200, "", {}, true};
  struct Case {
    const char* name;
    std::vector<TimedHost::Step> steps;
    std::vector<int> keys;
    int held_until_ms;  // the time the program goes on, or ends
    bool goes_on;       // the screens come after the notice
    bool interrupted;
    bool stays_held = false;  // until a signal
  } cases[] = {
      {"keys and a Return, taken once the window is larger", {{100, "1x\r4"}, larger}, {'1', 'x', '\r', '4'}, settled,
       true, false},
      {"a Ctrl-C with no key before it: the end, at once", {{100, "\x03"}, larger}, {}, 100, false, true},
      {"a Ctrl-C behind keys waits its turn", {{100, "12\x03" "3"}, larger}, {'1', '2'}, settled, true, true},
      {"the end of the input with no key before it: the end, at once", {end, larger}, {}, 200, false, false},
      {"the end of the input behind keys waits its turn", {{100, "12"}, end, larger}, {'1', '2'}, settled, true, false},
      {"a window never made larger", {{100, "12"}, end}, {}, 200, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimedHost host(c.steps);
    Driver driver(host, Encoding::kUtf8, kATerminal);
    driver.keys_from_a_script();
    driver.start({60, 20});
    ASSERT_NE(host.out.find("60 columns by 20 rows"), std::string::npos);
    EXPECT_EQ(host.ms(), c.held_until_ms);
    EXPECT_EQ(driver.write("\x1b[2J menu"), c.goes_on);
    EXPECT_EQ(keys_read(driver), c.keys);
    driver.finish();
    EXPECT_EQ(host.out.find("menu") != std::string::npos, c.goes_on);
    EXPECT_EQ(driver.interrupted(), c.interrupted);
    EXPECT_EQ(host.stuck, c.stays_held);
  }
}

// A notice that comes while a script's keys wait in the queue (the window
// made smaller as a screen is typed out): they wait on with it, and the
// screen goes on once the window is larger; a Ctrl-C with no key before it
// ends the program as the notice comes.
TEST(Driver, AScriptsKeysQueuedBeforeTheNoticeWaitWithIt) {
  const int settles = ms(Driver::kResizeSettles);
  const int smaller = 50, larger = 400, typed_until = 800;
  struct Case {
    const char* name;
    std::string typed;
    std::vector<int> keys;
    int paused_until_ms;  // when the last pause ended
  } cases[] = {
      {"keys, then a Ctrl-C", "12\x03", {'1', '2'}, typed_until},
      {"a Ctrl-C alone", "\x03", {}, smaller + settles},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimedHost host({{0, c.typed}, {smaller, "", {60, 20}}, {larger, "", {80, 25}}});
    Driver driver(host, Encoding::kUtf8, kATerminal);
    driver.keys_from_a_script();
    driver.start({80, 25});
    ASSERT_TRUE(driver.write("\x1b[2J"));
    while (host.ms() < typed_until && driver.write("ab") && driver.pause()) {
    }
    EXPECT_EQ(host.ms(), c.paused_until_ms);
    EXPECT_NE(host.out.find("60 columns by 20 rows"), std::string::npos);
    EXPECT_EQ(keys_read(driver), c.keys);
    EXPECT_TRUE(driver.interrupted());
    EXPECT_FALSE(host.stuck);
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
  Driver driver(host, Encoding::kUtf8, kATerminal);
  driver.start({80, 25});
  ASSERT_TRUE(driver.write("\x1b[2J menu"));
  const std::size_t drawn = host.out.size();
  EXPECT_EQ(keys_read(driver), std::vector<int>{'4'});
  const std::string after = host.out.substr(drawn);
  EXPECT_EQ(after.find("\x1b[?2004h"), after.rfind("\x1b[?2004h")) << "painted once";
  EXPECT_NE(after.find("\x1b[?2004h"), std::string::npos) << "as after a suspend";
  EXPECT_NE(after.find(" menu"), std::string::npos) << "the screen from the copy";
}

// A host that takes a pipe's keys in as it writes (the Windows console's
// pipe): what the screen's write took in, and the end of the input it found,
// are read, never waited for.
TEST(Driver, KeysAWriteTookInAreReadWithoutAWait) {
  TimedHost host({{5, "4"}, {5, "", {}, true}});
  Driver driver(host, Encoding::kUtf8, {});
  host.takes_in_at_writes = &driver;
  host.write_takes = milliseconds(10);
  host.reads_whole = true;
  driver.keys_from_a_script();
  driver.start();
  ASSERT_TRUE(driver.write("\x1b[2J menu"));
  EXPECT_EQ(keys_read(driver), std::vector<int>{'4'});
  EXPECT_FALSE(host.stuck) << "a wait for nothing";
}

}  // namespace
}  // namespace kettochi::terminal

// The whole program through the host driver (core/terminal/driver.h) over a
// host of make-believe, on a clock of its own: keys typed in any pieces at
// any times, the window resized (also too small for the screens, which
// brings the size notice), the program suspended and given its terminal
// back over a screen the shell wrote on, the end of the input, all in any
// order and timing.
//
// Checked on every run: each write to the terminal is complete in itself
// and well formed for its encoding (fuzz/host_stream_check.h), with only
// bracketed paste's switches besides; the console's stream keeps to the
// program's own sequences (fuzz/console_check.h); whenever the driver waits
// with nothing gathered and no notice up, the terminal's screen is the
// console's, cell for cell; a script of keys (a pipe) is never offered more
// bytes than the keys' queue has room for, and none of its keys is dropped
// (at the size notice, behind the held bytes of a paste's marker); every
// read and every pause returns within a bounded time of the last thing the
// host brought, and no wait turns without the clock or the host moving on.
//
// Input: byte 0 says how the run goes: bits 0-1 the terminal's encoding (0
// and 3 UTF-8, 1 Shift-JIS, 2 EUC-JP); bit 2 the keys come from a pipe (a
// script); bit 3 the output is a terminal (not a stream); bit 4 the window
// is too small at the start. Then steps, each a byte whose top three bits
// say what and whose low five bits how much:
//   0  the next (n + 1) input bytes are typed, as one piece
//   1  the time goes on by n * 7 ms     2  by n * 150 ms
//   3  the window is resized (n picks the columns and rows)
//   4  the program is suspended and resumed
//   5  the input ends
//   6  a key of the terminal's typed (n picks it: Esc, a paste's markers,
//      Return, Ctrl-C, a cursor key, the course's keys)
//   7  the next input byte typed (n + 1) times
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "course/program.h"
#include "fuzz/console_check.h"
#include "fuzz/host_stream_check.h"
#include "screen/screen.h"
#include "terminal/driver.h"
#include "testing/screen_model.h"

namespace {

using kettochi::fuzz::fail;
using kettochi::terminal::Driver;
using kettochi::terminal::Encoding;
using kettochi::terminal::Host;
using kettochi::terminal::WindowSize;
using Clock = Host::Clock;
using std::chrono::milliseconds;

constexpr std::string_view kPasteOn = "\x1b[?2004h";
constexpr std::string_view kPasteOff = "\x1b[?2004l";

// The longest a read or a pause may take after the last thing the host
// brought: the paste's wait, the window's settling, a pause, and room.
constexpr Clock::duration kMostAfterTheLast = milliseconds(2000 + 100 + 10 + 1000);
// Waits in a row with neither the clock nor the host moving on.
constexpr int kMostIdleWaits = 10000;
// Screens compared whole in one run, so that a run stays short.
constexpr int kComparisons = 64;

struct Event {
  enum class Kind { kTyped, kResize, kSuspend, kEnd } kind;
  Clock::time_point at;
  std::string bytes;
  WindowSize size;
};

class FakeHost final : public Host {
 public:
  FakeHost(Encoding encoding, bool script, std::deque<Event> events, WindowSize size)
      : script_(script), events_(std::move(events)), size_(size), check_(encoding), screen_(encoding, 1) {}

  void attach(Driver& driver, const kettochi::testing::ConsoleScreen& console, const bool& console_wrote) {
    driver_ = &driver;
    console_ = &console;
    console_wrote_ = &console_wrote;
  }

  // The terminal's side.
  bool write(std::string_view bytes) override {
    if (bytes.empty()) return true;
    feed(bytes);
    moved_ = true;
    return true;
  }

  Woke wait(bool for_input, bool for_output, std::optional<Clock::time_point> until) override {
    if (for_output) fail("a wait for room on an output that always has it");
    if (until && *until > now_) compare_screens();
    if (!until) compare_screens();
    if (!moved_ && ++idle_ > kMostIdleWaits) fail("the driver waits again and again with nothing moving on");
    if (moved_) idle_ = 0;
    moved_ = false;
    const auto due = events_.empty() ? std::nullopt : std::optional(events_.front().at);
    if (for_input && (!typed_.empty() || ended_)) return {.input = true};
    if (due && *due <= now_) {
      take_event();
      return {.input = for_input && (!typed_.empty() || ended_)};
    }
    if (!due && !until) {
      // Nothing more will ever come: the person gives up, the window made
      // large enough and the input ended.
      if (!ended_ || !kettochi::terminal::fits(size_)) {
        ended_ = true;
        if (!kettochi::terminal::fits(size_)) {
          size_ = {80, 25};
          resized_ = true;
        }
        moved_ = true;
        return {.input = for_input};
      }
      fail("a wait for something that never comes");
    }
    const Clock::time_point to = !due ? *until : !until ? *due : std::min(*due, *until);
    if (to > now_) {
      now_ = to;
      moved_ = true;
    }
    return {};
  }

  Typed read(std::span<char> bytes) override {
    if (script_ && bytes.size() > driver_->terminal().key_room()) fail("a script offered more than the keys' room");
    if (typed_.empty()) return {.ended = ended_};
    const std::size_t n = std::min(bytes.size(), typed_.size());
    std::copy_n(typed_.data(), n, bytes.data());
    typed_.erase(0, n);
    moved_ = true;
    return {.size = n};
  }

  Clock::time_point now() override { return now_; }

  Changes changes() override {
    Changes c;
    if (suspended_) {
      suspended_ = false;
      // The suspend's bytes, then the shell writes over the screen.
      feed(driver_->terminal().suspend_bytes());
      if (*console_wrote_) feed("\x1b[2J\x1b[3;3H$ jobs\r\n[1]+ Stopped\r\n$ fg\r\n");
      c.resumed = true;
    }
    c.resized = resized_;
    resized_ = false;
    return c;
  }

  WindowSize window_size() override { return size_; }
  [[nodiscard]] bool ending() const override { return false; }

  // When the host last brought something: the last event's time, or now.
  [[nodiscard]] Clock::time_point last_event() const { return last_event_; }

 private:
  void feed(std::string_view bytes) {
    // Bracketed paste's switches, which the checks below do not know, come
    // whole, each within one write.
    std::string rest(bytes);
    for (const std::string_view marker : {kPasteOn, kPasteOff}) {
      for (std::size_t at; (at = rest.find(marker)) != std::string::npos;) rest.erase(at, marker.size());
    }
    check_.feed(rest);
    if (!check_.at_boundary()) fail("a write to the terminal ends inside a character or sequence", rest);
    screen_.feed(rest);
  }

  void take_event() {
    Event e = std::move(events_.front());
    events_.pop_front();
    last_event_ = e.at;
    moved_ = true;
    switch (e.kind) {
      case Event::Kind::kTyped:
        if (!ended_) typed_ += e.bytes;
        break;
      case Event::Kind::kResize:
        size_ = e.size;
        resized_ = true;
        break;
      case Event::Kind::kSuspend:
        suspended_ = true;
        break;
      case Event::Kind::kEnd:
        ended_ = true;
        break;
    }
  }

  // The terminal's screen against the console's, where the driver has sent
  // everything and no notice stands in the screen's place.
  void compare_screens() {
    if (!driver_ || !*console_wrote_ || comparisons_ >= kComparisons) return;
    const kettochi::terminal::Terminal& t = driver_->terminal();
    if (t.pending() || t.held() || t.output_gone()) return;
    ++comparisons_;
    const std::string difference = kettochi::testing::difference(*console_, screen_);
    if (!difference.empty()) fail("the terminal does not show the console's screen", difference);
    if (screen_.invalid != 0) fail("the terminal met bytes of no character");
  }

  bool script_;
  std::deque<Event> events_;
  WindowSize size_;
  kettochi::fuzz::HostStreamCheck check_;
  kettochi::testing::HostScreen screen_;
  Driver* driver_ = nullptr;
  const kettochi::testing::ConsoleScreen* console_ = nullptr;
  const bool* console_wrote_ = nullptr;
  std::string typed_;
  bool ended_ = false;
  bool resized_ = false;
  bool suspended_ = false;
  bool moved_ = false;
  int idle_ = 0;
  int comparisons_ = 0;
  Clock::time_point now_{};
  Clock::time_point last_event_{};
};

// The program's side: the console's stream checked and copied, and each
// read and pause timed.
class Program final : public kettochi::console::Output,
                      public kettochi::console::Keys,
                      public kettochi::console::Pause {
 public:
  Program(Driver& driver, FakeHost& host) : driver_(driver), host_(host) {}

  bool write(std::string_view bytes) override {
    if (!driver_.write(bytes)) return false;
    check.feed(bytes);
    screen.feed(bytes);
    wrote = true;
    return true;
  }
  std::optional<std::uint8_t> read() override {
    const Clock::time_point from = host_.now();
    const auto key = driver_.read();
    in_time(from, "a read");
    return key;
  }
  bool pause() override {
    const Clock::time_point from = host_.now();
    const bool going_on = driver_.pause();
    in_time(from, "a pause");
    return going_on;
  }

  kettochi::fuzz::ConsoleCheck check;
  kettochi::testing::ConsoleScreen screen;
  bool wrote = false;

 private:
  void in_time(Clock::time_point from, const char* what) {
    if (host_.now() > std::max(from, host_.last_event()) + kMostAfterTheLast)
      fail(what, "took too long after the last thing the host brought");
  }
  Driver& driver_;
  FakeHost& host_;
};

constexpr std::string_view kKeys[] = {"\x1b",     "\x1b[200~", "\x1b[201~", "\r", "\x03", "\x1b[A", "\x1b[",
                                      "\x1b[20", "1",         "0",         "2",  "a",    "z",      "4",
                                      "t",       "w",         "b",         "3",  "x",    "\x8e",   "\xe3\x81"};
constexpr WindowSize kSizes[] = {{40, 5},  {79, 24}, {80, 23}, {80, 24}, {80, 25},
                                 {132, 50}, {20, 12}, {80, 8}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t how = data[0];
  const Encoding encoding = (how & 3) == 1 ? Encoding::kShiftJis : (how & 3) == 2 ? Encoding::kEucJp : Encoding::kUtf8;
  const bool script = how & 4;
  const bool terminal = how & 8;
  const WindowSize start = how & 16 ? WindowSize{60, 20} : WindowSize{80, 25};

  std::deque<Event> events;
  Clock::time_point at{};
  for (std::size_t i = 1; i < size; ++i) {
    const int what = data[i] >> 5, n = data[i] & 31;
    switch (what) {
      case 0:
      case 7: {
        std::string bytes;
        if (what == 0) {
          const std::size_t count = std::min<std::size_t>(n + 1, size - i - 1);
          bytes.assign(reinterpret_cast<const char*>(data + i + 1), count);
          i += count;
        } else if (i + 1 < size) {
          bytes.assign(static_cast<std::size_t>(n + 1), static_cast<char>(data[++i]));
        }
        events.push_back({Event::Kind::kTyped, at, std::move(bytes), {}});
        break;
      }
      case 1:
        at += milliseconds(n * 7);
        break;
      case 2:
        at += milliseconds(n * 150);
        break;
      case 3:
        events.push_back({Event::Kind::kResize, at, {}, kSizes[n % std::size(kSizes)]});
        break;
      case 4:
        events.push_back({Event::Kind::kSuspend, at, {}, {}});
        break;
      case 5:
        events.push_back({Event::Kind::kEnd, at, {}, {}});
        break;
      case 6:
        events.push_back({Event::Kind::kTyped, at, std::string(kKeys[n % std::size(kKeys)]), {}});
        break;
    }
  }

  FakeHost host(encoding, script, std::move(events), start);
  Driver::Setup setup;
  setup.kind = terminal ? kettochi::terminal::HostKind::kTerminal : kettochi::terminal::HostKind::kStream;
  setup.resize_settles = milliseconds(100);
  Driver driver(host, encoding, setup);
  Program program(driver, host);
  host.attach(driver, program.screen, program.wrote);
  if (script) driver.keys_from_a_script();
  driver.start(start);

  kettochi::console::Console con(program, program, program);
  kettochi::Session session(con);
  kettochi::course::run(session);
  if (program.check.scrolls) fail("the screen scrolled");
  if (script && driver.terminal().keys_dropped() != 0) fail("a key of a script was dropped");
  driver.finish();
  return 0;
}

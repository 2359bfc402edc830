// Nothing is allocated per write or per repaint once the buffers have grown,
// in any encoding: every global operator new of this test program is
// counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "console/console.h"
#include "screen/screen.h"
#include "course/program.h"
#include "terminal/driver.h"
#include "terminal/terminal.h"
#include "terminal/translation.h"
#include "testing/scripts.h"
#include "testing/allocation_counter.h"
#include "testing/recording.h"

namespace kettochi::terminal {
namespace {

using testing::whole_session;

using testing::allocations;

struct NullHost final : HostOutput {
  bool write(std::string_view bytes) override {
    received += bytes.size();
    return true;
  }
  std::size_t received = 0;
};

struct Script final : console::Keys, console::Pause {
  explicit Script(std::string_view k) : keys(k) {}
  std::optional<std::uint8_t> read() override {
    if (next == keys.size()) return std::nullopt;
    return static_cast<std::uint8_t>(keys[next++]);
  }
  bool pause() override { return true; }
  std::string_view keys;
  std::size_t next = 0;
};

// Every way a terminal is made: translated for each encoding, and passed
// through; sending each write at once, or gathering them between pauses as
// the hosts do.
struct Made {
  const char* name;
  Encoding encoding;
  Mode mode;
  Sending sending = Sending::kAtOnce;
};
constexpr Made kEveryTerminal[] = {
    {"UTF-8", Encoding::kUtf8, Mode::kTranslated},
    {"Shift-JIS", Encoding::kShiftJis, Mode::kTranslated},
    {"EUC-JP", Encoding::kEucJp, Mode::kTranslated},
    {"passed through", Encoding::kShiftJis, Mode::kPassThrough},
    {"UTF-8, gathered", Encoding::kUtf8, Mode::kTranslated, Sending::kGathered},
    {"EUC-JP, gathered", Encoding::kEucJp, Mode::kTranslated, Sending::kGathered},
    {"passed through, gathered", Encoding::kShiftJis, Mode::kPassThrough, Sending::kGathered},
};

// The pause of a host that gathers: what was gathered goes out first.
struct Flushing final : console::Pause {
  explicit Flushing(Terminal& t) : term(t) {}
  bool pause() override { return term.flush(); }
  Terminal& term;
};

// Writes on to the terminal, and every `repaint_every`-th write (0: never)
// has the screen painted again first, as after a resume; with `notice`, the
// window is made too small first (the size notice) and then large again.
struct Repainting final : console::Output {
  Repainting(Terminal& t, int every, bool notice) : term(t), repaint_every(every), notice(notice) {}
  bool write(std::string_view bytes) override {
    if (repaint_every && ++writes % repaint_every == 0) {
      if (notice) term.resized({60, 20});
      term.resumed({80, 25});
      ++repaints;
    }
    return term.write(bytes);
  }
  Terminal& term;
  int repaint_every;
  bool notice;
  int writes = 0;
  int repaints = 0;
};

// A whole session drawn through a new terminal; the allocations it made.
std::uint64_t session_allocations(const Made& made, const std::string& keys, int repaint_every = 0,
                                  bool notice = false) {
  NullHost host;
  Terminal term(Shown(made.mode, made.encoding), host, {}, notice ? HostKind::kTerminal : HostKind::kStream, made.sending);
  Repainting out(term, repaint_every, notice);
  Script script(keys);
  Flushing flushing(term);
  console::Console con(out, script, flushing);
  Session session(con);
  const std::uint64_t before = allocations();
  course::run(session);
  term.finish();
  const std::uint64_t made_now = allocations() - before;
  EXPECT_FALSE(con.stopped()) << "the keys led to the closing screen";
  EXPECT_GT(host.received, 10000u);
  if (repaint_every) {
    EXPECT_GT(out.repaints, 50);
  }
  return made_now;
}

TEST(Allocations, TheCounterSeesAnAllocation) { EXPECT_EQ(testing::probe_allocations(), 1u); }

TEST(Allocations, NoneForAWholeSessionThroughTheTerminal) {
  const std::string keys = whole_session();
  session_allocations(kEveryTerminal[0], keys);  // the screens' tables are made on first use
  for (const Made& made : kEveryTerminal) {
    SCOPED_TRACE(made.name);
    EXPECT_EQ(session_allocations(made, keys), 0u);
  }
}

// The host of a driver: every key typed at the start, a clock that moves
// only to the end of each wait, and a window that changes size now and then
// (too small for the screens once in a while, the notice then held until
// the next change).
struct TimedHost final : Host {
  explicit TimedHost(std::string_view k) : keys(k) {}
  bool write(std::string_view bytes) override {
    received += bytes.size();
    return true;
  }
  Woke wait(bool for_input, bool, std::optional<Clock::time_point> until) override {
    if (++waits % 97 == 0 || (!until && size.columns < 80)) {
      size = size.columns < 80 ? WindowSize{80, 25} : WindowSize{60, 20};
      resized = true;
    }
    if (until) now_ = std::max(now_, *until);
    return {.input = for_input};
  }
  Typed read(std::span<char> bytes) override {
    const std::size_t n = std::min(bytes.size(), keys.size() - next);
    std::copy_n(keys.data() + next, n, bytes.data());
    next += n;
    return {.size = n, .ended = n == 0};
  }
  Clock::time_point now() override { return now_; }
  Changes changes() override {
    const bool r = resized;
    resized = false;
    return {.resized = r};
  }
  WindowSize window_size() override { return size; }
  [[nodiscard]] bool ending() const override { return false; }

  std::string_view keys;
  std::size_t next = 0;
  std::size_t received = 0;
  int waits = 0;
  bool resized = false;
  WindowSize size{80, 25};
  Clock::time_point now_{};
};

// A whole session through the driver, as every host runs it, with its
// pauses, waits, changes of size and the notice: nothing allocated once the
// driver is made, in any encoding, translated or passed through, whether the
// keys are a script or typed.
TEST(Allocations, NoneForAWholeSessionThroughTheDriver) {
  const std::string keys = whole_session();
  session_allocations(kEveryTerminal[0], keys);
  for (const Made& made : kEveryTerminal) {
    for (const bool script : {false, true}) {
      SCOPED_TRACE(std::string(made.name) + (script ? ", a script" : ", typed"));
      TimedHost host(keys);
      Driver::Setup setup;
      setup.kind = HostKind::kTerminal;
      setup.resize_settles = Driver::kResizeSettles;
      Driver driver(host, Shown(made.mode, made.encoding), setup);
      if (script) driver.keys_from_a_script();
      console::Console con(driver, driver, driver);
      Session session(con);
      const std::uint64_t before = allocations();
      driver.start({80, 25});
      Next last{ScreenId::kMainMenu};
      course::run(session, last, [&](const Next& ran, const Next&) {
        last = ran;
        return true;
      });
      driver.finish();
      EXPECT_EQ(allocations() - before, 0u);
      // (There the notice, with the keys' end behind it, may end the
      // program before the note is whole.)
      EXPECT_EQ(last, Next{ScreenId::kClosing}) << "the keys led to the closing screen";
      EXPECT_GT(host.received, 10000u);
      EXPECT_GT(host.waits, 1000);
      EXPECT_EQ(host.next, keys.size()) << "every key read";
    }
  }
}

// A terminal made afresh repaints all through a session, on every screen,
// without growing its buffer: the room it reserves is enough.
TEST(Allocations, NoneForRepaintsInEveryEncoding) {
  const std::string keys = whole_session();
  session_allocations(kEveryTerminal[0], keys);
  for (const Made& made : kEveryTerminal) {
    SCOPED_TRACE(made.name);
    EXPECT_EQ(session_allocations(made, keys, 37), 0u);
  }
}

// The size notice, shown and taken away all through a session, in every
// encoding: written into the same buffer, nothing allocated.
TEST(Allocations, NoneForTheSizeNoticeInEveryEncoding) {
  const std::string keys = whole_session();
  session_allocations(kEveryTerminal[0], keys);
  for (const Made& made : kEveryTerminal) {
    SCOPED_TRACE(made.name);
    EXPECT_EQ(session_allocations(made, keys, 37, true), 0u);
  }
}

TEST(Allocations, NonePerWriteInTheTranslationOnceItsBufferHasGrown) {
  testing::Rig rig(whole_session());
  course::run(rig.session);
  ASSERT_FALSE(rig.con.stopped()) << "the keys led to the closing screen";
  ASSERT_GT(rig.rec.writes.size(), 1000u);
  for (const Encoding e : {Encoding::kUtf8, Encoding::kShiftJis, Encoding::kEucJp}) {
    Translation layer(e);
    std::string host;
    host.reserve(4096);
    const std::uint64_t before = allocations();
    for (const std::string& w : rig.rec.writes) {
      host.clear();
      layer.feed(w, host);
    }
    EXPECT_EQ(allocations() - before, 0u);
  }
}

}  // namespace
}  // namespace kettochi::terminal

// Nothing is allocated per write once the buffers have grown: every global
// operator new of this test program is counted.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/console.h"
#include "screen/screen.h"
#include "shell/program.h"
#include "terminal/terminal.h"
#include "terminal/utf8_layer.h"
#include "testing/allocation_counter.h"
#include "testing/recording.h"

namespace kettochi::terminal {
namespace {

using testing::allocations;

// The preface and back, the whole quiz answered "know", the essay from the
// report's prompt, back to the menu and the closing screen.
std::string whole_session() {
  std::string keys = "1\r2a1";
  for (int n = 2; n <= 20; ++n) keys += "\r1";
  return keys + "tz4";
}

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

// A whole session drawn through the terminal; the allocations it made.
std::uint64_t session_allocations(Encoding encoding, const std::string& keys) {
  NullHost host;
  Terminal term(encoding, host);
  Script script(keys);
  console::Console con(term, script, script);
  Session session(con);
  const std::uint64_t before = allocations();
  shell::run(session);
  const std::uint64_t made = allocations() - before;
  EXPECT_GT(host.received, 10000u);
  return made;
}

TEST(Allocations, TheCounterSeesAnAllocation) { EXPECT_EQ(testing::probe_allocations(), 1u); }

TEST(Allocations, NoneForAWholeSessionThroughTheTerminal) {
  const std::string keys = whole_session();
  for (const Encoding e : {Encoding::kUtf8, Encoding::kShiftJis}) {
    SCOPED_TRACE(e == Encoding::kUtf8 ? "UTF-8" : "Shift-JIS");
    session_allocations(e, keys);  // the screens' tables are made on first use
    EXPECT_EQ(session_allocations(e, keys), 0u);
  }
}

TEST(Allocations, NonePerWriteInTheUtf8LayerOnceItsBufferHasGrown) {
  testing::Rig rig(whole_session());
  shell::run(rig.session);
  Utf8Layer layer;
  std::string host;
  host.reserve(4096);
  const std::uint64_t before = allocations();
  for (const std::string& w : rig.rec.writes) {
    host.clear();
    layer.feed(w, host);
  }
  EXPECT_EQ(allocations() - before, 0u);
  EXPECT_GT(rig.rec.writes.size(), 1000u);
}

}  // namespace
}  // namespace kettochi::terminal

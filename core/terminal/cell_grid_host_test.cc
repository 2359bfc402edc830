// A host that draws cells, as a window of its own would (a GUI, a game
// engine's text layer), in the few lines a host needs: the driver's seven
// calls (terminal/driver.h) over a clock and keys of its own, the console's
// bytes passed through to a console::Screen, from whose cells it would
// paint. Everything else -- the pause, the order of the waits, the keys'
// queue -- is the driver's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/charset.h"
#include "console/screen.h"
#include "course/program.h"
#include "quiz/quiz_menu.h"
#include "terminal/driver.h"
#include "testing/recording.h"
#include "testing/screen_model.h"
#include "testing/scripts.h"

namespace kettochi::terminal {
namespace {

class CellGridHost final : public Host {
 public:
  explicit CellGridHost(std::string keys) : keys_(std::move(keys)) {}

  // The console's bytes, unchanged: the screen takes them, the window would
  // paint its cells now.
  bool write(std::string_view bytes) override {
    screen.feed(bytes);
    return true;
  }
  // Keys are there while any are left; a wait with none runs its time out
  // at once on this clock.
  Woke wait(bool for_input, bool, std::optional<Clock::time_point> until) override {
    if (for_input) return {.input = true};
    if (until) now_ = std::max(now_, *until);
    return {};
  }
  // One key event at a time, as a window's keyboard gives them.
  Typed read(std::span<char> bytes) override {
    if (next_ == keys_.size()) return {.ended = true};
    bytes[0] = keys_[next_++];
    return {.size = 1, .whole = true};
  }
  Clock::time_point now() override { return now_; }
  Changes changes() override { return {}; }
  WindowSize window_size() override { return {}; }
  [[nodiscard]] bool ending() const override { return false; }

  console::Screen screen;
  [[nodiscard]] Clock::duration waited() const { return now_ - Clock::time_point{}; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
  Clock::time_point now_{};
};

struct Walk {
  std::vector<Next> screens;  // entered, in order
  Next last{ScreenId::kMainMenu};
};

Walk walk(console::Console& con) {
  Session session(con);
  Walk w;
  w.last = course::run(session, Next{ScreenId::kMainMenu}, [&](const Next& ran, const Next&) {
    w.screens.push_back(ran);
    return true;
  });
  return w;
}

// The whole course on the cell grid: the driver hands the host the
// console's own bytes, and the cells show what the console shows, screen for
// screen, with the typewriter's pauses kept on the host's clock.
TEST(CellGridHost, DrawsTheCourseCellForCell) {
  const struct {
    const char* name;
    std::string keys;
    ScreenId last;   // the last screen entered
    ScreenId about;  // a screen it must have entered on the way
  } walks[] = {
      {"the quiz menu", "2", ScreenId::kQuizMenu, ScreenId::kQuizMenu},
      {"the whole session", testing::whole_session(), ScreenId::kClosing, ScreenId::kReport},
  };
  for (const auto& w : walks) {
    SCOPED_TRACE(w.name);
    CellGridHost host(w.keys);
    Driver driver(host, Shown::passed_through(), {});
    driver.start();
    console::Console con(driver, driver, driver);
    const Walk drawn = walk(con);
    driver.finish();

    // The same keys on the recording console, with no host at all.
    testing::Rig rig(w.keys);
    const Walk recorded = walk(rig.con);
    ASSERT_EQ(drawn.screens, recorded.screens);
    ASSERT_FALSE(drawn.screens.empty());
    EXPECT_EQ(drawn.screens.back().id, w.last);
    EXPECT_NE(std::find_if(drawn.screens.begin(), drawn.screens.end(), [&](const Next& n) { return n.id == w.about; }),
              drawn.screens.end())
        << "the walk reached the screen it is about";

    const testing::ConsoleScreen console(rig.rec.stream);
    for (int r = 1; r <= console::kRows; ++r) {
      for (int c = 1; c <= console::kColumns; ++c) {
        const console::Screen::Cell& cell = host.screen.at(r, c);
        const console::Screen::Cell& want = console.cells().at(r, c);
        ASSERT_TRUE(cell.code == want.code && cell.width == want.width && cell.rendition() == want.rendition())
            << "row " << r << " column " << c;
      }
    }
    EXPECT_EQ(host.waited(), static_cast<long>(rig.rec.pauses.size()) * kTypewriterPause)
        << "each pair's pause on the host's clock, none late on it";
  }
}

// The rendition an attribute list defines.
console::Rendition in_force(console::Attrs attrs) {
  console::Sequence sgr;
  for (const int p : attrs.values()) sgr.params[sgr.count++] = p;
  return console::rendition_of(sgr);
}

// What a window would paint: the quiz menu's prompt, character by
// character, in its colour.
TEST(CellGridHost, ThePromptIsInItsCells) {
  CellGridHost host("2");
  Driver driver(host, Shown::passed_through(), {});
  driver.start();
  console::Console con(driver, driver, driver);
  ASSERT_EQ(walk(con).screens.back().id, ScreenId::kQuizMenu);
  const console::Line& prompt = quiz::kQuizMenuTyped[0];
  const std::string sjis = console::charset::to_sjis(prompt.text);
  int col = prompt.pos.col;
  for (std::size_t i = 0; i < sjis.size(); col += host.screen.at(prompt.pos.row, col).width) {
    const console::Screen::Cell& cell = host.screen.at(prompt.pos.row, col);
    const int code = cell.width == 2 ? static_cast<unsigned char>(sjis[i]) << 8 | static_cast<unsigned char>(sjis[i + 1])
                                     : static_cast<unsigned char>(sjis[i]);
    ASSERT_EQ(cell.code, code) << "column " << col;
    EXPECT_EQ(cell.rendition(), in_force(prompt.attrs));
    i += static_cast<std::size_t>(cell.width);
  }
  EXPECT_EQ(col, prompt.pos.col + console::charset::columns(sjis));
}

}  // namespace
}  // namespace kettochi::terminal

// The window's size: the notice of a window too small, at the start and
// while the program runs, and the screen painted again once a change of
// size has settled.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "course/preface.h"
#include "terminal/driver.h"
#include "testing/pty.h"

namespace {

using namespace kettochi::testing;

constexpr std::string_view kRepainted = "\x1b[0;37;40m\x1b[2J";

// Too small a window at the start: the notice, in both languages, and no
// screen until the window is large enough; then the menu, and only once.
TEST(Size, ASmallWindowWaitsWithTheNoticeUntilItGrows) {
  Child c({.size = {20, 60, 0, 0}});
  ASSERT_TRUE(c.read_until("60 columns by 20 rows", 5000));
  EXPECT_NE(c.output().find("いまは横 60 桁、縦 20 行"), std::string::npos);
  EXPECT_NE(c.output().find("It starts as soon as"), std::string::npos);
  c.send("4x");  // no answer to the notice, nor keys for the menu
  ASSERT_TRUE(c.settled()) << "the keys taken in";
  EXPECT_EQ(c.output().find(menu_drawn(kUtf8Way)), std::string::npos) << "no screen yet";
  const std::size_t at = c.output().size();
  c.resize(70, 30);
  ASSERT_TRUE(c.read_until("70 columns by 30 rows", 5000, at)) << "the notice again, with the new size";
  c.resize(80, 24);
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000, at));
  ASSERT_TRUE(c.settled());
  EXPECT_EQ(count(c.output(), menu_drawn(kUtf8Way)), 1u) << "the keys typed at the notice were dropped";
  c.send("4");
  const int status = c.wait(10000);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  EXPECT_TRUE(same(c.settings(), c.before()));
}

// A window of 6 rows and 40 columns: both languages on it, no line wider
// than the window; Return goes on at that size.
TEST(Size, AWindowOfSixRowsGetsTheNoticeInBothLanguages) {
  Child c({.size = {6, 40, 0, 0}});
  ASSERT_TRUE(c.read_until("The terminal is too small", 5000));
  ASSERT_TRUE(c.settled()) << "the notice whole";
  const std::string notice = c.output().substr(c.output().rfind("\x1b[1;1H"));
  EXPECT_NE(notice.find("端末の画面が小さすぎます。"), std::string::npos);
  EXPECT_NE(notice.find("広げるか、リターンキーで始まります。"), std::string::npos) << "what to do, in Japanese";
  EXPECT_NE(notice.find("It starts when larger, or at Return."), std::string::npos) << "and in English";
  EXPECT_LE(count(notice, "\r\n"), 5u) << "the first line stays on the window";
  EXPECT_EQ(notice.find("It is 40 columns"), std::string::npos) << "no room for the sizes in English";
  c.send("\r");
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  c.send("\x03");
  EXPECT_TRUE(exited_with(c.wait(5000), 0));
}

TEST(Size, ReturnAtTheNoticeGoesOnAtThatSize) {
  Child c({.size = {20, 60, 0, 0}});
  ASSERT_TRUE(c.read_until("It starts as soon as", 5000));
  c.send("\r");
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  ASSERT_TRUE(c.settled());
  EXPECT_EQ(count(c.output(), "\x07"), 0u) << "the Return was the notice's, not the menu's";
  c.send("\x03");
  const int status = c.wait(5000);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  EXPECT_TRUE(c.output().ends_with(way_out(kUtf8Way)));
}

// Made too small while it runs, and large again: the notice says the
// program goes on, then the screen is painted again from its copy, the
// cursor put back; Ctrl-C still ends the program at the notice.
TEST(Size, MadeSmallWhileRunningItWaitsAndGoesOn) {
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  std::size_t at = c.output().size();
  c.resize(79, 25);
  ASSERT_TRUE(c.read_until("79 columns by 25 rows", 5000, at));
  EXPECT_NE(c.output().find("It goes on as soon as", at), std::string::npos);
  at = c.output().size();
  c.resize(80, 25);
  ASSERT_TRUE(c.read_until("\x1b[0;33;40m\x1b[20;59H", 5000, at)) << "the menu again, the cursor after its prompt";
  EXPECT_TRUE(c.output().substr(at).starts_with(kRepainted));
  EXPECT_NE(c.output().find(menu_drawn(kUtf8Way), at), std::string::npos);
  at = c.output().size();
  c.resize(40, 10);
  ASSERT_TRUE(c.read_until("40 columns by 10 rows", 5000, at));
  c.send("\x03");
  const int status = c.wait(5000);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  EXPECT_TRUE(same(c.settings(), c.before()));
  EXPECT_TRUE(c.output().ends_with(way_out(kUtf8Way)));
}

// A resize while the preface is typed paints what was typed so far again,
// and the typing goes on from where it was, to the preface's prompt.
TEST(Size, AResizeWhileTypingRepaintsAndTheTypingGoesOn) {
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  c.send("1");
  ASSERT_TRUE(c.read_until("\x07", 5000));
  const std::u8string_view line = kettochi::course::kPrefaceTyped[3].text;
  ASSERT_TRUE(c.read_until(std::string(line.begin(), line.begin() + 4 * 3), 15000)) << "some of the preface typed";
  const std::size_t at = c.output().size();
  c.resize(100, 30);
  ASSERT_TRUE(c.read_until("ﾘﾀｰﾝ", 15000, at)) << "the preface typed to its prompt";
  const std::string after = c.output().substr(at);
  const std::size_t repaint = after.find(kRepainted);
  ASSERT_NE(repaint, std::string::npos) << "painted again";
  EXPECT_LT(repaint, after.find("ﾘﾀｰﾝ"));
  EXPECT_NE(after.find("☆", repaint), std::string::npos) << "the frame in the repaint";
  c.send("\x03");
  EXPECT_TRUE(exited_with(c.wait(5000), 0));
}

// A storm of changes of size (a window dragged larger) paints the screen
// once, when it has settled, at the size it settled at; a change to the
// same size (a person mending a garbled screen) paints it too.
TEST(Size, AStormOfResizesRepaintsOnceWhenItSettles) {
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  std::size_t at = c.output().size();
  for (int i = 0; i < 40; ++i) {
    c.resize(static_cast<unsigned short>(81 + i), static_cast<unsigned short>(26 + i % 7));
    std::this_thread::sleep_for(milliseconds(5));
  }
  c.resize(80, 25);
  ASSERT_TRUE(c.read_until("\x1b[0;33;40m\x1b[20;59H", 5000, at)) << "painted again, the cursor after the prompt";
  // Long enough for any change of the storm to have settled again.
  ASSERT_TRUE(c.settled(3 * static_cast<int>(kettochi::terminal::Driver::kResizeSettles.count())));
  EXPECT_EQ(count(c.output().substr(at), kRepainted), 1u) << "painted once";
  at = c.output().size();
  kill(c.pid(), SIGWINCH);
  ASSERT_TRUE(c.read_until("\x1b[0;33;40m\x1b[20;59H", 5000, at)) << "painted again at the same size";
  EXPECT_TRUE(c.output().substr(at).starts_with(kRepainted));
  c.send("4");
  EXPECT_TRUE(exited_with(c.wait(10000), 0));
}

}  // namespace

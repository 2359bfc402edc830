// Nothing hangs: every wait, for a key, for the pause or for room to write,
// also wakes for a signal and for typed keys.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/pty.h"

namespace {

using namespace kettochi::testing;

// A terminal that has stopped reading: the program's writes fill its buffer
// and then wait. Ctrl-Z must stop the program at once all the same. On a
// translated terminal the write waiting, begun or not, is dropped, the
// terminal's unread bytes discarded, and the shell gets a CAN, which ends
// whatever was cut short (an escape sequence, a character), then the stop's
// way out; fg paints the whole screen again. With the console's own bytes,
// which send nothing at a stop, the write goes on after fg where it stopped.
TEST(Waits, CtrlZWhileAWriteWaitsStopsAtOnce) {
  const std::string stop = "\x18\x1b[0m\x1b[?2004l" + std::string(kFreshLine);
  for (const Way& way : {kUtf8Way, kPassedThrough}) {
    for (const bool half_done : {false, true}) {
      SCOPED_TRACE(way.name() + (half_done ? ", a write half done" : ", a write not begun"));
      Child c({.way = way});
      ASSERT_TRUE(c.read_until(menu_drawn(way), 5000));
      ASSERT_TRUE(c.stall_a_write(wrong_keys(way), half_done));
      kill(c.pid(), SIGTSTP);
      int status = c.wait(2000, WUNTRACED, /*reading=*/false);
      ASSERT_TRUE(WIFSTOPPED(status)) << status;
      EXPECT_TRUE(same(c.settings(), c.before()));
      ASSERT_TRUE(c.read_all_written());
      if (!way.passed_through()) {
        EXPECT_TRUE(c.output().ends_with(stop))
            << printable(c.output().substr(c.output().size() - std::min<std::size_t>(c.output().size(), 40)));
      }
      const std::size_t at = c.output().size();
      c.fg();
      ASSERT_TRUE(c.raw_again(5000));
      if (way.passed_through()) {
        ASSERT_TRUE(c.read_until(menu_drawn(way), 5000, at)) << "the write gone on";
      } else {
        ASSERT_TRUE(c.read_until("\x1b[0;33;40m\x1b[20;59H", 5000, at)) << "painted again";
        EXPECT_TRUE(c.output().substr(at).starts_with("\x1b[?2004h\x1b[0;37;40m\x1b[2J"));
      }
      c.send("\x03");
      status = c.wait(5000);
      EXPECT_TRUE(exited_with(status, 0)) << status;
      EXPECT_TRUE(same(c.settings(), c.before()));
      if (!way.passed_through()) {
        EXPECT_EQ(malformed(c.output().substr(at)), "") << "whole after fg";
      }
    }
  }
}

// The typewriter keeps to a running deadline, and one that a stop left far
// behind starts again from fg: the rest of the preface is typed at its pace,
// not in a burst to catch up. (A bound that catches a burst, not a timing:
// the preface, the stop left out, still takes at least half its nominal
// time.)
TEST(Waits, AfterCtrlZAndFgThePrefaceIsTypedAtItsPaceNotInABurst) {
  constexpr auto kNominal = milliseconds(407 * 10);  // the preface's pauses
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  c.send("1");
  ASSERT_TRUE(c.read_until("\x07", 5000));  // the preface's bell: its typing begins
  const auto began = Clock::now();
  c.read_until("", 500);
  kill(c.pid(), SIGTSTP);
  const int status = c.wait(2000, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  const auto stopped = Clock::now();
  ASSERT_EQ(c.output().find("ﾘﾀｰﾝ"), std::string::npos) << "stopped half way";
  // Stopped for longer than the rest of the preface would take: caught up
  // on, it would all come at once.
  std::this_thread::sleep_for(milliseconds(3600));
  const std::size_t at = c.output().size();
  const auto resumed = Clock::now();
  kill(c.pid(), SIGCONT);
  ASSERT_TRUE(c.read_until("ﾘﾀｰﾝ", 15000, at)) << "the preface typed to its prompt";
  const auto running = (stopped - began) + (Clock::now() - resumed);
  EXPECT_GE(running, kNominal / 2) << "typed in a burst after fg: "
                                   << std::chrono::duration_cast<milliseconds>(running).count() << " ms";
  c.send("\x03");
  EXPECT_TRUE(exited_with(c.wait(5000), 0));
}

// More than the terminal's input buffer pasted into the preface, which
// types itself again for each key (4 s a key): Ctrl-C after it ends the
// program at once, in both modes.
TEST(Waits, CtrlCAfterAPasteOfManyKilobytesEndsAtOnce) {
  for (const Way& way : {kUtf8Way, kPassedThrough}) {
    SCOPED_TRACE(way.name());
    Child c({.way = way});
    ASSERT_TRUE(c.read_until(menu_drawn(way), 5000));
    c.send("1");
    ASSERT_TRUE(c.read_until("\x07", 5000));
    ASSERT_TRUE(c.send(std::string(16 * 1024, 'x'), 3000)) << "the program takes what is typed as it comes";
    ASSERT_TRUE(c.send("\x03", 1000));
    const int status = c.wait(2000);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    EXPECT_TRUE(same(c.settings(), c.before()));
  }
}

// The terminal stopped reading, the output full: SIGINT, SIGTERM and SIGHUP
// end the program within a moment, whether the output waits in the
// kernel's write or, non-blocking, in the program's own wait for room.
TEST(Waits, SignalsEndAProgramWhoseOutputIsFull) {
  for (const bool nonblocking : {false, true}) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGSEGV}) {
      SCOPED_TRACE(std::string(nonblocking ? "non-blocking" : "blocking") + " output, signal " + std::to_string(sig));
      int in[2], out[2];
      ASSERT_EQ(pipe(in), 0);
      ASSERT_EQ(pipe(out), 0);
      fcntl(out[1], F_SETFL, O_NONBLOCK);
      for (char junk[4096]{}; write(out[1], junk, sizeof junk) > 0;) {
      }
      while (write(out[1], "", 1) > 0) {
      }
      if (!nonblocking) fcntl(out[1], F_SETFL, 0);
      const Ran r = start(in[0], out[1], false);
      close(in[0]);
      std::this_thread::sleep_for(milliseconds(200));
      kill(r.pid, sig);
      const int status = finish(r, 2000);
      if (sig == SIGINT) {
        EXPECT_TRUE(exited_with(status, 0)) << status;
      } else {
        EXPECT_TRUE(ended_by(status, sig)) << status;
      }
      // The output, shared with whoever wrote to it before, left blocking
      // or not as it was found.
      EXPECT_EQ(fcntl(out[1], F_GETFL) & O_NONBLOCK, nonblocking ? O_NONBLOCK : 0);
      close(out[1]);
      close(in[1]);
      close(out[0]);
    }
  }
}

}  // namespace

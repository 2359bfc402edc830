// The program's descriptors: closed standard ones at the start, and too few
// allowed for its waits.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testing/pty.h"

namespace {

using namespace kettochi::testing;

// A closed standard input is the end of input at once; the program's own
// descriptors never take 0, 1 or 2, so it never reads its own output as keys.
TEST(Descriptors, ClosedStandardDescriptorsEndTheProgramAtOnce) {
  struct Case {
    const char* name;
    bool output_open, error_open;
    int code;
  };
  const Case cases[] = {
      {"standard input closed", true, true, 0},
      {"standard input and output closed", false, true, 1},
      {"all three closed", false, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const Ran r = start(-1, k.output_open ? out[1] : -1, !k.error_open);
    close(out[1]);
    const int status = finish(r, 3000);
    EXPECT_TRUE(exited_with(status, k.code)) << status;
    std::string output;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, n);
    close(out[0]);
    if (k.output_open) {
      EXPECT_EQ(count(output, menu_drawn(kUtf8Way)), 1u) << "the menu, then the end";
      EXPECT_TRUE(output.ends_with("\x1b[0m")) << "a pipe: the rendition handed back, no bracketed paste";
    }
  }
}

// Too few descriptors allowed for the program's waits: with none left for
// its wake pipe, it runs as ever, and a signal still ends it; with fewer
// than a wait needs, every wait fails, and the program ends at once with 1
// and says why, rather than trying again for ever.
TEST(Descriptors, TooFewDescriptorsAllowed) {
#ifdef KETTOCHI_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own; the optimised build's tests run this";
#endif
  {
    SCOPED_TRACE("no room for the wake pipe");
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(write(in[1], "2", 1), 1);
    // 0, 1, 2, two taken, and one free (for the loader, the sanitizers):
    // none for a pipe's two.
    const Ran r = start(in[0], out[1], false, {}, kUtf8, 6, 2);
    close(in[0]);
    close(out[1]);
    // The menu, the quiz menu, then the way out once the signal has ended it.
    const std::string whole = piped("2").out;
    const std::string_view way_out = "\x1b[0m";
    ASSERT_TRUE(whole.ends_with(way_out));
    std::string output;
    EXPECT_TRUE(read_until(out[0], output, whole.substr(0, whole.size() - way_out.size())))
        << "the quiz menu drawn: " << printable(output.substr(output.size() - std::min<std::size_t>(output.size(), 40)));
    kill(r.pid, SIGTERM);
    std::string err;
    EXPECT_TRUE(ended_by(finish(r, 2000, &err), SIGTERM));
    EXPECT_EQ(err, "");
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, n);
    EXPECT_EQ(output, whole) << "the menu, the quiz menu, the way out";
    close(in[1]);
    close(out[0]);
  }
  {
    SCOPED_TRACE("no wait possible");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // Standard input closed: the one descriptor allowed is the loader's.
    const Ran r = start(-1, out[1], false, {}, kUtf8, 1);
    close(out[1]);
    std::string err;
    EXPECT_TRUE(exited_with(finish(r, 3000, &err), 1));
    EXPECT_TRUE(err.starts_with("kettochi: cannot wait for the terminal: ")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    close(out[0]);
  }
}

}  // namespace

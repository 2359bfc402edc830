// The anchor for the typewriter's pace: a bare loop that writes a pair of
// bytes and then waits the program's pause with the same call the program
// waits with (poll with a timeout, nothing to watch), N times, to standard
// output.
//
//   kettochi_bare_loop N
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "terminal/pacing.h"

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
  const int pause_ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(kettochi::terminal::kTypewriterPause).count());
  for (long i = 0; i < n; ++i) {
    if (write(STDOUT_FILENO, "ab", 2) != 2) return 1;
    poll(nullptr, 0, pause_ms);
  }
  return 0;
}

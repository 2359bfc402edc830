// kettochi.exe: the program in a Windows console, or on its pipes.
#include <cstdio>

#include "terminal/encoding.h"
#include "terminal/options.h"
#include "windows/program.h"
#include "windows/win32_system.h"

#ifndef KETTOCHI_VERSION
#define KETTOCHI_VERSION "0.0.0"
#endif

namespace {

// How this host chooses the terminal's encoding, for --help.
constexpr const char* kEncodings =
    "In a console the program sets the code page to UTF-8 (65001) while it\n"
    "runs, and puts it back when it ends; --shift-jis sets Shift-JIS (932)\n"
    "instead. Output to a pipe or a file is UTF-8 (Shift-JIS with --shift-jis),\n"
    "and keys from a pipe or a file are read in the same encoding.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace kettochi;
  const terminal::Options options = terminal::read_options(argc, argv);
  if (options.unknown) {
    std::fprintf(stderr, "kettochi: unknown argument '%s' (try --help)\n", options.unknown);
    return 2;
  }
  if (options.help) {
    std::fputs(terminal::usage(kEncodings).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("kettochi %s\n", KETTOCHI_VERSION);
    return 0;
  }
  const auto system = windows::make_win32_system();
  return windows::run_program(*system, options.encoding.value_or(terminal::Encoding::kUtf8));
}

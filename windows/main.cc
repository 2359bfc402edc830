// kettochi.exe: the program in a Windows console, or on its pipes.
#include <string_view>

#include "terminal/encoding.h"
#include "terminal/options.h"
#include "windows/program.h"
#include "windows/win32_system.h"

#ifndef KETTOCHI_VERSION
#define KETTOCHI_VERSION "0.0.0"
#endif

namespace {

// What this host adds to the usage: its own way out, and how it chooses the
// encoding.
constexpr std::string_view kHost =
    "Ctrl-C, or closing the window, ends the program at any time.\n"
    "\n"
    "In a console the program sets the code page to UTF-8 (65001) while it\n"
    "runs, and puts it back when it ends; --shift-jis sets Shift-JIS (932)\n"
    "instead. Output to a pipe or a file is UTF-8 (Shift-JIS with --shift-jis),\n"
    "and keys from a pipe or a file are read in the same encoding.\n";

constexpr std::string_view kVersion = "kettochi " KETTOCHI_VERSION "\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace kettochi;
  const terminal::Options options = terminal::read_options(argc, argv);
  if (const auto code = terminal::answer(options, kHost, kVersion)) return *code;
  const auto system = windows::make_win32_system();
  return windows::run_program(*system, options.encoding.value_or(terminal::Encoding::kUtf8));
}

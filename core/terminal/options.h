// The command line, read alike by every host: what the program is asked to
// do, how the console is shown, and the terminal's encoding when the user
// names it. What the program says outside its screens is in words.h.
#pragma once

#include <optional>
#include <string_view>

#include "terminal/encoding.h"
#include "terminal/terminal.h"
#include "terminal/translation.h"

namespace kettochi::terminal {

struct Options {
  bool help = false;     // -h, --help
  bool version = false;  // -V, --version
  // --shift-jis names the encoding; without it each host chooses its own (the
  // locale's on POSIX, UTF-8 in a Windows console).
  std::optional<Encoding> encoding;
  // --pass-through: the console's own bytes, out and in, unchanged.
  Mode mode = Mode::kTranslated;
  // --quiet: no bell; --no-blink: blinking text shown steady.
  Display display;
  // The first argument that is no option, or nullptr.
  const char* unknown = nullptr;
};

// Reads every argument after the program's name, in any order; short
// options also together (-hV), and "--" ends the options (the program takes
// no other argument).
Options read_options(int argc, const char* const* argv);

}  // namespace kettochi::terminal

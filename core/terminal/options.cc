/*
 * Reads the arguments once from left to right, and each one it knows sets its own field of
 * Options, so their order does not matter. The first it cannot place is kept, and reading goes on.
 */
#include "terminal/options.h"

namespace kettochi::terminal {

Options read_options(int argc, const char* const* argv) {
  Options options;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended) {
      // The pointer from argv is kept, not a copy, so the strings must outlive the result.
      if (!options.unknown) options.unknown = argv[i];
      continue;
    }
    if (arg == "--") {
      options_ended = true;  // what follows is no option, and the program takes none
    } else if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-' &&
               arg.find_first_not_of("hV", 1) == std::string_view::npos) {
      // Short options together: -hV.
      options.help = options.help || arg.find('h') != std::string_view::npos;
      options.version = options.version || arg.find('V') != std::string_view::npos;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version" || arg == "-V") {
      options.version = true;
    } else if (arg == "--shift-jis") {
      options.encoding = Encoding::kShiftJis;
    } else if (arg == "--pass-through") {
      options.mode = Mode::kPassThrough;
    } else if (arg == "--quiet") {
      options.display.bell = false;
    } else if (arg == "--no-blink") {
      options.display.blink = false;
    } else if (!options.unknown) {
      // -hx lands here whole: one letter outside hV fails the group, and its h is not set.
      options.unknown = argv[i];
    }
  }
  return options;
}

}  // namespace kettochi::terminal

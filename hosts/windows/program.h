// The whole program in a Windows console, or on its pipes: what main runs
// once the command line is read, and what the tests run over a fake system.
#pragma once

#include <string>

#include "terminal/encoding.h"
#include "terminal/terminal.h"
#include "terminal/translation.h"
#include "terminal/words.h"
#include "windows/system.h"

namespace kettochi::windows {

// Sets the console up, runs the screens, keeps the closing note on screen in
// a window of the program's own, and puts everything back. Returns the exit
// status.
int run_program(System& system, terminal::Encoding encoding, terminal::Mode mode = terminal::Mode::kTranslated,
                terminal::Display display = {});

// What --help prints on Windows, in `language` and `encoding`: the usage,
// with this host's own way out and its code pages, and the project's page
// where its publisher named one.
std::string usage(terminal::Language language, terminal::Encoding encoding, std::string_view homepage = {});

}  // namespace kettochi::windows

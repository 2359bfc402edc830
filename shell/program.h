// The screen loop: run the current screen, take the next one from it, until
// the closing screen ends the program or the console stops.
#pragma once

#include "shell/screen.h"

namespace kettochi::shell {

// Runs one screen and returns the one it hands control to.
Next enter(const Next& screen, Session& session);

// From the main menu on; returns when the program ends.
void run(Session& session);

}  // namespace kettochi::shell

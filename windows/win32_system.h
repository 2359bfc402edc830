// The system of the Windows host as Windows gives it: standard input, output
// and error, their console when they have one, and the control handler.
#pragma once

#include <memory>

#include "windows/system.h"

namespace kettochi::windows {

// One at a time: the control handler is the process's. Asks for a timer of a
// millisecond while it lives, so that the typewriter's pause is 10 ms and not
// a tick of the system's clock.
std::unique_ptr<System> make_win32_system();

}  // namespace kettochi::windows

// The system of the Windows host as Windows gives it: standard input, output
// and error, their console when they have one, and the control handler.
#pragma once

#include <memory>
#include <string_view>

#include "terminal/encoding.h"
#include "terminal/words.h"
#include "windows/system.h"

namespace kettochi::windows {

// One at a time: the control handler is the process's. Asks for a timer of a
// millisecond while it lives, so that the typewriter's pause is 10 ms and not
// a tick of the system's clock.
std::unique_ptr<System> make_win32_system();

// What the system is given to tell the program of a console's control
// event (SetConsoleCtrlHandler): `type` is CTRL_C_EVENT, CTRL_CLOSE_EVENT...
// Returns TRUE where the program's handler (set_control_handler) took it,
// FALSE where the system's own should (none registered). A test calls it as
// the system would, on a thread of its own.
int control_event(unsigned long type);

// The language of the words the program prints before it runs (the usage):
// Japanese where the user's language for Windows is Japanese.
terminal::Language user_language();
// Whether standard output can show `utf8` (words in UTF-8): in the output
// code page of the process's console, where it has one (which a console
// shows, and which a reader of a pipe or a file in that console reads
// them in); anywhere without a console.
bool output_shows(std::string_view utf8);
// Prints what the command line answers (the usage, the version) on
// standard output, each line ended by CR LF: on a console by the console's
// wide call, `utf8` being the words in UTF-8; on a pipe or a file in the
// output code page of the process's console, or, with no console,
// `without_console` as it is (the words in the encoding the options name).
// Returns 0, or 1 after saying on standard error why the output failed, in
// the system's own words.
int print_answer(std::string_view utf8, std::string_view without_console);
// Says `text` (UTF-8, lines ended by LF) on standard error, as the system's
// own messages are said there.
void print_error(std::string_view text);

}  // namespace kettochi::windows

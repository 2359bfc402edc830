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

// The language of the words the program prints before it runs (the usage):
// Japanese where the user's language for Windows is Japanese.
terminal::Language user_language();
// The encoding that standard output reads them in: a console's code page
// (Shift-JIS for 932, EUC-JP for 20932, UTF-8 otherwise, `other` when it
// is none of the three), or `other` for a pipe or a file.
terminal::Encoding printed_encoding(terminal::Encoding other, bool& console_knows_japanese);
// True when standard output is a console.
bool output_is_console();
// Prints what the command line answers (the usage, the version) on
// standard output, each line ended by CR LF: on a console by the console's
// wide call, `text` being UTF-8; on a pipe or a file as the bytes given.
// Returns 0, or 1 after saying on standard error why the output failed, in
// the system's own words.
int print_answer(std::string_view text);
// Says `text` (UTF-8, lines ended by LF) on standard error, as the system's
// own messages are said there.
void print_error(std::string_view text);

}  // namespace kettochi::windows

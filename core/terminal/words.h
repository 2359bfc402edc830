// The words the program says outside its screens, in the user's language
// and the terminal's encoding: the usage, the one line for a terminal that
// cannot place the cursor, what the options answer without running the
// program, and the note that the output failed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/encoding.h"
#include "terminal/options.h"

namespace kettochi::terminal {

enum class Language { kEnglish, kJapanese };

// The language of the program's words: Japanese when the first non-empty
// of LC_ALL, LC_MESSAGES and LANG names a Japanese locale (ja, ja_JP.UTF-8,
// Japanese_Japan.932), English otherwise.
Language language_from_locale(const char* lc_all, const char* lc_messages, const char* lang);

// What a host adds to the usage, in each language: its own keys, how it
// chooses the terminal's encoding. UTF-8 literals.
struct HostWords {
  std::u8string_view english;
  std::u8string_view japanese;
};

// What --help prints, in `language` and in the terminal's encoding: the
// options, the course and its keys, then what the host adds.
std::string usage(const HostWords& host, Language language, Encoding encoding);

// The one line said on a terminal that cannot place the cursor (TERM=dumb,
// or no TERM), in `language` and `encoding`, with its newline; shorter than
// 80 columns.
std::string needs_a_terminal(Language language, Encoding encoding);

// Prints `text` on standard output; returns the exit status: 0, or 1 with
// the reason on standard error when it did not all arrive (a full device, a
// closed output). A reader that went away (EPIPE, with SIGPIPE ignored) is
// a quiet end with 0.
int print(std::string_view text);

// Says on standard error that the output failed, and why (`error`, an errno
// value, or 0 when none is known).
void report_output_failure(int error);

// What the options answer without running the program, on standard output
// or standard error: the usage (with `host`'s part, in `language` and
// `encoding`), the version, or an unknown argument (status 2). Returns that
// exit status, or nothing when the program is to run.
std::optional<int> answer(const Options& options, const HostWords& host, std::string_view version,
                          Language language, Encoding encoding);

}  // namespace kettochi::terminal

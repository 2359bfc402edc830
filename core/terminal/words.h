// The words the program says outside its screens, in the user's language
// and the terminal's encoding: the usage, the one line for a terminal that
// cannot place the cursor, what the options answer without running the
// program, and the note that the output failed. Only words: each host's
// `main` writes them where they go.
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
// chooses the terminal's encoding. UTF-8 literals. And the project's page,
// where the one who published the program named one (an address, ASCII).
struct HostWords {
  std::u8string_view english;
  std::u8string_view japanese;
  // The project's page its publisher named, or empty.
  std::string_view homepage = {};
  // The host's terminal may be one that cannot place the cursor (TERM=dumb),
  // which the exit status names.
  bool dumb_terminals = true;
};

// What --help prints, in `language` and in the terminal's encoding: the
// options, the course and its keys, then what the host adds, then the
// project's page when there is one.
std::string usage(const HostWords& host, Language language, Encoding encoding);

// The one line said on a terminal that cannot place the cursor (TERM=dumb,
// or no TERM), in `language` and `encoding`, with its newline; shorter than
// 80 columns.
std::string needs_a_terminal(Language language, Encoding encoding);

// The line that says the output failed, and why (`reason`, the system's
// words, or empty when none is known), with its newline.
std::string output_failure(std::string_view reason);

// What the options answer without running the program: the usage (with
// `host`'s part, in `language` and `encoding`) or the version on standard
// output with status 0, or an unknown argument on standard error with status
// 2. The host writes it (and turns a failed write into status 1).
struct Answer {
  std::string text;
  bool on_standard_error = false;
  int status = 0;
};
// Nothing when the program is to run.
std::optional<Answer> answer(const Options& options, const HostWords& host, std::string_view version,
                             Language language, Encoding encoding);

}  // namespace kettochi::terminal

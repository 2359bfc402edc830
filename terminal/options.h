// The command line, read alike by every host: what the program is asked to
// do, and the terminal's encoding when the user names it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/encoding.h"

namespace kettochi::terminal {

struct Options {
  bool help = false;     // --help
  bool version = false;  // --version
  // --shift-jis names the encoding; without it each host chooses its own (the
  // locale's on POSIX, UTF-8 in a Windows console).
  std::optional<Encoding> encoding;
  // The first argument that is no option, or nullptr.
  const char* unknown = nullptr;
};

// Reads every argument after the program's name, in any order.
Options read_options(int argc, const char* const* argv);

// What --help prints: the options, the course and its keys, then what the
// host adds (how it chooses the terminal's encoding, keys of its own).
std::string usage(std::string_view host);

// Prints `text` on standard output; returns the exit status: 0, or 1 with
// the reason on standard error when it did not all arrive (a full device, a
// closed output).
int print(std::string_view text);

// What the options answer without running the program, on standard output
// or standard error: the usage (with `host`'s part), the version, or an
// unknown argument (status 2). Returns that exit status, or nothing when
// the program is to run.
std::optional<int> answer(const Options& options, std::string_view host, std::string_view version);

// The typewriter's wait after each pair of bytes, on every host.
inline constexpr std::chrono::milliseconds kTypewriterPause{10};

}  // namespace kettochi::terminal

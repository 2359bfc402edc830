/*
 * Turns the command line into options, then settles whatever can be answered without starting the
 * course. An exit status from the answer means the program is done; no value means it should run.
 */
#include "terminal/options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kettochi::terminal {

Options read_options(int argc, const char* const* argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--shift-jis") {
      // A pointer test, so an empty argument also counts as unknown. The pointer is kept as it is,
      // so argv must outlive the options.
      options.encoding = Encoding::kShiftJis;
    } else if (!options.unknown) {
      options.unknown = argv[i];
    }
  }
  return options;
}

std::string usage(std::string_view host) {
  std::string text =
      "Usage: kettochi [--shift-jis] [--help] [--version]\n"
      "\n"
      "A Japanese text-mode course on diabetes and blood-glucose care for older\n"
      "readers: a preface, a twenty-question self-assessment with short answers,\n"
      "a score report with a bar chart, an essay on risk factors.\n"
      "It is an educational text of its time, not medical advice.\n"
      "\n"
      "Keys: main menu 1-4; preface Return; quiz menu a, b, z; questions 1 (know)\n"
      "or 0 (don't know), Return for the next one; after the report t or w;\n"
      "essay z. Full-width digits and letters count as their keys; function and\n"
      "cursor keys, Esc, the mouse and pasted text are ignored.\n";
  text += host;
  return text;
}

int print(std::string_view text) {
  // Cleared first, so an error left by an earlier call is not reported as this one's.
  errno = 0;
  // Output may sit in stdio's buffer, so a full device can show only at the flush.
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
  // Saved before fprintf, which may change errno.
  const int error = errno;
  std::fprintf(stderr, "kettochi: cannot write to standard output: %s\n",
               error ? std::strerror(error) : "write error");
  return 1;
}

std::optional<int> answer(const Options& options, std::string_view host, std::string_view version) {
  // An unknown argument wins over --help, and --help over --version.
  if (options.unknown) {
    std::fprintf(stderr, "kettochi: unknown argument '%s' (try --help)\n", options.unknown);
    return 2;
  }
  if (options.help) return print(usage(host));
  if (options.version) return print(version);
  return std::nullopt;
}

}  // namespace kettochi::terminal

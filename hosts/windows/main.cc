// kettochi.exe: the program in a Windows console, or on its pipes.
#include <string_view>

#include "terminal/encoding.h"
#include "terminal/options.h"
#include "terminal/words.h"
#include "settings.h"
#include "windows/program.h"
#include "windows/win32_system.h"

#ifndef KETTOCHI_VERSION
#define KETTOCHI_VERSION "0.0.0"
#endif

namespace {

constexpr std::string_view kVersion = "kettochi " KETTOCHI_VERSION "\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace kettochi;
  const terminal::Options options = terminal::read_options(argc, argv);
  const terminal::Encoding encoding = options.encoding.value_or(terminal::Encoding::kUtf8);
  if (options.unknown) {
    windows::print_error(
        terminal::answer(options, {}, kVersion, terminal::Language::kEnglish, terminal::Encoding::kUtf8)->text);
    return 2;
  }
  // The usage in the user's language where its reader's console can show
  // it (a console by its wide call; a pipe or a file in the console's code
  // page), else in English.
  if (options.help) {
    terminal::Language language = windows::user_language();
    if (!windows::output_shows(windows::usage(language, terminal::Encoding::kUtf8, KETTOCHI_HOMEPAGE)))
      language = terminal::Language::kEnglish;
    return windows::print_answer(windows::usage(language, terminal::Encoding::kUtf8, KETTOCHI_HOMEPAGE),
                                 windows::usage(language, encoding, KETTOCHI_HOMEPAGE));
  }
  if (options.version) return windows::print_answer(kVersion, kVersion);
  const auto system = windows::make_win32_system();
  return windows::run_program(*system, encoding, options.mode, options.display);
}

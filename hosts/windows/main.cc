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

// What this host adds to the usage: its own way out, and how it chooses the
// encoding.
constexpr kettochi::terminal::HostWords kHost{
    u8"Ctrl-C, or closing the window, ends the program at any time.\n"
    u8"\n"
    u8"In a console the program sets the code page to UTF-8 (65001) while it\n"
    u8"runs, and puts it back when it ends; --shift-jis sets Shift-JIS (932)\n"
    u8"instead, and so does --pass-through, for the program's own bytes. Output\n"
    u8"to a pipe or a file is UTF-8 (Shift-JIS with --shift-jis), and keys from\n"
    u8"a pipe or a file are read in the same encoding.\n",
    u8"Ctrl-C か、ウィンドウを閉じる操作で、いつでも終了します。\n"
    u8"\n"
    u8"コンソールでは、実行中は出力コードページを UTF-8 (65001) にし、終了の\n"
    u8"ときに元に戻します。--shift-jis のときは Shift-JIS (932) にし、\n"
    u8"--pass-through でプログラム自身のバイトを送るときも同じです。パイプや\n"
    u8"ファイルへの出力は UTF-8（--shift-jis のときは Shift-JIS）で、パイプや\n"
    u8"ファイルからのキーも同じ文字コードで読みます。\n",
    KETTOCHI_HOMEPAGE,
};

constexpr std::string_view kVersion = "kettochi " KETTOCHI_VERSION "\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace kettochi;
  const terminal::Options options = terminal::read_options(argc, argv);
  const terminal::Encoding encoding = options.encoding.value_or(terminal::Encoding::kUtf8);
  bool knows_japanese = true;
  const terminal::Encoding printed = windows::printed_encoding(encoding, knows_japanese);
  const terminal::Language language = knows_japanese ? windows::user_language() : terminal::Language::kEnglish;
  if (options.unknown) {
    windows::print_error(terminal::answer(options, kHost, kVersion, language, printed)->text);
    return 2;
  }
  // The usage and the version: on a console by its wide call, so in UTF-8
  // whatever its code page.
  if (options.help) {
    return windows::print_answer(
        terminal::usage(kHost, language, windows::output_is_console() ? terminal::Encoding::kUtf8 : printed));
  }
  if (options.version) return windows::print_answer(kVersion);
  const auto system = windows::make_win32_system();
  return windows::run_program(*system, encoding, options.mode, options.display);
}

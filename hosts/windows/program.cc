/*
 * Builds the Windows usage text and runs one whole session over a System that the caller owns.
 * Control passes from the host's start through the course's screens to the closing note, then to
 * the host's finish and its exit code.
 */
#include "windows/program.h"

#include "console/console.h"
#include "screen/screen.h"
#include "course/program.h"
#include "windows/console_host.h"

namespace kettochi::windows {
namespace {

// What this host adds to the usage: its own way out, and how it chooses the
// encoding. A console always places the cursor.
constexpr terminal::HostWords kHost{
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
    {},
    false,
};

}  // namespace

std::string usage(terminal::Language language, terminal::Encoding encoding, std::string_view homepage) {
  // A copy, since kHost is constexpr and the homepage comes from the caller.
  terminal::HostWords host = kHost;
  host.homepage = homepage;
  return terminal::usage(host, language, encoding);
}

int run_program(System& system, terminal::Encoding encoding, terminal::Mode mode, terminal::Display display) {
  ConsoleHost host(system, encoding, mode, display);
  if (host.start()) {
    // The console and session live only in this block, so both are destroyed before finish() runs.
    console::Console con(host, host, host);
    Session session(con);
    course::run(session);
    // A stopped console skips the note and goes straight to finish().
    if (!con.stopped()) host.hold_closing_note(con);
  }
  // Outside the if, so it also runs when start() returned false.
  host.finish();
  return host.exit_code();
}

}  // namespace kettochi::windows

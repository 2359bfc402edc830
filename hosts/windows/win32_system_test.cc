// The calls to Windows that a pipe can show, under Windows or wine: the wake
// across threads, standard input and output as pipes. Then what a console
// shows, run where standard input and output are one (hosts/windows/wine_check.py
// runs them under wine in a pseudo-terminal, which wine makes a console):
// the records of its input as the program reads them, its modes, and the
// wide output of the command line's answers.
#include "windows/win32_system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <thread>

namespace kettochi::windows {
namespace {

// A pipe standing in for one of the standard handles while it lives.
class StdPipe {
 public:
  explicit StdPipe(DWORD which) : which_(which), saved_(GetStdHandle(which)) {
    EXPECT_TRUE(CreatePipe(&read_, &write_, nullptr, 0));
    SetStdHandle(which, which == STD_INPUT_HANDLE ? read_ : write_);
  }
  ~StdPipe() {
    SetStdHandle(which_, saved_);
    close_write();  // a reader of the pipe sees its end first
    close_read();
  }
  void put(std::string_view bytes) {
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(write_, bytes.data(), DWORD(bytes.size()), &n, nullptr));
    ASSERT_EQ(n, bytes.size());
  }
  std::string take(std::size_t count) {
    std::string s(count, '\0');
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(read_, s.data(), DWORD(count), &n, nullptr));
    s.resize(n);
    return s;
  }
  void close_write() {
    if (write_) CloseHandle(write_);
    write_ = nullptr;
  }
  void close_read() {
    if (read_) CloseHandle(read_);
    read_ = nullptr;
  }

 private:
  DWORD which_;
  HANDLE saved_;
  HANDLE read_ = nullptr, write_ = nullptr;
};

TEST(Win32System, AWakeFromAnotherThreadEndsAWaitWithoutLimit) {
  const auto system = make_win32_system();
  std::thread other([&] { system->wake(); });
  EXPECT_EQ(system->wait(false, -1), Woken::kWake);
  other.join();
  EXPECT_EQ(system->wait(true, -1), Woken::kWake) << "the wake stays set";
}

TEST(Win32System, AWaitRunsOutWhenNothingCame) {
  StdPipe in(STD_INPUT_HANDLE);
  const auto system = make_win32_system();
  EXPECT_EQ(system->wait(false, 1), Woken::kTimeout);
  EXPECT_EQ(system->wait(true, 1), Woken::kTimeout);
}

TEST(Win32System, StandardInputAsAPipeIsBytesThenItsEnd) {
  StdPipe in(STD_INPUT_HANDLE);
  in.put("1\r");
  const auto system = make_win32_system();
  EXPECT_FALSE(system->input_mode()) << "a pipe is no console";
  // What was in the pipe at the start is read by the system's own thread:
  // the start waits a moment for its first read, which a busy machine may
  // outlast, so the test waits for it as the driver would.
  std::array<char, 2> buf;
  ASSERT_EQ(system->wait(true, 10000), Woken::kInput);
  ASSERT_EQ(system->read_bytes(buf), 2u);
  EXPECT_EQ(std::string(buf.data(), 2), "1\r");
  EXPECT_EQ(system->read_bytes(buf), 0u) << "nothing more has come";
  EXPECT_FALSE(system->input_ended());
  in.put("4");
  ASSERT_EQ(system->wait(true, -1), Woken::kInput);
  ASSERT_EQ(system->read_bytes(buf), 1u);
  EXPECT_EQ(buf[0], '4');
  in.close_write();
  ASSERT_EQ(system->wait(true, -1), Woken::kInput);
  EXPECT_EQ(system->read_bytes(buf), 0u);
  EXPECT_TRUE(system->input_ended());
}

TEST(Win32System, StandardOutputAsAPipeTakesEveryByteUntilItsReaderGoes) {
  StdPipe out(STD_OUTPUT_HANDLE);
  const auto system = make_win32_system();
  EXPECT_FALSE(system->output_mode());
  EXPECT_FALSE(system->screen());
  EXPECT_EQ(system->write("\x1b[2J\xe2\x98\x86"), Written::kDone);
  EXPECT_EQ(out.take(64), "\x1b[2J\xe2\x98\x86");
  out.close_read();
  EXPECT_EQ(system->write("x"), Written::kGone);
}

// Standard input and output are a console, or the test says why it is
// left out (under ctest, with pipes).
#define NEEDS_A_CONSOLE()                                                                   \
  do {                                                                                      \
    DWORD m;                                                                                \
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &m) ||                              \
        !GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &m))                               \
      GTEST_SKIP() << "needs a console: hosts/windows/wine_check.py runs it in a pseudo-terminal"; \
  } while (false)

INPUT_RECORD key_record(WORD virtual_key, wchar_t unit, DWORD control_state) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = TRUE;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  r.Event.KeyEvent.uChar.UnicodeChar = unit;
  r.Event.KeyEvent.dwControlKeyState = control_state;
  return r;
}

TEST(Win32Console, KeyEventsComeWithTheirControlKeyStateAndBufferSizesAsSuch) {
  NEEDS_A_CONSOLE();
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(in);
  INPUT_RECORD records[4] = {key_record(0x31, L'1', LEFT_ALT_PRESSED),
                             key_record(0x51, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), {},
                             key_record(0x41, L'A', SHIFT_PRESSED | CAPSLOCK_ON)};
  records[2].EventType = WINDOW_BUFFER_SIZE_EVENT;
  records[2].Event.WindowBufferSizeEvent.dwSize = {100, 30};
  DWORD put = 0;
  ASSERT_TRUE(WriteConsoleInputW(in, records, 4, &put));
  ASSERT_EQ(put, 4u);
  const auto system = make_win32_system();
  ASSERT_TRUE(system->input_mode());
  ASSERT_EQ(system->wait(true, 1000), Woken::kInput);
  std::array<KeyEvent, 8> keys;
  const ConsoleInput got = system->read_input(keys);
  ASSERT_EQ(got.keys, 3u);
  EXPECT_TRUE(got.buffer_resized);
  EXPECT_EQ(keys[0].control_state, key_state::kLeftAlt);
  EXPECT_EQ(keys[0].unit, u'1');
  EXPECT_EQ(keys[1].control_state, key_state::kRightAlt | key_state::kLeftCtrl);
  EXPECT_EQ(keys[2].control_state, key_state::kShift | key_state::kCapsLock);
  EXPECT_EQ(keys[2].unit, u'A');
  EXPECT_EQ(system->read_input(keys).keys, 0u) << "every record was taken";
}

// The input modes the program sets, as the console keeps them: QuickEdit
// and insert off (with the extended flags), window input on; and back.
TEST(Win32Console, TheInputModeTakesQuickEditOffAndBack) {
  NEEDS_A_CONSOLE();
  const auto system = make_win32_system();
  const std::uint32_t found = *system->input_mode();
  const std::uint32_t on = mode::kProcessedInput | mode::kInsertMode | mode::kQuickEditMode | mode::kExtendedFlags;
  ASSERT_TRUE(system->set_input_mode(on));
  EXPECT_EQ(*system->input_mode() & 0xFFu, on);
  const std::uint32_t off = mode::kProcessedInput | mode::kWindowInput | mode::kExtendedFlags;
  ASSERT_TRUE(system->set_input_mode(off));
  EXPECT_EQ(*system->input_mode() & 0xFFu, off);
  ASSERT_TRUE(system->set_input_mode(found));
  EXPECT_EQ(*system->input_mode(), found);
}

// The usage on a console in Japanese, whatever its code page: the console
// holds the characters themselves.
TEST(Win32Console, TheCommandLinesAnswersGoOutWide) {
  NEEDS_A_CONSOLE();
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const UINT code_page = GetConsoleOutputCP();
  for (const UINT cp : {932u, 437u}) {
    SCOPED_TRACE(cp);
    ASSERT_TRUE(SetConsoleOutputCP(cp));
    ASSERT_EQ(print_answer("\n"), 0);
    ASSERT_EQ(print_answer("\xe4\xbd\xbf\xe3\x81\x84\xe6\x96\xb9: kettochi\n"), 0);  // 使い方
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(out, &info));
    EXPECT_EQ(info.dwCursorPosition.X, 0) << "a line end is CR LF";
    wchar_t cells[16] = {};
    DWORD got = 0;
    const COORD line{0, static_cast<SHORT>(info.dwCursorPosition.Y - 1)};
    ASSERT_TRUE(ReadConsoleOutputCharacterW(out, cells, 3, line, &got));
    EXPECT_EQ(std::wstring(cells, 3), L"使い方");
  }
  SetConsoleOutputCP(code_page);
}

}  // namespace
}  // namespace kettochi::windows

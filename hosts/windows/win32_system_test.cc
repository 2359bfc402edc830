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
#include <span>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "terminal/terminal.h"
#include "windows/program.h"

namespace kettochi::windows {
namespace {


// A pipe standing in for one of the standard handles while it lives.
class StdPipe {
 public:
  explicit StdPipe(DWORD which) : which_(which), saved_(GetStdHandle(which)) {
    EXPECT_TRUE(CreatePipe(&read_, &write_, nullptr, 1 << 16));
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
  // Everything until the pipe's end.
  std::string take_all() {
    std::string s;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(read_, buf, sizeof buf, &n, nullptr) && n > 0) s.append(buf, n);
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
  std::array<char, 2> buf;
  system->want_input(buf.size());
  ASSERT_EQ(system->wait(true, -1), Woken::kInput);
  ASSERT_EQ(system->read_bytes(buf), 2u);
  EXPECT_EQ(std::string(buf.data(), 2), "1\r");
  EXPECT_EQ(system->read_bytes(buf), 0u) << "nothing more has come";
  EXPECT_FALSE(system->input_ended());
  in.put("4");
  system->want_input(buf.size());
  ASSERT_EQ(system->wait(true, -1), Woken::kInput);
  ASSERT_EQ(system->read_bytes(buf), 1u);
  EXPECT_EQ(buf[0], '4');
  in.close_write();
  system->want_input(buf.size());
  ASSERT_EQ(system->wait(true, -1), Woken::kInput);
  EXPECT_EQ(system->read_bytes(buf), 0u);
  EXPECT_TRUE(system->input_ended());
}

// The pipe is read no further than the program has room for (at the start,
// a whole queue of keys), the end of the input after the bytes before it;
// what the program leaves stays in the pipe, for whoever reads it next, as
// on Linux.
TEST(Win32System, APipeIsReadOnlyAsFarAsTheProgramHasRoom) {
  constexpr std::size_t kMore = 10;
  StdPipe in(STD_INPUT_HANDLE);
  in.put(std::string(terminal::KeyQueue::kRoom + kMore, 'k'));
  in.close_write();
  {
    const auto system = make_win32_system();
    std::vector<char> buf(terminal::KeyQueue::kRoom + kMore);
    std::size_t got = 0;
    // The program's room told again while what it has room for is held,
    // not yet taken: no more is read for it.
    ASSERT_EQ(system->wait(true, -1), Woken::kInput);
    system->want_input(terminal::KeyQueue::kRoom);
    while (got < terminal::KeyQueue::kRoom) {
      ASSERT_EQ(system->wait(true, -1), Woken::kInput);
      const std::size_t n = system->read_bytes(std::span(buf).subspan(got));
      ASSERT_GT(n, 0u);
      got += n;
    }
    EXPECT_EQ(got, terminal::KeyQueue::kRoom) << "a queue's room at the start";
    for (int more = 0; more < 2; ++more) {
      system->want_input(1);
      ASSERT_EQ(system->wait(true, -1), Woken::kInput);
      ASSERT_EQ(system->read_bytes(buf), 1u);
      EXPECT_FALSE(system->input_ended()) << "the end comes after the bytes before it";
    }
  }
  EXPECT_EQ(in.take_all(), std::string(kMore - 2, 'k')) << "left in the pipe";
}

// Standard input an open pipe that nothing comes on: the program's end
// stops the system's reader, which takes nothing after it.
TEST(Win32System, TheReaderOfAnEmptyPipeStopsAtTheEnd) {
  StdPipe in(STD_INPUT_HANDLE);
  {
    const auto system = make_win32_system();
    system->want_input(16);
    EXPECT_EQ(system->wait(true, 1), Woken::kTimeout);
  }
  in.put("x");
  EXPECT_EQ(in.take(16), "x") << "nothing taken after the end";
}

// The handler the system is given for the console's control events, called
// as the system calls it: Ctrl-C and Ctrl-Break reach the program's handler
// and are handled (the system does not end the process); with no handler,
// the system's own takes them.
TEST(Win32System, TheControlHandlerTakesCtrlCAndCtrlBreak) {
  struct Told final : ControlHandler {
    void on_control(Control c) override { events.push_back(c); }
    std::vector<Control> events;
  } told;
  const auto system = make_win32_system();
  system->set_control_handler(&told);
  EXPECT_TRUE(control_event(CTRL_C_EVENT));
  EXPECT_TRUE(control_event(CTRL_BREAK_EVENT));
  EXPECT_EQ(told.events, (std::vector<Control>{Control::kCtrlC, Control::kBreak}));
  system->set_control_handler(nullptr);
  EXPECT_FALSE(control_event(CTRL_C_EVENT));
  EXPECT_EQ(told.events.size(), 2u) << "no handler told once it was taken away";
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

// The console's own Ctrl-C, as GenerateConsoleCtrlEvent raises it for every
// process on the console, reaches the program's handler, and the program
// lives on.
TEST(Win32Console, TheConsolesCtrlCReachesTheHandler) {
  NEEDS_A_CONSOLE();
  struct Told final : ControlHandler {
    void on_control(Control c) override {
      if (c == Control::kCtrlC) ctrl_c.store(true);
    }
    std::atomic<bool> ctrl_c{false};
  } told;
  const auto system = make_win32_system();
  system->process_ctrl_c();
  system->set_control_handler(&told);
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  // Told on a thread of the system's: waited for, within a bound.
  for (int i = 0; i < 1000 && !told.ctrl_c.load(); ++i) Sleep(10);
  EXPECT_TRUE(told.ctrl_c.load());
  system->set_control_handler(nullptr);
}

// --help to a pipe or a file, from a process that has a console, in the
// console's code page, which a reader there (`kettochi -h | more`) reads it
// in; where that code page has no place for the Japanese usage, it cannot
// show it (and the usage is the English one).
TEST(Win32Console, TheUsageToAPipeIsInTheConsolesCodePage) {
  NEEDS_A_CONSOLE();
  const UINT code_page = GetConsoleOutputCP();
  const std::string japanese = usage(terminal::Language::kJapanese, terminal::Encoding::kUtf8);
  const auto crlf = [](std::string text) {
    std::string lines;
    for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return lines;
  };
  struct Case {
    UINT code_page;
    bool shows_japanese;
    std::string bytes;  // the Japanese usage in it
  };
  const Case cases[] = {
      {932, true, crlf(usage(terminal::Language::kJapanese, terminal::Encoding::kShiftJis))},
      {65001, true, crlf(japanese)},
      {437, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    ASSERT_TRUE(SetConsoleOutputCP(c.code_page));
    EXPECT_EQ(output_shows(japanese), c.shows_japanese);
    if (!c.shows_japanese) continue;
    StdPipe out(STD_OUTPUT_HANDLE);
    ASSERT_EQ(print_answer(japanese, "not these"), 0);
    out.close_write();
    EXPECT_EQ(out.take_all(), c.bytes);
  }
  SetConsoleOutputCP(code_page);
  EXPECT_EQ(usage(terminal::Language::kEnglish, terminal::Encoding::kUtf8).find("TERM"), std::string::npos);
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
    ASSERT_EQ(print_answer("\n", "\n"), 0);
    ASSERT_EQ(print_answer("\xe4\xbd\xbf\xe3\x81\x84\xe6\x96\xb9: kettochi\n", ""), 0);  // 使い方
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

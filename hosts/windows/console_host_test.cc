// The Windows console host over a fake console: the bytes it writes, the
// keys it reads, and the console it leaves behind on every way out.
#include "windows/console_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "screen/screen.h"
#include "course/program.h"
#include "terminal/pacing.h"
#include "terminal/terminal.h"
#include "terminal/translation.h"
#include "windows/fake_system.h"
#include "windows/program.h"
#include "windows/unmarked_paste.h"
#include "testing/scripts.h"

namespace kettochi::windows {
namespace {

using kettochi::testing::whole_session;

using terminal::Encoding;
using testing::FakeSystem;

// What the portable terminal writes for `keys` typed on a terminal that
// speaks `encoding`, translated, with no host at all: the keys all there from the start,
// taken in as the POSIX host takes a pipe's, before the bytes of each write
// go out, in each pause and at each read, as much as the keys' queue has
// room for. Every host must give a pipe these bytes.
struct Portable {
  std::string bytes;
  std::size_t pauses = 0;
};
// A console window gets them too, but for the way out, which leaves the
// cursor on a fresh line for the prompt.
Portable portable_stream(std::string_view keys, Encoding encoding = Encoding::kUtf8,
                         terminal::HostKind kind = terminal::HostKind::kStream,
                         terminal::Mode mode = terminal::Mode::kTranslated) {
  struct Run final : terminal::HostOutput, console::Keys, console::Pause {
    Run(std::string_view k, Encoding e, terminal::HostKind kind, terminal::Mode mode)
        : keys(k), term(terminal::Shown(mode, e), *this, {}, kind, terminal::Sending::kGathered) {
      if (kind == terminal::HostKind::kStream) term.keys_from_a_script();
    }
    // As much as a read of 4096 bytes the keys' queue has room for.
    void take() {
      const std::size_t n = std::min({keys.size(), std::size_t{4096}, term.key_room()});
      term.typed(keys.substr(0, n));
      keys.remove_prefix(n);
    }
    // The terminal's bytes for the host.
    bool write(std::string_view b) override {
      if (!finishing) take();
      if (!term.interrupted() || finishing) out.bytes += b;
      return true;
    }
    // The console's.
    bool write_console(std::string_view b) { return !term.interrupted() && term.write(b); }
    std::optional<std::uint8_t> read() override {
      take();
      if (term.interrupted()) return std::nullopt;
      if (const auto key = term.take_key()) return key;
      term.flush();  // gathered until the host would wait
      term.typing_paused();  // the end of the keys
      return std::nullopt;
    }
    bool pause() override {
      term.flush();
      take();
      ++out.pauses;
      return !term.interrupted();
    }
    std::string_view keys;
    bool finishing = false;
    Portable out;
    terminal::Terminal term;
  } run(keys, encoding, kind, mode);
  struct Console final : console::Output {
    explicit Console(Run& r) : run(r) {}
    bool write(std::string_view b) override { return run.write_console(b); }
    Run& run;
  } out(run);
  run.term.start();
  console::Console con(out, run, run);
  Session session(con);
  course::run(session);
  run.finishing = true;
  if (run.term.interrupted()) run.term.discard();  // not begun: left out whole
  run.term.finish();
  return run.out;
}

std::u16string as_utf16(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }
std::string as_bytes(std::u8string_view utf8) { return {utf8.begin(), utf8.end()}; }

// Two streams of bytes the same, or where they part.
::testing::AssertionResult same_bytes(std::string_view got, std::string_view want) {
  if (got == want) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const auto near = [&](std::string_view s) {
    return ::testing::PrintToString(std::string(s.substr(at - std::min<std::size_t>(at, 24), 56)));
  };
  return ::testing::AssertionFailure() << got.size() << " bytes against " << want.size() << ", first apart at " << at
                                       << ":\n  " << near(got) << "\nagainst\n  " << near(want);
}

// The two ways a console gives its keys: as key events (the console
// window's own way), or, with virtual-terminal input (Windows 10 and
// later, Windows Terminal), as a terminal's bytes for the keys that have
// no character; where it turns keys into bytes the program asks for pastes
// marked, as on a terminal, and says so on the way in and on the way out.
struct InputMode {
  const char* name;
  bool terminal_input;
  terminal::HostKind kind;  // what the portable terminal is for it
};
constexpr InputMode kInputModes[] = {
    {"key events", false, terminal::HostKind::kConsoleWindow},
    {"virtual-terminal input", true, terminal::HostKind::kTerminal},
};

FakeSystem pipes() {
  FakeSystem::Console c = FakeSystem::command_prompt();
  c.input_mode.reset();
  c.output_mode.reset();
  return FakeSystem(c);
}

TEST(WindowsProgram, APipeGetsTheBytesOfThePortableTerminal) {
  struct Case {
    const char* name;
    std::string keys;
    std::size_t chunk;  // bytes the pipe gives at a time
  };
  const Case cases[] = {
      {"the closing screen at once", "4", 4096},
      {"the whole session", whole_session(), 4096},
      {"the whole session, three bytes at a time", whole_session(), 3},
      {"wrong keys, then the end of the input", "9\x1b" "3qz2xb", 4096},
      {"byte 3 in the preface", "1\x03" "4", 4096},
      // More than the keys' queue holds: none is dropped.
      {"5000 wrong keys at the report's prompt", "1\r2a" + kettochi::testing::answers(kQuestions) + std::string(5000, 'x') + "w4", 4096},
      {"a typed character the console lacks, and one it has", "\xF0\x9F\x98\x80\xE2\x98\x86" "4", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem sys = pipes();
    for (std::size_t i = 0; i < c.keys.size(); i += c.chunk) sys.bytes(std::string_view(c.keys).substr(i, c.chunk));
    sys.end();
    const FakeSystem::Console found = sys.console;
    EXPECT_EQ(run_program(sys, Encoding::kUtf8), 0);
    EXPECT_TRUE(same_bytes(sys.output, portable_stream(c.keys).bytes));
    EXPECT_TRUE(sys.console == found) << "nothing of a console is touched";
    EXPECT_TRUE(sys.reports.empty());
  }
}

// A pipe's keys that come after the program looked before its first screen
// are taken in by that screen's write (before each write, as on Linux): the
// program reads them, more than its queue holds among them, and waits for
// no more instead.
TEST(WindowsProgram, KeysAPipesWriteTookInAreRead) {
  for (const std::size_t extra : {std::size_t{0}, terminal::KeyQueue::kRoom}) {
    SCOPED_TRACE(extra);
    const std::string keys = "4" + std::string(extra, 'x');
    FakeSystem sys = pipes();
    sys.bytes_after_a_look(keys).end();
    EXPECT_EQ(run_program(sys, Encoding::kUtf8), 0);
    EXPECT_NE(sys.output.find("(^_^)"), std::string::npos) << "the closing screen";
    EXPECT_LT(sys.bytes_taken, keys.size() + 1) << "read no further than the queue had room";
  }
}

// A pipe's keys are a script, taken in order: its byte 3 ends the program
// at the read it comes to, not in the pause it arrives in.
TEST(WindowsProgram, ByteThreeFromAPipeEndsTheProgramAtTheReadItComesTo) {
  FakeSystem sys = pipes();
  sys.bytes("1").after(4).bytes("\x03");  // 4 ms into the preface's first pause
  EXPECT_EQ(run_program(sys, Encoding::kUtf8), 0);
  // The preface typed whole, then the end at its read, as where the keys
  // run out there.
  EXPECT_EQ(sys.output, portable_stream("1").bytes);
  EXPECT_EQ(sys.output, portable_stream("1\x03").bytes);
  EXPECT_TRUE(sys.output.ends_with(terminal::Translation::kHostReset));
  EXPECT_TRUE(sys.script.empty());
}

TEST(WindowsProgram, AConsoleGetsTheSameBytesWithEscapesOnAndItsCodePage) {
  for (const InputMode& m : kInputModes) {
    for (const Encoding e : {Encoding::kUtf8, Encoding::kShiftJis}) {
      SCOPED_TRACE(std::string(m.name) + (e == Encoding::kUtf8 ? ", UTF-8" : ", Shift-JIS"));
      FakeSystem sys;
      sys.knows_terminal_input = m.terminal_input;
      const FakeSystem::Console found = sys.console;
      const std::string keys = whole_session();
      sys.type(as_utf16(keys));
      EXPECT_EQ(run_program(sys, e), 0);
      const Portable want = portable_stream(keys, e, m.kind);
      EXPECT_TRUE(same_bytes(sys.output, want.bytes));
      // The typewriter's pauses, each a wait to its deadline that a key
      // typed meanwhile may break into.
      EXPECT_GE(sys.now() - std::chrono::steady_clock::time_point{},
                static_cast<long>(want.pauses) * terminal::kTypewriterPause);
      for (const FakeSystem::Wait& w : sys.waits) {
        EXPECT_TRUE(w.for_input) << "keys are taken in pauses too";
        EXPECT_TRUE(w.milliseconds <= terminal::kTypewriterPause.count() ||
                    w.milliseconds == ConsoleHost::kSizeLookMilliseconds)
            << w.milliseconds;
      }
      const std::uint32_t code_page = e == Encoding::kUtf8 ? kUtf8CodePage : kShiftJisCodePage;
      for (const FakeSystem::Write& w : sys.writes) {
        EXPECT_EQ(w.code_page, code_page);
        EXPECT_EQ(w.output_mode & mode::kVirtualTerminalProcessing, mode::kVirtualTerminalProcessing);
        EXPECT_EQ(w.output_mode & mode::kDisableNewlineAutoReturn, mode::kDisableNewlineAutoReturn);
      }
      EXPECT_TRUE(sys.console == found);
    }
  }
}

// The usage on Windows: this host's way out, and no TERM=dumb, which a
// console never is; in both languages, in every encoding it is written in.
TEST(WindowsProgram, TheUsageNamesNoTerminalThatCannotPlaceTheCursor) {
  for (const auto language : {terminal::Language::kEnglish, terminal::Language::kJapanese}) {
    for (const Encoding e : {Encoding::kUtf8, Encoding::kShiftJis}) {
      const std::string words = usage(language, e);
      EXPECT_EQ(words.find("TERM"), std::string::npos);
      EXPECT_NE(words.find("Ctrl-C"), std::string::npos);
      EXPECT_NE(words.find("65001"), std::string::npos) << "the host's own words";
    }
  }
}

// --pass-through: the console's own bytes, unchanged, on code page 932,
// their way out after them; --quiet and --no-blink change the translation
// alone.
TEST(WindowsProgram, TheOptionsReachTheConsole) {
  const std::string keys = whole_session();
  {
    FakeSystem sys;
    sys.console.code_page = 437;
    sys.type(as_utf16(keys));
    EXPECT_EQ(run_program(sys, Encoding::kUtf8, terminal::Mode::kPassThrough), 0);
    EXPECT_EQ(sys.output, portable_stream(keys, Encoding::kUtf8, terminal::HostKind::kConsoleWindow,
                                          terminal::Mode::kPassThrough)
                              .bytes);
    EXPECT_NE(sys.output.find("\x86\xA2"), std::string::npos) << "the console's own line pieces";
    for (const FakeSystem::Write& w : sys.writes) EXPECT_EQ(w.code_page, kShiftJisCodePage);
    EXPECT_EQ(sys.console.code_page, 437u) << "put back";
  }
  FakeSystem sys;
  sys.type(u"4");
  EXPECT_EQ(run_program(sys, Encoding::kUtf8, terminal::Mode::kTranslated, {false, false}), 0);
  EXPECT_EQ(sys.output.find('\a'), std::string::npos) << "no bell";
  EXPECT_EQ(sys.output.find(";5m"), std::string::npos) << "the face steady";
  EXPECT_NE(sys.output.find("(^_^)"), std::string::npos);
}

TEST(ConsoleHost, SetsTheConsoleUpForTheProgramAndPutsItBack) {
  FakeSystem sys;
  const FakeSystem::Console found = sys.console;
  {
    ConsoleHost host(sys, Encoding::kUtf8);
    ASSERT_TRUE(host.start());
    ASSERT_TRUE(sys.console.input_mode && sys.console.output_mode);
    const std::uint32_t in = *sys.console.input_mode;
    EXPECT_EQ(in & (mode::kLineInput | mode::kEchoInput | mode::kMouseInput | mode::kVirtualTerminalInput), 0u)
        << "keys one at a time, not echoed, no mouse";
    EXPECT_EQ(in & mode::kProcessedInput, mode::kProcessedInput) << "Ctrl-C is a control event";
    EXPECT_EQ(in & mode::kWindowInput, mode::kWindowInput) << "the buffer's changes of size as events";
    EXPECT_EQ(in & (mode::kQuickEditMode | mode::kInsertMode), 0u) << "a click selects nothing, freezes nothing";
    const std::uint32_t out = *sys.console.output_mode;
    for (const std::uint32_t m : {mode::kProcessedOutput, mode::kWrapAtEolOutput, mode::kVirtualTerminalProcessing,
                                  mode::kDisableNewlineAutoReturn})
      EXPECT_EQ(out & m, m) << m;
    EXPECT_EQ(sys.console.code_page, kUtf8CodePage);
    EXPECT_EQ(sys.console.title, u"血糖値管理の知識");
    EXPECT_NE(sys.console.handler, nullptr);
    EXPECT_TRUE(sys.console.screen.window == found.screen.window) << "a shared console keeps its size";
    EXPECT_EQ(sys.size_calls, 0);
    host.finish();
    EXPECT_TRUE(sys.console == found);
    host.finish();
  }
  EXPECT_TRUE(sys.console == found) << "after the destructor too";
}

// QuickEdit and insert mode are off while the program runs and as they were
// after, whatever the console had; a mode that does not say what they were
// (no extended flags) leaves them alone, for the way out could not put them
// back.
TEST(ConsoleHost, QuickEditIsOffWhileTheProgramRunsAndBackAfter) {
  struct Case {
    const char* name;
    std::uint32_t found;
    std::uint32_t quick_edit_and_insert;  // while it runs
  };
  const Case cases[] = {
      {"a command prompt's", 0x1F7, 0},
      {"both on, nothing else", 0x1E1, 0},
      {"QuickEdit switched off by the user, insert on", 0x1A7, 0},
      {"both off", 0x187, 0},
      {"no extended flags in the mode found", 0x67, 0x60},
  };
  for (const InputMode& m : kInputModes)
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + m.name);
    FakeSystem sys;
    sys.knows_terminal_input = m.terminal_input;
    sys.console.input_mode = c.found;
    const FakeSystem::Console found = sys.console;
    sys.type(u"2z4").control(Control::kCtrlC);
    ConsoleHost host(sys, Encoding::kUtf8);
    ASSERT_TRUE(host.start());
    EXPECT_EQ(*sys.console.input_mode & (mode::kQuickEditMode | mode::kInsertMode), c.quick_edit_and_insert);
    EXPECT_EQ((*sys.console.input_mode & mode::kVirtualTerminalInput) != 0, m.terminal_input);
    while (host.read()) {
    }
    host.finish();
    EXPECT_EQ(*sys.console.input_mode, c.found);
    EXPECT_TRUE(sys.console == found);
  }
}

TEST(ConsoleHost, WithoutTheNewlineModeEscapesAreEnough) {
  FakeSystem sys;
  sys.knows_newline_mode = false;
  const FakeSystem::Console found = sys.console;
  ConsoleHost host(sys, Encoding::kUtf8);
  ASSERT_TRUE(host.start());
  EXPECT_EQ(*sys.console.output_mode & mode::kVirtualTerminalProcessing, mode::kVirtualTerminalProcessing);
  host.finish();
  EXPECT_TRUE(sys.console == found);
}

TEST(ConsoleHost, AConsoleWithoutEscapesIsToldAboutAndLeftAsItWas) {
  struct Case {
    const char* name;
    int processes;
    bool waits;
    int version;
    std::u16string_view says;  // and in English
  };
  const Case cases[] = {
      {"from a command prompt", 2, false, 6, u"Windows 10 以降が必要"},
      {"in a window of its own", 1, true, 6, u"Windows 10 or later"},
      // Windows 10 with its console's "use legacy console" on.
      {"the legacy console, from a command prompt", 2, false, 10, u"「従来のコンソールを使う」のチェックを外して"},
      {"the legacy console, in a window of its own", 1, true, 10, u"clear \"Use legacy console\" on the Options tab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem sys;
    sys.knows_escapes = false;
    sys.processes = c.processes;
    sys.version = c.version;
    if (c.waits) sys.press(u"x");
    const FakeSystem::Console found = sys.console;
    EXPECT_EQ(run_program(sys, Encoding::kUtf8), 1);
    EXPECT_EQ(sys.output, "") << "no escape sequence reaches the console";
    ASSERT_FALSE(sys.reports.empty());
    EXPECT_NE(sys.reports[0].find(c.says), std::u16string::npos);
    EXPECT_EQ(sys.reports[0].find(c.version >= 10 ? u"Windows 10" : u"legacy"), std::u16string::npos);
    EXPECT_EQ(sys.flushes, c.waits ? 1 : 0);
    EXPECT_TRUE(sys.script.empty());
    EXPECT_TRUE(sys.console == found);
  }
}

// Every way the program can end leaves the console as it was found, with the
// last bytes written while the console still acts on escapes.
TEST(WindowsProgram, EveryWayOutPutsTheConsoleBack) {
  struct Case {
    const char* name;
    std::function<void(FakeSystem&)> set_up;
    int exit_code;
    bool prompt;  // the closing note waited for a key
  };
  const Case cases[] = {
      {"the closing screen, from a command prompt", [](FakeSystem& s) { s.type(u"4"); }, 0, false},
      {"the closing screen, in a window of its own",
       [](FakeSystem& s) {
         s.processes = 1;
         s.type(u"4").press(u"x");
       },
       0, true},
      {"Ctrl-C at the menu", [](FakeSystem& s) { s.control(Control::kCtrlC); }, 0, false},
      // A parent that ignores Ctrl-C passes that on to the programs it starts.
      {"Ctrl-C, started with it ignored",
       [](FakeSystem& s) {
         s.ctrl_c_ignored = true;
         s.type(u"1").control(Control::kCtrlC);
       },
       0, false},
      {"Ctrl-C in the typewriter's pause", [](FakeSystem& s) { s.type(u"1").control(Control::kCtrlC); }, 0, false},
      {"Ctrl-Break at a question", [](FakeSystem& s) { s.type(u"2a").control(Control::kBreak); }, 0, false},
      {"the window closed in the preface",
       [](FakeSystem& s) {
         s.processes = 1;
         s.type(u"1").control(Control::kClose);
       },
       0, false},
      {"the window closed while the note waits",
       [](FakeSystem& s) {
         s.processes = 1;
         s.type(u"4").control_at_key(Control::kClose);
       },
       0, true},
      {"logging off", [](FakeSystem& s) { s.type(u"3").control(Control::kLogoff); }, 0, false},
      // The menu's first write fails: the program reads no key.
      {"the console refuses the output", [](FakeSystem& s) { s.write_result = Written::kFailed; }, 1, false},
      {"output to a pipe whose reader is gone",
       [](FakeSystem& s) {
         s.console.output_mode.reset();
         s.write_result = Written::kGone;
       },
       0, false},
  };
  // Each way out in both ways of giving keys, and with a Ctrl-C (or the
  // window closed) at every thing the way out puts back: the program's
  // handler must still be there to take it, or the system ends the process
  // with the console half put back.
  struct During {
    const char* name;
    std::optional<Control> control;
  };
  const During durings[] = {{"", std::nullopt},
                            {", Ctrl-C during the way out", Control::kCtrlC},
                            {", the window closed during the way out", Control::kClose}};
  for (const InputMode& m : kInputModes)
  for (const During& d : durings)
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + d.name + ", " + m.name);
    FakeSystem sys;
    sys.knows_terminal_input = m.terminal_input;
    sys.control_in_way_out = d.control;
    c.set_up(sys);
    FakeSystem::Console found = sys.console;
    EXPECT_EQ(run_program(sys, Encoding::kUtf8), c.exit_code);
    if (sys.processes == 1) found.screen = {ConsoleHost::kScreenSize, ConsoleHost::kScreenSize};
    EXPECT_FALSE(sys.ended_by_system) << "a control event found no handler";
    EXPECT_TRUE(sys.console == found);
    EXPECT_TRUE(sys.script.empty()) << "every step was taken";
    EXPECT_EQ(sys.waits_after_wake, 0) << "once told to end, the program waits for nothing";
    if (sys.writes_at_control) {
      EXPECT_LE(sys.writes.size(), *sys.writes_at_control + 1) << "after a control event, only the way out";
    }
    EXPECT_EQ(sys.output.find("\xe4\xbd\x95\xe3\x81\x8b\xe3\x82\xad\xe3\x83\xbc") != std::string::npos, c.prompt)
        << "何かキー";
    ASSERT_FALSE(sys.writes.empty());
    if (sys.write_result == Written::kFailed) {
      ASSERT_EQ(sys.reports.size(), 1u) << "the failure said once";
      EXPECT_NE(sys.reports[0].find(u"cannot write to standard output: " + sys.failure_words), std::u16string::npos)
          << "in the system's words for why";
    }
    if (sys.write_result != Written::kDone) continue;  // nothing more is written after a failed write
    const FakeSystem::Write& last = sys.writes.back();
    EXPECT_NE(last.bytes.find(terminal::Translation::kHostReset), std::string::npos)
        << "the host's default rendition at the end";
    EXPECT_EQ(last.output_mode & mode::kVirtualTerminalProcessing, mode::kVirtualTerminalProcessing);
  }
}

TEST(ConsoleHost, TheClosingNoteWaitsForAKeyOnlyInAWindowOfItsOwn) {
  for (const InputMode& m : kInputModes) {
    SCOPED_TRACE(m.name);
    // Shift, a key let go and the input method's key are no answer; "x" is.
    FakeSystem sys;
    sys.knows_terminal_input = m.terminal_input;
    sys.processes = 1;
    sys.press(u"4x");  // "x" typed ahead, with the 4, is no answer either
    sys.events({{true, 0x10, 0, 1}, {false, 0x58, u'x', 1}, {true, 0xF3, 0, 1}});
    sys.events({{true, 0x58, u'x', 1}});
    EXPECT_EQ(run_program(sys, Encoding::kUtf8), 0);
    EXPECT_TRUE(sys.script.empty());
    EXPECT_EQ(sys.flushes, 1);
    const std::string prompt = "\x1b[18;5H";
    const std::size_t at = sys.output.rfind(prompt);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(sys.output.find("\xe3\x81\x99\xe3\x81\xa8", at), std::string::npos) << "すと";
  }

  // From a command prompt, or to a file, the program ends as on Linux: a wait
  // there would fail the fake, which has no key left to give.
  for (const bool to_a_file : {false, true}) {
    SCOPED_TRACE(to_a_file ? "to a file" : "from a command prompt");
    FakeSystem shared;
    shared.processes = to_a_file ? 1 : 2;
    if (to_a_file) shared.console.output_mode.reset();
    shared.type(u"4");
    EXPECT_EQ(run_program(shared, Encoding::kUtf8), 0);
    EXPECT_EQ(shared.flushes, 0);
    EXPECT_EQ(shared.output, portable_stream("4", Encoding::kUtf8,
                                             to_a_file ? terminal::HostKind::kStream
                                                       : terminal::HostKind::kConsoleWindow)
                                 .bytes);
  }
}

TEST(ConsoleHost, AWindowOfItsOwnIsMade80By25WhenTheScreenHasRoom) {
  struct Case {
    const char* name;
    Screen found;
    Size work_area;  // in pixels
    Screen want;
  };
  const Size k80x25 = ConsoleHost::kScreenSize;
  const Case cases[] = {
      {"larger both ways", {{120, 9001}, {120, 30}}, {1920, 1040}, {k80x25, k80x25}},
      {"smaller both ways", {{60, 300}, {60, 20}}, {1920, 1040}, {k80x25, k80x25}},
      {"wider but shorter", {{100, 300}, {100, 20}}, {1920, 1040}, {k80x25, k80x25}},
      {"already 80 by 25", {k80x25, k80x25}, {1920, 1040}, {k80x25, k80x25}},
      // Then the window is too small for the screens: the size notice,
      // which Return answers. Room for 100 by 22 cells of 8 by 16.
      {"a screen too small for 25 rows", {{60, 300}, {60, 20}}, {833, 391}, {k80x25, {60, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem sys;
    sys.processes = 1;
    sys.console.screen = c.found;
    sys.work_area = c.work_area;
    const bool notice = !(c.want.window == k80x25);
    if (notice) sys.type(u"\r");
    ConsoleHost host(sys, Encoding::kUtf8);
    ASSERT_TRUE(host.start());
    EXPECT_TRUE(sys.console.screen.buffer == c.want.buffer);
    EXPECT_TRUE(sys.console.screen.window == c.want.window);
    EXPECT_EQ(sys.output.find("60 columns by 20 rows") != std::string::npos, notice);
    EXPECT_TRUE(sys.script.empty());
  }
}

// In a console of its own the program takes the largest type at which 80 by
// 25 still fits the screen's work area, in BIZ UD Gothic or MS Gothic,
// and puts the console's font back at the end.
TEST(ConsoleHost, AWindowOfItsOwnGetsTheLargestTypeThatFits) {
  struct Case {
    const char* name;
    Size work_area;
    std::vector<std::u16string> faces;
    Font found;
    int processes = 1;
    bool takes_fonts = true;
    std::u16string_view face = u"";  // the face chosen; none: the font found kept
  };
  const Font ms_gothic{u"ＭＳ ゴシック", {8, 16}, 0x36, 400};
  const std::vector<std::u16string> both{u"ＭＳ ゴシック", u"BIZ UDゴシック"};
  const Case cases[] = {
      {"a full HD screen, both faces", {1920, 1040}, both, ms_gothic, 1, true, u"BIZ UDゴシック"},
      {"a small laptop's screen, MS Gothic alone", {1366, 728}, {u"ＭＳ ゴシック"}, ms_gothic, 1, true, u"ＭＳ ゴシック"},
      {"a 4K screen: no taller than the tallest", {3840, 2100}, both, ms_gothic, 1, true, u"BIZ UDゴシック"},
      {"neither face: the console's own, larger", {1920, 1040}, {u"Consolas"},
       {u"Consolas", {8, 16}, 0x36, 400}, 1, true, u"Consolas"},
      {"a raster font found: a TrueType face in its place", {1920, 1040}, {u"ＭＳ ゴシック", u"Terminal"},
       {u"Terminal", {8, 16}, 0x30, 400}, 1, true, u"ＭＳ ゴシック"},
      {"no room for larger type", {833, 439}, both, ms_gothic},
      {"Windows Terminal, where a font changes nothing", {1920, 1040}, both, ms_gothic, 1, false},
      {"from a command prompt", {1920, 1040}, both, ms_gothic, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem sys;
    sys.processes = c.processes;
    sys.work_area = c.work_area;
    sys.faces = c.faces;
    sys.takes_fonts = c.takes_fonts;
    sys.console.font = c.found;
    FakeSystem::Console found = sys.console;
    sys.type(u"4");
    if (c.processes == 1) sys.press(u"x");
    EXPECT_EQ(run_program(sys, Encoding::kUtf8), 0);
    EXPECT_TRUE(sys.script.empty());
    if (c.processes == 1) found.screen = {ConsoleHost::kScreenSize, ConsoleHost::kScreenSize};
    EXPECT_TRUE(sys.console == found) << "the font put back too";
    if (c.processes != 1) {
      EXPECT_EQ(sys.font_calls, 0) << "a shared console keeps its font";
    }
    // The font while the program ran, as its first write found the window.
    FakeSystem again;
    again.processes = c.processes;
    again.work_area = c.work_area;
    again.faces = c.faces;
    again.takes_fonts = c.takes_fonts;
    again.console.font = c.found;
    ConsoleHost host(again, Encoding::kUtf8);
    ASSERT_TRUE(host.start());
    const Font& now = again.console.font;
    if (c.face.empty()) {
      EXPECT_TRUE(now == c.found);
    } else {
      EXPECT_EQ(now.face, c.face);
      if (c.face != c.found.face) {
        EXPECT_EQ(now.family, 0x36u) << "a TrueType face of fixed pitch";
      }
      EXPECT_GT(now.cell.rows, c.found.cell.rows);
      const Size room{c.work_area.columns - again.frame.columns, c.work_area.rows - again.frame.rows};
      EXPECT_LE(80 * now.cell.columns, room.columns);
      EXPECT_LE(25 * now.cell.rows, room.rows) << "80 by 25 fits";
      const int taller = now.cell.rows + 1;
      EXPECT_TRUE(80 * (taller / 2) > room.columns || 25 * taller > room.rows ||
                  taller > ConsoleHost::kTallestCell)
          << "and would not a pixel taller";
      EXPECT_TRUE(again.console.screen.window == ConsoleHost::kScreenSize);
    }
    host.finish();
    EXPECT_TRUE(again.console.font == c.found);
  }
}

// A console window smaller than the screens need, from a command prompt:
// the size notice until the window is large enough, keys other than Return
// no answer; then the program as ever, the notice's keys not among its keys.
TEST(ConsoleHost, AWindowTooSmallGetsTheNoticeUntilItIsLargeEnough) {
  FakeSystem sys;
  sys.console.screen = {{70, 300}, {70, 20}};
  sys.type(u"4").resize({75, 30}).resize({80, 24}).press(u"\r4");
  EXPECT_EQ(run_program(sys, Encoding::kUtf8), 0);
  EXPECT_TRUE(sys.script.empty());
  const std::string& out = sys.output;
  const std::size_t first = out.find("70 columns by 20 rows"), second = out.find("75 columns by 30 rows");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos) << "the notice again for the new size";
  EXPECT_LT(first, second);
  const std::string program = portable_stream("\r4", Encoding::kUtf8, terminal::HostKind::kConsoleWindow).bytes;
  ASSERT_TRUE(out.ends_with(program))
      << "the menu once the window is large enough; the Return refused there, then the closing screen";
  EXPECT_LT(second, out.size() - program.size()) << "the notice before the first screen";

  // Keys from a pipe: they wait at the notice, its Return among them, and
  // are taken once the window is large enough; its end with no key before
  // it ends the program there.
  for (const bool ends : {false, true}) {
    SCOPED_TRACE(ends ? "the end of the input" : "Return and 4 from a pipe");
    FakeSystem piped;
    piped.console.input_mode.reset();
    piped.console.screen = {{70, 300}, {70, 20}};
    if (ends) {
      piped.end();
    } else {
      piped.bytes("\r4").resize({80, 25}).end();
    }
    EXPECT_EQ(run_program(piped, Encoding::kUtf8), 0);
    EXPECT_TRUE(piped.script.empty());
    EXPECT_NE(piped.output.find("70 columns by 20 rows"), std::string::npos);
    EXPECT_EQ(piped.output.find("(^_^)") != std::string::npos, !ends)
        << "the closing screen after the menu's Return and 4, once the window is larger";
  }
}

// Made smaller while the program runs, the window gets the size notice; made
// large enough again, the whole screen painted again from the program's copy
// of it, as on a terminal. A change of the window alone (the buffer taller
// than it) comes as no event: the program looks at the size as it waits;
// a change of the buffer comes as a WINDOW_BUFFER_SIZE_EVENT, window input
// being on.
TEST(ConsoleHost, AWindowResizedWhileTheProgramRunsIsFollowed) {
  struct Case {
    const char* name;
    int processes;
    Screen found;
    int buffer_events;
  };
  const Case cases[] = {
      {"a command prompt's window, its buffer 9001 rows", 2, {{120, 9001}, {120, 30}}, 0},
      {"a window of its own, its buffer as large as the window", 1, {{80, 25}, {80, 25}}, 1},
  };
  // The quiz menu's title, which is typed out: the window changes size while
  // it is.
  const std::string title = as_bytes(u8"中高年の習慣病＝糖尿病の知識測定");
  const std::string next = as_bytes(u8"次の質問");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem sys;
    sys.processes = c.processes;
    sys.console.screen = c.found;
    sys.press(u"2a").resize({70, 20}).resize({100, 30}).press(u"1").control_at_key(Control::kCtrlC);
    EXPECT_EQ(run_program(sys, Encoding::kUtf8), 0);
    EXPECT_TRUE(sys.script.empty());
    const std::string& out = sys.output;
    const std::size_t notice = out.find("It is 70 columns by 20 rows");
    ASSERT_NE(notice, std::string::npos) << "the size notice while the program runs";
    EXPECT_EQ(out.find("It is ", notice + 1), std::string::npos) << "the notice once for its size";
    EXPECT_LT(out.find(title), notice);
    const std::size_t again = out.find(title, notice);
    EXPECT_NE(again, std::string::npos) << "the screen painted again";
    EXPECT_NE(out.find(next, again), std::string::npos) << "and the program going on: the 1 typed after answers";
    EXPECT_EQ(sys.buffer_events, c.buffer_events);
  }
}

// The keys a console's events give, as a person at a terminal means them:
// the same keys whether the console gives its key events as they are or
// turns them into a terminal's bytes.
TEST(ConsoleHost, KeysAreTheCharactersOfKeyDownEvents) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> events;
    std::vector<int> keys;
    std::vector<KeyEvent> then = {};  // a moment later
  };
  const Case cases[] = {
      {"a key pressed and let go", {{true, 0x31, u'1', 1}, {false, 0x31, u'1', 1}}, {'1'}},
      {"Return", {{true, 0x0D, u'\r', 1}}, {13}},
      // A key held down repeats: key-downs with no key-up between, or one
      // with a repeat count where the program did not read them at once.
      {"a key held: its repeat count", {{true, 0x41, u'a', 3}}, {'a'}},
      {"a key held: key-downs with no key-up between",
       {{true, 0x41, u'a', 1}, {true, 0x41, u'a', 1}, {true, 0x41, u'a', 2}, {false, 0x41, u'a', 1}},
       {'a'}},
      {"a key pressed again once let go",
       {{true, 0x41, u'a', 1}, {false, 0x41, u'a', 1}, {true, 0x41, u'a', 1}, {false, 0x41, u'a', 1}},
       {'a', 'a'}},
      {"quick rolling typing: each key down before the last is up",
       {{true, 0x31, u'1', 1}, {true, 0x0D, u'\r', 1}, {false, 0x31, u'1', 1}, {true, 0x30, u'0', 1},
        {false, 0x0D, u'\r', 1}, {false, 0x30, u'0', 1}},
       {'1', 13, '0'}},
      {"a key held while others are typed",
       {{true, 0x41, u'a', 1}, {true, 0x42, u'b', 1}, {false, 0x42, u'b', 1}, {true, 0x41, u'a', 1},
        {true, 0x5A, u'z', 1}, {false, 0x5A, u'z', 1}, {false, 0x41, u'a', 1}},
       {'a', 'b', 'z'}},
      {"characters from the input method, one after another", {{true, 0xE7, u'１', 1}, {true, 0xE7, u'２', 1}},
       {'1', '2'}},
      {"keys with no character: arrows, F5, Shift", {{true, 0x25, 0, 1}, {true, 0x74, 0, 1}, {true, 0x10, 0, 1}}, {}},
      {"a character only in a key-up event", {{false, 0x41, u'a', 1}}, {}},
      // The keys held, as the event's control-key state gives them.
      {"Alt with a key, left or right",
       {{true, 0x31, u'1', 1, key_state::kLeftAlt}, {true, 0x32, u'2', 1, key_state::kRightAlt | key_state::kNumLock}},
       {}},
      {"AltGr (Right Alt with Ctrl) types its character",
       {{true, 0x51, u'@', 1, key_state::kRightAlt | key_state::kLeftCtrl}},
       {'@'}},
      {"Shift, the locks and the keypad's Enter are keys as ever",
       {{true, 0x41, u'A', 1, key_state::kShift | key_state::kCapsLock | key_state::kNumLock | key_state::kScrollLock},
        {true, 0x0D, u'\r', 1, key_state::kEnhancedKey}},
       {'A', 13}},
      {"Esc alone, then a key", {{true, 0x1B, u'\x1b', 1}, {false, 0x1B, u'\x1b', 1}}, {'2'}, {{true, 0x32, u'2', 1}}},
      {"a full-width digit from the input method", {{true, 0xE7, u'１', 1}, {false, 0xE7, u'１', 1}}, {'1'}},
      {"kana from the input method", {{true, 0xE7, u'あ', 1}}, {}},
      {"a surrogate pair in two events", {{true, 0xE7, u'\xD83D', 1}, {true, 0xE7, u'\xDE00', 1}}, {}},
      {"a lone low surrogate, then a key", {{true, 0xE7, u'\xDE00', 1}, {true, 0x32, u'2', 1}}, {'2'}},
  };
  for (const InputMode& m : kInputModes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m.name) + ": " + c.name);
      FakeSystem sys;
      sys.knows_terminal_input = m.terminal_input;
      sys.events(c.events);
      if (!c.then.empty()) sys.after(ConsoleHost::kSizeLookMilliseconds / 2).events(c.then);
      sys.control(Control::kCtrlC);
      ConsoleHost host(sys, Encoding::kUtf8);
      ASSERT_TRUE(host.start());
      std::vector<int> got;
      while (const auto key = host.read()) got.push_back(*key);
      EXPECT_EQ(got, c.keys);
      EXPECT_TRUE(sys.script.empty());
    }
  }
}

// The console's own key events tell the Esc key from Alt with a key, and
// need no wait: Esc and a key typed at once are Esc alone and the key. (A
// terminal's bytes cannot tell them apart.)
TEST(ConsoleHost, EscFromAKeyEventIsEscAlone) {
  FakeSystem sys;
  sys.events({{true, 0x1B, u'\x1b', 1}, {true, 0x32, u'2', 1}}).control(Control::kCtrlC);
  ConsoleHost host(sys, Encoding::kUtf8);
  ASSERT_TRUE(host.start());
  EXPECT_EQ(host.read(), std::optional<std::uint8_t>('2'));
}

// A console slow to draw, or frozen a while: keys typed meanwhile wait in
// it, more than one read takes, and every one is a key.
TEST(ConsoleHost, MoreKeyEventsThanOneReadTakes) {
  const std::string keys = "1\r" + std::string(48, 'x') + "4";
  FakeSystem sys;
  sys.write_takes = std::chrono::seconds(3);
  sys.type(as_utf16(keys), 60);
  EXPECT_EQ(run_program(sys, Encoding::kUtf8), 0);
  EXPECT_TRUE(same_bytes(sys.output, portable_stream(keys, Encoding::kUtf8, terminal::HostKind::kConsoleWindow).bytes));
  EXPECT_TRUE(sys.script.empty());
}

// Ctrl+V or a right-click pastes text into the console's input: no key of
// it counts, however it comes. Marked (a console that brackets pastes, where
// the program turns its keys into a terminal's bytes), the paste ends at its
// end marker; unmarked, it is told from typing by more keys at once than
// typing gives, and ends once nothing more of it came for a while.
TEST(ConsoleHost, APasteIsNoKeys) {
  struct Case {
    const char* name;
    bool terminal_input;
    bool marks_pastes;
    bool return_right_after;  // pressed at once after the paste; else once the paste's bound is over
    std::string keys;         // what the program takes
    std::vector<KeyEvent> before = {};  // pressed before the paste
  };
  // Keys a terminal sends as a sequence that ends as a paste's start marker
  // does: no sign that the console marks its pastes.
  const std::vector<KeyEvent> delete_page_up_f5 = {{true, 0x2E, 0, 1}, {false, 0x2E, 0, 1}, {true, 0x21, 0, 1},
                                                   {false, 0x21, 0, 1}, {true, 0x74, 0, 1}, {false, 0x74, 0, 1}};
  const Case cases[] = {
      {"in the console's key events", false, false, false, "1\r4"},
      {"a key at once after it belongs to it", false, false, true, "1\r4"},
      {"as a terminal's bytes, unmarked", true, false, false, "1\r4"},
      {"as a terminal's bytes, unmarked, after Delete, Page Up and F5", true, false, false, "1\r4", delete_page_up_f5},
      {"as a terminal's bytes, marked", true, true, false, "1\r4"},
      {"marked, a key at once after it is a key", true, true, true, "1\r\r4"},
  };
  const auto long_after = UnmarkedPaste::kQuiet + UnmarkedPaste::kGap;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem sys;
    sys.knows_terminal_input = c.terminal_input;
    sys.marks_pastes = c.marks_pastes;
    // The preface, then ten characters pasted while it waits for Return:
    // each would type it again.
    sys.type(u"1");
    if (!c.before.empty()) sys.events(c.before);
    sys.paste(u"xxxxxxxxxx");
    if (c.return_right_after) sys.press(u"\r");
    sys.after(static_cast<int>(long_after.count())).press(u"\r").press(u"4");
    const FakeSystem::Console found = sys.console;
    EXPECT_EQ(run_program(sys, Encoding::kUtf8), 0);
    EXPECT_TRUE(sys.script.empty());
    EXPECT_TRUE(same_bytes(sys.output, portable_stream(c.keys, Encoding::kUtf8,
                                                      c.terminal_input ? terminal::HostKind::kTerminal
                                                                       : terminal::HostKind::kConsoleWindow)
                                           .bytes));
    EXPECT_TRUE(sys.console == found) << "virtual-terminal input and bracketed paste as they were";
  }
}

// The bound of a paste the console does not mark, on its own clock.
TEST(UnmarkedPaste, EndsAfterQuietOrAtAGapOnceItIsLong) {
  struct Case {
    const char* name;
    std::vector<int> arrivals;  // milliseconds after the paste began
    std::vector<bool> of_it;
  };
  const int quiet = static_cast<int>(UnmarkedPaste::kQuiet.count()), gap = static_cast<int>(UnmarkedPaste::kGap.count());
  std::vector<int> streaming;
  for (int t = 0; t < 3 * quiet; t += gap / 2) streaming.push_back(t);
  std::vector<int> then_a_gap = streaming;
  then_a_gap.push_back(streaming.back() + gap);
  std::vector<bool> whole_then_not(streaming.size(), true);
  whole_then_not.push_back(false);
  const Case cases[] = {
      {"a paste that streams on stays whole", streaming, std::vector<bool>(streaming.size(), true)},
      {"a long paste's first gap ends it", then_a_gap, whole_then_not},
      {"a key a while after, within its quiet", {0, quiet - 1}, {true, true}},
      {"a key after its quiet", {0, quiet}, {true, false}},
      {"a key now and then: once it is long, the first gap ends it",
       {0, quiet / 2, quiet - 1, quiet + quiet / 2}, {true, true, true, false}},
      {"a key now and then, each within a gap, early on", {0, gap - 1, quiet - 1}, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnmarkedPaste paste;
    const UnmarkedPaste::Clock::time_point start{};
    paste.began(start);
    std::vector<bool> got;
    for (const int t : c.arrivals) got.push_back(paste.goes_on(start + std::chrono::milliseconds(t)));
    EXPECT_EQ(got, c.of_it);
    EXPECT_FALSE(paste.goes_on(start + std::chrono::milliseconds(c.arrivals.back() + quiet)));
  }
}

}  // namespace
}  // namespace kettochi::windows

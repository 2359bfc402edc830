// What the Windows console host asks of Windows, and nothing more: the
// console's modes, code page, size and title, its key events, standard input
// and output as bytes, the control events (Ctrl-C, closing the window) and
// a wait that they wake. win32_system.cc makes these calls; the tests put a
// fake in its place (fake_system.h), since only a real Windows has a console.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kettochi::windows {

// Console mode flags, numbered as Windows numbers them (SetConsoleMode).
namespace mode {
// Input.
inline constexpr std::uint32_t kProcessedInput = 0x0001;  // Ctrl-C is a control event, not a key
inline constexpr std::uint32_t kLineInput = 0x0002;
inline constexpr std::uint32_t kEchoInput = 0x0004;
inline constexpr std::uint32_t kWindowInput = 0x0008;
inline constexpr std::uint32_t kMouseInput = 0x0010;
// Insert and QuickEdit (a click selects, and freezes the program's output
// until a key; a right-click pastes) change only when kExtendedFlags is in
// the mode set with them; without it they stay as they were.
inline constexpr std::uint32_t kInsertMode = 0x0020;
inline constexpr std::uint32_t kQuickEditMode = 0x0040;
inline constexpr std::uint32_t kExtendedFlags = 0x0080;
inline constexpr std::uint32_t kVirtualTerminalInput = 0x0200;
// Output.
inline constexpr std::uint32_t kProcessedOutput = 0x0001;
inline constexpr std::uint32_t kWrapAtEolOutput = 0x0002;
inline constexpr std::uint32_t kVirtualTerminalProcessing = 0x0004;
inline constexpr std::uint32_t kDisableNewlineAutoReturn = 0x0008;
}  // namespace mode

inline constexpr std::uint32_t kUtf8CodePage = 65001;
inline constexpr std::uint32_t kShiftJisCodePage = 932;
inline constexpr std::uint32_t kEucJpCodePage = 20932;

struct Size {
  int columns = 0;
  int rows = 0;
  friend constexpr bool operator==(const Size&, const Size&) = default;
};

// The console's screen buffer and the window onto it.
struct Screen {
  Size buffer;
  Size window;
};

// A console font, as CONSOLE_FONT_INFOEX gives it.
struct Font {
  std::u16string face;
  Size cell;  // a character cell's width and height in pixels; a font is asked for by its height
  std::uint32_t family = 0;
  std::uint32_t weight = 0;
  friend bool operator==(const Font&, const Font&) = default;
};

// The keys held and the locks on, as a key event gives them
// (dwControlKeyState), numbered as Windows numbers them.
namespace key_state {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kNumLock = 0x0020;
inline constexpr std::uint32_t kScrollLock = 0x0040;
inline constexpr std::uint32_t kCapsLock = 0x0080;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;
}  // namespace key_state

// One KEY_EVENT_RECORD of the console's input, its fields as they are.
struct KeyEvent {
  bool down = true;
  std::uint16_t virtual_key = 0;
  char16_t unit = 0;  // the UTF-16 code unit it types, 0 for none
  std::uint16_t repeat = 1;
  std::uint32_t control_state = 0;  // key_state bits
};

// What one read of the console's input gave: its key events, whether a
// WINDOW_BUFFER_SIZE_EVENT was among the other records (which are dropped),
// and how many records the console still held after it.
struct ConsoleInput {
  std::size_t keys = 0;
  bool buffer_resized = false;
  std::size_t left = 0;
};

// Control events, as SetConsoleCtrlHandler reports them.
enum class Control { kCtrlC, kBreak, kClose, kLogoff, kShutdown };

// Told of each control event, on a thread of the system's own.
class ControlHandler {
 public:
  virtual ~ControlHandler() = default;
  virtual void on_control(Control event) = 0;
};

enum class Woken { kInput, kWake, kTimeout };
enum class Written { kDone, kGone, kFailed };  // kGone: the reader of a pipe went away

class System {
 public:
  virtual ~System() = default;

  // The console's input and output modes, or nothing when standard input
  // (output) is not a console: a pipe, a file, NUL.
  virtual std::optional<std::uint32_t> input_mode() = 0;
  virtual std::optional<std::uint32_t> output_mode() = 0;
  virtual bool set_input_mode(std::uint32_t mode) = 0;
  virtual bool set_output_mode(std::uint32_t mode) = 0;
  virtual std::uint32_t output_code_page() = 0;
  virtual bool set_output_code_page(std::uint32_t code_page) = 0;

  virtual std::optional<Screen> screen() = 0;
  virtual bool set_buffer_size(Size size) = 0;
  // The window, from the buffer's top left corner.
  virtual bool set_window_size(Size size) = 0;
  // The console's font (GetCurrentConsoleFontEx), and a font asked for by
  // its face and height (SetCurrentConsoleFontEx; the console chooses the
  // width). Where the console is not a console window of the system's own
  // (Windows Terminal), a font asked for changes nothing.
  virtual std::optional<Font> font() = 0;
  virtual bool set_font(const Font& font) = 0;
  // The largest window, in characters, that the screen's work area has room
  // for with the console's font (GetLargestConsoleWindowSize).
  virtual Size largest_window() = 0;
  // Whether the system has fonts of that face.
  virtual bool has_face(std::u16string_view face) = 0;
  virtual std::u16string title() = 0;
  virtual bool set_title(std::u16string_view title) = 0;
  // How many processes share the console; 1 when the program was given a
  // console of its own (started from Explorer).
  virtual int processes_on_console() = 0;
  virtual void flush_input() = 0;

  // nullptr removes the handler.
  virtual void set_control_handler(ControlHandler* handler) = 0;
  // Ctrl-C a control event again where the program was started with it
  // ignored (a parent's SetConsoleCtrlHandler(NULL, TRUE) is inherited).
  virtual void process_ctrl_c() = 0;
  // The major version of Windows that runs the program (10 for Windows 10
  // and 11), whatever the program's manifest says.
  virtual int windows_version() = 0;

  // All of `bytes` to standard output.
  virtual Written write(std::string_view bytes) = 0;
  // Why the last write failed, in the system's words (FormatMessageW, in
  // the user's language); empty when the system gives none.
  virtual std::u16string failure_reason() = 0;
  // A message for the user on standard error.
  virtual void report(std::u16string_view message) = 0;

  // Waits until there is input (only when `for_input`): a key event, bytes,
  // or the end of the input; until wake() was called (before or during the
  // wait); or until `milliseconds` passed (-1: no limit).
  virtual Woken wait(bool for_input, int milliseconds) = 0;
  // From any thread; the wake stays set.
  virtual void wake() = 0;
  virtual std::chrono::steady_clock::time_point now() = 0;

  // Console input: the records waiting, without waiting; their key events,
  // at most keys.size() of them, into `keys`; other records are taken and
  // dropped (a buffer-size event said so).
  virtual ConsoleInput read_input(std::span<KeyEvent> keys) = 0;
  // Other input (a pipe, a file): the program has room for `room` more
  // bytes. Nothing is taken from the input beyond what the program asked
  // room for and has not yet read (so that what it leaves is left in the
  // input, as on Linux); what comes wakes a wait for input.
  virtual void want_input(std::size_t room) = 0;
  // The bytes that have come, at most bytes.size(), without waiting; 0 when
  // none has.
  virtual std::size_t read_bytes(std::span<char> bytes) = 0;
  // True once that input has ended (or failed) and every byte before the
  // end was read.
  virtual bool input_ended() = 0;
};

}  // namespace kettochi::windows

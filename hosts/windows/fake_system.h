// A console for the Windows host's tests, with the rules of a real one that
// the host must keep: a window never larger than its buffer or the screen, a
// buffer never smaller than its window, a mode the console does not know
// refused, insert and QuickEdit changed only by a mode with the extended
// flags, a change of the buffer's size an input record only with window
// input on, Ctrl-C lost while the process ignores it, a font only of a face
// the system has, its cells half as wide as they are tall (a Japanese
// monospace face), and the largest window what the screen's work area
// holds of those cells. Input comes from a script of steps; a control event
// in the script reaches the host's handler as the system would send it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "windows/system.h"

namespace kettochi::windows::testing {

class FakeSystem final : public System {
 public:
  // What the program can see of the console and change in it.
  struct Console {
    std::optional<std::uint32_t> input_mode;
    std::optional<std::uint32_t> output_mode;
    std::uint32_t code_page = kShiftJisCodePage;
    Screen screen;
    std::u16string title;
    ControlHandler* handler = nullptr;
    Font font;
    friend bool operator==(const Console& a, const Console& b) {
      return a.input_mode == b.input_mode && a.output_mode == b.output_mode && a.code_page == b.code_page &&
             a.screen.buffer == b.screen.buffer && a.screen.window == b.screen.window && a.title == b.title &&
             a.handler == b.handler && a.font == b.font;
    }
  };

  // A command prompt's console of a Japanese Windows: cooked keys with echo,
  // insert and quick edit; code page 932; a 120 by 30 window on a long
  // buffer; MS Gothic in cells of 8 by 16.
  static Console command_prompt() {
    return {0x1F7, 0x3, kShiftJisCodePage, {{120, 9001}, {120, 30}}, u"コマンド プロンプト", nullptr,
            {u"ＭＳ ゴシック", {8, 16}, 0x36, 400}};
  }

  struct Step {
    enum Kind { kKeys, kBytes, kEnd, kControl, kQuiet, kAfter, kResize } kind;
    std::vector<KeyEvent> keys;
    std::string bytes;
    Control control = Control::kCtrlC;
    bool at_key = false;  // a control event that waits for a wait for a key
    int milliseconds = 0;  // kAfter
    Size window{};         // kResize
  };

  explicit FakeSystem(Console found = command_prompt()) : console(found) {}

  // Each character pressed and released.
  FakeSystem& type(std::u16string_view text) {
    Step s{Step::kKeys, {}, {}, {}};
    for (char16_t u : text) {
      s.keys.push_back({true, 0, u, 1});
      s.keys.push_back({false, 0, u, 1});
    }
    script.push_back(s);
    return *this;
  }
  FakeSystem& events(std::vector<KeyEvent> keys) {
    script.push_back({Step::kKeys, std::move(keys), {}, {}});
    return *this;
  }
  FakeSystem& bytes(std::string_view b) {
    script.push_back({Step::kBytes, {}, std::string(b), {}});
    return *this;
  }
  FakeSystem& end() {
    script.push_back({Step::kEnd, {}, {}, {}});
    return *this;
  }
  // At the next wait of any kind: a pause or a wait for a key.
  FakeSystem& control(Control c) {
    script.push_back({Step::kControl, {}, {}, c});
    return *this;
  }
  // At the next wait for a key; pauses before it pass.
  FakeSystem& control_at_key(Control c) {
    script.push_back({Step::kControl, {}, {}, c, true});
    return *this;
  }
  // What follows comes `ms` into the next timed wait for input, which it
  // ends.
  FakeSystem& after(int ms) {
    Step s{Step::kAfter, {}, {}, {}};
    s.milliseconds = ms;
    script.push_back(s);
    return *this;
  }
  // The user makes the window `window` (its buffer at least as large)
  // while the next timed wait runs, which then runs out.
  FakeSystem& resize(Size window) {
    Step s{Step::kResize, {}, {}, {}};
    s.window = window;
    script.push_back(s);
    return *this;
  }
  // A timed wait runs out; bytes after it come only then.
  FakeSystem& quiet() {
    script.push_back({Step::kQuiet, {}, {}, {}});
    return *this;
  }

  std::optional<std::uint32_t> input_mode() override { return console.input_mode; }
  std::optional<std::uint32_t> output_mode() override { return console.output_mode; }
  bool set_input_mode(std::uint32_t m) override {
    if (!console.input_mode) return false;
    constexpr std::uint32_t kExtended = mode::kInsertMode | mode::kQuickEditMode | mode::kExtendedFlags;
    if (!(m & mode::kExtendedFlags)) m = (m & ~kExtended) | (*console.input_mode & kExtended);
    console.input_mode = m;
    return true;
  }
  bool set_output_mode(std::uint32_t m) override {
    if (!console.output_mode) return false;
    if ((m & mode::kVirtualTerminalProcessing) && !knows_escapes) return false;
    if ((m & mode::kDisableNewlineAutoReturn) && !knows_newline_mode) return false;
    console.output_mode = m;
    return true;
  }
  std::uint32_t output_code_page() override { return console.code_page; }
  bool set_output_code_page(std::uint32_t cp) override {
    console.code_page = cp;
    return true;
  }
  std::optional<Screen> screen() override {
    if (!console.output_mode) return std::nullopt;
    return console.screen;
  }
  bool set_buffer_size(Size s) override {
    ++size_calls;
    const Size w = console.screen.window;
    if (s.columns < w.columns || s.rows < w.rows) return false;
    console.screen.buffer = s;
    return true;
  }
  bool set_window_size(Size s) override {
    ++size_calls;
    const Size b = console.screen.buffer;
    if (s.columns > b.columns || s.rows > b.rows) return false;
    const Size largest = largest_window();
    if (s.columns > largest.columns || s.rows > largest.rows) return false;
    console.screen.window = s;
    return true;
  }
  std::optional<Font> font() override {
    if (!console.output_mode) return std::nullopt;
    return console.font;
  }
  bool set_font(const Font& f) override {
    ++font_calls;
    if (!console.output_mode || f.cell.rows <= 0) return false;
    if (!takes_fonts) return true;
    if (std::find(faces.begin(), faces.end(), f.face) == faces.end()) return false;
    console.font = {f.face, {f.cell.rows / 2, f.cell.rows}, f.family, f.weight};
    // A window the screen no longer has room for is made smaller.
    const Size largest = largest_window();
    Size& w = console.screen.window;
    w = {std::min(w.columns, largest.columns), std::min(w.rows, largest.rows)};
    return true;
  }
  Size largest_window() override {
    const Size cell = console.font.cell;
    return {(work_area.columns - frame.columns) / cell.columns, (work_area.rows - frame.rows) / cell.rows};
  }
  bool has_face(std::u16string_view face) override {
    return std::find(faces.begin(), faces.end(), face) != faces.end();
  }
  std::u16string title() override { return console.title; }
  bool set_title(std::u16string_view t) override {
    console.title = t;
    return true;
  }
  int processes_on_console() override { return processes; }
  // Drops the events the console holds and the program has not read; the
  // script's later steps are keys pressed after.
  void flush_input() override {
    ++flushes;
    pending_keys_.clear();
  }
  void set_control_handler(ControlHandler* h) override { console.handler = h; }
  void process_ctrl_c() override { ctrl_c_ignored = false; }
  int windows_version() override { return version; }

  Written write(std::string_view b) override {
    writes.push_back({std::string(b), console.output_mode.value_or(0), console.code_page});
    if (write_result != Written::kDone) return write_result;
    output += b;
    return Written::kDone;
  }
  void report(std::u16string_view message) override { reports.emplace_back(message); }

  Woken wait(bool for_input, int milliseconds) override {
    waits.push_back({for_input, milliseconds});
    if (woken_) {
      ++waits_after_wake;
      return Woken::kWake;
    }
    // A look at what was typed (no time to wait) is no wait for a key: the
    // screen it comes before has not gone out yet.
    const bool waits_for_a_key = for_input && milliseconds != 0;
    if (!script.empty() && script.front().kind == Step::kControl && (waits_for_a_key || !script.front().at_key)) {
      const Control c = script.front().control;
      script.pop_front();
      if (c == Control::kCtrlC && ctrl_c_ignored) return Woken::kTimeout;  // the console swallows it
      writes_at_control = writes.size();
      if (console.handler) console.handler->on_control(c);
      return woken_ ? Woken::kWake : Woken::kTimeout;
    }
    if (for_input && (!pending_keys_.empty() || buffer_event_)) return ready();
    const Step* next = script.empty() ? nullptr : &script.front();
    if (for_input && next && (next->kind == Step::kBytes || next->kind == Step::kEnd)) return ready();
    if (for_input && next && next->kind == Step::kKeys) {
      pending_keys_.assign(next->keys.begin(), next->keys.end());
      script.pop_front();
      return Woken::kInput;
    }
    if (for_input && next && next->kind == Step::kAfter && milliseconds >= next->milliseconds) {
      clock_ += std::chrono::milliseconds(next->milliseconds);
      script.pop_front();
      return Woken::kInput;
    }
    if (for_input && !next && milliseconds != 0) {
      // A wait for a key that never comes, with a limit or without (a look
      // at what was typed, waiting for nothing, finds nothing).
      ADD_FAILURE() << "the program waits for input the script does not have";
      if (console.handler) console.handler->on_control(Control::kClose);
      return Woken::kWake;
    }
    if (milliseconds < 0) {
      if (!for_input) {
        if (console.handler) console.handler->on_control(Control::kClose);
        return Woken::kWake;
      }
    } else if (next && next->kind == Step::kQuiet) {
      script.pop_front();
    } else if (next && next->kind == Step::kResize) {
      Screen& screen = console.screen;
      const Size buffer = screen.buffer;
      screen.window = next->window;
      screen.buffer = {std::max(screen.buffer.columns, screen.window.columns),
                       std::max(screen.buffer.rows, screen.window.rows)};
      script.pop_front();
      if (!(buffer == screen.buffer) && console.input_mode && (*console.input_mode & mode::kWindowInput)) {
        buffer_event_ = true;
        if (for_input) return Woken::kInput;  // at once, with the event
      }
    }
    clock_ += std::chrono::milliseconds(std::max(milliseconds, 0));
    return Woken::kTimeout;
  }
  // Input already there: a program that waits for it again and again
  // without taking it would turn at full speed on a real system.
  Woken ready() {
    if (++ready_again_ > 1000) {
      ADD_FAILURE() << "the program waits for input that is there and does not take it";
      if (console.handler) console.handler->on_control(Control::kClose);
    }
    return Woken::kInput;
  }
  void wake() override { woken_ = true; }
  std::chrono::steady_clock::time_point now() override { return clock_; }

  ConsoleInput read_input(std::span<KeyEvent> out) override {
    EXPECT_TRUE(console.input_mode) << "key events come only from a console";
    ready_again_ = 0;
    ConsoleInput input{std::min(out.size(), pending_keys_.size()), buffer_event_};
    buffer_event_ = false;
    std::copy_n(pending_keys_.begin(), input.keys, out.begin());
    pending_keys_.erase(pending_keys_.begin(), pending_keys_.begin() + static_cast<std::ptrdiff_t>(input.keys));
    buffer_events += input.buffer_resized;
    return input;
  }
  // The bytes of the script's next step, as far as they fit: each step is
  // what one read of a pipe gives.
  std::size_t read_bytes(std::span<char> out) override {
    EXPECT_FALSE(console.input_mode) << "bytes come only from a pipe or a file";
    ready_again_ = 0;
    if (script.empty() || script.front().kind != Step::kBytes) return 0;
    std::string& b = script.front().bytes;
    const std::size_t n = std::min(out.size(), b.size());
    std::copy_n(b.begin(), n, out.begin());
    b.erase(0, n);
    if (b.empty()) script.pop_front();
    return n;
  }
  bool input_ended() override {
    if (ended_) return true;
    if (script.empty() || script.front().kind != Step::kEnd) return false;
    script.pop_front();
    ended_ = true;
    return true;
  }
  [[nodiscard]] bool ended() const { return ended_; }

  // Each write with the console's output mode and code page at that moment.
  struct Write {
    std::string bytes;
    std::uint32_t output_mode;
    std::uint32_t code_page;
  };

  Console console;
  // The screen's work area and a window's frame and title, in pixels: with
  // 8 by 16 cells, room for 235 by 62.
  Size work_area{1920, 1040};
  Size frame{33, 39};
  std::vector<std::u16string> faces{u"ＭＳ ゴシック", u"BIZ UDゴシック", u"Consolas"};
  bool takes_fonts = true;          // false: Windows Terminal, where a font asked for changes nothing
  int font_calls = 0;
  int processes = 2;                // a command prompt shares the console
  bool knows_escapes = true;        // Windows 10 and later
  bool knows_newline_mode = true;
  int version = 10;                 // Windows 10 or 11; with knows_escapes false, its legacy console
  bool ctrl_c_ignored = false;      // as a parent's SetConsoleCtrlHandler(NULL, TRUE) passes it on
  Written write_result = Written::kDone;
  std::deque<Step> script;
  std::string output;               // every byte written
  std::vector<Write> writes;
  std::vector<std::u16string> reports;
  struct Wait {
    bool for_input;
    int milliseconds;
  };
  std::vector<Wait> waits;
  int flushes = 0;
  int buffer_events = 0;            // buffer-size events the program read
  int size_calls = 0;
  int waits_after_wake = 0;         // waits begun once the program was told to end
  std::optional<std::size_t> writes_at_control;  // writes made before the script's control event

 private:
  std::vector<KeyEvent> pending_keys_;
  bool ended_ = false;
  bool woken_ = false;
  bool buffer_event_ = false;       // a WINDOW_BUFFER_SIZE_EVENT in the console's input
  int ready_again_ = 0;
  std::chrono::steady_clock::time_point clock_{};
};

}  // namespace kettochi::windows::testing

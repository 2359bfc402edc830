// A console for the Windows host's tests, with the rules of a real one that
// the host must keep: a window never larger than its buffer or the screen, a
// buffer never smaller than its window, a mode the console does not know
// refused, insert and QuickEdit changed only by a mode with the extended
// flags, a change of the buffer's size an input record only with window
// input on, Ctrl-C lost while the process ignores it, a font only of a face
// the system has, its cells half as wide as they are tall (a Japanese
// monospace face), and the largest window what the screen's work area
// holds of those cells. Input comes from a script of steps, on a clock of
// the fake's own that timed waits advance: keys typed at a person's pace,
// keys or a paste that arrive at once, a pipe's bytes; a control event in
// the script reaches the host's handler as the system would send it.
// With virtual-terminal input on (where the console knows it), the console
// gives a terminal's bytes for the keys that have no character of their own
// (cursor and function keys, Alt with a key: their escape sequences, as
// key-downs of no virtual key), and the other keys' events as they are; a
// paste comes between bracketed paste's markers while the program has asked
// for them (a console that marks pastes, as Windows Terminal does). A control
// event with no handler registered ends the process at once, wherever the
// program is.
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

#include "terminal/pacing.h"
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
    bool pastes_marked = false;  // bracketed paste asked for (ESC [ ? 2004 h)
    friend bool operator==(const Console& a, const Console& b) {
      return a.input_mode == b.input_mode && a.output_mode == b.output_mode && a.code_page == b.code_page &&
             a.screen.buffer == b.screen.buffer && a.screen.window == b.screen.window && a.title == b.title &&
             a.handler == b.handler && a.font == b.font && a.pastes_marked == b.pastes_marked;
    }
  };

  // A command prompt's console of a Japanese Windows: cooked keys with echo,
  // insert and quick edit; code page 932; a 120 by 30 window on a long
  // buffer; MS Gothic in cells of 8 by 16.
  static Console command_prompt() {
    return {0x1F7, 0x3, kShiftJisCodePage, {{120, 9001}, {120, 30}}, u"コマンド プロンプト", nullptr,
            {u"ＭＳ ゴシック", {8, 16}, 0x36, 400}, false};
  }

  struct Step {
    enum Kind { kKeys, kBytes, kEnd, kControl, kQuiet, kAfter, kResize, kTyped, kPaste };
    explicit Step(Kind k) : kind(k) {}
    Kind kind;
    std::vector<KeyEvent> keys;
    std::string bytes;
    Control control = Control::kCtrlC;
    bool at_key = false;  // a control event that waits for a wait for a key
    int milliseconds = 0;  // kAfter; kTyped: between keys
    Size window{};         // kResize
    std::u16string text;   // kTyped, kPaste
    // kAfter, kTyped: when the step was come to.
    std::optional<std::chrono::steady_clock::time_point> from;
    std::size_t done = 0;  // kTyped: the keys that came
    bool seen_by_a_look = true;  // kBytes: there for a look that waits no time
  };

  // How long a person takes from one key to the next, typing quickly.
  static constexpr int kTypingGap = 150;
  // The longest of a pause's waits: the typewriter's pause.
  static constexpr int kPauseMilliseconds = static_cast<int>(terminal::kTypewriterPause.count());

  explicit FakeSystem(Console found = command_prompt()) : console(found) {}

  // Each character pressed and released, as a person types: the first at
  // once, each next one `gap` milliseconds later, whatever the program is
  // doing (keys the program does not take wait in the console).
  FakeSystem& type(std::u16string_view text, int gap = kTypingGap) {
    Step& s = add(Step::kTyped);
    s.text = text;
    s.milliseconds = gap;
    return *this;
  }
  // Text pasted (Ctrl+V, a right-click): written into the console's input at
  // once, at the next wait for a key, each character pressed and released.
  FakeSystem& paste(std::u16string_view text) {
    add(Step::kPaste).text = text;
    return *this;
  }
  // Key events that arrive at once, at the next wait for a key (once the
  // screen is there).
  FakeSystem& events(std::vector<KeyEvent> keys) {
    add(Step::kKeys).keys = std::move(keys);
    return *this;
  }
  // Keys pressed and released once the screen waits for them, each after
  // the other at once (typing gives no more than a few so).
  FakeSystem& press(std::u16string_view keys) {
    std::vector<KeyEvent> e;
    for (const char16_t k : keys) {
      e.push_back({true, key_of(k), k, 1});
      e.push_back({false, key_of(k), k, 1});
    }
    return events(std::move(e));
  }
  FakeSystem& bytes(std::string_view b) {
    add(Step::kBytes).bytes = b;
    return *this;
  }
  // Bytes that come just after the program looked (a look that waits no
  // time does not see them), there for its next read.
  FakeSystem& bytes_after_a_look(std::string_view b) {
    Step& s = add(Step::kBytes);
    s.bytes = b;
    s.seen_by_a_look = false;
    return *this;
  }
  FakeSystem& end() {
    add(Step::kEnd);
    return *this;
  }
  // At the next wait of any kind: a pause or a wait for a key.
  FakeSystem& control(Control c) {
    add(Step::kControl).control = c;
    return *this;
  }
  // At the next wait for a key; pauses before it pass.
  FakeSystem& control_at_key(Control c) {
    Step& s = add(Step::kControl);
    s.control = c;
    s.at_key = true;
    return *this;
  }
  // What follows comes `ms` after this step is come to, ending the wait for
  // input it comes in.
  FakeSystem& after(int ms) {
    add(Step::kAfter).milliseconds = ms;
    return *this;
  }
  // The user makes the window `window` (its buffer at least as large)
  // while the next timed wait runs, which then runs out.
  FakeSystem& resize(Size window) {
    add(Step::kResize).window = window;
    return *this;
  }
  // A timed wait runs out; bytes after it come only then.
  FakeSystem& quiet() {
    add(Step::kQuiet);
    return *this;
  }

  std::optional<std::uint32_t> input_mode() override { return console.input_mode; }
  std::optional<std::uint32_t> output_mode() override { return console.output_mode; }
  bool set_input_mode(std::uint32_t m) override {
    if (!console.input_mode || dead_) return false;
    if ((m & mode::kVirtualTerminalInput) && !knows_terminal_input) return false;
    constexpr std::uint32_t kExtended = mode::kInsertMode | mode::kQuickEditMode | mode::kExtendedFlags;
    if (!(m & mode::kExtendedFlags)) m = (m & ~kExtended) | (*console.input_mode & kExtended);
    console.input_mode = m;
    put_back(found_ && m == found_->input_mode);
    return true;
  }
  bool set_output_mode(std::uint32_t m) override {
    if (!console.output_mode || dead_) return false;
    if ((m & mode::kVirtualTerminalProcessing) && !knows_escapes) return false;
    if ((m & mode::kDisableNewlineAutoReturn) && !knows_newline_mode) return false;
    console.output_mode = m;
    put_back(found_ && m == found_->output_mode);
    return true;
  }
  std::uint32_t output_code_page() override { return console.code_page; }
  bool set_output_code_page(std::uint32_t cp) override {
    if (dead_) return false;
    console.code_page = cp;
    put_back(found_ && cp == found_->code_page);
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
    if (!console.output_mode || f.cell.rows <= 0 || dead_) return false;
    put_back(found_ && f == found_->font);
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
    if (dead_) return false;
    console.title = t;
    put_back(found_ && t == found_->title);
    return true;
  }
  int processes_on_console() override { return processes; }
  // Drops the events the console holds and the program has not read; the
  // script's later steps are keys pressed after.
  void flush_input() override {
    ++flushes;
    arrive();
    pending_keys_.clear();
  }
  void set_control_handler(ControlHandler* h) override {
    if (dead_) return;
    if (h && !found_) found_ = console;  // the program has begun
    console.handler = h;
  }
  void process_ctrl_c() override { ctrl_c_ignored = false; }
  int windows_version() override { return version; }

  Written write(std::string_view b) override {
    EXPECT_FALSE(dead_) << "the process was ended";
    clock_ += write_takes;  // keys typed meanwhile wait in the console
    writes.push_back({std::string(b), console.output_mode.value_or(0), console.code_page});
    if (write_result != Written::kDone) return write_result;
    output += b;
    // The console acts on bracketed paste's switch where it acts on escapes.
    if (console.output_mode && (*console.output_mode & mode::kVirtualTerminalProcessing) && marks_pastes) {
      for (std::size_t at = b.find("\x1b[?2004"); at != std::string_view::npos; at = b.find("\x1b[?2004", at + 1)) {
        if (at + 7 < b.size()) console.pastes_marked = b[at + 7] == 'h';
      }
    }
    return Written::kDone;
  }
  std::u16string failure_reason() override { return failure_words; }
  void report(std::u16string_view message) override { reports.emplace_back(message); }

  Woken wait(bool for_input, int milliseconds) override {
    waits.push_back({for_input, milliseconds});
    if (woken_) {
      ++waits_after_wake;
      return Woken::kWake;
    }
    arrive();
    // A look at what was typed (no time to wait) is no wait for a key: the
    // screen it comes before has not gone out yet; nor is a pause, whose
    // waits take keys in too but last no longer than the typewriter's.
    const bool waits_for_a_key = for_input && (milliseconds < 0 || milliseconds > kPauseMilliseconds);
    if (!script.empty() && script.front().kind == Step::kControl && (waits_for_a_key || !script.front().at_key)) {
      const Control c = script.front().control;
      script.pop_front();
      if (c == Control::kCtrlC && ctrl_c_ignored) return Woken::kTimeout;  // the console swallows it
      writes_at_control = writes.size();
      tell(c);
      return woken_ ? Woken::kWake : Woken::kTimeout;
    }
    if (for_input && (!pending_keys_.empty() || buffer_event_)) return ready();
    Step* next = script.empty() ? nullptr : &script.front();
    if (for_input && next && (next->kind == Step::kBytes || next->kind == Step::kEnd) &&
        (milliseconds != 0 || next->seen_by_a_look))
      return ready();
    if (waits_for_a_key && next && (next->kind == Step::kKeys || next->kind == Step::kPaste)) {
      const std::vector<KeyEvent> keys = next->kind == Step::kKeys ? next->keys : pasted(next->text);
      script.pop_front();
      give(keys);
      return Woken::kInput;
    }
    // What comes at a time to come: within this wait, or after it.
    if (next && (next->kind == Step::kAfter || next->kind == Step::kTyped)) {
      const auto due = *next->from + std::chrono::milliseconds(next->milliseconds * (next->kind == Step::kTyped
                                                                                        ? static_cast<int>(next->done)
                                                                                        : 1));
      if (!for_input) {
        if (milliseconds < 0) {
          ADD_FAILURE() << "the program waits for nothing, without end";
          tell(Control::kClose);
          return Woken::kWake;
        }
        clock_ += std::chrono::milliseconds(milliseconds);  // what comes meanwhile waits in the input
        arrive();
        return Woken::kTimeout;
      }
      if (milliseconds < 0 || clock_ + std::chrono::milliseconds(milliseconds) >= due) {
        clock_ = std::max(clock_, due);
        arrive();
        return Woken::kInput;
      }
      clock_ += std::chrono::milliseconds(milliseconds);
      return Woken::kTimeout;
    }
    if (for_input && !next && milliseconds != 0) {
      // A wait for a key that never comes: without a limit, or timed waits
      // going on long after the script ran out (a pause waits for keys
      // too, but the last screen's pauses end).
      waited_since_ran_out_ += std::chrono::milliseconds(std::max(milliseconds, 0));
      if (milliseconds < 0 || waited_since_ran_out_ >= kLongAfter) {
        ADD_FAILURE() << "the program waits for input the script does not have";
        tell(Control::kClose);
        return Woken::kWake;
      }
    }
    if (milliseconds < 0) {
      if (!for_input) {
        ADD_FAILURE() << "the program waits for nothing, without end";
        tell(Control::kClose);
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
      tell(Control::kClose);
    }
    return Woken::kInput;
  }
  void wake() override { woken_ = true; }
  std::chrono::steady_clock::time_point now() override { return clock_; }

  ConsoleInput read_input(std::span<KeyEvent> out) override {
    EXPECT_TRUE(console.input_mode) << "key events come only from a console";
    ready_again_ = 0;
    arrive();
    ConsoleInput input{std::min(out.size(), pending_keys_.size()), buffer_event_};
    buffer_event_ = false;
    std::copy_n(pending_keys_.begin(), input.keys, out.begin());
    pending_keys_.erase(pending_keys_.begin(), pending_keys_.begin() + static_cast<std::ptrdiff_t>(input.keys));
    input.left = pending_keys_.size();
    buffer_events += input.buffer_resized;
    return input;
  }
  void want_input(std::size_t room) override {
    EXPECT_FALSE(console.input_mode) << "a pipe or a file is read, not a console";
    asked_ = room;
  }
  // The bytes of the script's next step, as far as they fit and the program
  // asked room for: each step is what one read of a pipe gives.
  std::size_t read_bytes(std::span<char> out) override {
    EXPECT_FALSE(console.input_mode) << "bytes come only from a pipe or a file";
    ready_again_ = 0;
    if (script.empty() || script.front().kind != Step::kBytes) return 0;
    std::string& b = script.front().bytes;
    const std::size_t n = std::min({out.size(), b.size(), asked_});
    std::copy_n(b.begin(), n, out.begin());
    b.erase(0, n);
    asked_ -= n;
    bytes_taken += n;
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
  bool knows_terminal_input = false;  // virtual-terminal input (Windows 10 and later), when the test asks
  bool marks_pastes = false;         // bracketed paste, where it is asked for: Windows Terminal
  std::chrono::milliseconds write_takes{0};  // a console slow to draw (or frozen a while)
  std::u16string failure_words = u"ディスクに十分な空き領域がありません。";
  std::size_t bytes_taken = 0;       // from a pipe
  // A control event at every call that puts something back as the program
  // found it (the way out), as a reader pressing Ctrl-C or closing the
  // window then would.
  std::optional<Control> control_in_way_out;
  bool ended_by_system = false;      // a control event found no handler: the process was ended

 private:
  // A control event, told to the handler on the system's behalf; with none
  // registered, the system ends the process.
  void tell(Control c) {
    if (console.handler) {
      console.handler->on_control(c);
    } else {
      ended_by_system = true;
      dead_ = true;
    }
  }
  void put_back(bool as_found) {
    if (as_found && control_in_way_out && !dead_) tell(*control_in_way_out);
  }
  // The keys typed whose time has come, and a time that has come, from the
  // front of the script.
  void arrive() {
    while (!script.empty()) {
      Step& s = script.front();
      if (s.kind != Step::kTyped && s.kind != Step::kAfter) return;
      if (!s.from) s.from = clock_;
      if (s.kind == Step::kAfter) {
        if (clock_ < *s.from + std::chrono::milliseconds(s.milliseconds)) return;
        script.pop_front();
        continue;
      }
      while (s.done < s.text.size() && clock_ >= *s.from + std::chrono::milliseconds(s.milliseconds * int(s.done))) {
        const char16_t u = s.text[s.done++];
        give({{true, key_of(u), u, 1}, {false, key_of(u), u, 1}});
      }
      if (s.done < s.text.size()) return;
      script.pop_front();
    }
  }
  // The virtual key that types `u` on a keyboard, as the console gives it
  // for a pasted character too; the input method's (VK_PACKET) for others.
  static std::uint16_t key_of(char16_t u) {
    if (u >= u'a' && u <= u'z') return static_cast<std::uint16_t>(u - u'a' + u'A');
    if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'\r' || u == u' ') return u;
    return 0xE7;
  }
  std::vector<KeyEvent> pasted(std::u16string_view text) const {
    std::vector<KeyEvent> keys;
    const bool marked = console.pastes_marked && terminal_input();
    if (marked) for (const char c : std::string_view("\x1b[200~")) keys.push_back({true, 0, char16_t(c), 1});
    for (const char16_t u : text) {
      keys.push_back({true, key_of(u), u, 1});
      keys.push_back({false, key_of(u), u, 1});
    }
    if (marked) for (const char c : std::string_view("\x1b[201~")) keys.push_back({true, 0, char16_t(c), 1});
    return keys;
  }
  [[nodiscard]] bool terminal_input() const {
    return console.input_mode && (*console.input_mode & mode::kVirtualTerminalInput);
  }
  // Into the console's input, as the console gives the keys in its mode.
  void give(const std::vector<KeyEvent>& keys) {
    if (!terminal_input()) {
      pending_keys_.insert(pending_keys_.end(), keys.begin(), keys.end());
      return;
    }
    const auto bytes = [&](std::string_view b) {
      for (const char c : b) pending_keys_.push_back({true, 0, char16_t(c), 1});
    };
    for (const KeyEvent& e : keys) {
      const std::string_view sequence = sequence_of(e.virtual_key);
      const bool alt = (e.control_state & (key_state::kLeftAlt | key_state::kRightAlt)) &&
                       !(e.control_state & (key_state::kLeftCtrl | key_state::kRightCtrl));
      if (e.unit == 0 && !sequence.empty()) {
        if (e.down) bytes(sequence);
      } else if (e.unit != 0 && alt) {
        if (e.down) {
          bytes("\x1b");
          pending_keys_.push_back({true, 0, e.unit, 1});
        }
      } else {
        pending_keys_.push_back(e);
      }
    }
  }
  // What a terminal sends for the keys that type no character.
  static std::string_view sequence_of(std::uint16_t virtual_key) {
    switch (virtual_key) {
      case 0x21: return "\x1b[5~";   // Page Up
      case 0x22: return "\x1b[6~";   // Page Down
      case 0x23: return "\x1b[F";    // End
      case 0x24: return "\x1b[H";    // Home
      case 0x25: return "\x1b[D";    // the arrows
      case 0x26: return "\x1b[A";
      case 0x27: return "\x1b[C";
      case 0x28: return "\x1b[B";
      case 0x2D: return "\x1b[2~";   // Insert
      case 0x2E: return "\x1b[3~";   // Delete
      case 0x70: return "\x1bOP";    // F1 to F4
      case 0x71: return "\x1bOQ";
      case 0x72: return "\x1bOR";
      case 0x73: return "\x1bOS";
      case 0x74: return "\x1b[15~";  // F5
      default: return {};
    }
  }

  Step& add(Step::Kind kind) { return script.emplace_back(kind); }

  static constexpr std::chrono::seconds kLongAfter{30};
  std::chrono::milliseconds waited_since_ran_out_{0};
  std::optional<Console> found_;  // the console as the program found it
  bool dead_ = false;
  std::size_t asked_ = 0;
  std::vector<KeyEvent> pending_keys_;
  bool ended_ = false;
  bool woken_ = false;
  bool buffer_event_ = false;       // a WINDOW_BUFFER_SIZE_EVENT in the console's input
  int ready_again_ = 0;
  std::chrono::steady_clock::time_point clock_{};
};

}  // namespace kettochi::windows::testing

#include "windows/console_host.h"

#include <algorithm>
#include <array>

#include "console/charset.h"
#include "console/draw.h"
#include "terminal/words.h"

namespace kettochi::windows {
namespace {

// Keys that only change what another key types (Shift, Ctrl, Alt, the
// Windows keys, the locks) or switch the input method: none of them is the
// key the closing note waits for.
bool changes_other_keys(std::uint16_t virtual_key) {
  switch (virtual_key) {
    case 0x10: case 0x11: case 0x12:              // VK_SHIFT, VK_CONTROL, VK_MENU
    case 0xA0: case 0xA1: case 0xA2: case 0xA3:   // left and right Shift, Ctrl
    case 0xA4: case 0xA5:                         // left and right Alt
    case 0x5B: case 0x5C:                         // VK_LWIN, VK_RWIN
    case 0x14: case 0x90: case 0x91:              // Caps Lock, Num Lock, Scroll Lock
    case 0x15: case 0x19:                         // VK_KANA, VK_KANJI
    case 0xF0: case 0xF2: case 0xF3: case 0xF4:   // 英数, カタカナ/ひらがな, 半角/全角
      return true;
    default:
      return false;
  }
}

std::uint32_t code_page_of(terminal::Encoding encoding, bool translated) {
  if (!translated) return kShiftJisCodePage;  // the console's own bytes
  switch (encoding) {
    case terminal::Encoding::kUtf8:
      return kUtf8CodePage;
    case terminal::Encoding::kShiftJis:
      return kShiftJisCodePage;
    case terminal::Encoding::kEucJp:
      return kEucJpCodePage;
  }
  return kUtf8CodePage;
}

// Under the closing note's frame, while a window of the program's own waits.
constexpr console::Pos kClosingPromptAt{18, 5};
constexpr std::u8string_view kClosingPrompt = u8"何かキーを押すと、ウィンドウが閉じます。";

// A TrueType face of fixed pitch (FF_MODERN | TMPF_TRUETYPE | TMPF_VECTOR),
// as the console's font family says it.
constexpr std::uint32_t kTrueTypeModern = 0x36;

// Alt held and no Ctrl: Alt with a key, which a terminal sends as Esc and
// the key. Right Alt with Ctrl is AltGr, which types a character.
bool alt_with_key(std::uint32_t control_state) {
  const bool alt = (control_state & (key_state::kLeftAlt | key_state::kRightAlt)) != 0;
  const bool ctrl = (control_state & (key_state::kLeftCtrl | key_state::kRightCtrl)) != 0;
  return alt && !ctrl;
}

constexpr std::u16string_view kNoEscapes =
    u"このコンソールはエスケープシーケンスを解釈しないため、kettochi を表示できません"
    u"（Windows 10 以降が必要です）。\r\n"
    u"kettochi cannot be shown: this console does not act on escape sequences"
    u" (it needs Windows 10 or later).\r\n";
// Windows 10 and 11 with the console's "Use legacy console" option on.
constexpr std::u16string_view kLegacyConsole =
    u"このコンソールは「従来のコンソール」になっているため、kettochi を表示できません。"
    u"ウィンドウのタイトル バーを右クリックして「プロパティ」を開き、「オプション」の"
    u"「従来のコンソールを使う」のチェックを外してから、もう一度起動してください。\r\n"
    u"kettochi cannot be shown: this console is the legacy console. Right-click the window's"
    u" title bar, choose Properties, clear \"Use legacy console\" on the Options tab,"
    u" and start kettochi again.\r\n";
constexpr std::u16string_view kPressAKey = u"何かキーを押すと終わります。 Press a key to end.\r\n";

}  // namespace

ConsoleHost::ConsoleHost(System& system, terminal::Encoding encoding, terminal::Mode mode,
                         terminal::Display display)
    : system_(system), encoding_(encoding), mode_(mode), display_(display) {
  typed_.reserve(16);
}

// However it ended, no control event reaches the host once it is gone:
// finish() takes the handler away.
ConsoleHost::~ConsoleHost() { finish(); }

bool ConsoleHost::start() {
  system_.process_ctrl_c();  // a parent may have passed it on ignored
  system_.set_control_handler(this);
  handling_controls_ = true;

  terminal::Driver::Setup setup;
  setup.mode = mode_;
  setup.display = display_;
  setup.kind = system_.output_mode() ? terminal::HostKind::kConsoleWindow : terminal::HostKind::kStream;
  // Keys one at a time as they are pressed, nothing echoed, no mouse
  // events; the window's changes of size as events; Ctrl-C stays a control
  // event. QuickEdit off, so that a click neither freezes the program nor a
  // right-click pastes keys, and insert mode with it: both are changed only
  // where the mode found says what they were (with the extended flags), so
  // that the way out can put them back.
  if (const auto mode = system_.input_mode()) {
    console_input_ = true;
    constexpr std::uint32_t kOff =
        mode::kLineInput | mode::kEchoInput | mode::kMouseInput | mode::kVirtualTerminalInput;
    std::uint32_t want = (*mode & ~kOff) | mode::kProcessedInput | mode::kWindowInput;
    if (*mode & mode::kExtendedFlags) want &= ~(mode::kQuickEditMode | mode::kInsertMode);
    else want &= ~mode::kExtendedFlags;
    // Where the console can turn the keys into a terminal's bytes and its
    // screen is the program's, it does, so that a paste comes marked
    // (bracketed paste, asked for and switched off again as on a terminal).
    // Not for the console's own bytes, whose every byte typed is a key.
    if (setup.kind == terminal::HostKind::kConsoleWindow && mode_ == terminal::Mode::kTranslated &&
        system_.set_input_mode(want | mode::kVirtualTerminalInput)) {
      terminal_input_ = true;
      setup.kind = terminal::HostKind::kTerminal;
      saved_input_mode_ = mode;
    } else if (system_.set_input_mode(want)) {
      saved_input_mode_ = mode;
    }
    empty_at_ = system_.now();
  }
  const auto begin = [&] {
    driver_.emplace(link_, encoding_, setup);
    // Keys from a pipe or a file are a script, taken in order.
    if (!console_input_) driver_->keys_from_a_script();
  };

  const auto mode = system_.output_mode();
  if (!mode) {
    begin();
    driver_->start();
    return true;  // a pipe or a file: the bytes as they are
  }
  const std::uint32_t code_page = code_page_of(encoding_, mode_ == terminal::Mode::kTranslated);
  const std::uint32_t found = system_.output_code_page();
  if (found != code_page && system_.set_output_code_page(code_page)) saved_code_page_ = found;
  // Escape sequences acted on; a line feed only feeds the line, and a
  // character in the last column waits there for the next one before the
  // line wraps, as on a terminal.
  const std::uint32_t want = *mode | mode::kProcessedOutput | mode::kWrapAtEolOutput | mode::kVirtualTerminalProcessing;
  if (system_.set_output_mode(want | mode::kDisableNewlineAutoReturn) || system_.set_output_mode(want)) {
    saved_output_mode_ = mode;
  } else {
    failed_ = true;
    system_.report(system_.windows_version() >= 10 ? kLegacyConsole : kNoEscapes);
    if (saved_input_mode_ && owns_console()) {
      system_.report(kPressAKey);
      wait_for_key();
    }
    return false;
  }

  saved_title_ = system_.title();
  system_.set_title(to_utf16(kTitle));
  if (owns_console()) {
    choose_font();
    fit_window();
  }
  size_ = window_size();
  begin();
  driver_->start(size_);
  return true;
}

terminal::WindowSize ConsoleHost::window_size() {
  const auto screen = system_.screen();
  if (!screen) return {};
  return {screen->window.columns, screen->window.rows};
}

terminal::Host::Changes ConsoleHost::changes() {
  // No console window, or on the way out; or nothing looked at since the
  // window was last (a wait comes between every few writes: the pause).
  if (!saved_output_mode_ || finishing_ || !look_due_) return {};
  look_due_ = false;
  const terminal::WindowSize size = window_size();
  if (size == size_) return {};
  size_ = size;
  return {.resized = true};
}

bool ConsoleHost::owns_console() { return system_.processes_on_console() == 1; }

void ConsoleHost::fit_window() {
  const auto screen = system_.screen();
  if (!screen || (screen->buffer == kScreenSize && screen->window == kScreenSize)) return;
  // The window may never be larger than its buffer: where the window is
  // larger than 80 by 25, it is made smaller first.
  const Size smaller{std::min(screen->window.columns, kScreenSize.columns),
                     std::min(screen->window.rows, kScreenSize.rows)};
  if (!(smaller == screen->window)) system_.set_window_size(smaller);
  system_.set_buffer_size(kScreenSize);
  system_.set_window_size(kScreenSize);
}

void ConsoleHost::choose_font() {
  const auto found = system_.font();
  if (!found || found->cell.columns <= 0 || found->cell.rows <= 0) return;
  // The tallest cells at which 80 by 25 could fit, reckoned from the room
  // the found font leaves (less than one cell more than the largest window
  // it has), in the found font's proportions; then each height asked for and
  // tried, a pixel smaller each time, down to the found font's.
  const Size room = system_.largest_window();
  const Size cell = found->cell;
  const int tallest = std::min({(room.columns + 1) * cell.columns / kScreenSize.columns * cell.rows / cell.columns,
                                (room.rows + 1) * cell.rows / kScreenSize.rows, kTallestCell});
  if (tallest <= found->cell.rows) return;
  Font want = *found;
  for (const std::u16string_view face : kFaces) {
    if (system_.has_face(face)) {
      want.face = face;
      want.family = kTrueTypeModern;
      break;
    }
  }
  want.weight = 400;  // FW_NORMAL
  for (int height = tallest; height > found->cell.rows; --height) {
    want.cell = {0, height};
    if (!system_.set_font(want)) break;
    saved_font_ = found;
    const auto now = system_.font();
    // Where a font asked for changes nothing (Windows Terminal), nothing
    // else will.
    if (!now || *now == *found) break;
    const Size largest = system_.largest_window();
    if (largest.columns >= kScreenSize.columns && largest.rows >= kScreenSize.rows) return;
  }
  if (saved_font_) system_.set_font(*saved_font_);
  saved_font_.reset();
}

void ConsoleHost::on_control(Control) {
  stop_.store(true);
  system_.wake();
}

namespace {

// The line that says the output failed, in the system's words for why, as
// a message for standard error.
std::u16string failure_line(std::u16string_view reason) {
  std::string utf8;
  Utf16Decoder decoder;
  for (const char16_t unit : reason) decoder.feed(unit, utf8);
  const std::string line = terminal::output_failure(utf8);
  std::u16string out;
  for (const char16_t unit : to_utf16({reinterpret_cast<const char8_t*>(line.data()), line.size()})) {
    if (unit == u'\n') out += u'\r';
    out += unit;
  }
  return out;
}

}  // namespace

bool ConsoleHost::send(std::string_view bytes) {
  // What came from a pipe is taken in before each write, as the POSIX host
  // does while it waits for room: a Ctrl-C byte among it leaves these bytes
  // out whole, and the program ends at its next step.
  if (!finishing_ && !console_input_) {
    driver_->take_what_came();
    if (ending()) return true;
  }
  switch (system_.write(bytes)) {
    case Written::kDone:
      return true;
    case Written::kGone:
      return false;
    case Written::kFailed:
      if (!failed_) system_.report(failure_line(system_.failure_reason()));
      failed_ = true;
      return false;
  }
  return false;
}

terminal::Host::Woke ConsoleHost::wait(bool for_input, std::optional<Clock::time_point> until) {
  int milliseconds = -1;
  if (until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - system_.now()).count();
    milliseconds = static_cast<int>(std::max<decltype(left)>(left, 0));
  }
  // In a console window, the window's size is looked at again now and then
  // while the program waits (for a key, or held at the size notice with a
  // script's keys): a change of its height alone (the buffer taller than the
  // window) comes as no event.
  if (saved_output_mode_)
    milliseconds = milliseconds < 0 ? kSizeLookMilliseconds : std::min(milliseconds, kSizeLookMilliseconds);
  look_due_ = true;
  // A pipe is read no further than the keys' queue has room for: what the
  // program leaves is left in the pipe.
  if (!console_input_ && for_input) system_.want_input(driver_->terminal().key_room());
  const Clock::time_point began = system_.now();
  const Woken woken = system_.wait(for_input, milliseconds);
  const bool input = woken == Woken::kInput && for_input;
  if (for_input && console_input_) {
    if (input) {
      events_due_ = true;
      // A wait that had to wait began with the console empty: what it woke
      // for came just now.
      const Clock::time_point now = system_.now();
      if (now - began >= std::chrono::milliseconds(1)) empty_at_ = now;
    } else if (woken == Woken::kTimeout) {
      empty_at_ = system_.now();
      keys_since_empty_ = 0;
    }
  }
  return {.input = input};
}

bool ConsoleHost::is_repeat(const KeyEvent& e) {
  // The input method's characters (VK_PACKET) and a terminal's bytes that
  // the console made (virtual key 0) are no key held.
  constexpr std::uint16_t kPacket = 0xE7;
  if (e.virtual_key == 0 || e.virtual_key == kPacket || e.virtual_key >= down_.size()) return false;
  if (!e.down) {
    down_.reset(e.virtual_key);
    return false;
  }
  // A key-down of a key that is down already, giving the same character:
  // the key held, repeating.
  const bool repeat = down_.test(e.virtual_key) && down_unit_[e.virtual_key] == e.unit;
  down_.set(e.virtual_key);
  down_unit_[e.virtual_key] = e.unit;
  return repeat;
}

int ConsoleHost::keys_in_sequence(char16_t unit) {
  constexpr char16_t kEscape = 0x1B;
  switch (sequence_) {
    case Sequence::kNone:
      if (unit == kEscape) sequence_ = Sequence::kEscape;
      return 1;
    case Sequence::kEscape:
      sequence_ = unit == u'[' ? Sequence::kCsi : unit == u'O' ? Sequence::kSs3 : Sequence::kNone;
      csi_length_ = 0;
      if (unit == kEscape) sequence_ = Sequence::kEscape;
      return 0;
    case Sequence::kSs3:
      sequence_ = Sequence::kNone;
      return 0;
    case Sequence::kCsi:
      if (unit >= 0x40 && unit <= 0x7E) {
        // The start of a paste: the console marks its pastes.
        if (unit == u'~' && std::u16string_view(csi_.data(), csi_length_) == u"200") console_marks_pastes_ = true;
        sequence_ = Sequence::kNone;
      } else if (unit < 0x20 || unit > 0x3F) {
        sequence_ = unit == kEscape ? Sequence::kEscape : Sequence::kNone;  // broken off
        return unit == kEscape ? 1 : 0;
      } else if (csi_length_ < csi_.size()) {
        csi_[csi_length_++] = unit;
      }
      return 0;
  }
  return 0;
}

void ConsoleHost::sort_out(const ConsoleInput& input) {
  types_.reset();
  int keys = 0;
  for (std::size_t i = 0; i < events_size_; ++i) {
    const KeyEvent& e = events_[i];
    // Alt with a key is no key, as on a terminal; nor is a repeat.
    if (is_repeat(e) || !e.down || e.unit == 0 || alt_with_key(e.control_state)) continue;
    types_.set(i);
    keys += terminal_input_ ? keys_in_sequence(e.unit) : 1;
  }
  const Clock::time_point now = system_.now();
  keys_since_empty_ += keys;
  const auto had = std::chrono::duration_cast<std::chrono::milliseconds>(now - empty_at_);
  const bool more_than_typing = keys_since_empty_ > kTypedAtOnce + had / kFastestKeystroke;
  if (more_than_typing && !console_marks_pastes_ && !paste_.active()) paste_.began(now);
  if (events_size_ > 0 && paste_.goes_on(now)) types_.reset();
  if (input.left == 0) {
    empty_at_ = now;
    keys_since_empty_ = 0;
  }
}

terminal::Host::Typed ConsoleHost::take_typed(std::span<char> bytes) {
  if (!console_input_) {
    // No more than the keys' queue takes (the driver's room): a pipe's keys
    // are never dropped.
    const std::size_t n = system_.read_bytes(bytes);
    if (n == 0) return {.ended = system_.input_ended()};
    return {.size = n};
  }
  while (true) {
    if (next_event_ == events_size_) {
      // The key events the console holds, once a wait saw them.
      if (!events_due_) return {};
      events_due_ = false;
      const ConsoleInput input = system_.read_input(events_);
      events_size_ = input.keys;
      next_event_ = 0;
      sort_out(input);
      continue;
    }
    if (terminal_input_) {
      // A terminal's bytes: all of them at once, as a terminal sends them,
      // for the portable terminal to read (escape sequences, a paste's
      // markers, Esc alone after the typing wait).
      std::size_t n = 0;
      for (; next_event_ < events_size_; ++next_event_) {
        if (!types_.test(next_event_)) continue;
        typed_.clear();
        utf16_.feed(events_[next_event_].unit, typed_);
        if (n + typed_.size() > bytes.size()) break;
        std::copy(typed_.begin(), typed_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        n += typed_.size();
      }
      if (n == 0) continue;
      return {.size = n};
    }
    const std::size_t i = next_event_++;
    if (!types_.test(i)) continue;
    typed_.clear();
    utf16_.feed(events_[i].unit, typed_);
    if (typed_.empty()) continue;  // the first half of a pair of surrogates
    // A key event is a whole key: an Esc is Esc alone, with no wait to tell
    // it from the start of a sequence, which a console never sends.
    const std::size_t n = std::min(bytes.size(), typed_.size());
    std::copy_n(typed_.data(), n, bytes.data());
    return {.size = n, .whole = true};
  }
}

void ConsoleHost::wait_for_key() {
  system_.flush_input();  // keys typed ahead are not the answer
  while (!stop_.load()) {
    if (system_.wait(true, -1) != Woken::kInput) continue;
    std::array<KeyEvent, 32> events;
    const std::size_t n = system_.read_input(events).keys;
    for (const KeyEvent& e : std::span(events).first(n))
      if (e.down && !changes_other_keys(e.virtual_key)) return;
  }
}

void ConsoleHost::hold_closing_note(console::Console& con) {
  if (!driver_ || ending() || failed_ || driver_->terminal().output_gone()) return;
  if (!saved_output_mode_ || !saved_input_mode_ || !owns_console()) return;
  static const std::string prompt = console::charset::to_sjis(kClosingPrompt);
  console::display_at(con, console::Attrs(0), kClosingPromptAt, prompt);
  if (con.stopped() || !driver_->flush()) return;
  wait_for_key();
}

void ConsoleHost::finish() {
  if (finished_) return;
  finished_ = true;
  finishing_ = true;
  // Told to end: what was gathered and not yet begun is left out, as a
  // write not begun is (the driver's finish()).
  if (driver_) driver_->finish();
  // In the reverse order of start(); the control handler last, so that a
  // Ctrl-C meanwhile still ends the program by this way out.
  if (saved_title_) system_.set_title(*saved_title_);
  if (saved_font_) system_.set_font(*saved_font_);
  if (saved_output_mode_) system_.set_output_mode(*saved_output_mode_);
  if (saved_code_page_) system_.set_output_code_page(*saved_code_page_);
  if (saved_input_mode_) system_.set_input_mode(*saved_input_mode_);  // with QuickEdit as it was
  if (handling_controls_) system_.set_control_handler(nullptr);
  handling_controls_ = false;
}

}  // namespace kettochi::windows

#include "windows/console_host.h"

#include <algorithm>
#include <array>

#include "console/charset.h"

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

// Under the closing note's frame, while a window of the program's own waits.
const std::string& closing_prompt() {
  static const std::string bytes =
      "\x1b[0m\x1b[18;5H" + console::charset::to_sjis(u8"何かキーを押すと、ウィンドウが閉じます。");
  return bytes;
}

constexpr std::u16string_view kNoEscapes =
    u"このコンソールはエスケープシーケンスを解釈しないため、kettochi を表示できません"
    u"（Windows 10 以降が必要です）。\r\n"
    u"kettochi cannot be shown: this console does not act on escape sequences"
    u" (it needs Windows 10 or later).\r\n";
constexpr std::u16string_view kPressAKey = u"何かキーを押すと終わります。 Press a key to end.\r\n";

}  // namespace

ConsoleHost::ConsoleHost(System& system, terminal::Encoding encoding, std::chrono::milliseconds pause)
    : system_(system), pause_(pause), out_(*this), terminal_(encoding, out_) {
  typed_.reserve(16);
}

ConsoleHost::~ConsoleHost() { finish(); }

bool ConsoleHost::start() {
  system_.set_control_handler(this);
  handling_controls_ = true;

  // Keys one at a time as they are pressed, nothing echoed, no mouse or
  // window events; Ctrl-C stays a control event.
  if (const auto mode = system_.input_mode()) {
    constexpr std::uint32_t kOff =
        mode::kLineInput | mode::kEchoInput | mode::kWindowInput | mode::kMouseInput | mode::kVirtualTerminalInput;
    if (system_.set_input_mode((*mode & ~kOff) | mode::kProcessedInput)) saved_input_mode_ = mode;
  }

  const auto mode = system_.output_mode();
  if (!mode) return true;  // a pipe or a file: the bytes as they are
  const std::uint32_t code_page =
      terminal_.encoding() == terminal::Encoding::kUtf8 ? kUtf8CodePage : kShiftJisCodePage;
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
    system_.report(kNoEscapes);
    if (saved_input_mode_ && owns_console()) {
      system_.report(kPressAKey);
      wait_for_key();
    }
    return false;
  }

  saved_title_ = system_.title();
  system_.set_title(to_utf16(kTitle));
  if (owns_console()) fit_window();
  return true;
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

void ConsoleHost::on_control(Control) {
  stop_.store(true);
  system_.wake();
}

bool ConsoleHost::Out::write(std::string_view bytes) {
  switch (host_.system_.write(bytes)) {
    case Written::kDone:
      return true;
    case Written::kGone:
      return false;
    case Written::kFailed:
      host_.failed_ = true;
      return false;
  }
  return false;
}

bool ConsoleHost::write(std::string_view bytes) {
  if (stopped()) return false;
  return terminal_.write(bytes);
}

std::optional<std::uint8_t> ConsoleHost::read() {
  while (true) {
    if (stopped() || terminal_.interrupted()) return std::nullopt;
    if (const auto key = terminal_.take_key()) return key;
    if (piped_next_ < piped_end_) {
      terminal_.typed({&piped_[piped_next_++], 1});
      continue;
    }
    if (input_ended_) return std::nullopt;
    const bool more = terminal_.awaiting_more();
    switch (system_.wait(true, more ? terminal::Terminal::kTypingWaitMilliseconds : -1)) {
      case Woken::kInput:
        take_input();
        break;
      case Woken::kTimeout:
        if (more) terminal_.typing_paused();
        break;
      case Woken::kWake:
        break;  // the loop sees the stop
    }
  }
}

void ConsoleHost::take_input() {
  if (saved_input_mode_) {
    std::array<KeyEvent, 32> events;
    const std::size_t n = system_.read_keys(events);
    for (const KeyEvent& e : std::span(events).first(n)) {
      if (!e.down || e.unit == 0) continue;
      for (int i = 0; i < std::max<int>(e.repeat, 1); ++i) {
        typed_.clear();
        utf16_.feed(e.unit, typed_);
        terminal_.typed(typed_);
      }
    }
    return;
  }
  const std::ptrdiff_t n = system_.read_bytes(piped_);
  piped_next_ = 0;
  piped_end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (n <= 0) input_ended_ = true;  // the end of the input, or a read error
}

bool ConsoleHost::pause() {
  if (stopped()) return false;
  system_.wait(false, static_cast<int>(pause_.count()));
  return !stopped();
}

void ConsoleHost::wait_for_key() {
  system_.flush_input();  // keys typed ahead are not the answer
  while (!stopped()) {
    if (system_.wait(true, -1) != Woken::kInput) continue;
    std::array<KeyEvent, 32> events;
    const std::size_t n = system_.read_keys(events);
    for (const KeyEvent& e : std::span(events).first(n))
      if (e.down && !changes_other_keys(e.virtual_key)) return;
  }
}

void ConsoleHost::hold_closing_note() {
  if (stopped() || failed_ || terminal_.output_gone()) return;
  if (!saved_output_mode_ || !saved_input_mode_ || !owns_console()) return;
  if (!terminal_.write(closing_prompt())) return;
  wait_for_key();
}

void ConsoleHost::finish() {
  if (finished_) return;
  finished_ = true;
  terminal_.finish();
  // In the reverse order of start(); the control handler last, so that a
  // Ctrl-C meanwhile still ends the program by this way out.
  if (saved_title_) system_.set_title(*saved_title_);
  if (saved_output_mode_) system_.set_output_mode(*saved_output_mode_);
  if (saved_code_page_) system_.set_output_code_page(*saved_code_page_);
  if (saved_input_mode_) system_.set_input_mode(*saved_input_mode_);
  if (handling_controls_) system_.set_control_handler(nullptr);
}

}  // namespace kettochi::windows

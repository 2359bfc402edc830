/*
 * Stands between the console and the host: output is passed through or translated, then sent at
 * once or gathered, and typed bytes become queued keys. A translated screen in too small a window
 * gives way to a notice until the window grows or Return is typed. Once a host write fails,
 * nothing more is sent.
 */
#include "terminal/terminal.h"

#include <algorithm>

namespace kettochi::terminal {

void KeyQueue::push(std::uint8_t key) {
  // A full queue drops the new key and keeps the older ones in order.
  if (count_ == kRoom) return;
  keys_[(first_ + count_) % kRoom] = key;
  ++count_;
}

std::optional<std::uint8_t> KeyQueue::pop() {
  if (count_ == 0) return std::nullopt;
  const std::uint8_t key = keys_[first_];
  first_ = (first_ + 1) % kRoom;
  --count_;
  return key;
}

namespace {

constexpr std::string_view kPasteOn = "\x1b[?2004h";
constexpr std::string_view kPasteOff = "\x1b[?2004l";
// Below the console's 25 rows (or at the bottom of a shorter window): the
// cursor to row 25, then a new line there.
constexpr std::string_view kFreshLine = "\x1b[25;1H\r\n";

// The size notice, in the host's encoding and its own rendition, at the top
// of a cleared screen, in Japanese and in English; each line short enough
// for a narrow window, and on a line of its own however the window wraps it.
void append_notice(Encoding host, WindowSize has, bool going_on, std::string& out) {
  const auto text = [&](std::u8string_view t) { append_text(host, t, out); };
  const auto number = [&](int n) { append_number(out, n); };
  out += Translation::kHostReset;
  out += "\x1b[2J\x1b[1;1H";
  text(u8"端末の画面が小さすぎます。\r\nいまは横 ");
  number(has.columns);
  text(u8" 桁、縦 ");
  number(has.rows);
  text(u8" 行です。\r\n表示には横 ");
  number(kScreensNeed.columns);
  text(u8" 桁、縦 ");
  number(kScreensNeed.rows);
  text(going_on ? u8" 行が必要です。\r\n画面を広げると続きます。\r\nリターンキーで、このまま続けます。\r\n"
                : u8" 行が必要です。\r\n画面を広げると始まります。\r\nリターンキーで、このまま始めます。\r\n");
  text(u8"\r\nThe terminal is too small.\r\nIt is ");
  number(has.columns);
  text(u8" columns by ");
  number(has.rows);
  text(u8" rows;\r\nkettochi needs ");
  number(kScreensNeed.columns);
  text(u8" columns by ");
  number(kScreensNeed.rows);
  text(going_on ? u8" rows.\r\nIt goes on as soon as the window is larger,\r\nor at Return as it is.\r\n"
                : u8" rows.\r\nIt starts as soon as the window is larger,\r\nor at Return as it is.\r\n");
}

}  // namespace

void FixedBytes::append(std::string_view bytes) {
  // What does not fit is cut off, not reported.
  const std::size_t n = std::min(bytes.size(), kRoom - size_);
  std::copy_n(bytes.data(), n, bytes_.data() + size_);
  size_ += n;
}

Terminal::Terminal(Encoding encoding, HostOutput& host, Mode mode, Display display, HostKind kind, Sending sending)
    : encoding_(encoding),
      mode_(mode),
      kind_(kind),
      host_(host),
      paste_(mode == Mode::kTranslated && kind == HostKind::kTerminal),
      translation_(encoding, display),
      decoder_(encoding),
      sending_(sending) {
  out_.reserve(kBufferRoom);
  // Every way out, in one place.
  way_out_.append(Translation::kHostReset);
  // The way out is for ending, the other string for suspending. A host that gets console bytes
  // unchanged has its function-key row shown again, and its suspend string stays empty.
  if (!translates()) {
    way_out_.append("\x1b");
    way_out_.append(console::kRestoreText);
  } else {
    suspend_.append(Translation::kHostReset);
  }
  if (paste_) {
    way_out_.append(kPasteOff);
    suspend_.append(kPasteOff);
  }
  if (kind_ != HostKind::kStream) {
    way_out_.append(kFreshLine);
    if (translates()) suspend_.append(kFreshLine);
  }
}

void Terminal::start(WindowSize size) {
  if (paste_) {
    out_ += kPasteOn;
    sent();
  }
  // Recorded before the notice, which prints it.
  size_ = size;
  if (too_small(size)) show_notice();
}

bool Terminal::send(std::string_view bytes) {
  if (gone_) return false;
  if (bytes.empty()) return true;
  if (!host_.write(bytes)) gone_ = true;
  return !gone_;
}

bool Terminal::flush() {
  // Whatever the translation still owes must go out with these bytes. The buffer is emptied even
  // when sending fails.
  if (translates()) translation_.settle(out_);
  const bool ok = send(out_);
  out_.clear();
  return ok;
}

// When gathering, success means only that the host has not failed so far; the bytes wait for a
// later flush.
bool Terminal::sent() { return sending_ == Sending::kGathered ? !gone_ : flush(); }

void Terminal::make_room() {
  // Sent before more is added, to keep the buffer near its reserved size.
  if (out_.size() > kGatherRoom) flush();
}

bool Terminal::write(std::string_view bytes) {
  if (gone_) return false;
  wrote_ = true;
  make_room();
  if (!translates()) {
    if (sending_ == Sending::kAtOnce) return send(bytes);
    if (bytes.size() > kGatherRoom) {
      // Too large to gather: what is waiting goes first, so the order holds.
      flush();
      return send(bytes);
    }
    out_ += bytes;
    return sent();
  }
  translation_.feed(bytes, out_);
  return sent();
}

bool Terminal::too_small(WindowSize size) const {
  return translates() && kind_ != HostKind::kStream && !fits(size) && !anyway_;
}

void Terminal::show_notice() {
  held_ = true;
  noticed_ = true;
  // A repaint still due would paint over the notice.
  repaint_due_ = false;
  make_room();
  if (translates()) translation_.settle(out_);  // owed to the screen the notice replaces
  append_notice(encoding_, size_, wrote_, out_);
  sent();
}

void Terminal::repaint() {
  repaint_due_ = false;
  // Before the first write there is no screen to paint again.
  if (!translates() || !wrote_ || gone_) return;
  make_room();
  translation_.repaint(out_);
  sent();
}

void Terminal::resumed(WindowSize size) {
  // Suspending turned pasted-text marking off, so it is turned on again before the size is looked
  // at.
  if (paste_) {
    make_room();
    out_ += kPasteOn;
    sent();
  }
  resized(size);
}

void Terminal::resized(WindowSize size) {
  size_ = size;
  // Return accepts a small window only until one that fits is reported; shrinking after that
  // brings the notice back. While still too small, each resize draws the notice with the new
  // numbers.
  if (fits(size)) anyway_ = false;
  if (too_small(size)) return show_notice();
  held_ = false;
  repaint();
}

void Terminal::refresh() {
  if (repaint_due_) repaint();
}

void Terminal::typed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    // Byte 3 is Ctrl-C. It is looked for before decoding, so it works during the notice too; the
    // bytes after it are dropped.
    if (b == 3) interrupted_ = true;
    if (interrupted_) return;
    if (!translates()) {
      keys_.push(b);
      continue;
    }
    const auto key = decoder_.feed(b);
    if (!key) continue;
    // During the notice, keys other than Return are dropped. If x, Return and 1 arrive together, x
    // is lost, Return ends the notice and 1 is queued.
    if (!held_) {
      keys_.push(*key);
    } else if (*key == console::kReturn) {
      // Go on at this size: the screen is painted again, in the window as
      // it is, at the next step.
      held_ = false;
      anyway_ = true;
      repaint_due_ = true;
    }
  }
}

void Terminal::finish() {
  if (finished_) return;
  // Set before anything is sent, so a second call adds nothing.
  finished_ = true;
  make_room();
  if (translates()) translation_.settle(out_);
  // With nothing drawn, the host's screen is left alone; only the pasted-text mode, if it was in
  // use, is turned off.
  if (wrote_ || noticed_) {
    out_ += way_out();
  } else if (paste_) {
    out_ += kPasteOff;
  }
  flush();
}

}  // namespace kettochi::terminal

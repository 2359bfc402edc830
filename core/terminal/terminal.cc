#include "terminal/terminal.h"

#include <algorithm>

#include "terminal/notice.h"

namespace kettochi::terminal {

bool KeyQueue::push(std::uint8_t key) {
  if (count_ == kRoom) return false;
  keys_[(first_ + count_) % kRoom] = key;
  ++count_;
  return true;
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

}  // namespace

void FixedBytes::append(std::string_view bytes) {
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
  if (translates()) translation_.settle(out_);
  const bool ok = send(out_);
  out_.clear();
  return ok;
}

bool Terminal::sent() { return sending_ == Sending::kGathered ? !gone_ : flush(); }

void Terminal::make_room() {
  if (out_.size() > kGatherRoom) flush();
}

bool Terminal::write(std::string_view bytes) {
  if (gone_) return false;
  wrote_ = true;
  make_room();
  if (!translates()) {
    if (sending_ == Sending::kAtOnce) return send(bytes);
    if (bytes.size() > kGatherRoom) {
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
  if (script_interrupted_ && keys_.size() == 1) {
    // A script's Ctrl-C with no key before it: the end, at once.
    keys_.pop();
    interrupted_ = true;
  }
  noticed_ = true;
  repaint_due_ = false;
  make_room();
  if (translates()) translation_.settle(out_);  // owed to the screen the notice replaces
  append_notice(encoding_, size_, wrote_, out_);
  sent();
}

void Terminal::repaint() {
  repaint_due_ = false;
  if (!translates() || !wrote_ || gone_) return;
  make_room();
  translation_.repaint(out_);
  sent();
}

void Terminal::resumed(WindowSize size) {
  if (paste_) {
    make_room();
    out_ += kPasteOn;
    sent();
  }
  resized(size);
}

void Terminal::resized(WindowSize size) {
  size_ = size;
  if (fits(size)) anyway_ = false;
  if (too_small(size)) return show_notice();
  held_ = false;
  repaint();
}

void Terminal::refresh() {
  if (repaint_due_) repaint();
}

namespace {
// A script's Ctrl-C in the queue of keys, where no other key is byte 3.
constexpr std::uint8_t kInterruptKey = 3;
}  // namespace

void Terminal::typed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (interrupted_ || script_interrupted_) return;
    if (b == kInterruptKey) {
      // A script's waits its turn behind the keys before it.
      if (script_ && !(held_ && keys_.empty())) {
        queue(kInterruptKey);
        script_interrupted_ = true;
      } else {
        interrupted_ = true;
      }
      return;
    }
    if (!translates()) {
      queue(b);
      continue;
    }
    for (auto key = decoder_.feed(b); key; key = decoder_.more()) key_typed(*key);
  }
}

void Terminal::typing_paused() {
  decoder_.paused();
  while (const auto key = decoder_.more()) key_typed(*key);
}

void Terminal::queue(std::uint8_t key) {
  if (!keys_.push(key)) ++keys_dropped_;
}

void Terminal::key_typed(std::uint8_t key) {
  // A script's keys wait in the queue while the notice holds; a keyboard's
  // are no answer to it, but for its Return.
  if (!held_ || script_) {
    queue(key);
  } else if (key == console::kReturn) {
    // Go on at this size: the screen is painted again, in the window as
    // it is, at the next step.
    held_ = false;
    anyway_ = true;
    repaint_due_ = true;
  }
}

std::optional<std::uint8_t> Terminal::take_key() {
  const auto key = keys_.pop();
  if (key != kInterruptKey) return key;
  // A script's Ctrl-C, come to at a read: the screen it came to goes out
  // whole before the end, as it would have without the gathering.
  flush();
  interrupted_ = true;
  return std::nullopt;
}

void Terminal::finish() {
  if (finished_) return;
  finished_ = true;
  make_room();
  if (translates()) translation_.settle(out_);
  if (wrote_ || noticed_) {
    out_ += way_out();
  } else if (paste_) {
    out_ += kPasteOff;
  }
  flush();
}

}  // namespace kettochi::terminal

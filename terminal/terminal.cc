#include "terminal/terminal.h"

#include <algorithm>

namespace kettochi::terminal {

void KeyQueue::push(std::uint8_t key) {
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

}  // namespace

void FixedBytes::append(std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), kRoom - size_);
  std::copy_n(bytes.data(), n, bytes_.data() + size_);
  size_ += n;
}

Terminal::Terminal(Encoding encoding, HostOutput& host, Mode mode, Display display, bool host_is_terminal)
    : encoding_(encoding),
      mode_(mode),
      host_(host),
      paste_(mode == Mode::kTranslated && host_is_terminal),
      translation_(encoding, display) {
  buffer_.reserve(kBufferRoom);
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
}

void Terminal::start() {
  if (paste_) send(kPasteOn);
}

bool Terminal::send(std::string_view bytes) {
  if (gone_) return false;
  if (bytes.empty()) return true;
  if (!host_.write(bytes)) gone_ = true;
  return !gone_;
}

bool Terminal::write(std::string_view bytes) {
  if (gone_) return false;
  wrote_ = true;
  if (!translates()) return send(bytes);
  buffer_.clear();
  translation_.feed(bytes, buffer_);
  return send(buffer_);
}

void Terminal::resumed() {
  if (paste_) send(kPasteOn);
  if (!translates() || !wrote_ || gone_) return;
  buffer_.clear();
  translation_.repaint(buffer_);
  send(buffer_);
}

void Terminal::typed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == 3) interrupted_ = true;
    if (interrupted_) return;
    if (!translates() || encoding_ != Encoding::kUtf8) {
      keys_.push(b);
    } else if (const auto key = decoder_.feed(b)) {
      keys_.push(*key);
    }
  }
}

void Terminal::finish() {
  if (finished_) return;
  finished_ = true;
  if (wrote_ || paste_) send(way_out());
}

}  // namespace kettochi::terminal

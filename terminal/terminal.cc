#include "terminal/terminal.h"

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

Terminal::Terminal(Encoding encoding, HostOutput& host, Mode mode, Display display)
    : encoding_(encoding), mode_(mode), host_(host), translation_(encoding, display) {
  buffer_.reserve(kBufferRoom);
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
  if (!translates() || !wrote_ || gone_) return;
  buffer_.clear();
  translation_.repaint(buffer_);
  send(buffer_);
}

void Terminal::typed(std::string_view bytes) {
  std::array<std::uint8_t, 2> decoded;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == 3) interrupted_ = true;
    if (interrupted_) return;
    if (!translates() || encoding_ != Encoding::kUtf8) {
      keys_.push(b);
      continue;
    }
    const std::size_t n = decoder_.feed(b, decoded);
    for (std::size_t i = 0; i < n; ++i) keys_.push(decoded[i]);
  }
}

void Terminal::finish() {
  if (finished_) return;
  finished_ = true;
  if (translates() && wrote_) send(Translation::kHostReset);
}

}  // namespace kettochi::terminal

/*
 * Turns console operations into escape sequences and text bytes for the Output, and passes keys,
 * pauses and spoken passages between the program and its other parts. Everything written goes
 * through send. The stopped_ flag ties it together: a failed write, read or pause sets it, nothing
 * here clears it, and from then on output, speech and pauses are skipped and reads return -1.
 */
#include "console/console.h"

#include <array>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace kettochi::console {

namespace {

// Stands in when no readers are given, so that the other methods can call readers_ without testing
// for its absence.
class NoReaders final : public Readers {
 public:
  void offer(std::span<const Offer>) override {}
  void say(std::span<const Passage>, bool) override {}
  void refused(std::span<const Passage>) override {}
};

NoReaders no_readers;

}  // namespace

Console::Console(Output& out, Keys& keys, Pause& pause) : Console(out, keys, pause, no_readers) {}

// The views passed here often point into a caller's local buffer, so the Output must be done with
// the bytes when write returns.
void Console::send(std::string_view bytes) {
  if (stopped_ || bytes.empty()) return;
  if (!out_.write(bytes)) stopped_ = true;
}

// ESC "[", the parameters in decimal separated by ";", the final byte.
void Console::send_csi(std::span<const int> params, char final) {
  // The sequence is built whole and sent as one write: {24, 5} with 'H' becomes ESC [24;5H.
  std::array<char, 48> buf;
  char* p = buf.data();
  *p++ = '\x1b';
  *p++ = '[';
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i) *p++ = ';';
    p = std::to_chars(p, buf.data() + buf.size() - 1, params[i]).ptr;
  }
  *p++ = final;
  send({buf.data(), static_cast<std::size_t>(p - buf.data())});
}

void Console::clear_screen() { send("\x1b[2J"); }

void Console::set_attributes(Attrs attrs) { send_csi(attrs.values(), 'm'); }

void Console::move_cursor(Pos pos) {
  // Only both zeros mean home, sent without parameters.
  if (pos.row == 0 && pos.col == 0) return send("\x1b[H");
  const std::array<int, 2> params{pos.row, pos.col};
  send_csi(params, 'H');
}

void Console::cursor_down(int n) {
  if (n == 1) return send("\x1b[B");
  const std::array<int, 1> params{n};
  send_csi(params, 'B');
}

void Console::cursor_left(int n) {
  if (n == 1) return send("\x1b[D");
  const std::array<int, 1> params{n};
  send_csi(params, 'D');
}

void Console::put_char(int code) {
  // Both bytes go in one write, so a double-byte character is not split: 0x8199 is sent as 0x81
  // 0x99.
  if (code > 0xFF) {
    const std::array<char, 2> pair{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    return send({pair.data(), 2});
  }
  const char byte = static_cast<char>(code);
  send({&byte, 1});
}

void Console::write_text(std::string_view text) { send(text); }

void Console::write_number(std::int64_t value) {
  std::array<char, 24> buf;
  const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), value).ptr;
  send({buf.data(), static_cast<std::size_t>(end - buf.data())});
}

// printf's "%.1f" in the C locale the program never leaves: the same digits as
// to_chars with a precision, without the tables that a WebAssembly build of
// that would carry (about 90 kB).
void Console::write_number(double value) {
  // The largest double takes 309 digits before the point, so 512 bytes hold any value.
  std::array<char, 512> buf;
  const int n = std::snprintf(buf.data(), buf.size(), "%.1f", value);
  if (n > 0) send({buf.data(), std::min(static_cast<std::size_t>(n), buf.size() - 1)});
}

void Console::new_line() { send("\r\n"); }

// The escape byte goes as a character of its own, the text after it.
void Console::hide_function_keys() {
  put_char(kEscape);
  write_text(kSetUpText);
}

void Console::show_function_keys() {
  put_char(kEscape);
  write_text(kRestoreText);
}

void Console::offer_keys(std::span<const Offer> keys) {
  // Only the span is kept, so the caller's array must live until the next read_key.
  offered_ = keys;
  if (!stopped_) readers_.offer(keys);
}

void Console::say(std::span<const Passage> passages) {
  if (!stopped_) readers_.say(passages, false);
}

void Console::say_more(std::span<const Passage> passages) {
  if (!stopped_) readers_.say(passages, true);
}

int Console::read_key() {
  if (stopped_) return -1;
  const auto key = keys_.read();
  // An offer holds for one read: it is taken away here even when the read fails. A key outside it
  // is reported as refused but still returned, and the caller decides what to do with it.
  const std::span<const Offer> offered = std::exchange(offered_, {});
  if (!key) {
    stopped_ = true;
    return -1;
  }
  if (!offered.empty() && std::none_of(offered.begin(), offered.end(), [&](const Offer& o) { return o.key == *key; }))
    readers_.refused(std::span(&kRefusal, 1));
  return *key;
}

int Console::read_key_with_echo() {
  const int key = read_key();
  // Without the test, -1 would be sent as the byte 0xFF.
  if (key >= 0) put_char(key);
  return key;
}

void Console::pause() {
  if (!stopped_ && !pause_.pause()) stopped_ = true;
}

}  // namespace kettochi::console

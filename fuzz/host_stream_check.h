// What the translation may send a terminal, checked byte by byte: text
// strictly valid in the terminal's encoding (UTF-8 with no overlong forms,
// surrogates or C1 controls; Shift-JIS that code page 932 reads; EUC-JP of
// JIS X 0208 pairs and half-width katakana after SS2, as the C library's
// iconv reads them), BEL (none when the bell is off), CR and LF, and control
// sequences of the forms the translation writes (complete renditions, with
// no blink when blinking is off; absolute positions on the 80 by 25 screen;
// erasing the display). Everything else aborts.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/encoding.h"
#include "terminal/translation.h"
#include "testing/host_charsets.h"

namespace kettochi::fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "kettochi fuzz: %s", what);
  if (!detail.empty()) {
    std::fputs(": ", stderr);
    for (const char c : detail) {
      const auto b = static_cast<unsigned char>(c);
      if (b >= 0x20 && b < 0x7F) {
        std::fputc(b, stderr);
      } else {
        std::fprintf(stderr, "\\x%02X", b);
      }
    }
  }
  std::fputc('\n', stderr);
  std::abort();
}

class HostStreamCheck {
 public:
  explicit HostStreamCheck(terminal::Encoding encoding = terminal::Encoding::kUtf8, terminal::Display display = {})
      : encoding_(encoding), display_(display) {}

  void feed(std::string_view bytes) {
    for (const char c : bytes) step(static_cast<unsigned char>(c));
  }

  // True when the bytes so far end between characters and sequences.
  [[nodiscard]] bool at_boundary() const { return state_ == State::kGround; }

  int characters = 0;
  int sequences = 0;

 private:
  enum class State { kGround, kUtf8, kSecond, kEscape, kCsi };

  void step(unsigned char b) {
    switch (state_) {
      case State::kGround:
        return ground(b);
      case State::kUtf8:
        return continuation(b);
      case State::kSecond:
        return second(b);
      case State::kEscape:
        if (b != '[') fail("an escape not starting a control sequence", std::string(1, static_cast<char>(b)));
        state_ = State::kCsi;
        params_.clear();
        return;
      case State::kCsi:
        if ((b >= '0' && b <= '9') || b == ';') {
          params_ += static_cast<char>(b);
          if (params_.size() > 40) fail("a control sequence too long", params_);
          return;
        }
        state_ = State::kGround;
        return sequence(static_cast<char>(b));
    }
  }

  void ground(unsigned char b) {
    if (b == 0x1B) {
      state_ = State::kEscape;
      return;
    }
    if (b == 7 && !display_.bell) fail("a bell with the bell off");
    if (b == 7 || b == 10 || b == 13) return;
    if (b < 0x20 || b == 0x7F) fail("a control character", std::string(1, static_cast<char>(b)));
    if (b < 0x80) {
      ++characters;
      return;
    }
    if (encoding_ == terminal::Encoding::kShiftJis) return shift_jis(b);
    if (encoding_ == terminal::Encoding::kEucJp) return euc_jp(b);
    // Lead bytes and the range the first continuation byte must be in, so
    // that overlong forms, surrogates and values past U+10FFFF are refused.
    lo_ = 0x80;
    hi_ = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need_ = 1;
      value_ = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need_ = 2;
      value_ = b & 0x0F;
      if (b == 0xE0) lo_ = 0xA0;
      if (b == 0xED) hi_ = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need_ = 3;
      value_ = b & 0x07;
      if (b == 0xF0) lo_ = 0x90;
      if (b == 0xF4) hi_ = 0x8F;
    } else {
      fail("a byte that starts no UTF-8 character", std::string(1, static_cast<char>(b)));
    }
    state_ = State::kUtf8;
  }

  void continuation(unsigned char b) {
    if (b < lo_ || b > hi_) fail("a broken UTF-8 character", std::string(1, static_cast<char>(b)));
    lo_ = 0x80;
    hi_ = 0xBF;
    value_ = value_ << 6 | (b & 0x3F);
    if (--need_ > 0) return;
    state_ = State::kGround;
    if (value_ >= 0x80 && value_ <= 0x9F) fail("a C1 control in UTF-8");
    ++characters;
  }

  void shift_jis(unsigned char b) {
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      first_ = b;
      state_ = State::kSecond;
    } else if (b >= 0xA1 && b <= 0xDF) {
      ++characters;
    } else {
      fail("a byte that is no Shift-JIS character", std::string(1, static_cast<char>(b)));
    }
  }

  void euc_jp(unsigned char b) {
    if (b != 0x8E && (b < 0xA1 || b > 0xFE))
      fail("a byte that starts no EUC-JP character", std::string(1, static_cast<char>(b)));
    first_ = b;
    state_ = State::kSecond;
  }

  void second(unsigned char b) {
    state_ = State::kGround;
    const int code = first_ << 8 | b;
    bool known;
    if (encoding_ == terminal::Encoding::kShiftJis) {
      known = testing::cp932_char(code) != 0;
    } else if (first_ == 0x8E) {
      known = b >= 0xA1 && b <= 0xDF;
    } else {
      known = testing::euc_jp_has(code);
    }
    if (!known)
      fail("a pair of bytes that is no character of the terminal's encoding",
           std::string{static_cast<char>(first_), static_cast<char>(b)});
    ++characters;
  }

  // The parameters as numbers; every one of them given, none empty.
  int split(int* out, int max) const {
    int n = 0;
    std::size_t i = 0;
    while (true) {
      const std::size_t end = params_.find(';', i);
      const std::string_view field =
          std::string_view(params_).substr(i, end == std::string::npos ? std::string::npos : end - i);
      if (field.empty()) fail("an empty parameter", params_);
      if (field.size() > 5) fail("a parameter too long", params_);
      if (n == max) fail("too many parameters", params_);
      int v = 0;
      for (const char c : field) v = v * 10 + (c - '0');
      out[n++] = v;
      if (end == std::string::npos) return n;
      i = end + 1;
    }
  }

  void sequence(char final) {
    ++sequences;
    int p[16];
    if (final == 'm') {
      const int n = split(p, 16);
      for (int i = 0; i < n; ++i) {
        const int v = p[i];
        const bool known = v == 0 || v == 1 || v == 4 || v == 5 || v == 7 || (v >= 30 && v <= 37) ||
                           (v >= 40 && v <= 47);
        if (!known) fail("a rendition parameter the translation does not send", params_);
        if (v == 5 && !display_.blink) fail("blinking with blinking off", params_);
      }
    } else if (final == 'H') {
      if (split(p, 2) != 2) fail("a position without row and column", params_);
      if (p[0] < 1 || p[0] > 25 || p[1] < 1 || p[1] > 80) fail("a position off the screen", params_);
    } else if (final == 'J') {
      if (split(p, 1) != 1 || p[0] > 2) fail("an erase other than 0J, 1J or 2J", params_);
    } else {
      fail("a control sequence the translation does not send", params_ + final);
    }
  }

  terminal::Encoding encoding_;
  terminal::Display display_;
  State state_ = State::kGround;
  unsigned char first_ = 0;
  int need_ = 0;
  unsigned char lo_ = 0x80, hi_ = 0xBF;
  unsigned long value_ = 0;
  std::string params_;
};

}  // namespace kettochi::fuzz

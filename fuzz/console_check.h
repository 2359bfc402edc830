// The console's cursor followed through the program's byte stream, with
// every sequence checked against what the program is known to send: erase
// the screen, the renditions its screens use, positions on the 80 by 25
// screen, the frame's down-one and left-two that never push the cursor
// against an edge, and the function-key row's hide and show. Aborts on
// anything else. Bytes the console ignores (an echoed Escape or lone lead
// byte) are only counted.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "console/semantics.h"
#include "console/stream.h"
#include "fuzz/host_stream_check.h"

namespace kettochi::fuzz {

class ConsoleCheck final : private console::StreamHandler {
 public:
  ConsoleCheck() : parser_(*this) {}
  void feed(std::string_view bytes) { parser_.feed(bytes); }

  [[nodiscard]] console::Cursor cursor() const { return cursor_; }
  [[nodiscard]] console::Rendition rendition() const { return rendition_; }
  int scrolls = 0;
  int ignored = 0;
  int clears = 0;
  bool key_row_hidden = false;

 private:
  static std::string describe(const console::Sequence& seq) {
    std::string s = "[";
    for (std::size_t i = 0; i < std::min(seq.count, seq.params.size()); ++i) {
      if (i) s += ';';
      s += std::to_string(seq.params[i]);
    }
    return s + seq.final;
  }

  void on_char(int, int width) override {
    if (cursor_.must_wrap(width) && cursor_.wrap()) ++scrolls;
    cursor_.advance(width);
  }

  void on_control(unsigned char byte) override {
    if (byte == 13) cursor_.carriage_return();
    if (byte == 10 && cursor_.line_feed()) ++scrolls;
  }

  void on_ignored() override { ++ignored; }

  void on_csi(const console::Sequence& seq) override {
    if (seq.unusual) {
      // ESC [>1h and ESC [>1l; the marker is not kept, the rest is.
      if ((seq.final != 'h' && seq.final != 'l') || seq.count != 1 || seq.params[0] != 1)
        fail("an unknown private sequence", describe(seq));
      key_row_hidden = seq.final == 'h';
      return;
    }
    switch (seq.final) {
      case 'm': {
        if (seq.count < 1 || seq.count > 2) fail("a rendition of other than one or two parameters", describe(seq));
        for (std::size_t i = 0; i < seq.count; ++i) {
          const int p = seq.params[i];
          const bool used = p == 0 || p == 4 || p == 5 || p == 32 || p == 33 || p == 35 || p == 36 || p == 37 ||
                            p == 41 || p == 44;
          if (!used) fail("a rendition parameter no screen uses", describe(seq));
        }
        rendition_ = console::rendition_of(seq);
        return;
      }
      case 'J':
        if (seq.count != 1 || seq.params[0] != 2) fail("an erase other than the whole screen", describe(seq));
        cursor_ = {};
        ++clears;
        return;
      case 'H':
        if (seq.count != 0 &&
            (seq.count != 2 || seq.params[0] < 1 || seq.params[0] > console::kRows || seq.params[1] < 1 ||
             seq.params[1] > console::kColumns))
          fail("a position off the screen", describe(seq));
        break;
      case 'B':
        if (cursor_.row + seq.param(0, 1) > console::kRows) fail("the cursor moved down past the last row");
        break;
      case 'D':
        if (std::min(cursor_.col, console::kColumns) - seq.param(0, 1) < 1)
          fail("the cursor moved left past the first column");
        break;
      default:
        fail("a control sequence the program does not send", describe(seq));
    }
    cursor_.move(seq);
  }

  console::StreamParser parser_;
  console::Cursor cursor_;
  console::Rendition rendition_;
};

}  // namespace kettochi::fuzz

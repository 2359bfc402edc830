// What the console does with what it is sent: how its cursor moves and which
// rendition a select-graphic-rendition sequence defines. The translation and
// the tests' screen model both follow these rules.
#pragma once

#include "console/stream.h"
#include "console/types.h"

namespace kettochi::console {

// Colours are 0 to 7 in the SGR order (black, red, green, yellow, blue,
// magenta, cyan, white). The console is white on black.
struct Rendition {
  int fg = 7;
  int bg = 0;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  friend constexpr bool operator==(const Rendition&, const Rendition&) = default;
};

// Each SGR defines the whole rendition: it starts from normal and applies its
// parameters in order. Parameters the console does not know are skipped.
Rendition rendition_of(const Sequence& sgr);

// The cursor: row 1 to 25, column 1 to 80, or 81 right after a character in
// column 80, where the next character starts a new line.
struct Cursor {
  int row = 1;
  int col = 1;
  friend constexpr bool operator==(const Cursor&, const Cursor&) = default;

  // Before a character of `width` columns: true when it must go to the start
  // of the next line first (the caller wraps, scrolling on the last row).
  [[nodiscard]] bool must_wrap(int width) const { return col + width - 1 > kColumns; }
  // Moves to the start of the next line; true when the screen scrolls.
  bool wrap() {
    col = 1;
    return line_feed();
  }
  bool line_feed() {
    if (row == kRows) return true;
    ++row;
    return false;
  }
  void carriage_return() { col = 1; }
  void advance(int width) { col += width; }
  // CUP, CUU, CUD, CUF, CUB; false for any other final byte.
  bool move(const Sequence& seq);
};

}  // namespace kettochi::console

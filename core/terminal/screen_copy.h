// The console's screen as the console shows it, kept beside the translation
// so that a host whose screen another program used meanwhile can be painted
// again: 80 by 25 cells, each with its character, its width and its
// rendition. Fixed in size; nothing is allocated.
#pragma once

#include <array>
#include <cstdint>

#include "console/semantics.h"
#include "console/types.h"

namespace kettochi::terminal {

class ScreenCopy {
 public:
  struct Cell {
    // One byte, or lead << 8 | trail; 0 on the right half of a wide character.
    std::uint16_t code = ' ';
    // The rendition, packed: fg in bits 0-2, bg in bits 3-5, then bold,
    // underline, blink, reverse.
    std::uint16_t look = kNormal;
    // 1, or 2 for a wide character, whose right half follows with width 0.
    std::uint8_t width = 1;

    [[nodiscard]] console::Rendition rendition() const;
    // A space in the normal rendition, as an erase leaves it.
    [[nodiscard]] bool blank() const { return code == ' ' && look == kNormal; }
  };

  [[nodiscard]] const Cell& at(int row, int col) const { return cells_[row - 1][col - 1]; }

  // The halves of wide characters that a write or an erase cut off and left
  // blank outside the cells it covered: at most two, each (row, col).
  struct Cuts {
    std::array<console::Pos, 2> cells;
    int count = 0;
  };

  // A character of `width` columns at (row, col); half of a wide character
  // written over leaves its other half blank. A wide character never starts
  // in the last column (the console wraps first).
  Cuts put(int row, int col, int code, int width, const console::Rendition& r);
  // Blanks the cells from (from_row, from_col) to (to_row, to_col) in
  // reading order, with the halves of wide characters cut at either end.
  Cuts erase(int from_row, int from_col, int to_row, int to_col);
  // Every row up one, a blank row at the bottom.
  void scroll();

 private:
  static constexpr std::uint16_t kNormal = 7;  // white on black
  static std::uint16_t pack(const console::Rendition& r);
  Cell& cell(int row, int col) { return cells_[row - 1][col - 1]; }
  static Cuts outside(const Cuts& cuts, console::Pos first, console::Pos last);
  // Blanks the other half of a wide character at (row, col), noted in `cuts`.
  void cut(int row, int col, Cuts& cuts);

  std::array<std::array<Cell, console::kColumns>, console::kRows> cells_{};
};

}  // namespace kettochi::terminal

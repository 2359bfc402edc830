/*
 * Keeps a copy of the screen as cells, with a full-width character held as a cell of width 2 and a
 * cell of width 0 to its right. Writing and erasing first cut any such pair they would split, so
 * no half is left behind.
 */
#include "terminal/screen_copy.h"

#include <algorithm>

namespace kettochi::terminal {

using console::kColumns;
using console::kRows;
using console::Rendition;

console::Rendition ScreenCopy::Cell::rendition() const {
  return Rendition{look & 7,          look >> 3 & 7,          (look & 1 << 6) != 0,
                   (look & 1 << 7) != 0, (look & 1 << 8) != 0, (look & 1 << 9) != 0};
}

std::uint16_t ScreenCopy::pack(const Rendition& r) {
  // Three bits each for foreground and background, then one bit per flag. Foreground 7 on
  // background 0 in bold packs to 7 + 64 = 71; rendition() takes it apart again.
  return static_cast<std::uint16_t>((r.fg & 7) | (r.bg & 7) << 3 | r.bold << 6 | r.underline << 7 | r.blink << 8 |
                                    r.reverse << 9);
}

// Blanks only the other half; the caller overwrites the cell itself.
void ScreenCopy::cut(int row, int col) {
  Cell& c = cell(row, col);
  if (c.width == 0 && col > 1) {
    Cell& left = cell(row, col - 1);
    left.code = ' ';
    left.width = 1;
  } else if (c.width == 2 && col < kColumns) {
    Cell& right = cell(row, col + 1);
    right.code = ' ';
    right.width = 1;
  }
}

void ScreenCopy::put(int row, int col, int code, int width, const Rendition& r) {
  cut(row, col);
  // With pairs at columns 4-5 and 6-7, a full-width character put at 5 blanks 4 and 7. Width 2
  // needs col below kColumns.
  if (width == 2) cut(row, col + 1);
  const std::uint16_t look = pack(r);
  cell(row, col) = {static_cast<std::uint16_t>(code), look, static_cast<std::uint8_t>(width)};
  if (width == 2) cell(row, col + 1) = {0, look, 0};
}

void ScreenCopy::erase(int from_row, int from_col, int to_row, int to_col) {
  // Both ends are included. Only they can split a pair; those in between go whole.
  cut(from_row, from_col);
  cut(to_row, to_col);
  for (int row = from_row; row <= to_row; ++row) {
    const int a = row == from_row ? from_col : 1;
    const int b = row == to_row ? to_col : kColumns;
    std::fill(&cell(row, a), &cell(row, b) + 1, Cell{});
  }
}

void ScreenCopy::scroll() {
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(Cell{});
}

}  // namespace kettochi::terminal

/*
 * Writes and erases go through the same steps: cut blanks the other half of a wide character about
 * to be split, the covered cells are overwritten, and outside drops the cuts that fell among them.
 * The caller gets back the blanked neighbours it did not write itself.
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

// Inverse of Cell::rendition(), so the two change together: fg 1, bg 4 and bold pack to 1 + 32 +
// 64 = 97.
std::uint16_t ScreenCopy::pack(const Rendition& r) {
  return static_cast<std::uint16_t>((r.fg & 7) | (r.bg & 7) << 3 | r.bold << 6 | r.underline << 7 | r.blink << 8 |
                                    r.reverse << 9);
}

void ScreenCopy::cut(int row, int col, Cuts& cuts) {
  const Cell& c = cell(row, col);
  int other = 0;
  if (c.width == 0 && col > 1) {
    other = col - 1;
  } else if (c.width == 2 && col < kColumns) {
    other = col + 1;
  } else {
    return;
  }
  Cell& half = cell(row, other);
  // The look is left as it was, so the blank keeps the character's colours.
  half.code = ' ';
  half.width = 1;
  cuts.cells[static_cast<std::size_t>(cuts.count++)] = {row, other};
}

ScreenCopy::Cuts ScreenCopy::put(int row, int col, int code, int width, const Rendition& r) {
  Cuts cuts;
  cut(row, col, cuts);
  // Both cuts must come before the cells are overwritten, since they read the old widths. A wide
  // character put at column 10 over one starting at 11 blanks column 12.
  if (width == 2) cut(row, col + 1, cuts);
  const std::uint16_t look = pack(r);
  cell(row, col) = {static_cast<std::uint16_t>(code), look, static_cast<std::uint8_t>(width)};
  if (width == 2) cell(row, col + 1) = {0, look, 0};
  return outside(cuts, {row, col}, {row, col + width - 1});
}

ScreenCopy::Cuts ScreenCopy::erase(int from_row, int from_col, int to_row, int to_col) {
  Cuts cuts;
  cut(from_row, from_col, cuts);
  cut(to_row, to_col, cuts);
  static constexpr std::array<Cell, kColumns> kBlankRow = [] {
    std::array<Cell, kColumns> row{};
    row.fill(Cell{});
    return row;
  }();
  for (int row = from_row; row <= to_row; ++row) {
    // From (2, 10) to (4, 5): row 2 from column 10, row 3 whole, row 4 up to column 5.
    const int a = row == from_row ? from_col : 1;
    const int b = row == to_row ? to_col : kColumns;
    std::copy(kBlankRow.begin() + (a - 1), kBlankRow.begin() + b, &cell(row, a));
  }
  return outside(cuts, {from_row, from_col}, {to_row, to_col});
}

// The cuts that lie outside the cells from `first` to `last` in reading
// order, which the write or the erase covered anyway.
ScreenCopy::Cuts ScreenCopy::outside(const Cuts& cuts, console::Pos first, console::Pos last) {
  // One more than the columns keeps rows apart with columns counted from 1: (1, 80) is 161, (2, 1)
  // is 163.
  auto order = [](console::Pos p) { return p.row * (kColumns + 1) + p.col; };
  Cuts kept;
  for (int i = 0; i < cuts.count; ++i) {
    const console::Pos p = cuts.cells[static_cast<std::size_t>(i)];
    if (order(p) < order(first) || order(p) > order(last)) kept.cells[static_cast<std::size_t>(kept.count++)] = p;
  }
  return kept;
}

void ScreenCopy::scroll() {
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  // The move leaves the old bottom row in place, so it is blanked here; a whole row leaves no cuts
  // outside.
  erase(kRows, 1, kRows, kColumns);
}

}  // namespace kettochi::terminal

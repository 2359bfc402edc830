/*
 * Applies characters, controls and sequences from the parser to a fixed grid of cells. Writes and
 * erases first call cut(), so that no half of a wide character is left without its other half. The
 * cursor may rest in column 81, so put() relies on its caller having checked must_wrap() and
 * wrapped.
 */
#include "console/screen.h"

#include <algorithm>

namespace kettochi::console {

// The bit layout must match Cell::rendition(), which unpacks it. Foreground 3, background 4 and
// blink give 3 + 32 + 256 = 291.
std::uint16_t Screen::pack(const Rendition& r) {
  return static_cast<std::uint16_t>((r.fg & 7) | (r.bg & 7) << 3 | r.bold << 6 | r.underline << 7 | r.blink << 8 |
                                    r.reverse << 9);
}

void Screen::on_char(int code, int width) {
  if (must_wrap(width)) wrap();
  put(code, width);
}

void Screen::on_control(unsigned char byte) {
  if (byte == 13) carriage_return();
  if (byte == 10) line_feed();
}

void Screen::on_csi(const Sequence& seq) {
  if (seq.unusual) return;
  if (seq.final == 'm') return set_rendition(seq);
  if (seq.final == 'J') {
    erase(seq.count ? seq.params[0] : 0);
    return;
  }
  move(seq);
}

void Screen::wrap() {
  if (cursor_.wrap()) scroll();
}

void Screen::line_feed() {
  if (cursor_.line_feed()) scroll();
}

// Changes only the other half; the caller overwrites the cell at (row, col) itself. The blanked
// half keeps its look, so a coloured background stays.
void Screen::cut(int row, int col, Cuts& cuts) {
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
  half.code = ' ';
  half.width = 1;
  cuts.cells[static_cast<std::size_t>(cuts.count++)] = {row, other};
}

// A wide character never starts in the last column: the cursor wraps first.
Screen::Cuts Screen::put(int code, int width) {
  const int row = cursor_.row, col = cursor_.col;
  Cuts cuts;
  // Both cuts must come before the cells are overwritten, while the old widths still show. A wide
  // write at column 2 over wide characters at 1 and 3 blanks columns 1 and 4.
  cut(row, col, cuts);
  if (width == 2) cut(row, col + 1, cuts);
  const std::uint16_t look = pack(rendition_);
  cell(row, col) = {static_cast<std::uint16_t>(code), look, static_cast<std::uint8_t>(width)};
  if (width == 2) cell(row, col + 1) = {0, look, 0};
  cursor_.advance(width);
  return outside(cuts, {row, col}, {row, col + width - 1});
}

Screen::Cuts Screen::erase(int mode) {
  // A cursor waiting in column 81 counts as column 80, which keeps the erase inside the row.
  const Pos at{cursor_.row, std::min(cursor_.col, kColumns)};
  if (mode == 0) return erase(at, {kRows, kColumns});
  if (mode == 1) return erase({1, 1}, at);
  if (mode == 2) {
    erase({1, 1}, {kRows, kColumns});
    cursor_ = Cursor{};
  }
  return {};
}

Screen::Cuts Screen::erase(Pos from, Pos to) {
  Cuts cuts;
  cut(from.row, from.col, cuts);
  cut(to.row, to.col, cuts);
  static constexpr std::array<Cell, kColumns> kBlankRow = [] {
    std::array<Cell, kColumns> row{};
    row.fill(Cell{});
    return row;
  }();
  for (int row = from.row; row <= to.row; ++row) {
    const int a = row == from.row ? from.col : 1;
    const int b = row == to.row ? to.col : kColumns;
    std::copy(kBlankRow.begin() + (a - 1), kBlankRow.begin() + b, &cell(row, a));
  }
  return outside(cuts, from, to);
}

// The cuts outside the cells from `first` to `last` in reading order, which
// the write or the erase covered anyway.
Screen::Cuts Screen::outside(const Cuts& cuts, Pos first, Pos last) {
  // Rows are 81 apart, so reading order holds across them: (1, 80) gives 161 and (2, 1) gives 163.
  auto order = [](Pos p) { return p.row * (kColumns + 1) + p.col; };
  Cuts kept;
  for (int i = 0; i < cuts.count; ++i) {
    const Pos p = cuts.cells[static_cast<std::size_t>(i)];
    if (order(p) < order(first) || order(p) > order(last)) kept.cells[static_cast<std::size_t>(kept.count++)] = p;
  }
  return kept;
}

void Screen::scroll() {
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  // Moving the rows up leaves the old last row in place, so it is blanked here.
  erase({kRows, 1}, {kRows, kColumns});
}

}  // namespace kettochi::console

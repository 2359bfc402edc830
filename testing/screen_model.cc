/*
 * Turns console bytes into a grid of cells. The parser calls ConsoleScreen's handlers for
 * characters, controls and sequences; the cursor settles where each takes effect and whether the
 * grid must scroll. A wide character fills two cells, the right one with empty text, and Grid
 * keeps such pairs whole or blanks both halves.
 */
#include "testing/screen_model.h"

#include <algorithm>
#include <vector>

#include "console/charset.h"

namespace kettochi::testing {

namespace charset = console::charset;
using console::kColumns;
using console::kRows;

Grid::Grid(const console::Rendition& blank) {
  for (auto& r : cells_)
    for (auto& c : r) c.rendition = blank;
}

std::string Grid::text(int row, int from, int to) const {
  std::string out;
  for (int c = from; c <= to; ++c) out += at(row, c).text;
  return out;
}

std::string Grid::row(int r) const { return text(r, 1, kColumns); }

std::string Grid::dump() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) out += row(r) + "\n";
  return out;
}

// Writing over half of a wide character leaves its other half blank.
void Grid::split(int row, int c) {
  if (c < 1 || c > kColumns) return;
  Cell& cell = at(row, c);
  // The cell at c itself is left alone, since put and clear overwrite it next.
  if (cell.continuation() && c > 1) {
    at(row, c - 1).text = " ";
    at(row, c - 1).code = ' ';
  } else if (c < kColumns && at(row, c + 1).continuation()) {
    at(row, c + 1).text = " ";
  }
}

void Grid::put(int row, int col, std::string text, int width, const console::Rendition& r) {
  // Splitting comes first, while the old pairs can still be recognised. A wide character put at 5
  // over pairs at 4-5 and 6-7 blanks 4 and 7.
  split(row, col);
  if (width == 2) split(row, col + 1);
  at(row, col) = {std::move(text), r};
  if (width == 2 && col < kColumns) at(row, col + 1) = {"", r};
}

void Grid::clear(int from_row, int from_col, int to_row, int to_col, const console::Rendition& r) {
  split(from_row, from_col);
  split(to_row, to_col);
  for (int row = from_row; row <= to_row; ++row) {
    // From (2,70) to (4,5) this blanks 70-80 of row 2, all of row 3 and 1-5 of row 4.
    const int a = row == from_row ? from_col : 1;
    const int b = row == to_row ? to_col : kColumns;
    for (int c = a; c <= b; ++c) at(row, c) = {" ", r};
  }
}

void Grid::scroll(const console::Rendition& r) {
  std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
  for (auto& c : cells_.back()) c = {" ", r};
}

// The console.

void ConsoleScreen::on_char(int code, int width) {
  // A pair's code holds both bytes: 0x8199 gives lead 0x81 and trail 0x99.
  char32_t u = width == 2 ? charset::decode_pair(static_cast<unsigned char>(code >> 8),
                                                 static_cast<unsigned char>(code))
                          : charset::decode_single(static_cast<unsigned char>(code));
  if (u == 0) u = width == 2 ? U'〓' : U'?';
  // Done before put, because a wrap changes the position the character is stored at.
  if (cursor_.must_wrap(width) && cursor_.wrap()) grid_.scroll({});
  std::string text;
  charset::append_utf8(text, u);
  grid_.put(cursor_.row, cursor_.col, std::move(text), width, rendition_);
  // Set after put, which replaces the whole cell and resets its code, and before advance moves the
  // cursor.
  grid_.at(cursor_.row, cursor_.col).code = code;
  cursor_.advance(width);
}

void ConsoleScreen::on_control(unsigned char byte) {
  if (byte == 7) ++bells;
  if (byte == 13) cursor_.carriage_return();
  if (byte == 10 && cursor_.line_feed()) grid_.scroll({});
}

void ConsoleScreen::on_csi(const console::Sequence& seq) {
  if (seq.unusual) return;
  if (seq.final == 'm') {
    // Replaces the rendition outright; nothing carries over from the one before.
    rendition_ = console::rendition_of(seq);
  } else if (seq.final == 'J') {
    const int mode = seq.count ? seq.params[0] : 0;
    const int col = std::min(cursor_.col, kColumns);
    if (mode == 2) {
      grid_.clear(1, 1, kRows, kColumns, {});
      // Only mode 2 resets the cursor; the rendition in force survives, though erased cells get
      // the default one.
      cursor_ = {};
      ++clears;
    } else if (mode == 1) {
      grid_.clear(1, 1, cursor_.row, col, {});
    } else if (mode == 0) {
      grid_.clear(cursor_.row, col, kRows, kColumns, {});
    }
  } else {
    cursor_.move(seq);
  }
}

}  // namespace kettochi::testing

/*
 * Models the screen as text cells and keeps wide characters whole when one half is overwritten.
 * Bytes fed to ConsoleScreen pass through its parser to handlers that count bells and clears and
 * update `screen_`. The text is derived later, when a cell is first asked for after a feed.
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
  // A wide character put in column 80 asks about column 81, which has no cell.
  if (c < 1 || c > kColumns) return;
  Cell& cell = at(row, c);
  // Only the other half is blanked here; the callers overwrite the cell at `c` themselves.
  if (cell.continuation() && c > 1) {
    at(row, c - 1).text = " ";
    at(row, c - 1).code = ' ';
  } else if (c < kColumns && at(row, c + 1).continuation()) {
    at(row, c + 1).text = " ";
  }
}

void Grid::put(int row, int col, std::string text, int width, const console::Rendition& r) {
  // Must precede the write, which erases the empty text that marks a right half. With a wide
  // character in columns 5 and 6, a narrow one put at 6 turns column 5 into a space.
  split(row, col);
  if (width == 2) split(row, col + 1);
  at(row, col) = {std::move(text), r};
  if (width == 2 && col < kColumns) at(row, col + 1) = {"", r};
}

void Grid::clear(int from_row, int from_col, int to_row, int to_col, const console::Rendition& r) {
  split(from_row, from_col);
  split(to_row, to_col);
  for (int row = from_row; row <= to_row; ++row) {
    // From (2,10) to (4,5), this blanks row 2 from column 10, all of row 3, and row 4 up to column
    // 5.
    const int a = row == from_row ? from_col : 1;
    const int b = row == to_row ? to_col : kColumns;
    for (int c = a; c <= b; ++c) at(row, c) = {" ", r};
  }
}

void Grid::scroll(const console::Rendition& r) {
  // The top row moves to the bottom, where its old contents are then blanked.
  std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
  for (auto& c : cells_.back()) c = {" ", r};
}

// The console.

const Cell& ConsoleScreen::at(int r, int c) const {
  if (!read_) {
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kColumns; ++col) {
        const console::Screen::Cell& cell = screen_.at(row, col);
        console::Screen::Cell& last = read_cells_[row - 1][col - 1];
        // Unchanged cells keep the text made by an earlier read, which saves decoding them again.
        if (cell.code == last.code && cell.width == last.width && cell.look == last.look) continue;
        last = cell;
        Cell& out = text_.at(row, col);
        out = {"", cell.rendition(), cell.width == 0 ? ' ' : cell.code};
        if (cell.width == 0) continue;
        // A pair's code holds both bytes: 0x8199 splits into lead 0x81 and trail 0x99.
        char32_t u = cell.width == 2 ? charset::decode_pair(static_cast<unsigned char>(cell.code >> 8),
                                                            static_cast<unsigned char>(cell.code))
                                     : charset::decode_single(static_cast<unsigned char>(cell.code));
        if (u == 0) u = cell.width == 2 ? U'〓' : U'?';
        charset::append_utf8(out.text, u);
      }
    }
    read_ = true;
  }
  return text_.at(r, c);
}

std::string ConsoleScreen::text(int r, int from, int to) const {
  std::string out;
  for (int c = from; c <= to; ++c) out += at(r, c).text;
  return out;
}

std::string ConsoleScreen::dump() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) out += row(r) + "\n";
  return out;
}

void ConsoleScreen::on_control(unsigned char byte) {
  if (byte == 7) ++bells;
  screen_.on_control(byte);
}

void ConsoleScreen::on_csi(const console::Sequence& seq) {
  // The count is tested first because a bare ESC [J carries no parameter to compare.
  if (!seq.unusual && seq.final == 'J' && seq.count && seq.params[0] == 2) ++clears;
  screen_.on_csi(seq);
}

}  // namespace kettochi::testing

// Screens as a person would see them, 80 by 25 cells of text, for tests.
// ConsoleScreen reads the console's own screen (console/screen.h). HostScreen
// is an xterm of its own making, never the program's code: additive SGR,
// erase without homing, a pending wrap at the last column, ambiguous
// characters one or two columns wide, Shift-JIS and EUC-JP read as luit
// reads them (testing/host_charsets.h).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/semantics.h"
#include "console/stream.h"
#include "terminal/encoding.h"

namespace kettochi::testing {

struct Cell {
  std::string text = " ";  // UTF-8; empty for the right half of a wide character
  console::Rendition rendition;
  int code = ' ';  // on the console: the byte, or lead << 8 | trail, it was written with
  [[nodiscard]] bool continuation() const { return text.empty(); }
};

class Grid {
 public:
  explicit Grid(const console::Rendition& blank = {});
  Cell& at(int row, int col) { return cells_[row - 1][col - 1]; }
  [[nodiscard]] const Cell& at(int row, int col) const { return cells_[row - 1][col - 1]; }
  // Row as text, the right halves of wide characters left out.
  [[nodiscard]] std::string row(int row) const;
  // Columns from..to of a row as text.
  [[nodiscard]] std::string text(int row, int from, int to) const;
  // Every row, each followed by a newline.
  [[nodiscard]] std::string dump() const;
  void put(int row, int col, std::string text, int width, const console::Rendition& r);
  // Blanks the cells from one position to another in reading order; a wide
  // character cut at either end loses its other half too.
  void clear(int from_row, int from_col, int to_row, int to_col, const console::Rendition& r);
  void scroll(const console::Rendition& r);

 private:
  void split(int row, int col);  // blanks the other half of a wide character at (row, col)
  std::array<std::array<Cell, 80>, 25> cells_;
};

class ConsoleScreen final : private console::StreamHandler {
 public:
  ConsoleScreen() : parser_(*this) {}
  explicit ConsoleScreen(std::string_view bytes) : ConsoleScreen() { feed(bytes); }
  ConsoleScreen(const ConsoleScreen& other)
      : bells(other.bells), clears(other.clears), screen_(other.screen_), parser_(*this, other.parser_) {}
  // (Its text is read again from the cells.)
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  void feed(std::string_view bytes) {
    parser_.feed(bytes);
    read_ = false;
  }
  // The cell as text: what the console shows for its code ("〓" for a pair,
  // "?" for a byte, that stands for nothing).
  [[nodiscard]] const Cell& at(int r, int c) const;
  // Row as text, the right halves of wide characters left out.
  [[nodiscard]] std::string row(int r) const { return text(r, 1, console::kColumns); }
  [[nodiscard]] std::string text(int r, int from, int to) const;
  // Every row, each followed by a newline.
  [[nodiscard]] std::string dump() const;
  [[nodiscard]] const console::Screen& cells() const { return screen_; }
  [[nodiscard]] console::Cursor cursor() const { return screen_.cursor(); }
  [[nodiscard]] console::Rendition rendition() const { return screen_.rendition(); }
  int bells = 0;
  int clears = 0;

 private:
  void on_char(int code, int width) override { screen_.on_char(code, width); }
  void on_control(unsigned char byte) override;
  void on_csi(const console::Sequence& seq) override;

  console::Screen screen_;
  console::StreamParser parser_;
  // The cells as text, read again after a feed when first asked for (those
  // that changed since they were last read).
  mutable Grid text_;
  mutable std::array<std::array<console::Screen::Cell, console::kColumns>, console::kRows> read_cells_{};
  mutable bool read_ = false;
};

class HostScreen {
 public:
  HostScreen(terminal::Encoding encoding, int ambiguous_width)
      : encoding_(encoding), ambiguous_width_(ambiguous_width), grid_(console::Rendition{-1, -1}) {}
  void feed(std::string_view bytes);
  const Grid& grid() const { return grid_; }
  [[nodiscard]] terminal::Encoding encoding() const { return encoding_; }
  [[nodiscard]] int ambiguous_width() const { return ambiguous_width_; }
  [[nodiscard]] int row() const { return row_; }
  [[nodiscard]] int col() const { return col_; }
  int bells = 0;
  int unknown = 0;  // sequences or bytes an xterm would not take as meant
  int invalid = 0;  // bytes that make no character in the host's encoding
  // The rendition in force; colours -1 stand for the host's own default.
  struct HostRendition {
    int fg = -1, bg = -1;
    bool bold = false, underline = false, blink = false, reverse = false;
  } rendition;
  // Grid cells store colours as 0-7, or -1 for the host default, in a
  // Rendition's fg and bg.

 private:
  // Takes a byte of a character that is not ASCII, or one that continues it.
  void multibyte(unsigned char b);
  void print(char32_t u);
  void csi(std::string_view params, char final);

  terminal::Encoding encoding_;
  int ambiguous_width_;
  Grid grid_;
  int row_ = 1, col_ = 1;
  bool pending_wrap_ = false;
  std::string seq_;
  enum class State { kGround, kEscape, kCsi } state_ = State::kGround;
  std::u8string utf8_;
  unsigned char first_ = 0;  // the first byte of a Shift-JIS or EUC-JP pair
};

// Where the host's screen differs from the console's, cell for cell:
// character, width, colours, underline, blink (none with `blink` false, for
// a host told to show blinking text steady). Empty when they are the same.
// A character the host shows one column wide has its right half filled by
// the translation: with another horizontal line for "─" (but in the last
// column), else with a space; a character EUC-JP lacks is "〓" there.
std::string difference(const ConsoleScreen& console, const HostScreen& host, bool blink = true);

}  // namespace kettochi::testing

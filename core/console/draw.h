// Drawing on the console: positioned text, blocks of lines, the typewriter
// line and the star-cornered box frame. Each call sets its own attributes and
// position first; none keeps state.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/console.h"

namespace kettochi::console {

// One piece of a line built from parts: a text, an integer or a floating value.
class Piece {
 public:
  constexpr Piece(std::string_view text) : kind_(Kind::kText), text_(text) {}  // NOLINT
  constexpr Piece(int value) : kind_(Kind::kInteger), integer_(value) {}       // NOLINT
  constexpr Piece(double value) : kind_(Kind::kFloating), floating_(value) {}  // NOLINT
  void write(Console& con) const;

 private:
  enum class Kind { kText, kInteger, kFloating };
  Kind kind_;
  std::string_view text_;
  std::int64_t integer_ = 0;
  double floating_ = 0;
};

void display_at(Console& con, Attrs attrs, Pos pos, std::string_view text);
void display_at(Console& con, Attrs attrs, Pos pos, std::span<const Piece> pieces);
void display_lines(Console& con, Attrs attrs, Pos pos, std::span<const std::string_view> texts);
// Writes the text two bytes at a time with a pause after each pair; a last
// unpaired byte is left unwritten.
void typewriter_line(Console& con, Attrs attrs, Pos pos, std::string_view text);
// Height in rows and width in two-column cells, corners included. Draws
// nothing and returns false when either is 2 or less.
bool box_frame(Console& con, Attrs attrs, Pos top_left, int height, int width);

}  // namespace kettochi::console

/*
 * Turns positioned text, blocks of lines and frames into console calls. Attributes go out before
 * the cursor moves, and neither is restored at the end, so both carry over to whatever the caller
 * writes next. Only typewriter_line asks whether the console has stopped, to leave its loop early.
 */
#include "console/draw.h"

#include "console/charset.h"

namespace kettochi::console {

void Piece::write(Console& con) const {
  switch (kind_) {
    case Kind::kText:
      return con.write_text(text_);
    case Kind::kInteger:
      return con.write_number(integer_);
    case Kind::kFloating:
      return con.write_number(floating_);
  }
}

void display_at(Console& con, Attrs attrs, Pos pos, std::string_view text) {
  con.set_attributes(attrs);
  con.move_cursor(pos);
  con.write_text(text);
}

void display_at(Console& con, Attrs attrs, Pos pos, std::span<const Piece> pieces) {
  con.set_attributes(attrs);
  con.move_cursor(pos);
  for (const Piece& piece : pieces) piece.write(con);
}

void display_lines(Console& con, Attrs attrs, Pos pos, std::span<const std::string_view> texts) {
  con.set_attributes(attrs);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    con.move_cursor({pos.row + static_cast<int>(k), pos.col});
    con.write_text(texts[k]);
  }
}

void typewriter_line(Console& con, Attrs attrs, Pos pos, std::string_view text) {
  con.set_attributes(attrs);
  con.move_cursor(pos);
  // Written as i + 1 < size because size is unsigned: size - 1 would wrap round on an empty text.
  for (std::size_t i = 0; i + 1 < text.size() && !con.stopped(); i += 2) {
    // Goes through unsigned char so that bytes from 0x80 up do not turn into negative codes where
    // char is signed.
    con.put_char(static_cast<unsigned char>(text[i]));
    con.put_char(static_cast<unsigned char>(text[i + 1]));
    con.pause();
  }
}

bool box_frame(Console& con, Attrs attrs, Pos top_left, int height, int width) {
  if (height <= 2 || width <= 2) return false;
  const int across = width - 2;
  const int down = height - 2;
  auto edge = [&] {
    con.put_char(charset::kStar);
    for (int i = 0; i < across; ++i) con.put_char(charset::kHorizontalPiece);
    con.put_char(charset::kStar);
  };
  auto side = [&] {
    for (int i = 0; i < down; ++i) {
      con.put_char(charset::kVerticalPiece);
      con.cursor_down(1);
      // The piece moved the cursor two columns right, so one down and two left puts it straight
      // below the piece.
      con.cursor_left(2);
    }
  };
  con.set_attributes(attrs);
  con.move_cursor(top_left);
  edge();
  con.cursor_down(1);
  con.cursor_left(2);
  side();  // right edge, top to bottom
  con.move_cursor({top_left.row + 1, top_left.col});
  side();  // left edge, top to bottom
  // The left side ran height - 2 rows from the second row, so the cursor already stands at the
  // left end of the last row.
  edge();  // bottom edge
  return true;
}

}  // namespace kettochi::console

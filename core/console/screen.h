// The console's screen as cells: its stream applied by the console's rules
// (semantics.h) to 80 by 25 cells, each with its character, its width and
// its rendition, with the cursor and the rendition in force. The
// translation keeps one to paint a terminal again; a host that draws cells
// draws from one; the tests read one. Fixed in size; nothing is allocated.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/semantics.h"
#include "console/stream.h"
#include "console/types.h"

namespace kettochi::console {

class Screen final : public StreamHandler {
 public:
  struct Cell {
    // One byte, or lead << 8 | trail; 0 on the right half of a wide character.
    std::uint16_t code = ' ';
    // The rendition, packed: fg in bits 0-2, bg in bits 3-5, then bold,
    // underline, blink, reverse.
    std::uint16_t look = kNormal;
    // 1, or 2 for a wide character, whose right half follows with width 0.
    std::uint8_t width = 1;

    [[nodiscard]] constexpr Rendition rendition() const {
      return {look & 7, look >> 3 & 7, (look & 1 << 6) != 0, (look & 1 << 7) != 0, (look & 1 << 8) != 0,
              (look & 1 << 9) != 0};
    }
    // A space in the normal rendition, as an erase leaves it.
    [[nodiscard]] bool blank() const { return code == ' ' && look == kNormal; }
  };

  // The halves of wide characters that a write or an erase blanked outside
  // the cells it covered: at most two. A terminal that shows such a
  // character narrow still shows them, and must be sent the blank.
  struct Cuts {
    std::array<Pos, 2> cells;
    int count = 0;
  };

  Screen() : parser_(*this) {}
  Screen(const Screen& other)
      : cells_(other.cells_), cursor_(other.cursor_), rendition_(other.rendition_), parser_(*this, other.parser_) {}
  Screen& operator=(const Screen&) = delete;

  // Console bytes, split anywhere.
  void feed(std::string_view bytes) { parser_.feed(bytes); }

  // The stream's parts, for a handler that reads the stream itself.
  void on_char(int code, int width) override;
  void on_control(unsigned char byte) override;  // BEL leaves the cells as they are
  void on_csi(const Sequence& seq) override;     // SGR, ED, the cursor's moves; no other

  // The same rules a step at a time, for a handler that writes between the
  // steps (the translation): on_char is wrap() where must_wrap(), then put().
  [[nodiscard]] bool must_wrap(int width) const { return cursor_.must_wrap(width); }
  void wrap();
  // At the cursor, in the rendition in force, then past it.
  Cuts put(int code, int width);
  void carriage_return() { cursor_.carriage_return(); }
  void line_feed();
  // ED: 0 from the cursor to the end, 1 from the start to the cursor, 2 all
  // (and the cursor home).
  Cuts erase(int mode);
  void set_rendition(const Sequence& sgr) { rendition_ = rendition_of(sgr); }
  // CUP, CUU, CUD, CUF, CUB; false for any other final byte.
  bool move(const Sequence& seq) { return cursor_.move(seq); }

  [[nodiscard]] const Cell& at(int row, int col) const { return cells_[row - 1][col - 1]; }
  [[nodiscard]] Cursor cursor() const { return cursor_; }
  [[nodiscard]] Rendition rendition() const { return rendition_; }

 private:
  static constexpr std::uint16_t kNormal = 7;  // white on black
  static std::uint16_t pack(const Rendition& r);
  Cell& cell(int row, int col) { return cells_[row - 1][col - 1]; }
  Cuts erase(Pos from, Pos to);
  void scroll();
  static Cuts outside(const Cuts& cuts, Pos first, Pos last);
  // Blanks the other half of a wide character at (row, col), noted in `cuts`.
  void cut(int row, int col, Cuts& cuts);

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  Cursor cursor_;
  Rendition rendition_;
  StreamParser parser_;
};

}  // namespace kettochi::console

// The console's shared types: attribute lists, screen positions and the
// (attributes, position, text) records every screen's table is made of.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace kettochi::console {

// One select-graphic-rendition sequence: a single parameter or a short list,
// sent in list order. Every list the screens use has one or two parameters.
class Attrs {
 public:
  constexpr Attrs() : Attrs(0) {}
  constexpr Attrs(int only) : values_{only, 0}, count_(1) {}  // NOLINT: 36 reads as an attribute list
  constexpr Attrs(int first, int second) : values_{first, second}, count_(2) {}

  [[nodiscard]] constexpr std::span<const int> values() const { return {values_.data(), count_}; }
  friend constexpr bool operator==(const Attrs& a, const Attrs& b) {
    if (a.count_ != b.count_) return false;
    for (std::size_t i = 0; i < a.count_; ++i)
      if (a.values_[i] != b.values_[i]) return false;
    return true;
  }

 private:
  std::array<int, 2> values_;
  std::size_t count_;
};

// (row, column), both counted from 1 on the 80 by 25 screen.
struct Pos {
  int row;
  int col;
  friend constexpr bool operator==(const Pos&, const Pos&) = default;
};

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

// A fixed text as written in the source: UTF-8, converted once to Shift-JIS.
struct Line {
  Attrs attrs;
  Pos pos;
  std::u8string_view text;
};

}  // namespace kettochi::console

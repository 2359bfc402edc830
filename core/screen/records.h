// A screen's fixed texts once converted: the (attributes, position, text)
// records every screen's table is made of, turned from the source's UTF-8
// into the console's Shift-JIS once when the program starts, and the two
// ways a screen puts a table of them on the console.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "console/charset.h"
#include "console/draw.h"
#include "console/types.h"

namespace kettochi {

// A screen's record once converted: its text in console bytes.
struct SjisLine {
  console::Attrs attrs;
  console::Pos pos;
  std::string text;
};

inline SjisLine to_sjis(const console::Line& line) {
  return {line.attrs, line.pos, console::charset::to_sjis(line.text)};
}

template <std::size_t N>
std::array<SjisLine, N> to_sjis(std::span<const console::Line, N> lines) {
  std::array<SjisLine, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = to_sjis(lines[i]);
  return out;
}

template <std::size_t N>
std::array<std::string, N> to_sjis(const std::u8string_view (&texts)[N]) {
  std::array<std::string, N> out;
  for (std::size_t i = 0; i < N; ++i) out[i] = console::charset::to_sjis(texts[i]);
  return out;
}

// Each record written whole at its place, in table order.
inline void display(console::Console& con, const SjisLine& line) {
  console::display_at(con, line.attrs, line.pos, line.text);
}
inline void display(console::Console& con, std::span<const SjisLine> lines) {
  for (const SjisLine& line : lines) display(con, line);
}

// Each record typed two bytes at a time at its place, in table order.
inline void type(console::Console& con, const SjisLine& line) {
  console::typewriter_line(con, line.attrs, line.pos, line.text);
}
inline void type(console::Console& con, std::span<const SjisLine> lines) {
  for (const SjisLine& line : lines) type(con, line);
}

}  // namespace kettochi

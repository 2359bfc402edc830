// Fixed texts, converted once from the source's UTF-8 to the console's
// Shift-JIS when the program starts.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "console/charset.h"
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

}  // namespace kettochi

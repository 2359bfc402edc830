// Where a line of Japanese text may not begin: the marks that Japanese line
// breaking keeps off the start of a line (closing brackets, punctuation,
// the long-vowel mark, iteration marks, small kana). The screens' texts keep
// to it, and the size notice breaks its lines by it.
#pragma once

#include <string_view>

namespace kettochi::console {

inline constexpr std::u8string_view kKeptOffLineStart[] = {
    u8"、", u8"。", u8"，", u8"．", u8"・", u8"：", u8"；", u8"？", u8"！", u8"）", u8"」", u8"』",
    u8"】", u8"ー", u8"ゝ", u8"ゞ", u8"々", u8"ぁ", u8"ぃ", u8"ぅ", u8"ぇ", u8"ぉ", u8"っ", u8"ゃ",
    u8"ゅ", u8"ょ", u8"ゎ", u8"ァ", u8"ィ", u8"ゥ", u8"ェ", u8"ォ", u8"ッ", u8"ャ", u8"ュ", u8"ョ",
    u8"ヮ",
};

// Whether `character` (one, in UTF-8) is kept off the start of a line.
constexpr bool kept_off_line_start(std::u8string_view character) {
  for (const std::u8string_view mark : kKeptOffLineStart)
    if (character == mark) return true;
  return false;
}

}  // namespace kettochi::console

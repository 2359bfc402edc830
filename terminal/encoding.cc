/*
 * Takes the first locale setting that is neither null nor empty and looks for a Shift-JIS name in
 * it, falling back to UTF-8.
 */
#include "terminal/encoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace kettochi::terminal {

Encoding encoding_from_locale(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* name = "";
  for (const char* v : {lc_all, lc_ctype, lang}) {
    // The first one set decides alone: LC_ALL "C" gives UTF-8 even when LANG is "ja_JP.SJIS".
    if (v && *v) {
      name = v;
      break;
    }
  }
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 6> kNames{"sjis", "shift_jis", "shift-jis", "cp932", "ms932", "windows-31j"};
  for (std::string_view n : kNames)
    if (lower.find(n) != std::string::npos) return Encoding::kShiftJis;
  return Encoding::kUtf8;
}

}  // namespace kettochi::terminal
